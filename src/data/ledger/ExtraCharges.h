#pragma once
// What a guest consumes besides the room (minibar, laundry, a meal), charged to the open stay in
// XFRZK and settled with it at checkout; and the items offered, XFXMK. A charge not yet settled can
// be reversed with a reason; a settled one belongs to its settlement's income for good.
#include <QDateTime>
#include <QList>
#include <QString>

namespace lumvard {

class TFDM;

namespace platform {
class Connection;
}

// The settled word of a charge (F112_10).
namespace ChargeState {
inline const QString Open = QStringLiteral("否");
inline const QString Settled = QStringLiteral("是");
inline const QString Reversed = QStringLiteral("冲销");
} // namespace ChargeState

// What a row of XFRZK is (F112_14).
namespace ChargeKind {
inline const QString Extra = QStringLiteral("消费"); // minibar, laundry, a meal
inline const QString Room = QStringLiteral("房费");  // a night's room charge, or the checkout's difference
} // namespace ChargeKind

struct ExtraCharge {
    QString number;    // F112_01, 8 digits: given when written
    QString checkInNo; // F112_02
    QString room;      // F112_03
    QString item;      // F112_04: the item's name, also the income row's F105_04
    double quantity = 1;
    double price = 0;
    double amount = 0; // quantity × price, to the cent
    QDateTime at;
    QString operatorCode;
    QString state = ChargeState::Open;
};

// Charges `c` to the open stay `c.checkInNo` (of room `c.room`): the price is kept to the cent and
// the amount is quantity × price to the cent. False, nothing written, when the stay is no longer
// open. A quantity outside (0, kLargestQuantity], a price or amount refused by its rule (Amounts.h),
// or an empty item raise lumvard::Error; database errors raise DbError.
bool AddCharge(TFDM &dm, ExtraCharge &c);

// Marks the open charge `number` as reversed, with the reason, and writes the reversal as a row of the
// opposite amount on the open business day (state "冲销", by `operatorCode`), in one transaction: the
// charge stays on its day, so a closed day's charges stay as its close counted them. False when it is
// settled, reversed already or unknown. An empty reason, or a room charge (RoomCharges.h, settled
// only by the checkout), raise lumvard::Error.
bool ReverseCharge(platform::Connection &conn, const QString &number, const QString &reason,
                   const QString &operatorCode = {});

// The stay's extra charges not yet settled, by number (its room charges are RoomCharges.h's).
QList<ExtraCharge> OpenCharges(platform::Connection &conn, const QString &checkInNo);

// The sum of `charges` to the cent.
double ChargesTotal(const QList<ExtraCharge> &charges);

// The items offered (XFXMK): code (3 digits), name, price.
struct ChargeItem {
    QString code;
    QString name;
    double price = 0;
};
// Adds an item under the next free code (left in `item.code`). An empty name or a price below 0 or
// beyond the house limit raise lumvard::Error; a name another item has already raises DbError (the database
// refuses it).
void AddChargeItem(TFDM &dm, ChargeItem &item);
// Changes the name and price of item `item.code`; false when it is gone.
bool UpdateChargeItem(platform::Connection &conn, const ChargeItem &item);
// Removes item `code` (charges made with it keep its name); false when it is gone.
bool DeleteChargeItem(platform::Connection &conn, const QString &code);

} // namespace lumvard
