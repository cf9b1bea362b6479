#pragma once
// "今日抵离": the day's work of the front desk in three lists — arrivals (bookings due today or
// earlier and still "预订", and the reservations of tonight, "预定"), departures (stays whose planned
// departure is today) and overstays (stays past their planned departure). From here the operator
// checks an arrival in (the check-in window opens filled in from a booking, "预定转入住" on a
// reservation's room), marks a booking whose day has passed as not arrived, moves a booking to another
// free room, and moves a stay's planned departure ("续住"). Each button acts on the row the operator
// highlighted (for "续住", in the stay list used last) and says so when there is none; the lists are
// read again after anything this workstation writes.
#include "data/calendar/AdvanceBookings.h"
#include "platform/Query.h"
#include "platform/gui/DataGrid.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QToolButton;

namespace lumvard::platform {
class ReadAgain;
}

namespace lumvard::bookings {

class TFArrivals : public QWidget {
    Q_OBJECT
public:
    explicit TFArrivals(QWidget *parent = nullptr);
    ~TFArrivals() override;

    platform::Query QArrive, QLeave, QOver;
    platform::DataGrid *ArriveGrid = nullptr;
    platform::DataGrid *LeaveGrid = nullptr;
    platform::DataGrid *OverGrid = nullptr;
    QToolButton *BCheckIn = nullptr;
    QToolButton *BNoShow = nullptr;
    QToolButton *BMove = nullptr;
    QToolButton *BExtend = nullptr;
    QToolButton *BSX = nullptr;
    QToolButton *TeThemeSpeedButton4 = nullptr;
    QComboBox *CBRoom = nullptr;  // the free rooms the highlighted booking may move to
    QDateEdit *DTLeave = nullptr; // the highlighted stay's new planned departure

    void BCheckInClick();
    void BNoShowClick();
    void BMoveClick();
    void BExtendClick();
    void BSXClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The highlighted arrival: its kind (NightKind::Booking or NightKind::Reservation), number and
    // room; nothing (and the operator told) when no row is highlighted.
    struct Arrival {
        QString kind;
        QString number;
        QString room;
    };
    std::optional<Arrival> highlightedArrival() const;
    // The booking of the highlighted arrival, read now; nothing (and the operator told why) when no
    // booking is highlighted or it changed meanwhile.
    std::optional<Booking> highlightedBooking();
    // The stay acted on: the highlighted row of the stay list used last.
    QString highlightedStay(QDate *plannedDeparture) const;
    void arrivalMoved();
    void stayMoved(platform::DataGrid *grid);
    platform::DataGrid *m_stayGrid = nullptr;
    platform::ReadAgain *m_readAgain = nullptr;
};

} // namespace lumvard::bookings
