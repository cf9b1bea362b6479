#pragma once
// "客房预订": books rooms for later dates. The operator sets the arrival and departure days, the list
// shows the rooms free for every night between (by category), one room or several (a party: each room
// its own booking, the deposit on the first) are highlighted, the guest is filled in and "预订" writes
// the bookings with their nights, all or none; "预订单" prints the confirmation. After "预订" (written
// or refused) the window starts a new entry: fields empty, rooms read again, none chosen.
#include "data/calendar/AdvanceBookings.h"
#include "sales/SalesWindow.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace lumvard::bookings {

class TFAdvBook : public sales::SalesWindow {
    Q_OBJECT
public:
    explicit TFAdvBook(QWidget *parent = nullptr);

    platform::Query &Q103 = m_rows; // the rooms free for the nights (DS103)
    platform::Query Q109;           // the bookings just made, source of the confirmation

    QDateEdit *DTArrive = nullptr;   // 抵店日期
    QDateEdit *DTDepart = nullptr;   // 离店日期
    QLineEdit *DB10901 = nullptr;    // 预订单号 (shown after the write)
    QLineEdit *DB10902 = nullptr;    // 房间号: the highlighted rooms
    QLineEdit *DB10916 = nullptr;    // 每晚房价 of the first room
    QLineEdit *NightsEdit = nullptr; // 间夜 (nights × rooms)
    QLineEdit *DB10904 = nullptr;    // 客人姓名
    QLineEdit *DB10905 = nullptr;    // 联系电话
    QComboBox *DB10906 = nullptr;    // 证件名称
    QLineEdit *DB10907 = nullptr;    // 证件号码
    QLineEdit *DB10908 = nullptr;    // 证件地址
    QLineEdit *DB10909 = nullptr;    // 定金
    QLineEdit *DB10914 = nullptr;    // 备注

    // Opens on a room and an arrival day, and the departure when given (the room calendar's free nights).
    void startAt(const QString &room, const QDate &arrival, const QDate &departure = {});

    void FormShow() override;
    void FJGridDblClick() override;
    void BDJClick() override;
    void BRZDClick() override;
    void BSXClick() override;

protected:
    sales::FreeNights nightsToBeFree() const override;

private:
    QStringList pickedRooms() const;
    void showPicked();
    void datesChanged();
    // Empties the entry, reads the free rooms again and leaves none chosen.
    void newEntry();
    // Reads the free rooms again; of the chosen ones those in `keep` still listed stay chosen.
    void relist(const QStringList &keep);
    QList<Booking> m_made; // what "预订" wrote, for the confirmation
};

} // namespace lumvard::bookings
