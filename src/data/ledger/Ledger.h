#pragma once
// The money ledger SKLSK: every amount taken from a guest or paid back, with how it was paid, the
// operator, the room and guest, and the reservation, booking or stay it belongs to. A row is written
// in the same transaction as the operation it records and never changed afterwards: a mistake is
// put right by a reversal (a row of the opposite amount naming the row it reverses, with a reason).
// The day's payments then add up to the day's cash, card and other receipts, and a closed stay's
// payments add up to its charges.
#include "data/SqlCreateTable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <utility>

namespace lumvard {

namespace platform {
class Connection;
}

// The kind of a payment (F111_04).
namespace PaymentKind {
inline const QString Deposit = QStringLiteral("定金");     // with a reservation or a booking
inline const QString StayDeposit = QStringLiteral("押金"); // at check-in
inline const QString Supplement = QStringLiteral("补交");  // a further deposit during the stay
inline const QString Collected = QStringLiteral("结算");   // collected at checkout
inline const QString Refund = QStringLiteral("退款");      // paid back (negative)
inline const QString CarriedOver = QStringLiteral("转入"); // a deposit moved from a reservation to a stay
inline const QString Reversal = QStringLiteral("冲正");    // a correction of an earlier row
// A deposit kept by the house ("定金没收"): a pair per method that moves no money, minus on the
// reservation or booking and plus on the income row of the forfeit (see AdvanceDeposits.h).
inline const QString Forfeit = QStringLiteral("没收");
// What a journal correction changed in money the ledger holds (see JournalMoney.h).
inline const QString Correction = QStringLiteral("更正");
} // namespace PaymentKind

// What a payment belongs to (F111_09), with its number in F111_10.
namespace LedgerDocument {
inline const QString Reservation = QStringLiteral("预定"); // KRYDK
inline const QString Booking = QStringLiteral("预订");     // an advance booking (YDDK)
inline const QString Stay = QStringLiteral("入住");        // RZK
inline const QString Income = QStringLiteral("收入");      // a settlement row no stay holds (a forfeit)
// The word older workstations wrote for a booking: read as Booking everywhere, never written. The
// rows keep it (a ledger row never changes, and an older workstation still running writes it).
inline const QString OldBooking = QStringLiteral("预约");
} // namespace LedgerDocument

// A ledger text as the windows show it: the old word for a booking reads "预订" (in F111_09 and in
// the notes that name a document).
QString LedgerShownText(const QString &stored);
// The condition on F111_09 and F111_10 that finds a document's rows, the old booking word included;
// parameters are named after `param`.
SqlFilter LedgerDocumentFilter(const QString &documentKind, const QString &documentNo,
                               const QString &param = QStringLiteral("doc"));

// The configuration key that lists the payment methods, separated by ";".
inline const QString kPaymentMethodsKey = QStringLiteral("ShouKuanFangShi");
// "现金", "银行卡", "微信", "支付宝", "其他": the methods when the configuration names none.
const QStringList &DefaultPaymentMethods();
// The methods of the configuration (AppContext), the first being the default of every drop-down.
QStringList PaymentMethods();
// A configuration value "a;b;c" as the list of methods; the defaults when it names none.
QStringList ParsePaymentMethods(const QString &configured);

// An amount in whole cents, rounded as roundMoney (foundation/TextFormats) rounds it. An amount
// beyond kLargestSum (data/ledger/Amounts.h) or no number raises lumvard::Error: no sum overflows.
qint64 ToCents(double amount);

struct Payment {
    QString number;                          // F111_01, 8 digits: given when written
    QDateTime at;                            // F111_02: Now() when left invalid
    QString operatorCode;                    // F111_03
    QString kind;                            // F111_04, PaymentKind
    QString method = QStringLiteral("现金"); // F111_05
    double amount = 0;                       // F111_06, to the cent; negative when paid back
    QString room;                            // F111_07
    QString guest;                           // F111_08
    QString documentKind;                    // F111_09, LedgerDocument
    QString documentNo;                      // F111_10
    QString settlementNo;                    // F111_11: the checkout's settlement (KRXFK), for its rows
    QString reverses;                        // F111_12: the payment this row reverses
    QString note;      // F111_13: the reason of a reversal, the origin of a carried deposit
    QDate businessDay; // F111_14: the open business day, read when written (data/audit/BusinessDay)
};

// Writes one ledger row inside the caller's open transaction (raises lumvard::Error outside one, so
// a payment is never written apart from its operation). The amount is rounded to the cent; the
// number is the next free one, taken while the ledger is locked against other writers until the
// caller's commit. The row belongs to the open business day, read inside the transaction before the
// ledger is locked (LockBusinessDay), so that a close at the same moment finds it wholly before or
// wholly after it. A kind, method or text wider than its column, or an amount beyond the house limit
// (AmountLimit), raises before anything is written.
void RecordPayment(platform::Connection &conn, Payment &payment);

// The deposit ("定金") paid with a reservation (LedgerDocument::Reservation) or an advance booking
// (LedgerDocument::Booking) `documentNo`, by `method`: call it inside the transaction that writes the
// reservation or booking, after its row. Nothing is written for 0.
void RecordAdvanceDeposit(platform::Connection &conn, const QString &documentKind, const QString &documentNo,
                          double amount, const QString &method, const QString &room, const QString &guest,
                          const QString &operatorCode);

// Everything a reservation, booking or stay holds in the ledger, in cents.
qint64 DocumentBalanceCents(platform::Connection &conn, const QString &documentKind,
                            const QString &documentNo);

// The document's balance by method, in cents, methods whose rows add up to nothing left out.
QList<std::pair<QString, qint64>>
DocumentBalanceByMethod(platform::Connection &conn, const QString &documentKind, const QString &documentNo);

// What the guest has paid in for the open stay `checkInNo`: its rows in the ledger, plus, for a stay
// checked in before the ledger's first row, the part of its deposit (F104_07) that no row records.
double StayPaidIn(platform::Connection &conn, const QString &checkInNo);

// The deposit of a reservation that its take-up carries into the stay: what the ledger holds for
// it, or its deposit F106_08 when the reservation predates the ledger.
double ReservationCarry(platform::Connection &conn, const QString &reservationNo);
// The same for an advance booking (its deposit F109_09 when it predates the ledger).
double BookingCarry(platform::Connection &conn, const QString &bookingNo);

// Moves `amount` from a reservation or booking to a stay ("转入"): a row taking it off the
// reservation and one giving it to the stay, so the day's sum stays what was paid. Nothing is written
// for 0. Inside the caller's transaction.
void CarryDeposit(platform::Connection &conn, const QString &fromKind, const QString &fromNo,
                  const QString &checkInNo, double amount, const QString &room, const QString &guest,
                  const QString &operatorCode);

// The rows a new stay writes (inside RegisterCheckIn's transaction, after its row): its deposit
// "押金" by its method, and the reservation's or booking's deposit it takes over.
struct CheckIn;
void RecordCheckInPayments(platform::Connection &conn, const CheckIn &checkIn);

// What the operator is told when a payment (%1) was corrected already, or is itself a correction.
inline const QString kPaymentCorrectedMessage = QStringLiteral("收款%1已冲正过或本身是冲正,不能再更正!");
// Why a payment (%1) of a closed document cannot be reversed.
inline const QString kClosedDocumentMessage =
    QStringLiteral("收款%1所属的单据已结帐或已关闭,不能冲正,只能更正付款方式!");

// Reverses payment `number` with `reason` (required): a row of the opposite amount, same method,
// kind "冲正", in one transaction, only while the document it belongs to is open (a stay not settled, a
// reservation not closed, a booking still "预订"), so a closed document's payments keep adding up to
// its charges. False when the payment does not exist, is itself a reversal or was reversed already
// (the database refuses a second reversal). Raises lumvard::Error for an empty reason, a carried
// deposit ("转入", which moves money between two documents) or a closed document; DbError on database
// errors.
bool ReversePayment(platform::Connection &conn, const QString &number, const QString &reason,
                    const QString &operatorCode, Payment *written = nullptr);

// Puts right how payment `number` was paid: its reversal and the same payment by `method`, in one
// transaction, with `reason`. The document's sum stays, so a closed document's payment can be put
// right too. False and errors as ReversePayment (but for a closed document), and lumvard::Error when
// `method` is the one it has.
bool ChangePaymentMethod(platform::Connection &conn, const QString &number, const QString &method,
                         const QString &reason, const QString &operatorCode);

} // namespace lumvard
