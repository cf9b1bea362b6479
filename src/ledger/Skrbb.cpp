/*
 * Extends the cash report window into the daily payments window. Querying lists the payments of
 * the chosen period, shows their sums and the ledger's start, and keeps the criteria for the print
 * title. Printing builds a report from the grid and adds the sums lines to its summary band.
 * Reversal and method change both pass through correct(). There picked() reads the highlighted row
 * and requires a reason, then a past business day is checked against the right and the operator
 * confirms. Finally the write's outcome is reported and the list is queried again.
 */
#include "ledger/Skrbb.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/audit/BusinessDay.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/PaymentReports.h"
#include "data/security/OperatorRights.h"
#include "data/security/RightsTable.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/Connection.h"
#include "platform/gui/BandedReport.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/FormParts.h"
#include "platform/gui/GridPrint.h"
#include "platform/gui/GridServices.h"
#include "sales/EntryFields.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::ledger {

TFSkrbb::TFSkrbb(QWidget *parent)
    : CashReportWindow(reports::ReportKind(CashJournal::Payments, reports::ReportFilter::Period), parent) {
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
    // The print names the period listed and carries its sums.
    Bprint->disconnect();
    connect(Bprint, &QToolButton::clicked, this, platform::Guarded(this, &TFSkrbb::BprintClick));
}

void TFSkrbb::TeThemeButton1Click() {
    const PeriodCriteria criteria = Criteria();
    // The open business day is read from the database on each query and passed along with the
    // criteria.
    OpenReport(FDM(), ReportQuery, PaymentPeriodStatement(criteria, OpenBusinessDay(FDM().DBConn)));
    // The print is titled by the criteria used at query time, not by what the bar shows later.
    m_listed = criteria;
    LSums->setText(PaymentSumsText(SumPayments(ReportQuery)));
    LStart->setText(LedgerStartText(LedgerStart(FDM().DBConn)));
}

void TFSkrbb::BprintClick() {
    // An empty grid prints nothing and shows no message.
    if (YDGrid->gridRowCount() == 0) return;
    std::unique_ptr<platform::BandedReport> report = platform::GridReport(
        YDGrid, {AppContext().OrgName, kind().caption + QLatin1Char(' ') + PaymentPeriodText(m_listed)});
    // The sums under the list's own, a line each.
    const QStringList lines = PaymentSumsText(SumPayments(ReportQuery)).split(QLatin1Char('\n'));
    // The sums labels start 1 below the summary band's height and are 5 apart. For example, a band
    // of 10 with 3 lines puts them at 11, 16 and 21 and sets the band to 27.
    double y = report->bandHeight(platform::ReportBand::Summary) + 1;
    for (int i = 0; i < lines.size(); ++i, y += 5)
        report->addLabel(platform::ReportBand::Summary, 0, y, lines[i])
            .named(QStringLiteral("Sums%1").arg(i + 1));
    report->setBandHeight(platform::ReportBand::Summary, y + 1);
    // Row counts at or above kLongPrint are flagged to the preview.
    platform::PreviewReport(*report, YDGrid->gridRowCount() >= platform::kLongPrint, this);
}

std::optional<TFSkrbb::Picked> TFSkrbb::picked() {
    // An inactive query counts the same as no highlighted row.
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
    // Number, kind and method come from F111_01, F111_04 and F111_05 as trimmed display text. The
    // amount and day are filled next.
    Picked p{text("F111_01"), text("F111_04"), text("F111_05"), 0, {}};
    p.amount = ReportQuery.value(row, ReportQuery.fieldIndex(QStringLiteral("F111_06"))).toDouble();
    // The business day it belongs to; a row written before there were business days, its day.
    QVariant day = ReportQuery.value(row, ReportQuery.fieldIndex(kLedgerBusinessDayColumn));
    if (day.isNull()) day = ReportQuery.value(row, ReportQuery.fieldIndex(QStringLiteral("F111_02")));
    p.day = platform::Connection::dateTimeFromStorage(day).date();
    return p;
}

void TFSkrbb::correct(const std::function<QString(const Picked &)> &question,
                      const std::function<bool(const QString &)> &write, const QString &done) {
    const std::optional<Picked> p = picked();
    if (!p) return;
    // A day handed over and counted is put right only by who may: the right is read now.
    if (p->day < OpenBusinessDay(FDM().DBConn) &&
        !OperatorHasRight(FDM().DBConn, AppContext(), kPastPaymentRight)) {
        ShowInfo(QStringLiteral("收款%1是%2的收款,更正往日的收款需要\"%3\"权限!")
                     .arg(p->number, formatDate(p->day), kPastPaymentRight));
        return;
    }
    if (!AskConfirm(question(*p))) return;
    bool written = false;
    // platform::DbError is rethrown before the Error handler can take it. Any other Error is a
    // ledger rule refusing the change: it is shown, and the list is not queried again.
    try {
        written = write(p->number);
    } catch (const platform::DbError &) {
        throw;
    } catch (const Error &e) { // a rule of the ledger: told as the other refusals are
        ShowInfo(e.message());
        return;
    }
    // On false the payment's number goes into kPaymentCorrectedMessage and the list is queried
    // again. The typed reason is kept.
    if (!written) {
        ShowInfo(kPaymentCorrectedMessage.arg(p->number));
        return TeThemeButton1Click();
    }
    ShowInfo(done);
    // The reason is cleared only after a successful write.
    DB11113->clear();
    TeThemeButton1Click();
}

void TFSkrbb::BCZClick() {
    if (!MayRun(this, "BCZ")) return;
    correct(
        [](const Picked &p) {
            // The amount is shown with two decimals: 12.5 becomes 12.50.
            return QStringLiteral("冲正收款%1(%2 %3 %4元)吗?")
                .arg(p.number, p.kind, p.method, QString::number(p.amount, 'f', 2));
        },
        [&](const QString &number) {
            return ReversePayment(FDM().DBConn, number, DB11113->text(), AppContext().OperatorCode);
        },
        QStringLiteral("冲正成功!"));
}

void TFSkrbb::BGZClick() {
    if (!MayRun(this, "BGZ")) return;
    // The method is read once, before correct(), so the question and the write use the same value.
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
