/*
 * The night audit window: it shows the checks for the current business day and closes that day.
 * The checks cover guests due who have not arrived, stays due out, stays whose deposit falls
 * short, other logged-in workstations and registrations not yet uploaded. BSXClick rereads
 * everything into m_checks and then calls showChecks, which refills the three grids and drops any
 * decision whose row has changed since it was taken. The arrival and departure buttons record
 * decisions in m_arrivalNotes and m_departureNotes, keyed like the grid rows. BYSClick refuses to
 * run until every arrival and departure has a decision, then sends them in a CloseRequest to
 * CloseBusinessDay, clears the decisions, rereads and previews the closed day's report. The other
 * buttons open the checkout, deposit supplement and upload windows for the highlighted row.
 */
#include "audit/NightAudit.h"

#include "audit/DayReportPrint.h"
#include "data/AppContext.h"
#include "data/DM.h"
#include "data/audit/BusinessDay.h"
#include "data/audit/DayReport.h"
#include "data/journals/OperatorColumn.h"
#include "data/ledger/AdvanceDeposits.h"
#include "data/ledger/Amounts.h"
#include "data/security/LoginLog.h"
#include "data/security/OperatorRights.h"
#include "data/security/RightsTable.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "frontdesk/SetYJBJ.h"
#include "frontdesk/TFroom.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"
#include "platform/gui/ReadAgain.h"
#include "platform/gui/WindowOpener.h"
#include "registration/Police.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::audit {

using platform::AddToolButton;
using platform::Guarded;
using platform::Named;

namespace {

// The menu items of the windows this one sends the operator to.
const QString kCheckoutItem = QStringLiteral("N2");
// These menu item keys are passed to OpenWindow to reach the other windows.
const QString kSupplementItem = QStringLiteral("N4");
const QString kPoliceItem = QStringLiteral("NPolice");

// Shown by highlighted() when the matching grid has no selected row.
const QString kNoArrival = QStringLiteral("请先选中一位应到未到的客人!");
const QString kNoDeparture = QStringLiteral("请先选中一位应离未离的住客!");
const QString kNoUncovered = QStringLiteral("请先选中一间押金不足的客房!");
// Shown in the decision column of any row without a decision.
const QString kUndecided = QStringLiteral("未处理");

struct Column {
    const char *title;
    int width;
    // When set, the column's cells are right-aligned by fill().
    bool right = false; // numbers
};

// Each list is read-only and selects one whole row at a time. Its last column stretches, so the
// decision column takes whatever width is left.
QTableWidget *list(const QString &name, const QList<Column> &columns) {
    auto *t = Named(new QTableWidget(0, int(columns.size())), name);
    for (int c = 0; c < columns.size(); ++c) {
        auto *h = new QTableWidgetItem(QString::fromUtf8(columns[c].title));
        t->setHorizontalHeaderItem(c, h);
        t->setColumnWidth(c, columns[c].width);
    }
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Fills a list with rows of texts (numbers right-aligned where the column says so), the row with
// `keepKey` (column 0's data) highlighted again when it is still listed.
void fill(QTableWidget *t, const QList<QStringList> &rows, const QStringList &keys,
          const QList<Column> &columns, const QString &keepKey) {
    // The selection is cleared first so that a highlight cannot land on whatever different row now
    // sits at the old index. rows and keys must be the same length, and no row may be longer than
    // columns.
    t->clearSelection();
    t->setRowCount(int(rows.size()));
    int again = -1;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            if (columns[c].right) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The key is kept only on column 0 and is what keyOfHighlighted reads back.
            if (c == 0) item->setData(Qt::UserRole, keys[r]);
            t->setItem(r, c, item);
        }
        // An empty keepKey restores no highlight at all.
        if (!keepKey.isEmpty() && keys[r] == keepKey) again = r;
    }
    if (again >= 0) t->selectRow(again);
}

// Returns a key only when the current row is actually selected; a current row left over after
// clearSelection yields an empty string.
QString keyOfHighlighted(const QTableWidget *t) {
    const int row = t->currentRow();
    if (row < 0 || !t->selectionModel()->isRowSelected(row, {}) || !t->item(row, 0)) return {};
    return t->item(row, 0)->data(Qt::UserRole).toString();
}

