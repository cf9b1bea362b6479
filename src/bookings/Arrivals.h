#pragma once
// "今日抵离": the day's work of the front desk in three lists — arrivals (bookings due today or
// earlier and still "预订"), departures (stays whose planned departure is today) and overstays (stays
// past their planned departure). From here the operator checks a booking's guest in (the check-in
// window opens filled in), marks a booking whose day has passed as not arrived, moves a booking to
// another free room, and moves a stay's planned departure ("续住").
#include "data/calendar/AdvanceBookings.h"
#include "platform/Query.h"
#include "platform/gui/DataGrid.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QToolButton;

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
    QComboBox *CBRoom = nullptr;  // the free rooms the highlighted arrival may move to
    QDateEdit *DTLeave = nullptr; // the highlighted stay's new planned departure

    void BCheckInClick();
    void BNoShowClick();
    void BMoveClick();
    void BExtendClick();
    void BSXClick();

private:
    std::optional<Booking> highlightedArrival() const;
    // The stay acted on: the highlighted row of the stay list used last.
    QString highlightedStay(QDate *plannedDeparture) const;
    void arrivalMoved();
    void stayMoved(platform::DataGrid *grid);
    platform::DataGrid *m_stayGrid = nullptr;
};

} // namespace lumvard::bookings
