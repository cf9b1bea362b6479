/*
 * Adds a handover workflow to the cash report window: an operator choice, a counted-cash field, a
 * handover button, labels for shift start, sums and cash due, and a grid of past handovers.
 * Querying opens the chosen operator's shift and fills both queries, then stores the shift and its
 * cash due. BJBClick needs that query first. It then records the handover, previews the slip and
 * queries again, so the next shift shows. The operator choice is enabled only for the super
 * operator.
 */
#include "ledger/Jbbb.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/journals/OperatorColumn.h"
#include "data/ledger/Ledger.h"
#include "data/security/RightsTable.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "ledger/JBReport.h"
#include "platform/gui/DataGrid.h"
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
// Compared with the logged-in operator's name, not their code.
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
    JBGrid = Named(new platform::DataGrid, QStringLiteral("JBGrid"));
    HandoverQuery.setObjectName(QStringLiteral("Q115"));
    HandoverQuery.setConnection(&FDM().DBConn);
    auto money = [](const char *field, const char *title) {
        platform::GridColumn c{QString::fromLatin1(field), QString::fromUtf8(title), 100};
        c.decimals = 2;
        return c;
    };
    JBGrid->setColumns({{QStringLiteral("F115_01"), QStringLiteral("交班编号"), 90},
                        {QStringLiteral("F115_03P"), QStringLiteral("上次交班"), 150},
                        {QStringLiteral("F115_03"), QStringLiteral("交班时间"), 150},
                        money("F115_05", "应交现金"),
                        money("F115_06", "实点现金"),
                        money("F115_07", "差额")});
    JBGrid->setKeyField(QStringLiteral("F115_01"));
    JBGrid->setFooterSummaries(
        {{QStringLiteral("F115_01"), platform::SummaryKind::Count, QStringLiteral("共0次")},
         {QStringLiteral("F115_07"), platform::SummaryKind::Sum, QStringLiteral("差额合计,0.00元")}});
    JBGrid->setQuery(&HandoverQuery);
    JBGrid->setMaximumHeight(160);
    // The cast needs the base window's layout to be a QVBoxLayout. The bar goes in at index 1 and
    // the start label at 2, below what the base put first.
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->insertLayout(1, bar);
    box->insertWidget(2, LStart);
    box->addWidget(LSums);
    box->addWidget(LCash);
    box->addWidget(new QLabel(QStringLiteral("历次交班:")));
    box->addWidget(JBGrid);
    connect(BJB, &QToolButton::clicked, this, platform::Guarded(this, &TFJbbb::BJBClick));
    fillOperators();
}

void TFJbbb::fillOperators() {
    TFDM &dm = FDM();
    const AppContextRecord &ctx = AppContext();
    // If the logged-in operator is missing from the choices, a "code|name" entry for them is put
    // first and selected. Either way the combo starts on them.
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

TFJbbb::~TFJbbb() {
    JBGrid->setQuery(nullptr); // the grid lets go of the query before the query goes
}

void TFJbbb::TeThemeButton1Click() {
    TFDM &dm = FDM();
    m_shift = OpenShift(dm.DBConn, OperatorCodeOfChoice(CBCzy->currentText()));
    OpenReport(dm, ReportQuery, ShiftStatement(m_shift));
    OpenReport(dm, HandoverQuery, HandoverListStatement(m_shift.operatorCode));
    const PaymentSums sums = SumPayments(ReportQuery);
    // The cash due is kept in cents and divided by 100 wherever it is shown or handed over.
    m_cash = sums.cash();
    // BJBClick refuses to hand over until this is set.
    m_queried = true;
    LStart->setText(ShiftStartText(m_shift));
    LSums->setText(PaymentSumsText(sums));
    LCash->setText(QStringLiteral("应交现金: ") +
                   formatPattern(QStringLiteral(",0.00元"), double(m_cash) / 100.0));
}

void TFJbbb::BJBClick() {
    if (!MayRun(this, "BJB")) return;
    if (!m_queried) {
        ShowInfo(QStringLiteral("请先查询本班收款!"));
        return;
    }
    const std::optional<double> typed =
        sales::ReadMoney(SKJE, {kCountedCashRule, false, QStringLiteral("实点现金不正确,请重新录入!")});
    if (!typed) return;
    const double counted = *typed;
    // Converts cents to yuan: 12345 becomes 123.45.
    const double due = double(m_cash) / 100.0;
    if (!AskConfirm(QStringLiteral("应交现金%1元,实点现金%2元,确定交班吗?")
                        .arg(formatPattern(QStringLiteral("0.00"), due),
                             formatPattern(QStringLiteral("0.00"), counted))))
        return;
    Handover h;
    // When HandOver returns false, nothing is printed and the fields are kept; the operator is
    // asked to query again.
    if (!HandOver(FDM(), m_shift, due, counted, h)) {
        ShowInfo(QStringLiteral("本班收款已改变,请重新查询!"));
        return;
    }
    // The report query still holds the handed-over shift's rows, so the slip gets that shift's
    // sums.
    const PaymentSums sums = SumPayments(ReportQuery);
    ShowInfo(QStringLiteral("交班成功!"));
    // The slip shows the part after '|' of the chosen "code|name" entry.
    TJBRep slip(h, CBCzy->currentText().section(QLatin1Char('|'), 1), sums);
    slip.preview(this);
    SKJE->clear();
    TeThemeButton1Click(); // the next shift starts here
}

} // namespace lumvard::ledger
