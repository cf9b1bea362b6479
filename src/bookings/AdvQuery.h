#pragma once
// "预订查询": advance bookings by number, guest, phone, arrival days and status, with grouping, filter,
// printing and export; "取消预订" cancels the highlighted booking (its nights are freed) and "修改"
// moves it to another room or other dates, each only while it is as the list shows it. Once queried,
// the list is read again after anything this workstation writes (its own actions, a check-in from a
// booking in another window), so it never offers a booking as it was.
#include "data/calendar/AdvanceBookings.h"
#include "lists/QueryWindow.h"

class QComboBox;
class QDateEdit;

namespace lumvard::platform {
class ReadAgain;
}

namespace lumvard::bookings {

class TFAdvQuery : public lists::QueryWindow {
    Q_OBJECT
public:
    explicit TFAdvQuery(QWidget *parent = nullptr);
    platform::Query &Q109 = query();

    // "修改": the highlighted booking's new room and dates.
    QComboBox *CBRoom = nullptr;
    QDateEdit *DTArrive = nullptr;
    QDateEdit *DTDepart = nullptr;

    // Shows the booking (the room calendar's double-click on a booked night).
    void showBooking(const QString &number);

    void BCancelClick();
    void BModifyClick();

protected:
    void runOwn(const QString &name) override;
    void queried() override;

private:
    std::optional<Booking> highlighted() const; // as the list shows it
    void followHighlight();
    // The list under the same criteria, the highlighted booking still highlighted while listed.
    void readAgainKeepingHighlight();
    platform::ReadAgain *m_readAgain = nullptr;
};

// The window's description.
const lists::QueryWindowDef &TFAdvQueryDef();

} // namespace lumvard::bookings