const QList<Column> &arrivalColumns() {
    static const QList<Column> c = {{"类型", 50},      {"单号", 80},     {"房间号", 60},     {"客人姓名", 80},
                                    {"联系电话", 100}, {"抵店日期", 90}, {"定金", 80, true}, {"处理", 120}};
    return c;
}
const QList<Column> &departureColumns() {
    static const QList<Column> c = {{"房间号", 55},   {"客人姓名", 70},   {"入住时间", 130},
                                    {"预离日期", 80}, {"房价", 70, true}, {"处理", 70}};
    return c;
}
const QList<Column> &uncoveredColumns() {
    static const QList<Column> c = {
        {"房间号", 55}, {"客人姓名", 70}, {"已收", 80, true}, {"应收", 80, true}, {"差额", 80, true}};
    return c;
}
// Each decision column is the last one in its list (8 arrival columns and 6 departure columns),
// and these numbers must follow those lists.
const int kArrivalDecisionColumn = 7;
const int kDepartureDecisionColumn = 5;

QString money(double amount) {
    return formatPattern(QStringLiteral(",0.00"), amount);
}

// With no deposit held, a keep-deposit no-show is shown without the part about the deposit.
QString arrivalDecisionText(ArrivalDecision d, qint64 depositCents) {
    switch (d) {
    case ArrivalDecision::NoShowKeepDeposit:
        return depositCents > 0 ? QStringLiteral("未到,定金没收") : QStringLiteral("未到");
    case ArrivalDecision::NoShowPayBack:
        return QStringLiteral("未到,退还定金");
    case ArrivalDecision::KeepForTomorrow:
        return QStringLiteral("保留到明天");
    }
    return {};
}

QString operatorName(const QString &code) {
    return OperatorDisplayText(FDM().F107, code);
}

// The list takes the stretch, so the button row keeps its natural height. A null button layout is
// simply left out.
QGroupBox *box(const QString &title, QWidget *list, QHBoxLayout *buttons) {
    auto *b = new QGroupBox(title);
    auto *l = new QVBoxLayout(b);
    l->setContentsMargins(6, 4, 6, 4);
    l->addWidget(list, 1);
    if (buttons) l->addLayout(buttons);
    return b;
}

