/*
 * Builds the booking query window from a QueryWindowDef made once. The def sets the table YDDK,
 * the criteria, columns, summaries and the toolbar, and the window adds a "修改" row for a new room
 * and dates. Moving the highlight copies that booking's room and dates into the row
 * (followHighlight). BCancel and BModify act only on an Open highlighted booking, then read the
 * list again and return to the same booking. A ReadAgain object reads the list again when it is
 * triggered, and each query is noted to it through queried.
 */
#include "bookings/AdvQuery.h"

#include "bookings/BookingCancel.h"
#include "data/DM.h"
#include "data/security/RightsTable.h"
#include "foundation/Clock.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "lists/JournalLists.h"
#include "platform/gui/FormParts.h"
#include "platform/gui/ReadAgain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::bookings {

using namespace lists;
using platform::Named;

const QueryWindowDef &TFAdvQueryDef() {
    // The static lambda builds the def once, on the first call; later calls return the same
    // object.
    static const QueryWindowDef def = [] {
        QueryWindowDef s;
        s.className = QStringLiteral("TFAdvQuery");
        s.caption = QStringLiteral("预订查询");
        s.table = QStringLiteral("YDDK");
        s.queryName = QStringLiteral("Q109");
        s.designSql = QStringLiteral("Select * From YDDK");
        s.keyField = QStringLiteral("F109_01");
        s.operatorField = QStringLiteral("F109_12");
        s.criteria = {NumberCriterion(QStringLiteral("预订单号:"), QStringLiteral("F109_01")),
                      GuestCriterion(QStringLiteral("F109_04")),
                      {QStringLiteral("CKDH"),
                       QStringLiteral("联系电话:"),
                       CriterionControl::Edit,
                       QStringLiteral("F109_05"),
                       QStringLiteral("EDH"),
                       {}},
                      TimeCriterion(QStringLiteral("抵店日期:"), QStringLiteral("F109_03")),
                      {QStringLiteral("CKZT"),
                       QStringLiteral("状态:"),
                       CriterionControl::Words,
                       QStringLiteral("F109_11"),
                       QStringLiteral("CZT"),
                       {BookingStatus::Open, BookingStatus::CheckedIn, BookingStatus::Cancelled,
                        BookingStatus::NoShow}},
                      OperatorCriterion(QStringLiteral("F109_12"))};
        s.columns = {
            {QStringLiteral("F109_01"), QStringLiteral("预订单号"), 80, QStringLiteral("DBGF109_01")},
            {QStringLiteral("F109_02"), QStringLiteral("房间号"), 60, QStringLiteral("DBGF109_02")},
            {QStringLiteral("F109_04"), QStringLiteral("客人姓名"), 80, QStringLiteral("DBGF109_04")},
            {QStringLiteral("F109_05"), QStringLiteral("联系电话"), 100, QStringLiteral("DBGF109_05")},
            {QStringLiteral("F109_03"), QStringLiteral("抵店日期"), 90, QStringLiteral("DBGF109_03")},
            {QStringLiteral("F109_10"), QStringLiteral("离店日期"), 90, QStringLiteral("DBGF109_10")},
            {QStringLiteral("F109_16"), QStringLiteral("每晚房价"), 80, QStringLiteral("DBGF109_16"), true},
            {QStringLiteral("F109_09"), QStringLiteral("定金"), 80, QStringLiteral("DBGF109_09"), true},
            {QStringLiteral("F109_11"), QStringLiteral("状态"), 60, QStringLiteral("DBGF109_11")},
            {QStringLiteral("F109_15"), QStringLiteral("入住流水号"), 80, QStringLiteral("DBGF109_15")},
            {QStringLiteral("F109_06"), QStringLiteral("证件名称"), 70, QStringLiteral("DBGF109_06")},
            {QStringLiteral("F109_07"), QStringLiteral("证件号码"), 140, QStringLiteral("DBGF109_07"), false,
             true},
            {QStringLiteral("F109_12"), QStringLiteral("操作员"), 70, QStringLiteral("DBGF109_12")},
            {QStringLiteral("F109_13"), QStringLiteral("预订时间"), 130, QStringLiteral("DBGF109_13")},
            {QStringLiteral("F109_14"), QStringLiteral("备注"), 120, QStringLiteral("DBGF109_14")}};
        // The footer shows a row count under the booking number and a deposit total under the
        // deposit.
        s.summaries = {{QStringLiteral("F109_01"), SummaryOf::Count, QStringLiteral("共0条"),
                        QStringLiteral("共0条记录")},
                       {QStringLiteral("F109_09"), SummaryOf::Sum, QStringLiteral("小计,0.00元"),
                        QStringLiteral("定金小计,0.00元")}};
        const QList<ToolButtonDef> bar = QueryToolbar();
        // Standard buttons are taken in this order; the two own buttons follow, and "Bexit" is
        // appended last.
        for (const char *name : {"BQuery", "Bgroup", "Bfilter", "Bfield", "Bprint", "BExcel"})
            for (const ToolButtonDef &b : bar)
                if (b.name == QLatin1String(name)) s.toolbar.append(b);
        // ListAction::Own routes the press to runOwn by button name.
        s.toolbar.append({QStringLiteral("BCancel"), QStringLiteral("取消预订"), ListAction::Own});
        s.toolbar.append({QStringLiteral("BModify"), QStringLiteral("修改"), ListAction::Own});
        for (const ToolButtonDef &b : bar)
            if (b.name == QLatin1String("Bexit")) s.toolbar.append(b);
        s.printTitle = QStringLiteral("客房预订明细表");
        s.excelTitle = QStringLiteral("客房预订信息表");
        s.designSize = {980, 600};
        return s;
    }();
    return def;
}

