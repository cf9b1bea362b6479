#pragma once
// "房态日历": every room by day. Rooms are rows (floor order, then number), days are columns from
// DTFrom for SpinDays days, filtered by floor (LCCombox) and category (LBCombox); each stay, booking,
// reservation or closure reads as one bar with its guest's name, and a summary row above gives each
// day's free rooms and occupancy. From here the operator books a free night, opens a booking or a
// stay, cancels, checks in or moves a booking (also by dragging its bar), moves a stay to another room
// from today on ("换房") and closes free nights for repair. Every write goes through data/, from the
// state the chart shows; the chart is read again after each, and after anything this workstation
// writes elsewhere. "打印" prints the chart as shown (bookings/RoomChartPrint).
#include "bookings/RoomChartModel.h"
#include "data/calendar/AdvanceBookings.h"

#include <QTableView>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QSpinBox;
class QToolButton;

namespace lumvard::platform {
class ReadAgain;
}

namespace lumvard::bookings {

// The chart's view: a bar dragged to another cell is told as bookingDropped or stayDropped, with the
// night it was grabbed by and the cell it was dropped on (the cells under the pointer, not the bars'
// first cells); a bar's edge grabbed (a few pixels either side of it) and dropped on a cell as
// edgeDropped, with the bar's night grabbed and whether it was its right edge; the context menu, by the
// mouse or the keyboard's menu key, as menuWanted on the cell it is for.
class RoomChartView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    // The cell under a point of the viewport, whatever bar spans it.
    QModelIndex cellUnder(const QPoint &pos) const;
signals:
    void bookingDropped(const QModelIndex &from, const QModelIndex &to);
    void stayDropped(const QModelIndex &from, const QModelIndex &to);
    void edgeDropped(const QModelIndex &from, const QModelIndex &to, bool rightEdge);
    void menuWanted(const QModelIndex &at, const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class Grip { Bar, LeftEdge, RightEdge };
    QPersistentModelIndex m_pressed;
    Grip m_grip = Grip::Bar;
    bool m_dragging = false;
};

class TFRoomChart : public QWidget {
    Q_OBJECT
public:
    explicit TFRoomChart(QWidget *parent = nullptr);

    QDateEdit *DTFrom = nullptr;
    QSpinBox *SpinDays = nullptr;
    QComboBox *LCCombox = nullptr; // floor, "全部" first
    QComboBox *LBCombox = nullptr; // category, "全部" first
    QToolButton *BSX = nullptr;
    QToolButton *BPrint = nullptr;
    QToolButton *TeThemeSpeedButton4 = nullptr;
    RoomChartView *ChartView = nullptr;
    QWidget *Legend = nullptr;
    RoomChartModel *model() const { return m_model; }

    void BSXClick();
    void BPrintClick(); // the chart as shown, on landscape pages, through the print preview
    // The cell of a room and day (invalid when the chart does not show it).
    QModelIndex cellOf(const QString &room, const QDate &day) const;

    // What the double-click and the context menu do, on the cells given. A bar's nights are one
    // holder's: its actions are offered on any of them, and on the whole bar a click selects.
    void ChartViewDblClick(const QModelIndex &index);
    QMenu *contextMenuFor(const QModelIndexList &cells); // owned by the caller; its actions named
    // The context menu for the cell (the selection when the cell is in it), shown at globalPos.
    void showMenuAt(const QModelIndex &at, const QPoint &globalPos);
    void cancelBookingAt(const QModelIndex &cell);
    void checkInBookingAt(const QModelIndex &cell);
    // Moves the booking of `cell` to start in `room` on `arrival`, keeping its length, after asking.
    void moveBooking(const QModelIndex &cell, const QString &room, const QDate &arrival);
    // Dragging a bar: the booking shifts by the days and rooms between the two cells.
    void bookingDropped(const QModelIndex &from, const QModelIndex &to);
    // A booking's edge dragged: its arrival (left) or departure (right) moves to the night dropped on.
    void resizeBooking(const QModelIndex &cell, const QDate &arrival, const QDate &departure);
    // A stay's bar dragged to another room's row: "换房" there from tonight, after asking.
    void stayDropped(const QModelIndex &from, const QModelIndex &to);
    // A bar's edge dragged to the cell `to`.
    void edgeDropped(const QModelIndex &from, const QModelIndex &to, bool rightEdge);
    // The stay of `cell` departs on `departure` instead ("续住" / "提前离店"), after asking.
    void moveStayDeparture(const QModelIndex &cell, const QDate &departure);
    void changeStayRoom(const QModelIndex &cell, const QString &room, bool takeNewPrice);
    // Free nights [from, to) of a room: "入住" opens the check-in on the room departing `to` (the run
    // starts tonight); "预订" opens "客房预订" on the room and the nights.
    void checkInFreeRun(const QString &room, const QDate &to);
    void bookFreeRun(const QString &room, const QDate &from, const QDate &to);
    // A stay's bar: its windows opened on the stay ("补交押金", "消费入帐", "退房登记") and its guest's
    // particulars ("房客资料").
    void supplementDepositAt(const QModelIndex &cell);
    void postChargeAt(const QModelIndex &cell);
    void checkOutAt(const QModelIndex &cell);
    void showGuestAt(const QModelIndex &cell);
    void closeForRepair(const QModelIndexList &cells);
    void reopenAfterRepair(const QModelIndexList &cells);

private:
    void FirstShow();
    void applySpans();
    // The booking shown in the cell, read now; nullopt (and the operator told) when it changed.
    std::optional<Booking> bookingShown(const QModelIndex &cell);
    QString openStayShown(const QModelIndex &cell);
    void askMove(const QModelIndex &cell);
    void askRoomChange(const QModelIndex &cell);
    RoomChartModel *m_model = nullptr;
    platform::ReadAgain *m_readAgain = nullptr;
};

} // namespace lumvard::bookings
