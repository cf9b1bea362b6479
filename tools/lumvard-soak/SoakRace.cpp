#include "SoakRace.h"

#include "SoakCheck.h"
#include "SoakDatabase.h"
#include "SoakLog.h"

#include "data/AdvanceBookings.h"
#include "data/DM.h"
#include "data/ReservationTakeUp.h"
#include "data/RoomNights.h"
#include "data/RoomStatus.h"
#include "foundation/Clock.h"
#include "platform/Command.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>
#include <memory>

namespace lumvard::soak {

namespace {

const QDate kToday(2026, 3, 2);
const QString kRoom = QStringLiteral("0101");
const QString kFirst = QStringLiteral("00000001"); // the reservation or booking the round starts with
const QString kSideGuest[] = {QStringLiteral("甲客"), QStringLiteral("乙客")};
const QString kStartGuest = QStringLiteral("预客");

QDate bookedArrival(const QString &scenario, int side, int round) {
    if (scenario == QLatin1String("overlap")) return kToday.addDays(5 + side);
    if (scenario == QLatin1String("walkin")) return kToday.addDays(1);
    return round % 2 == 0 ? kToday : kToday.addDays(1); // takeup: tonight, then tomorrow
}

// --- One side ---------------------------------------------------------------------------------------

struct Reply {
    bool won = false;
    QString message; // what the loser is told
    QList<Event> events;
};

CheckIn checkInFor(TFDM &dm, const QString &guest, const QDate &leave) {
    CheckIn c;
    c.number = NextCheckInNumber(dm);
    c.room = kRoom;
    QSqlQuery q = dm.DBConn.run(QStringLiteral("Select F103_02, F103_05 From FJK Where F103_01=:room"),
                                {{QStringLiteral("room"), kRoom}});
    if (q.next()) {
        c.category = q.value(0).toString().trimmed();
        c.standardPrice = q.value(1).toDouble();
    }
    q.finish();
    c.actualPrice = ActualPrice(c.standardPrice, 1);
    c.deposit = 200;
    c.guest = guest;
    c.documentType = QStringLiteral("身份证");
    c.operatorCode = QStringLiteral("1001");
    c.checkedInAt = Now();
    c.plannedDeparture = leave;
    return c;
}

Event checkInEvent(const CheckIn &c) {
    Event e;
    e.kind = EventKind::CheckIn;
    e.checkIn = c.number;
    e.room = c.room;
    e.cents = toCents(c.deposit);
    return e;
}

Event closedEvent(const QString &booking, const QString &status) {
    Event e;
    e.kind = EventKind::BookingClosed;
    e.booking = booking;
    e.status = status;
    return e;
}

std::function<Reply()> bookingPick(TFDM &dm, const QString &scenario, int side, int round) {
    Booking b;
    b.room = kRoom;
    b.arrival = bookedArrival(scenario, side, round);
    b.departure = b.arrival.addDays(scenario == QLatin1String("overlap") ? 3 : 2);
    b.guest = kSideGuest[side];
    b.phone = QStringLiteral("13900000000");
    b.operatorCode = QStringLiteral("1001");
    b.madeAt = Now();
    b.price = 120;
    return [&dm, b] {
        QList<Booking> bookings{b};
        MakeBookings(dm, bookings);
        Event e;
        e.kind = EventKind::Book;
        e.booking = bookings.first().number;
        e.room = kRoom;
        return Reply{true, {}, {e}};
    };
}

// A walk-in from today to the day after the booking's arrival.
std::function<Reply()> walkInPick(TFDM &dm, int side) {
    CheckIn c = checkInFor(dm, kSideGuest[side], kToday.addDays(3));
    return [&dm, c]() mutable {
        if (!RegisterCheckIn(dm, c)) return Reply{false, kRoomStatusChangedMessage, {}};
        return Reply{true, {}, {checkInEvent(c)}};
    };
}

std::function<Reply()> takeUpPick(TFDM &dm) {
    const std::optional<OpenReservation> r = FindOpenReservation(dm.DBConn, kRoom);
    if (!r) throw Error(QStringLiteral("no open reservation of %1 to take up").arg(kRoom));
    CheckIn c = checkInFor(dm, r->guest, kToday.addDays(3));
    return [&dm, c, no = r->number]() mutable {
        if (!TakeUpReservation(dm, no, c)) return Reply{false, kRoomStatusChangedMessage, {}};
        Event e = checkInEvent(c);
        e.kind = EventKind::TakeUp;
        e.reservation = no;
        return Reply{true, {}, {e}};
    };
}

std::function<Reply()> cancelPick(TFDM &dm) {
    if (!ReadBooking(dm.DBConn, kFirst)) throw Error(QStringLiteral("no booking %1").arg(kFirst));
    return [&dm] {
        if (!CancelBooking(dm.DBConn, kFirst)) return Reply{false, kBookingChangedMessage, {}};
        return Reply{true, {}, {closedEvent(kFirst, BookingStatus::Cancelled)}};
    };
}

// The arrivals list's check-in of the booking: its guest, to its departure.
std::function<Reply()> bookingCheckInPick(TFDM &dm) {
    const std::optional<Booking> seen = ReadBooking(dm.DBConn, kFirst);
    if (!seen) throw Error(QStringLiteral("no booking %1").arg(kFirst));
    CheckIn c = checkInFor(dm, seen->guest, seen->departure);
    return [&dm, c]() mutable {
        if (!CheckInBooking(dm, kFirst, c)) return Reply{false, kBookingChangedMessage, {}};
        return Reply{true, {}, {checkInEvent(c), closedEvent(kFirst, BookingStatus::CheckedIn)}};
    };
}

// What the side picked, ready to write on "go". Side 0 / side 1: overlap: a booking / a booking;
// walkin: a booking / a walk-in; takeup: the take-up / a booking; cancel: the cancellation / the check-in.
std::function<Reply()> pickFor(TFDM &dm, const QString &scenario, int side, int round) {
    if (scenario == QLatin1String("overlap")) return bookingPick(dm, scenario, side, round);
    if (scenario == QLatin1String("walkin"))
        return side == 0 ? bookingPick(dm, scenario, side, round) : walkInPick(dm, side);
    if (scenario == QLatin1String("takeup"))
        return side == 0 ? takeUpPick(dm) : bookingPick(dm, scenario, side, round);
    if (scenario == QLatin1String("cancel")) return side == 0 ? cancelPick(dm) : bookingCheckInPick(dm);
    throw Error(QStringLiteral("no scenario %1").arg(scenario));
}

QString oneLine(QString s) {
    return s.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// --- The orchestrator -------------------------------------------------------------------------------

class Side {
public:
    bool start(const QString &program, const QStringList &args) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(program, args);
        return m_process.waitForStarted(10000);
    }
    void send(const QString &line) {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(10000);
    }
    // The next line the side answers; empty when it ended or said nothing within a minute.
    QString answer() {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000)) return {};
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    void stop() {
        send(QStringLiteral("quit"));
        if (!m_process.waitForFinished(10000)) m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

void run(platform::Connection &db, const QString &sql, const QVariantMap &params = {}) {
    platform::Command::run(db, sql, params);
}

// The database at the start of a round, and the log lines that explain its rows.
QStringList startRound(platform::Connection &db, const QString &scenario) {
    platform::Transaction t(db);
    for (const char *table : {"FJRQK", "YDDK", "RZK", "KRYDK", "KRXFK"})
        run(db, QStringLiteral("Delete From ") + QString::fromLatin1(table));
    run(db, QStringLiteral("Update FJK set F103_04=:vacant"),
        {{QStringLiteral("vacant"), RoomStatusWord::Vacant}});
    QStringList log;
    auto night = [&](const QDate &day, const QString &kind) {
        run(db,
            QStringLiteral(
                "Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:room, :night, :kind, "
                ":holder)"),
            {{QStringLiteral("room"), kRoom},
             {QStringLiteral("night"), NightText(day)},
             {QStringLiteral("kind"), kind},
             {QStringLiteral("holder"), kFirst}});
    };
    const QDateTime madeAt(kToday, QTime(9, 0));
    if (scenario == QLatin1String("takeup")) {
        run(db,
            QStringLiteral(
                "Insert into KRYDK (F106_01, F106_02, F106_03, F106_04, F106_11, F106_13) values (:no, "
                ":type, :room, :guest, :at, :open)"),
            {{QStringLiteral("no"), kFirst},
             {QStringLiteral("type"), QStringLiteral("散客")},
             {QStringLiteral("room"), kRoom},
             {QStringLiteral("guest"), kStartGuest},
             {QStringLiteral("at"), madeAt},
             {QStringLiteral("open"), kOpen}});
        run(db, QStringLiteral("Update FJK set F103_04=:reserved Where F103_01=:room"),
            {{QStringLiteral("reserved"), RoomStatusWord::Reserved}, {QStringLiteral("room"), kRoom}});
        night(kToday, NightKind::Reservation);
        log << QStringLiteral("RESERVE\t%1\t%2").arg(kFirst, kRoom);
    } else if (scenario == QLatin1String("cancel")) {
        run(db,
            QStringLiteral(
                "Insert into YDDK (F109_01, F109_02, F109_03, F109_04, F109_10, F109_11, F109_13) values "
                "(:no, :room, :arrival, :guest, :departure, :open, :at)"),
            {{QStringLiteral("no"), kFirst},
             {QStringLiteral("room"), kRoom},
             {QStringLiteral("arrival"), NightText(kToday)},
             {QStringLiteral("guest"), kStartGuest},
             {QStringLiteral("departure"), NightText(kToday.addDays(3))},
             {QStringLiteral("open"), BookingStatus::Open},
             {QStringLiteral("at"), madeAt}});
        for (int i = 0; i < 3; ++i)
            night(kToday.addDays(i), NightKind::Booking);
        log << QStringLiteral("BOOK\t%1\t%2").arg(kFirst, kRoom);
    }
    t.commit();
    return log;
}

// What the loser may be told, given who won and what the winner wrote.
QStringList expectedRefusals(const QString &scenario, int round, int winner, const QList<Event> &won) {
    if (scenario == QLatin1String("cancel")) return {kBookingChangedMessage};
    const QString number = won.isEmpty()                         ? QString()
                           : won.first().kind == EventKind::Book ? won.first().booking
                                                                 : won.first().checkIn;
    if (scenario == QLatin1String("overlap"))
        return {
            NightTakenMessage({kRoom, kToday.addDays(6), NightKind::Booking, number, kSideGuest[winner]})};
    if (scenario == QLatin1String("walkin")) {
        const QDate night = kToday.addDays(1);
        if (winner == 0)
            return {NightTakenMessage({kRoom, night, NightKind::Booking, number, kSideGuest[0]})};
        return {NightTakenMessage({kRoom, night, NightKind::Stay, number, kSideGuest[1]})};
    }
    // takeup: the booking, winning, holds tomorrow; losing, it met the stay or (tonight) the reservation.
    const QDate night = bookedArrival(scenario, 1, round);
    if (winner == 1) return {NightTakenMessage({kRoom, night, NightKind::Booking, number, kSideGuest[1]})};
    QStringList messages{NightTakenMessage({kRoom, night, NightKind::Stay, number, kStartGuest})};
    if (night == kToday)
        messages << NightTakenMessage({kRoom, night, NightKind::Reservation, kFirst, kStartGuest});
    return messages;
}

} // namespace

QStringList RaceScenarios() {
    return {QStringLiteral("overlap"), QStringLiteral("walkin"), QStringLiteral("takeup"),
            QStringLiteral("cancel")};
}

int RunRaceSide(TFDM &dm, const QString &scenario, int side) {
    ScopedClock clock(QDateTime(kToday, QTime(10, side)));
    QTextStream in(stdin);
    QTextStream out(stdout);
    std::function<Reply()> write;
    QString logPath;
    for (;;) {
        const QStringList words = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.value(0);
        if (command.isEmpty() || command == QLatin1String("quit")) return 0;
        try {
            if (command == QLatin1String("pick") && words.size() == 3) {
                logPath = words[2];
                write = pickFor(dm, scenario, side, words[1].toInt());
                out << "ready" << Qt::endl;
            } else if (command == QLatin1String("go") && write) {
                Reply r;
                try {
                    r = write();
                } catch (const NightTaken &e) {
                    r = Reply{false, e.message(), {}};
                }
                write = nullptr;
                QFile log(logPath);
                if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
                    throw Error(QStringLiteral("cannot write %1").arg(logPath));
                QTextStream logOut(&log);
                for (const Event &e : r.events)
                    writeEvent(logOut, e);
                out << (r.won ? QStringLiteral("won") : QStringLiteral("lost\t") + oneLine(r.message))
                    << Qt::endl;
            } else {
                out << "error\tunexpected command " << command << Qt::endl;
            }
        } catch (const std::exception &e) {
            write = nullptr;
            out << "error\t" << oneLine(QString::fromStdString(e.what())) << Qt::endl;
        }
    }
}

int RunRace(const QString &program, platform::Engine engine, const QString &dbName, const QString &scenario,
            int rounds) {
    QTextStream out(stdout);
    QString error;
    const auto settings = settingsFor(engine, dbName, error);
    platform::Connection db;
    if (!settings || !db.open(*settings)) {
        out << "lumvard-soak: " << (settings ? db.lastError() : error) << Qt::endl;
        return 3;
    }
    if (!prepareTables(db, 3, error)) {
        out << "lumvard-soak: " << error << Qt::endl;
        return 3;
    }
    QTemporaryDir dir;
    const QString engineWord =
        engine == platform::Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    bool sound = true;
    const QStringList scenarios = scenario.isEmpty() ? RaceScenarios() : QStringList{scenario};
    for (const QString &name : scenarios) {
        std::unique_ptr<Side> sides[2];
        for (int s = 0; s < 2; ++s) {
            sides[s] = std::make_unique<Side>();
            if (!sides[s]->start(program,
                                 {QStringLiteral("race-side"), QStringLiteral("--engine"), engineWord,
                                  QStringLiteral("--db"), dbName, QStringLiteral("--scenario"), name,
                                  QStringLiteral("--side"), QString::number(s)})) {
                out << "lumvard-soak: cannot start a side" << Qt::endl;
                return 3;
            }
        }
        int wins[2] = {0, 0};
        for (int round = 0; round < rounds; ++round) {
            QStringList violations;
            const QString fixture = dir.filePath(QStringLiteral("fixture.log"));
            {
                QFile f(fixture);
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return 3;
                f.write((startRound(db, name).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            }
            QString logs[2], answers[2];
            for (int s = 0; s < 2; ++s) {
                logs[s] = dir.filePath(QStringLiteral("side-%1.log").arg(s));
                sides[s]->send(QStringLiteral("pick %1 %2").arg(round).arg(logs[s]));
            }
            for (int s = 0; s < 2; ++s)
                if (const QString a = sides[s]->answer(); a != QLatin1String("ready"))
                    violations << QStringLiteral("side %1 did not pick: %2").arg(s).arg(a);
            // One after the other in both orders, then both at once.
            const int order = round % 3;
            QString how;
            if (violations.isEmpty() && order < 2) {
                const int first = order;
                how = QStringLiteral("side %1 first").arg(first);
                sides[first]->send(QStringLiteral("go"));
                answers[first] = sides[first]->answer();
                sides[1 - first]->send(QStringLiteral("go"));
                answers[1 - first] = sides[1 - first]->answer();
            } else if (violations.isEmpty()) {
                how = QStringLiteral("at once");
                sides[0]->send(QStringLiteral("go"));
                sides[1]->send(QStringLiteral("go"));
                answers[0] = sides[0]->answer();
                answers[1] = sides[1]->answer();
            }
            const bool won[2] = {answers[0] == QLatin1String("won"), answers[1] == QLatin1String("won")};
            QList<Event> events = readEvents(fixture, QStringLiteral("start"), violations);
            QList<Event> sideEvents[2];
            for (int s = 0; s < 2; ++s)
                if (won[s])
                    events += sideEvents[s] =
                        readEvents(logs[s], QStringLiteral("side %1").arg(s), violations);
            if (violations.isEmpty()) {
                if (won[0] == won[1]) {
                    violations << (won[0] ? QStringLiteral("both won") : QStringLiteral("neither won"));
                } else {
                    const int winner = won[0] ? 0 : 1;
                    ++wins[winner];
                    const QString told = answers[1 - winner].section(QLatin1Char('\t'), 1);
                    const QStringList expected = expectedRefusals(name, round, winner, sideEvents[winner]);
                    if (!answers[1 - winner].startsWith(QLatin1String("lost\t")) || !expected.contains(told))
                        violations << QStringLiteral("side %1 was told \"%2\", not \"%3\"")
                                          .arg(1 - winner)
                                          .arg(answers[1 - winner],
                                               expected.join(QStringLiteral("\" or \"")));
                    if (name == QLatin1String("takeup") && bookedArrival(name, 1, round) == kToday &&
                        winner != 0)
                        violations << QStringLiteral(
                            "a booking of tonight won over the reservation holding it");
                }
                violations += CheckInvariants(db, events);
            }
            out << name << " round " << round + 1 << " (" << how << "): ";
            if (won[0] != won[1]) {
                const int winner = won[0] ? 0 : 1;
                out << "side " << winner << " won; side " << 1 - winner
                    << " told: " << answers[1 - winner].section(QLatin1Char('\t'), 1);
            } else {
                out << answers[0] << " / " << answers[1];
            }
            out << Qt::endl;
            for (const QString &v : violations)
                out << "  violation: " << v << Qt::endl;
            sound = sound && violations.isEmpty();
        }
        for (auto &side : sides)
            side->stop();
        out << name << " on " << engineWord << ": " << rounds << " rounds, side 0 won " << wins[0]
            << ", side 1 won " << wins[1] << Qt::endl;
    }
    db.close();
    out << (sound ? "races sound" : "races unsound") << Qt::endl;
    return sound ? 0 : 1;
}

} // namespace lumvard::soak
