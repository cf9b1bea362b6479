/*
 * Gives the ledger tests one starting database and builders that fill fixed fields: guest, price
 * 150 and operator 1001. Each built record takes its number from the database and its time from
 * Now() or Today(), so a test sets its clock before building.
 */
#pragma once
// A database of three rooms with the sales journals and the ledger, and the operations of a guest's
// road written as the windows write them: a reservation with its deposit, a check-in, a settlement;
// the day's sums of the ledger and everything the operations write, to compare.
#include "data/SqlCreateTable.h"
#include "data/ledger/ExtraCharges.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/PaymentReports.h"
#include "data/rooms/RoomStatus.h"
#include "data/stays/Checkout.h"
#include "foundation/Clock.h"
#include "platform/Query.h"
#include "support/DataModuleTest.h"

namespace lumvard::test {

class LedgerFixture : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("KRXFK"),
                  QStringLiteral("KRYDK"), QStringLiteral("SKLSK"), QStringLiteral("XFRZK"),
                  QStringLiteral("JBJLK")});
        if (HasFatalFailure()) return;
        for (const char *room : {"0101", "0102", "0103"})
            run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, '标准间', '一楼', '空房间', 150)"),
                {{QStringLiteral("r"), QString::fromLatin1(room)}});
    }

    // The reservation window's unit of work: its row, the room and the deposit together.
    void reserve(const QString &number, const QString &room, double deposit, const QString &method) {
        // The room change, the reservation row and the deposit payment share one transaction and
        // commit together.
        platform::Transaction t(dm->DBConn);
        // The room must move from vacant to reserved; reserving it twice fails here and ends the
        // helper.
        ASSERT_TRUE(ChangeRoomStatus(dm->DBConn, room, RoomStatusWord::Vacant, RoomStatusWord::Reserved));
        platform::Command::run(
            dm->DBConn,
            QStringLiteral("insert into KRYDK (F106_01, F106_03, F106_04, F106_08, F106_11, "
                           "F106_13) values (:n, :r, '李四', :d, :t, '否')"),
            {{QStringLiteral("n"), number},
             {QStringLiteral("r"), room},
             {QStringLiteral("d"), deposit},
             {QStringLiteral("t"), Now()}});
        // The deposit goes to the ledger inside the same transaction, which RecordPayment
        // requires.
        RecordAdvanceDeposit(dm->DBConn, LedgerDocument::Reservation, number, deposit, method, room,
                             QStringLiteral("李四"), QStringLiteral("1001"));
        t.commit();
    }

    // Like the reservation, but the payment method is part of the stay, so its deposit lands in
    // the ledger under that method.
    CheckIn checkIn(const QString &room, double deposit, const QString &method) {
        CheckIn c;
        c.number = NextCheckInNumber(*dm);
        c.room = room;
        c.category = QStringLiteral("标准间");
        c.standardPrice = 150;
        c.actualPrice = 150;
        c.deposit = deposit;
        c.guest = QStringLiteral("张三");
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = Now();
        c.payMethod = method;
        return c;
    }

    // Days may be fractional, and the charge is whatever RoomCharge makes of 150 per day for that
    // count.
    Settlement settlement(const QString &room, double days) {
        Settlement s;
        s.number = NextSettlementNumber(*dm);
        s.room = room;
        s.category = QStringLiteral("标准间");
        s.price = 150;
        s.days = days;
        s.charge = RoomCharge(150, days);
        s.operatorCode = QStringLiteral("1001");
        s.cashierTime = Now();
        s.settledOn = Today();
        return s;
    }

    // A charge against the stay's number and room, with its item, quantity and price.
    ExtraCharge extra(const CheckIn &stay, const char *item, double quantity, double price) {
        ExtraCharge c;
        c.checkInNo = stay.number;
        c.room = stay.room;
        c.item = QString::fromUtf8(item);
        c.quantity = quantity;
        c.price = price;
        c.operatorCode = QStringLiteral("1001");
        return c;
    }

    qint64 stayCents(const QString &checkInNo) {
        // The stay's ledger balance in whole cents, read straight from db.
        return DocumentBalanceCents(db, LedgerDocument::Stay, checkInNo);
    }

    // Binds every named parameter of the day's statement before opening it, then sums the rows by
    // kind and method.
    PaymentSums day(const QDate &d) {
        platform::Query q(&db);
        const BoundStatement s = PaymentDayStatement(d);
        q.setSql(s.sql);
        for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
            q.bindValue(it.key(), it.value());
        q.open();
        return SumPayments(q);
    }

    // Everything the operations write, as one text to compare.
    QString contents() {
        // Covers the columns the ledger operations change, so a failed or refused operation can be
        // shown to leave no trace.
        return rowsOf({"select F103_01, F103_04 from FJK order by F103_01",
                       "select F104_01, F104_07, F104_08, F104_16 from RZK order by F104_01",
                       "select F105_01, F105_04, F105_07 from KRXFK order by F105_01",
                       "select F106_01, F106_13 from KRYDK order by F106_01",
                       "select F111_01, F111_04, F111_05, F111_06, F111_10 from SKLSK order by F111_01",
                       "select F112_01, F112_10 from XFRZK order by F112_01"});
    }
};

} // namespace lumvard::test
