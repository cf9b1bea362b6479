#include "ledger/Jbbb.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/journals/OperatorColumn.h"
#include "data/ledger/Ledger.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "ledger/JBReport.h"
#include "platform/gui/FormParts.h"
#include "sales/EntryFields.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::ledger {

using platform::Named;

namespace {
const QString kSuperOperator = QStringLiteral("SuperOper");
}

TFJbbb::TFJbbb(QWidget *parent)
    : CashReportWindow(reports::ReportKind(CashJournal::Payments, reports::ReportFilter::Shift), parent) {
    CBCzy = Named(new QComboBox, QStringLiteral("CBCzy"));
    SKJE = platform::EntryField(QStringLiteral("SKJE"), true, true);
    BJB = Named(new QToolButton, QStringLiteral("BJB"));
    BJB->setText(QStringLiteral("交班"));
    LSums = Named(new QLabel, QStringLiteral("LSums"));
    LCash = Named(new QLabel, QStringLiteral("LCash"));
    LStart = Named(new QLabel, QStringLiteral("LStart"));
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 2, 6, 2);
    bar->addWidget(new QLabel(QStringLiteral("操作员:")));
    bar->addWidget(CBCzy);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("实点现金:")));
    bar->addWidget(SKJE);
    bar->addWidget(BJB);
    bar->addStretch(1);
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->insertLayout(1, bar);
    box->addWidget(LStart);
    box->addWidget(LSums);
    box->addWidget(LCash);
    connect(BJB, &QToolButton::clicked, this, platform::Guarded(this, &TFJbbb::BJBClick));
    fillOperators();
}

void TFJbbb::fillOperators() {
    TFDM &dm = FDM();
    const AppContextRecord &ctx = AppContext();
    QStringList items = OperatorChoices(dm.F107);
    int current = -1;
    for (int i = 0; i < items.size(); ++i)
        if (OperatorCodeOfChoice(items[i]) == ctx.OperatorCode) current = i;
    if (current < 0) {
        items.prepend(ctx.OperatorCode + QLatin1Char('|') + ctx.OperatorName);
        current = 0;
    }
    CBCzy->addItems(items);
    CBCzy->setCurrentIndex(current);
    // Another cashier's shift is for the super operator to see and hand over.
    CBCzy->setEnabled(ctx.OperatorName == kSuperOperator);
}

void TFJbbb::TeThemeButton1Click() {
    TFDM &dm = FDM();
    m_shift = OpenShift(dm.DBConn, OperatorCodeOfChoice(CBCzy->currentText()));
    OpenReport(dm, ReportQuery, ShiftStatement(m_shift));
    const PaymentSums sums = SumPayments(ReportQuery);
    m_cash = sums.cash();
    m_queried = true;
    LStart->setText(m_shift.since.isValid()
                        ? QStringLiteral("本班自上次交班%1起").arg(formatDateTime(m_shift.since))
                        : LedgerStartText(LedgerStart(dm.DBConn)));
    LSums->setText(PaymentSumsText(sums));
    LCash->setText(QStringLiteral("应交现金: ") +
                   formatPattern(QStringLiteral(",0.00元"), double(m_cash) / 100.0));
}

void TFJbbb::BJBClick() {
    if (!m_queried) {
        ShowInfo(QStringLiteral("请先查询本班收款!"));
        return;
    }
    const std::optional<double> typed =
        sales::ReadMoney(SKJE, {kCountedCashRule, false, QStringLiteral("实点现金不正确,请重新录入!")});
    if (!typed) return;
    const double counted = *typed;
    const double due = double(m_cash) / 100.0;
    if (!AskConfirm(QStringLiteral("应交现金%1元,实点现金%2元,确定交班吗?")
                        .arg(formatPattern(QStringLiteral("0.00"), due),
                             formatPattern(QStringLiteral("0.00"), counted))))
        return;
    Handover h;
    if (!HandOver(FDM(), m_shift, due, counted, h)) {
        ShowInfo(QStringLiteral("本班收款已改变,请重新查询!"));
        return;
    }
    const PaymentSums sums = SumPayments(ReportQuery);
    ShowInfo(QStringLiteral("交班成功!"));
    TJBRep slip(h, CBCzy->currentText().section(QLatin1Char('|'), 1), sums);
    slip.preview(this);
    SKJE->clear();
    TeThemeButton1Click(); // the next shift starts here
}

} // namespace lumvard::ledger