TFAdvQuery::TFAdvQuery(QWidget *parent)
    : QueryWindow(TFAdvQueryDef(), parent) {
    // The dates show as days, not as date-times.
    for (const char *field : {"F109_03", "F109_10"}) {
        const int column = DBG->columnOfField(QLatin1String(field));
        QList<platform::GridColumn> columns = DBG->columns();
        columns[column].display = [](const QVariant &v, const QString &) {
            return formatDate(DayFromStorage(v));
        };
        DBG->setColumns(columns);
    }
    // "修改": the new room and dates, beside the list.
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("修改为 房间号:")));
    CBRoom = Named(new QComboBox, QStringLiteral("CBRoom"));
    CBRoom->setMinimumWidth(80);
    row->addWidget(CBRoom);
    row->addWidget(new QLabel(QStringLiteral("抵店日期:")));
    DTArrive = Named(new QDateEdit, QStringLiteral("DTArrive"));
    row->addWidget(DTArrive);
    row->addWidget(new QLabel(QStringLiteral("离店日期:")));
    DTDepart = Named(new QDateEdit, QStringLiteral("DTDepart"));
    row->addWidget(DTDepart);
    for (QDateEdit *d : {DTArrive, DTDepart}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    row->addStretch(1);
    static_cast<QVBoxLayout *>(layout())->insertLayout(2, row);
    // Any change of the current booking refills the 修改 row.
    connect(&Q109, &platform::Query::currentChanged, this,
            [this] { runGuarded([this] { followHighlight(); }); });
    // What this workstation writes elsewhere (a check-in from a booking, a move on the chart) shows
    // here at once: the list is read again under the same criteria, the highlighted booking kept.
    m_readAgain = new platform::ReadAgain(this, FDM().DBConn, [this] {
        // Skipped until a first query has opened the list.
        if (Q109.isActive()) readAgainKeepingHighlight();
    });

    // The rooms a booking may move to.
    QSqlQuery q = FDM().DBConn.run(QStringLiteral("Select F103_01 from FJK order by F103_01"));
    while (q.next())
        CBRoom->addItem(q.value(0).toString().trimmed());
    q.finish();
}

// Noted to ReadAgain on every query, then the 修改 row follows the new current row.
void TFAdvQuery::queried() {
    m_readAgain->noteRead();
    followHighlight();
}

// The booking number is captured before BQueryClick replaces the rows. If that booking is no
// longer listed, locate does not find it.
void TFAdvQuery::readAgainKeepingHighlight() {
    const std::optional<Booking> b = Q109.isActive() && Q109.currentRow() >= 0 ? highlighted() : std::nullopt;
    BQueryClick();
    if (b) Q109.locate(QStringLiteral("F109_01"), b->number);
}

