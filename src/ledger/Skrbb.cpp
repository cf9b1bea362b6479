#include "ledger/Skrbb.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/PaymentReports.h"
#include "foundation/Errors.h"
#include "foundation/XDias.h"
#include "platform/gui/FormParts.h"
#include "sales/EntryFields.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::ledger {

TFSkrbb::TFSkrbb(QWidget *parent)
    : CashReportWindow(reports::ReportKind(CashJournal::Payments, reports::ReportFilter::Today), parent) {
    LSums = platform::Named(new QLabel, QStringLiteral("LSums"));
    LStart = platform::Named(new QLabel, QStringLiteral("LStart"));
    DB11113 = platform::EntryField(QStringLiteral("DB11113"), true);
    DB11113->setMaxLength(25); // F111_13 holds 50 bytes
    CBPay = sales::PayMethodBox();
    BCZ = platform::Named(new QToolButton, QStringLiteral("BCZ"));
    BCZ->setText(QStringLiteral("冲正"));
    BGZ = platform::Named(new QToolButton, QStringLiteral("BGZ"));
    BGZ->setText(QStringLiteral("更正付款方式"));
    connect(BCZ, &QToolButton::clicked, this, platform::Guarded(this, &TFSkrbb::BCZClick));
    connect(BGZ, &QToolButton::clicked, this, platform::Guarded(this, &TFSkrbb::BGZClick));
    auto *correct = new QHBoxLayout;
    correct->addWidget(new QLabel(QStringLiteral("更正原因:")));
    correct->addWidget(DB11113, 1);
    correct->addWidget(BCZ);
    correct->addSpacing(12);
    correct->addWidget(new QLabel(QStringLiteral("实际付款方式:")));
    correct->addWidget(CBPay);
    correct->addWidget(BGZ);
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->addWidget(LSums);
    box->addWidget(LStart);
    box->addLayout(correct);
}

void TFSkrbb::TeThemeButton1Click() {
    CashReportWindow::TeThemeButton1Click();
    LSums->setText(PaymentSumsText(SumPayments(ReportQuery)));
    LStart->setText(LedgerStartText(LedgerStart(FDM().DBConn)));
}

std::optional<TFSkrbb::Picked> TFSkrbb::picked() {
    const int row = ReportQuery.isActive() ? ReportQuery.currentRow() : -1;
    if (row < 0) {
        ShowInfo(QStringLiteral("请先查询并选中要更正的收款!"));
        return std::nullopt;
    }
    if (DB11113->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请输入更正原因!"));
        DB11113->setFocus();
        return std::nullopt;
    }
    auto text = [&](const char *field) {
        return ReportQuery.displayText(row, ReportQuery.fieldIndex(QLatin1String(field))).trimmed();
    };
    Picked p{text("F111_01"), text("F111_04"), text("F111_05"), 0};
    p.amount = ReportQuery.value(row, ReportQuery.fieldIndex(QStringLiteral("F111_06"))).toDouble();
    return p;
}

void TFSkrbb::correct(const std::function<QString(const Picked &)> &question,
                      const std::function<bool(const QString &)> &write, const QString &done) {
    const std::optional<Picked> p = picked();
    if (!p || !AskConfirm(question(*p))) return;
    bool written = false;
    try {
        written = write(p->number);
    } catch (const platform::DbError &) {
        throw;
    } catch (const Error &e) { // a rule of the ledger: told as the other refusals are
        ShowInfo(e.message());
        return;
    }
    if (!written) {
        ShowInfo(kPaymentCorrectedMessage.arg(p->number));
        return TeThemeButton1Click();
    }
    ShowInfo(done);
    DB11113->clear();
    TeThemeButton1Click();
}

void TFSkrbb::BCZClick() {
    correct(
        [](const Picked &p) {
            return QStringLiteral("冲正收款%1(%2 %3 %4元)吗?")
                .arg(p.number, p.kind, p.method, QString::number(p.amount, 'f', 2));
        },
        [&](const QString &number) {
            return ReversePayment(FDM().DBConn, number, DB11113->text(), AppContext().OperatorCode);
        },
        QStringLiteral("冲正成功!"));
}

void TFSkrbb::BGZClick() {
    const QString method = CBPay->currentText().trimmed();
    correct(
        [&](const Picked &p) {
            return QStringLiteral("将收款%1(%2 %3元)的付款方式由%4改为%5吗?")
                .arg(p.number, p.kind, QString::number(p.amount, 'f', 2), p.method, method);
        },
        [&](const QString &number) {
            return ChangePaymentMethod(FDM().DBConn, number, method, DB11113->text(),
                                       AppContext().OperatorCode);
        },
        QStringLiteral("更正成功!"));
}

} // namespace lumvard::ledger