// A wait cursor while the close and its backup run.
class WaitCursor {
public:
    // Restoring in the destructor puts the cursor back even if the close throws. Copying is
    // deleted so that each object sets and restores exactly once.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// Builds the toolbar, the day label, the three lists with their button rows and the bottom line.
// Each button's handler runs through Guarded, except the exit button. Changes seen by ReadAgain
// reread the checks, and FormShow runs on the first show only.
TFNightAudit::TFNightAudit(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFNightAudit"));
    setWindowTitle(QStringLiteral("夜审"));

    auto *toolbar = new QHBoxLayout;
    BSX = AddToolButton(this, toolbar, QStringLiteral("BSX"), QStringLiteral("刷新"));
    BYS = AddToolButton(this, toolbar, QStringLiteral("BYS"), QStringLiteral("夜审"),
                        QStringLiteral("按各项处理结束当前营业日..."));
    toolbar->addSpacing(24);
    toolbar->addWidget(new QLabel(QStringLiteral("营业日报:")));
    DTDay = Named(new QDateEdit, QStringLiteral("DTDay"));
    DTDay->setCalendarPopup(true);
    DTDay->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    toolbar->addWidget(DTDay);
    BReport = AddToolButton(this, toolbar, QStringLiteral("BReport"), QStringLiteral("打印营业日报"),
                            QStringLiteral("打印左边日期的营业日报..."));
    toolbar->addSpacing(24);
    TeThemeSpeedButton4 =
        AddToolButton(this, toolbar, QStringLiteral("TeThemeSpeedButton4"), QStringLiteral("退出"));
    toolbar->addStretch(1);

    LDay = Named(new QLabel, QStringLiteral("LDay"));
    QFont bold = LDay->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    LDay->setFont(bold);

    ArriveGrid = list(QStringLiteral("ArriveGrid"), arrivalColumns());
    auto *arriveButtons = new QHBoxLayout;
    BNoShow = AddToolButton(this, arriveButtons, QStringLiteral("BNoShow"), QStringLiteral("未到"),
                            QStringLiteral("选中的客人记为未到,定金退还或没收..."));
    BKeep = AddToolButton(this, arriveButtons, QStringLiteral("BKeep"), QStringLiteral("保留到明天"),
                          QStringLiteral("选中的预订或预定保留到下一营业日..."));
    arriveButtons->addStretch(1);

    LeaveGrid = list(QStringLiteral("LeaveGrid"), departureColumns());
    auto *leaveButtons = new QHBoxLayout;
    BExtend = AddToolButton(this, leaveButtons, QStringLiteral("BExtend"), QStringLiteral("续住一晚"),
                            QStringLiteral("选中的住客续住一晚..."));
    BCheckOut = AddToolButton(this, leaveButtons, QStringLiteral("BCheckOut"), QStringLiteral("退房"),
                              QStringLiteral("为选中的住客打开退房登记..."));
    leaveButtons->addStretch(1);

    DepositGrid = list(QStringLiteral("DepositGrid"), uncoveredColumns());
    auto *depositButtons = new QHBoxLayout;
    BDeposit = AddToolButton(this, depositButtons, QStringLiteral("BDeposit"), QStringLiteral("补交押金"),
                             QStringLiteral("为选中的住客打开补交押金..."));
    depositButtons->addStretch(1);

    LOthers = Named(new QLabel, QStringLiteral("LOthers"));
    LOthers->setWordWrap(true);
    LPolice = Named(new QLabel, QStringLiteral("LPolice"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(LOthers, 1);
    bottom->addWidget(LPolice);
    BPolice = AddToolButton(this, bottom, QStringLiteral("BPolice"), QStringLiteral("旅客信息上传"),
                            QStringLiteral("打开旅客信息上传..."));

    auto *stays = new QHBoxLayout;
    // The stays due out carry more columns than the uncovered ones.
    stays->addWidget(box(QStringLiteral("应离未离"), LeaveGrid, leaveButtons), 5);
    stays->addWidget(box(QStringLiteral("押金不足"), DepositGrid, depositButtons), 4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(LDay);
    // The arrivals box and the row of stays each take half of the spare height.
    layout->addWidget(box(QStringLiteral("应到未到"), ArriveGrid, arriveButtons), 1);
    layout->addLayout(stays, 1);
    layout->addLayout(bottom);

    connect(BNoShow, &QToolButton::clicked, this, Guarded(this, &TFNightAudit::BNoShowClick));
    connect(BKeep, &QToolButton::clicked, this, Guarded(this, &TFNightAudit::BKeepClick));
    connect(BExtend, &QToolButton::clicked, this, Guarded(this, &TFNightAudit::BExtendClick));
    connect(BCheckOut, &QToolButton::clicked, this, Guarded(this, &TFNightAudit::BCheckOutClick));
    connect(BDeposit, &QToolButton::clicked, this, Guarded(this, &TFNightAudit::BDepositClick));
    connect(BPolice, &QToolButton::clicked, this, Guarded(this, &TFNightAudit::BPoliceClick));
    connect(BSX, &QToolButton::clicked, this, Guarded(this, &TFNightAudit::BSXClick));
    connect(BYS, &QToolButton::clicked, this, Guarded(this, &TFNightAudit::BYSClick));
    connect(BReport, &QToolButton::clicked, this, Guarded(this, &TFNightAudit::BReportClick));
    connect(TeThemeSpeedButton4, &QToolButton::clicked, this, [this] { platform::CloseWindow(this); });
    // A checkout, a supplement or a booking written at this workstation changes the lists.
    m_readAgain = new platform::ReadAgain(this, FDM().DBConn, [this] { BSXClick(); });

    resize(1000, 640);
    platform::OnFirstShow(this, [this] { runGuarded([this] { FormShow(); }); });
}

// Warns the operator before returning false, so callers need only return.
bool TFNightAudit::holdsRight() {
    if (OperatorHasRight(FDM().DBConn, AppContext(), kNightAuditRight)) return true;
    ShowWarning(QStringLiteral("您没有夜审的权限!"));
    return false;
}

void TFNightAudit::FormShow() {
    if (!holdsRight()) {
        // Closed once the show is over: a window closing inside its own show event is shown again.
        QTimer::singleShot(0, this, [this] { platform::CloseWindow(this); });
        return;
    }
    // m_checks.day is known only after this read, which also sets the picker's maximum date before
    // the date is set.
    BSXClick();
    // The report of the last day closed, at first.
    DTDay->setDate(m_checks.day.addDays(-1));
}

// noteRead after the read tells ReadAgain that what is shown is current. The picker's maximum is
// the open day, so no report can be asked for a later day.
void TFNightAudit::BSXClick() {
    m_checks = ReadAuditChecks(FDM().DBConn, WorkstationName());
    m_readAgain->noteRead();
    DTDay->setMaximumDate(m_checks.day);
    showChecks();
}

// The kind and number are joined with nothing between them; for example, kind X with number 105
// gives "X105".
QString TFNightAudit::arrivalKey(const DueArrival &a) {
    return a.kind + a.number;
}

void TFNightAudit::showChecks() {
    LDay->setText(QStringLiteral("当前营业日: %1").arg(formatDate(m_checks.day)));
    // A decision stands only for the row as it was when taken.
    QMap<QString, ArrivalNote> arrivalNotes;
    for (const DueArrival &a : m_checks.arrivals) {
        const auto it = m_arrivalNotes.constFind(arrivalKey(a));
        if (it != m_arrivalNotes.cend() && it->depositCents == ToCents(a.depositHeld))
            arrivalNotes.insert(it.key(), *it);
    }
    m_arrivalNotes = arrivalNotes;
    QMap<QString, DepartureNote> departureNotes;
    for (const DueDeparture &d : m_checks.departures) {
        const auto it = m_departureNotes.constFind(d.checkInNo);
        if (it != m_departureNotes.cend() && it->plannedDeparture == d.plannedDeparture)
            departureNotes.insert(it.key(), *it);
    }
    m_departureNotes = departureNotes;

    QList<QStringList> rows;
    QStringList keys;
    for (const DueArrival &a : m_checks.arrivals) {
        rows << QStringList{
            a.kind,   a.number, a.room, a.guest, a.phone, formatDate(a.arrival), money(a.depositHeld),
            QString()};
        keys << arrivalKey(a);
    }
    // keyOfHighlighted is evaluated before fill clears the selection, so the highlighted row
    // survives the reread.
    fill(ArriveGrid, rows, keys, arrivalColumns(), keyOfHighlighted(ArriveGrid));
    rows.clear();
    keys.clear();
    for (const DueDeparture &d : m_checks.departures) {
        rows << QStringList{
            d.room,         d.guest,  formatDateTime(d.checkedInAt), formatDate(d.plannedDeparture),
            money(d.price), QString()};
        keys << d.checkInNo;
    }
    fill(LeaveGrid, rows, keys, departureColumns(), keyOfHighlighted(LeaveGrid));
    rows.clear();
    keys.clear();
    for (const UncoveredStay &s : m_checks.uncovered) {
        rows << QStringList{s.room, s.guest, money(s.paidIn), money(s.charged), money(s.shortfall())};
        keys << s.checkInNo;
    }
    fill(DepositGrid, rows, keys, uncoveredColumns(), keyOfHighlighted(DepositGrid));
    // This has to follow the fills, because it writes into the decision cells of the new rows,
    // which are in m_checks order.
    showDecisions();

    QStringList others;
    for (const LoggedInWorkstation &w : m_checks.otherWorkstations)
        others << QStringLiteral("%1(%2,%3登录)")
                      .arg(w.workstation, operatorName(w.operatorCode), formatDateTime(w.since));
    // When other workstations are logged in, they are listed in red.
    LOthers->setText(others.isEmpty() ? QStringLiteral("没有其他工作站登录。")
                                      : QStringLiteral("注意:其他工作站仍在使用本系统: ") +
                                            others.join(QStringLiteral("、")));
    LOthers->setStyleSheet(others.isEmpty() ? QString() : QStringLiteral("color: #b00000"));
    LPolice->setText(QStringLiteral("未上传的旅客登记: %1条").arg(m_checks.registrationsDue));
}

// Rewrites only the decision cells. Grid row r must correspond to entry r of m_checks, as fill
// makes it.
void TFNightAudit::showDecisions() {
    for (int r = 0; r < m_checks.arrivals.size(); ++r) {
        const auto it = m_arrivalNotes.constFind(arrivalKey(m_checks.arrivals[r]));
        ArriveGrid->item(r, kArrivalDecisionColumn)
            ->setText(it == m_arrivalNotes.cend() ? kUndecided
                                                  : arrivalDecisionText(it->decision, it->depositCents));
    }
    for (int r = 0; r < m_checks.departures.size(); ++r)
        LeaveGrid->item(r, kDepartureDecisionColumn)
            ->setText(m_departureNotes.contains(m_checks.departures[r].checkInNo) ? QStringLiteral("续住一晚")
                                                                                  : kUndecided);
}

// The returned row indexes the matching m_checks list directly. With nothing selected, it shows
// `none` and returns -1.
int TFNightAudit::highlighted(QTableWidget *grid, const QString &none) const {
    const int row = grid->currentRow();
    if (row < 0 || !grid->selectionModel()->isRowSelected(row, {})) {
        ShowInfo(none);
        return -1;
    }
    return row;
}

void TFNightAudit::BNoShowClick() {
    const int row = highlighted(ArriveGrid, kNoArrival);
    if (row < 0) return;
    const DueArrival &a = m_checks.arrivals[row];
    // Declining here leaves the arrival without a decision.
    if (!AskConfirm(QStringLiteral("%1单%2(%3 %4)记为未到吗?").arg(a.kind, a.number, a.room, a.guest)))
        return;
    const qint64 deposit = ToCents(a.depositHeld);
    // The no-deposit case asks no second question and keeps the no-show as it is.
    ArrivalDecision decision = ArrivalDecision::NoShowKeepDeposit;
    // The deposit as the cancellation treats it: paid back by its methods, or kept as income.
    if (deposit > 0 &&
        AskConfirm(DepositQuestion(a.kind).arg(a.number, QString::number(a.depositHeld, 'f', 2))))
        decision = ArrivalDecision::NoShowPayBack;
    // Inserting replaces any earlier decision for the same arrival. The deposit is stored so
    // showChecks can spot a change.
    m_arrivalNotes.insert(arrivalKey(a), {decision, deposit});
    showDecisions();
}

void TFNightAudit::BKeepClick() {
    const int row = highlighted(ArriveGrid, kNoArrival);
    if (row < 0) return;
    const DueArrival &a = m_checks.arrivals[row];
    // A keep decision also records the deposit, so a later change to it voids the decision.
    m_arrivalNotes.insert(arrivalKey(a), {ArrivalDecision::KeepForTomorrow, ToCents(a.depositHeld)});
    showDecisions();
}

void TFNightAudit::BExtendClick() {
    const int row = highlighted(LeaveGrid, kNoDeparture);
    if (row < 0) return;
    const DueDeparture &d = m_checks.departures[row];
    // The planned departure is stored so that a changed date voids the extension.
    m_departureNotes.insert(d.checkInNo, {DepartureDecision::ExtendOneNight, d.plannedDeparture});
    showDecisions();
}

void TFNightAudit::BCheckOutClick() {
    const int row = highlighted(LeaveGrid, kNoDeparture);
    if (row < 0) return;
    const QString room = m_checks.departures[row].room;
    // The checkout window picks its stay by room number from its combo box.
    auto *checkout = platform::OpenWindow<frontdesk::TFTFDJ>(kCheckoutItem);
    int at = checkout->FJHCombox->findText(room);
    if (at < 0) { // its list of rooms was read before this stay came in
        checkout->BSXClick();
        at = checkout->FJHCombox->findText(room);
    }
    if (at < 0) {
        ShowInfo(QStringLiteral("房间%1已没有在住客人,请刷新后重试!").arg(room));
        BSXClick();
        return;
    }
    // setCurrentIndex does not signal a change when the index is already current, so the room is
    // loaded by calling the change handler directly.
    if (at == checkout->FJHCombox->currentIndex())
        checkout->FJHComboxChange();
    else
        checkout->FJHCombox->setCurrentIndex(at);
}

void TFNightAudit::BDepositClick() {
    const int row = highlighted(DepositGrid, kNoUncovered);
    if (row < 0) return;
    const UncoveredStay &s = m_checks.uncovered[row];
    auto *supplement = platform::OpenWindow<frontdesk::TFBJYJ>(kSupplementItem);
    // When the stay cannot be picked, it has left since the last read, so the checks are read
    // again.
    if (!supplement->pickRow(s.checkInNo)) {
        ShowInfo(QStringLiteral("房间%1已没有在住客人,请刷新后重试!").arg(s.room));
        BSXClick();
    }
}

void TFNightAudit::BPoliceClick() {
    platform::OpenWindow<registration::TFPolice>(kPoliceItem);
}

void TFNightAudit::BYSClick() {
    // Nothing happens unless MayRun allows this button.
    if (!MayRun(this, "BYS")) return;
    // Every guest due and every stay due out is decided first; the first one left is highlighted.
    for (int r = 0; r < m_checks.arrivals.size(); ++r)
        if (!m_arrivalNotes.contains(arrivalKey(m_checks.arrivals[r]))) {
            ArriveGrid->selectRow(r);
            ShowInfo(
                QStringLiteral("请先处理应到未到的客人(%1单%2 %3)!")
                    .arg(m_checks.arrivals[r].kind, m_checks.arrivals[r].number, m_checks.arrivals[r].guest));
            return;
        }
    for (int r = 0; r < m_checks.departures.size(); ++r)
        if (!m_departureNotes.contains(m_checks.departures[r].checkInNo)) {
            LeaveGrid->selectRow(r);
            ShowInfo(QStringLiteral("请先处理应离未离的住客(房间%1 %2)!")
                         .arg(m_checks.departures[r].room, m_checks.departures[r].guest));
            return;
        }
    // The question warns with the number of other workstations still logged in.
    QString question = QStringLiteral("确定结束营业日%1吗?\r\n夜审后该日的收款、消费和结帐都不能再修改。")
                           .arg(formatDate(m_checks.day));
    if (!m_checks.otherWorkstations.isEmpty())
        question += QStringLiteral("\r\n注意:还有%1个其他工作站在使用本系统。")
                        .arg(m_checks.otherWorkstations.size());
    if (!AskConfirm(question)) return;

    CloseRequest request;
    request.day = m_checks.day;
    request.operatorCode = AppContext().OperatorCode;
    for (const DueArrival &a : m_checks.arrivals)
        request.arrivals << ArrivalChoice{a, m_arrivalNotes.value(arrivalKey(a)).decision};
    for (const DueDeparture &d : m_checks.departures)
        request.departures << DepartureChoice{d, m_departureNotes.value(d.checkInNo).decision};
    CloseOutcome outcome;
    {
        // The wait cursor and the notice end with this block, before any message box. The callback
        // keeps the window repainting while the close runs.
        WaitCursor hourglass;
        WaitNotice notice(QStringLiteral("正在夜审,请稍候..."));
        outcome = CloseBusinessDay(FDM(), request, [] { QApplication::processEvents(); });
    }
    // On failure, the decisions are kept and the lists reread, so the operator can retry;
    // showChecks still drops any decision made stale.
    if (outcome.result != CloseResult::Closed) {
        ShowInfo(outcome.message);
        BSXClick();
        return;
    }
    QString done = outcome.message + QStringLiteral("\r\n房费入帐%1晚;未到%2个,保留到明天%3个,续住%4间。")
                                         .arg(outcome.nightsPosted)
                                         .arg(outcome.noShows)
                                         .arg(outcome.keptForTomorrow)
                                         .arg(outcome.extensions);
    // Only steps that did something are listed.
    for (const NightlyStepCount &step : outcome.steps)
        if (step.count > 0) done += QStringLiteral("\r\n%1: %2").arg(step.name).arg(step.count);
    // The decisions are cleared before the reread, because they belonged to the day just closed.
    m_arrivalNotes.clear();
    m_departureNotes.clear();
    BSXClick();
    // A failed backup is reported as a warning, but the day is already closed.
    if (!outcome.backupError.isEmpty())
        ShowWarning(done + QStringLiteral("\r\n备份失败: ") + outcome.backupError);
    else
        ShowInfo(done + (outcome.backupFile.isEmpty() ? QString()
                                                      : QStringLiteral("\r\n备份: ") + outcome.backupFile));
    // BSXClick has already raised the picker's maximum to the new open day, so the closed day
    // fits.
    DTDay->setDate(outcome.closedDay);
    BReportClick();
}

void TFNightAudit::BReportClick() {
    const QDate day = DTDay->date();
    const DayReport report = ReadDayReport(FDM().DBConn, day);
    // An empty state means no record exists for that day, so there is nothing to print.
    if (report.state.isEmpty()) {
        ShowInfo(QStringLiteral("营业日%1没有营业记录!").arg(formatDate(day)));
        return;
    }
    // operatorName is passed so that operator codes print as names.
    TYYRBRep print(report, operatorName);
    print.preview(this);
}

} // namespace lumvard::audit
