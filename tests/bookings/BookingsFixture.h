/*
 * Extends the front-desk test fixture with the advance-booking table and with helpers that seed
 * and read it. SetUp runs the base SetUp first. otherBooking writes a YDDK row and its FJRQK night
 * rows through the second workstation. yddk and nightsOf read those rows back through scalarOf.
 */
#pragma once
// The front desk's database (rooms 0101-0103 at 180, 0201 at 380, 0202 occupied, 0301 at 150, 0302 at
// 168) with the advance bookings, the clock at 2026-12-14 10:00, and bookings written as another
// workstation would.
#include "data/calendar/AdvanceBookings.h"
#include "frontdesk/FrontDeskFixture.h"

namespace lumvard::test {

class BookingsFixture : public FrontDeskFixture {
protected:
    void SetUp() override {
        FrontDeskFixture::SetUp();
        // Stops before creating tables when the base fixture skipped or failed, since the database
        // may not exist then.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(CreateTables(*dm, engine(), {QStringLiteral("YDDK")}));
    }

    static QDate today() { return QDate(2026, 12, 14); }

    // A booking of the room from arrival for `nights` with its nights, written by the other
    // workstation; numbered after the bookings there are.
    QString otherBooking(const char *room, const QDate &arrival, int nights, const char *guest = "王五",
                         double deposit = 0) {
        // The number is the current YDDK row count plus one, padded to eight digits: with two
        // bookings present it is "00000003".
        const QString number =
            QString::number(scalarOf(QStringLiteral("select count(*) from YDDK")).toInt() + 1)
                .rightJustified(8, QLatin1Char('0'));
        // Departure is arrival plus nights. The creation time is 08:00 on the earlier of arrival
        // and today: a booking arriving in two days is stamped today at 08:00.
        workstation2(QStringLiteral("insert into YDDK (F109_01, F109_02, F109_03, F109_04, F109_05, F109_06, "
                                    "F109_07, F109_08, F109_09, F109_10, F109_11, F109_12, F109_13, F109_16) "
                                    "values (:n, :r, :a, :g, '13900000000', '身份证', '110101199001011237', "
                                    "'北京', :d, :l, '预订', '1002', :t, 180)"),
                     {{QStringLiteral("n"), number},
                      {QStringLiteral("r"), QString::fromLatin1(room)},
                      {QStringLiteral("a"), NightText(arrival)},
                      {QStringLiteral("g"), QString::fromUtf8(guest)},
                      {QStringLiteral("d"), deposit},
                      {QStringLiteral("l"), NightText(arrival.addDays(nights))},
                      {QStringLiteral("t"), QDateTime(std::min(arrival, today()), QTime(8, 0))}});
        // Writes one night row per night from arrival, so nights of 0 writes none.
        for (int i = 0; i < nights; ++i)
            workstation2(QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) "
                                        "values (:r, :d, '预订', :n)"),
                         {{QStringLiteral("r"), QString::fromLatin1(room)},
                          {QStringLiteral("d"), NightText(arrival.addDays(i))},
                          {QStringLiteral("n"), number}});
        return number;
    }
    QVariant yddk(const QString &number, const char *column) {
        // The column name is spliced into the SQL text; only the number is bound.
        return scalarOf(QStringLiteral("select %1 from YDDK where F109_01=:n").arg(QLatin1String(column)),
                        {{QStringLiteral("n"), number}});
    }
    int nightsOf(const QString &kind, const QString &holder) {
        // Counts the night rows of one kind held by one booking or stay number.
        return scalarOf(QStringLiteral("select count(*) from FJRQK where F110_03=:k and F110_04=:h"),
                        {{QStringLiteral("k"), kind}, {QStringLiteral("h"), holder}})
            .toInt();
    }
};

} // namespace lumvard::test
