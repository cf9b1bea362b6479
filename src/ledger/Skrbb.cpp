#include "ledger/Skrbb.h"

#include "data/DM.h"
#include "data/PaymentReports.h"
#include "platform/gui/FormParts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumvard::ledger {

TFSkrbb::TFSkrbb(QWidget *parent)
    : CashReportWindow(reports::ReportKind(CashJournal::Payments, reports::ReportFilter::Today), parent) {
    LSums = platform::Named(new QLabel, QStringLiteral("LSums"));
    LStart = platform::Named(new QLabel, QStringLiteral("LStart"));
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->addWidget(LSums);
    box->addWidget(LStart);
}

void TFSkrbb::TeThemeButton1Click() {
    CashReportWindow::TeThemeButton1Click();
    LSums->setText(PaymentSumsText(SumPayments(ReportQuery)));
    LStart->setText(LedgerStartText(LedgerStart(FDM().DBConn)));
}

} // namespace lumvard::ledger