// Reads only the fields the cancel, the move and the 修改 row use; the other Booking fields keep
// their defaults.
std::optional<Booking> TFAdvQuery::highlighted() const {
    const int row = Q109.isActive() ? Q109.currentRow() : -1;
    if (row < 0) return std::nullopt;
    auto value = [&](const char *f) { return Q109.value(row, Q109.fieldIndex(QLatin1String(f))); };
    Booking b;
    b.number = value("F109_01").toString().trimmed();
    b.room = value("F109_02").toString().trimmed();
    b.arrival = DayFromStorage(value("F109_03"));
    b.departure = DayFromStorage(value("F109_10"));
    b.guest = value("F109_04").toString().trimmed();
    b.status = value("F109_11").toString().trimmed();
    b.price = value("F109_16").toDouble();
    return b;
}

void TFAdvQuery::followHighlight() {
    const std::optional<Booking> b = highlighted();
    if (!b) return;
    CBRoom->setCurrentText(b->room);
    // A room absent from the combo leaves no room chosen.
    CBRoom->setCurrentIndex(CBRoom->findText(b->room));
    DTArrive->setDate(b->arrival);
    DTDepart->setDate(b->departure);
}

// Ticks the CKLS criterion, puts the number into ELS when that edit exists, and queries.
void TFAdvQuery::showBooking(const QString &number) {
    criteria()->check(QStringLiteral("CKLS"))->setChecked(true);
    if (auto *edit = findChild<QLineEdit *>(QStringLiteral("ELS"))) edit->setText(number);
    BQueryClick();
}

void TFAdvQuery::runOwn(const QString &name) {
    if (name == QLatin1String("BCancel")) return BCancelClick();
    if (name == QLatin1String("BModify")) return BModifyClick();
}

void TFAdvQuery::BCancelClick() {
    if (!MayRun(this, "BCancel")) return;
    const std::optional<Booking> b = highlighted();
    if (!b) return;
    // Only an Open booking can be cancelled; any other status is shown and refused.
    if (b->status != BookingStatus::Open) {
        ShowInfo(QStringLiteral("预订单%1的状态是\"%2\",不能取消!").arg(b->number, b->status));
        return;
    }
    if (!AskAndCancelBooking(*b,
                             QStringLiteral("取消预订单%1(%2 %3)吗?").arg(b->number, b->room, b->guest))) {
        // The list is read again on this path too, so the list shows the booking as it is now.
        readAgainKeepingHighlight(); // changed elsewhere: the list shows how it is now
        return;
    }
    readAgainKeepingHighlight();
}

void TFAdvQuery::BModifyClick() {
    if (!MayRun(this, "BModify")) return;
    const std::optional<Booking> b = highlighted();
    if (!b) return;
    if (b->status != BookingStatus::Open) {
        ShowInfo(QStringLiteral("预订单%1的状态是\"%2\",不能修改!").arg(b->number, b->status));
        return;
    }
    const QString room = CBRoom->currentText().trimmed();
    const QDate arrival = DTArrive->date(), departure = DTDepart->date();
    // Nothing changed: no question asked and nothing written.
    if (room == b->room && arrival == b->arrival && departure == b->departure) return;
    // The rule the chart's move keeps: no arrival moved to before today.
    const QString refusal = BookingMoveRefusal(*b, arrival, departure, Today());
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    if (!AskConfirm(QStringLiteral("将预订单%1从%2(%3至%4)改为%5(%6至%7)吗?")
                        .arg(b->number, b->room, formatDate(b->arrival), formatDate(b->departure), room,
                             formatDate(arrival), formatDate(departure))))
        return;
    // Into a room of another category: the booked price or the new room's, as the operator says.
    const std::optional<RoomOffer> offer = OtherCategory(FDM().DBConn, room, b->room);
    // False in the same category or when the operator declines, and then the booked price is kept.
    const bool takeNewPrice = offer && AskConfirm(NewPriceQuestion(room, *offer, b->price));
    try {
        // False means the booking changed since it was read; the list is read again to show it.
        if (!MoveBooking(FDM().DBConn, *b, room, arrival, departure, takeNewPrice)) {
            ShowInfo(kBookingChangedMessage);
            readAgainKeepingHighlight();
            return;
        }
    } catch (const Error &e) { // a night held, or dates refused meanwhile
        // Refused during the write: the message is shown, and the list is not read again.
        ShowInfo(e.message());
        return;
    }
    ShowInfo(QStringLiteral("修改预订成功!"));
    readAgainKeepingHighlight();
}

} // namespace lumvard::bookings
