#include "DemoHistory.h"

#include "data/audit/BusinessDay.h"
#include "data/calendar/RoomRevenue.h"
#include "data/ledger/AdvanceDeposits.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/RoomCharges.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace lumvard::demo {

namespace {

const char *const kFamily[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙"};
const char *const kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽",
                              "强", "磊", "军", "洋",   "勇", "艳", "杰"};
const char *const kPlaces[] = {"广东省广州市天河区体育西路", "北京市朝阳区建国路",
                               "上海市浦东新区世纪大道",     "浙江省杭州市西湖区文三路",
                               "湖北省武汉市武昌区中南路",   "四川省成都市锦江区春熙路"};
const double kRates[] = {1, 1, 1, 1, 0.95, 0.9, 0.85, 0.8};

struct Room {
    QString number;
    QString category;
    double price = 0;
    QString status;
};

struct Reservation {
    QDateTime at;
    QString room;
    QString guestType;
    QString guest;
    QString document;
    QString address;
    double deposit = 0;
    QString phone;
    QString operatorCode;
    bool closed = true;
    QDateTime cancelledAt; // a reservation cancelled before its guest came (none: taken up or open)
    int id = 0;            // the order it was made in (the list is sorted by time later)
};

struct Stay {
    QDateTime in;
    QDateTime out; // invalid while the guest is in
    Room room;
    double rate = 1;
    double actual = 0;
    double deposit = 0;
    QString guest;
    QString document;
    QString address;
    int companions = 0;
    QString operatorCode;
    QString checkoutOperator;
    QDate leave;          // the planned departure
    int reservation = -1; // the id of the reservation it took up
};

struct Booking {
    QString room;
    QDate arrival, departure;
    QString guest, phone, document, address, operatorCode;
    double deposit = 0, price = 0;
    QDateTime madeAt;
};

class Dice {
public:
    explicit Dice(quint32 seed)
        : m_engine(seed) {}
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_engine) < p; }
    template <class T, size_t N> const T &pick(const T (&items)[N]) {
        return items[size_t(between(0, int(N) - 1))];
    }
    template <class T> const T &pick(const std::vector<T> &items) {
        return items[size_t(between(0, int(items.size()) - 1))];
    }

private:
    std::mt19937 m_engine;
};

QString cents(double v) {
    return QString::number(std::round(v * 100) / 100, 'g', 15);
}

QString serial(int n) {
    return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
}

// A moment between two others (seconds resolution).
QDateTime between(Dice &dice, const QDateTime &from, const QDateTime &to) {
    const qint64 span = from.secsTo(to);
    if (span <= 0) return from;
    return from.addSecs(qint64(dice.between(0, int(std::min<qint64>(span, 2'000'000'000)))));
}

QString person(Dice &dice) {
    QString name = QString::fromUtf8(dice.pick(kFamily)) + QString::fromUtf8(dice.pick(kGiven));
    if (dice.chance(0.5)) name += QString::fromUtf8(dice.pick(kGiven));
    return name.left(4); // four Chinese characters fill the eight bytes of a name column
}

QString documentNo(Dice &dice) {
    return QStringLiteral("4401%1%2%3%4")
        .arg(dice.between(10, 99))
        .arg(dice.between(1950, 2005))
        .arg(dice.between(1, 12), 2, 10, QLatin1Char('0'))
        .arg(dice.between(1, 28) * 10000 + dice.between(0, 9999), 6, 10, QLatin1Char('0'));
}

QString address(Dice &dice) {
    return QString::fromUtf8(dice.pick(kPlaces)) + QString::number(dice.between(1, 300)) +
           QStringLiteral("号");
}

// A settlement row of the history: a stay's checkout, or a cancelled reservation's deposit kept.
struct Income {
    QDateTime at;
    const Stay *stay = nullptr; // the checkout's stay; none for a forfeit
    int reservation = -1;       // the index of the forfeited reservation (in the sorted list)
    double amount = 0;
};

// The money ledger of the history, as the windows write it: each deposit by its method; a taken-up
// reservation's deposit carried into the stay; a checkout settling the net, what was paid in beyond
// the charge going back by the methods it came in (the stay's own deposit first), what is still owed
// collected by a method of its own, so a settled stay's payments add up to its charge; a cancelled
// reservation's deposit paid back by its method or kept as income (the forfeit's pair). Then each
// cashier hands over at the end of every day they took money, counting the cash due (now and then a
// little off), so the history ends with a handover and today's drawer holds today's money. The methods
// and counts come from a sequence of their own, so the rest of the history is the same with or without
// them.
void writeLedger(platform::Connection &db, const std::vector<Reservation> &reservations,
                 const std::vector<Stay> &stays, const std::vector<Income> &incomes,
                 const std::vector<Booking> &bookings, const std::vector<int> &bookingNumber,
                 const QDate &today, quint32 seed) {
    Dice dice(seed + 1);
    const std::vector<QString> methods = {QStringLiteral("现金"), QStringLiteral("现金"),
                                          QStringLiteral("微信"), QStringLiteral("支付宝"),
                                          QStringLiteral("银行卡")};
    std::vector<Payment> rows;
    auto add = [&](const QDateTime &at, const QString &op, const QString &kind, const QString &method,
                   double amount, const QString &room, const QString &guest, const QString &docKind,
                   const QString &docNo, const QString &settlement = {}, const QString &note = {}) {
        if (ToCents(amount) == 0) return;
        Payment p;
        p.at = at;
        p.operatorCode = op;
        p.kind = kind;
        p.method = method;
        p.amount = amount;
        p.room = room;
        p.guest = guest;
        p.documentKind = docKind;
        p.documentNo = docNo;
        p.settlementNo = settlement;
        p.note = note;
        rows.push_back(p);
    };
    QHash<int, int> reservationAt; // id -> index in the (sorted) list
    std::vector<QString> reservationMethod(reservations.size());
    for (size_t i = 0; i < reservations.size(); ++i) {
        const Reservation &r = reservations[i];
        reservationAt.insert(r.id, int(i));
        reservationMethod[i] = dice.pick(methods);
        add(r.at, r.operatorCode, PaymentKind::Deposit, reservationMethod[i], r.deposit, r.room, r.guest,
            LedgerDocument::Reservation, serial(int(i) + 1));
    }
    // What each stay holds by method, its own deposit first: what goes back goes back that way.
    QHash<const Stay *, QString> stayNumber;
    QHash<const Stay *, QList<std::pair<QString, double>>> paidIn;
    for (size_t i = 0; i < stays.size(); ++i) {
        const Stay &s = stays[i];
        const QString number = serial(int(i) + 1);
        stayNumber.insert(&s, number);
        const QString method = dice.pick(methods);
        add(s.in, s.operatorCode, PaymentKind::StayDeposit, method, s.deposit, s.room.number, s.guest,
            LedgerDocument::Stay, number);
        paidIn[&s].append({method, s.deposit});
        if (s.reservation >= 0) {
            const int at = reservationAt.value(s.reservation);
            const Reservation &r = reservations[size_t(at)];
            const QString from = serial(at + 1);
            add(s.in, s.operatorCode, PaymentKind::CarriedOver, PaymentKind::CarriedOver, -r.deposit,
                s.room.number, s.guest, LedgerDocument::Reservation, from, {},
                QStringLiteral("转入%1%2").arg(LedgerDocument::Stay, number));
            add(s.in, s.operatorCode, PaymentKind::CarriedOver, PaymentKind::CarriedOver, r.deposit,
                s.room.number, s.guest, LedgerDocument::Stay, number, {},
                QStringLiteral("来自%1%2").arg(LedgerDocument::Reservation, from));
            paidIn[&s].append({reservationMethod[size_t(at)], r.deposit});
        }
    }
    for (size_t n = 0; n < incomes.size(); ++n) {
        const Income &income = incomes[n];
        const QString settlement = serial(int(n) + 1);
        if (income.stay) {
            const Stay &s = *income.stay;
            const QString number = stayNumber.value(&s);
            qint64 back = -ToCents(income.amount);
            for (const auto &[method, amount] : paidIn.value(&s))
                back += ToCents(amount);
            for (const auto &[method, amount] : paidIn.value(&s)) {
                const qint64 part = std::min(back, ToCents(amount));
                if (part <= 0) break;
                add(s.out, s.checkoutOperator, PaymentKind::Refund, method, -double(part) / 100.0,
                    s.room.number, s.guest, LedgerDocument::Stay, number, settlement);
                back -= part;
            }
            if (back < 0)
                add(s.out, s.checkoutOperator, PaymentKind::Collected, dice.pick(methods),
                    -double(back) / 100.0, s.room.number, s.guest, LedgerDocument::Stay, number, settlement);
        } else {
            const Reservation &r = reservations[size_t(income.reservation)];
            const QString number = serial(income.reservation + 1);
            const QString &method = reservationMethod[size_t(income.reservation)];
            add(r.cancelledAt, r.operatorCode, PaymentKind::Forfeit, method, -r.deposit, r.room, r.guest,
                LedgerDocument::Reservation, number, settlement,
                QStringLiteral("没收转入%1%2").arg(LedgerDocument::Income, settlement));
            add(r.cancelledAt, r.operatorCode, PaymentKind::Forfeit, method, r.deposit, r.room, r.guest,
                LedgerDocument::Income, settlement, settlement,
                QStringLiteral("来自%1%2").arg(LedgerDocument::Reservation, number));
        }
    }
    // The cancelled reservations whose deposit went back, by its method.
    for (size_t i = 0; i < reservations.size(); ++i) {
        const Reservation &r = reservations[i];
        const bool kept = std::any_of(incomes.begin(), incomes.end(),
                                      [&](const Income &x) { return x.reservation == int(i); });
        if (r.cancelledAt.isValid() && !kept)
            add(r.cancelledAt, r.operatorCode, PaymentKind::Refund, reservationMethod[i], -r.deposit, r.room,
                r.guest, LedgerDocument::Reservation, serial(int(i) + 1));
    }
    for (size_t i = 0; i < bookings.size(); ++i) {
        const Booking &b = bookings[i];
        add(b.madeAt, b.operatorCode, PaymentKind::Deposit, dice.pick(methods), b.deposit, b.room, b.guest,
            LedgerDocument::Booking, serial(bookingNumber[i]));
    }
    // Numbered in time order, as the windows number them; a forfeit's pair and a checkout's refunds
    // before its collection, as written.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Payment &a, const Payment &b) { return a.at < b.at; });
    // Each row belongs to the business day it was taken on (the history has no closes: its days are
    // the calendar's), as the ledger reads it from the clock while no day was ever opened.
    {
        ScopedClock at(rows.empty() ? QDateTime() : rows.front().at);
        for (Payment &p : rows) {
            at.set(p.at);
            RecordPayment(db, p);
        }
    }

    // The handovers: each cashier at 23:00 of every day before today on which they took money.
    QMap<QDate, QMap<QString, qint64>> cashByDay; // day -> operator -> cash in cents
    QMap<QDate, QString> ledgerEnd;               // day -> the ledger's last payment by 23:00
    for (const Payment &p : rows) {
        if (p.at.date() >= today) continue;
        qint64 &cash = cashByDay[p.at.date()][p.operatorCode];
        if (p.method == QStringLiteral("现金")) cash += ToCents(p.amount);
        ledgerEnd[p.at.date()] = p.number;
    }
    QSqlQuery ins =
        db.prepare(QStringLiteral("insert into JBJLK (F115_01, F115_02, F115_03, F115_04, F115_05, "
                                  "F115_06, F115_07) values (?, ?, ?, ?, ?, ?, ?)"));
    int handovers = 0;
    for (auto day = cashByDay.cbegin(); day != cashByDay.cend(); ++day)
        for (auto op = day->cbegin(); op != day->cend(); ++op) {
            const qint64 due = op.value();
            const qint64 counted = dice.chance(0.05) ? due + 100 * dice.between(-20, 10) : due;
            for (const QVariant &v :
                 {QVariant(serial(++handovers)), QVariant(op.key()),
                  QVariant(platform::Connection::dateTimeToText(QDateTime(day.key(), QTime(23, 0)))),
                  QVariant(ledgerEnd.value(day.key())), QVariant(double(due) / 100.0),
                  QVariant(double(counted) / 100.0), QVariant(double(counted - due) / 100.0)})
                ins.addBindValue(v);
            db.execPrepared(ins);
        }
    ins.finish();
}

} // namespace

HistoryCounts WriteDemoHistory(platform::Connection &db, const HistoryOptions &options) {
    Dice dice(options.seed);
    const QDateTime now = options.now;
    const QDate today = now.date();

    std::vector<Room> rooms;
    {
        QSqlQuery q =
            db.run(QStringLiteral("select F103_01, F103_02, F103_05, F103_04 from FJK order by F103_01"));
        while (q.next())
            rooms.push_back(
                {q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toString()});
    }
    std::vector<QString> operators;
    {
        QSqlQuery q = db.run(QStringLiteral("select F107_01 from CZYK order by F107_01"));
        while (q.next())
            operators.push_back(q.value(0).toString());
    }
    if (operators.empty()) operators.push_back(QStringLiteral("1001"));

    std::vector<Reservation> reservations;
    std::vector<Stay> stays;
    auto reserve = [&](const Room &room, const QDateTime &at, bool closed) {
        Reservation r;
        r.at = at;
        r.room = room.number;
        r.guestType = dice.chance(0.85) ? QStringLiteral("散客") : QStringLiteral("团体");
        r.guest = person(dice);
        r.document = documentNo(dice);
        r.address = address(dice);
        r.deposit = dice.pick(std::vector<double>{0, 50, 100, 100, 200, 300});
        r.phone = QStringLiteral("13%1").arg(dice.between(100000000, 999999999));
        r.operatorCode = dice.pick(operators);
        r.closed = closed;
        r.id = int(reservations.size());
        reservations.push_back(r);
        return r;
    };

    for (Room &room : rooms) {
        const bool repair = room.status == QStringLiteral("修理中");
        // A room under repair has been out of use for the last three weeks.
        const QDateTime end = repair ? now.addDays(-21) : now;
        QDateTime free(today.addDays(-options.days), QTime(dice.between(8, 11), dice.between(0, 59)));
        QString status = QStringLiteral("空房间");
        while (true) {
            // Quieter in the cold months and mid-week: longer gaps between guests.
            const int month = free.date().month();
            const int slack = (month <= 2 || month == 11 || month == 12) ? 4 : 2;
            const QDate arrivalDay = free.date().addDays(dice.between(0, slack));
            QDateTime in(arrivalDay, QTime(dice.between(12, 21), dice.between(0, 59), dice.between(0, 59)));
            if (in <= free) in = free.addSecs(dice.between(1800, 7200));
            if (in > end && in.date() == today && !repair)
                in = between(dice, std::max(free, QDateTime(today, QTime(0, 0))), end);
            if (in > end) break;
            if (dice.chance(0.04)) { // cancelled later, before the next guest came
                const Reservation r = reserve(room, between(dice, free, in), true);
                reservations.back().cancelledAt = between(dice, r.at, in);
            }
            Reservation booked;
            const bool fromReservation = dice.chance(0.4);
            if (fromReservation) booked = reserve(room, between(dice, free, in.addSecs(-600)), true);

            Stay s;
            s.in = in;
            s.room = room;
            s.rate = dice.pick(kRates);
            s.actual = ActualPrice(room.price, s.rate);
            if (fromReservation) s.reservation = booked.id;
            s.guest = fromReservation ? booked.guest : person(dice);
            s.document = fromReservation ? booked.document : documentNo(dice);
            s.address = fromReservation ? booked.address : address(dice);
            s.companions = dice.between(0, 2);
            s.operatorCode = dice.pick(operators);
            const int nights = in.date().dayOfWeek() >= 5 ? dice.between(1, 2) : dice.between(1, 5);
            s.deposit = std::ceil(s.actual * nights / 100.0) * 100;
            const QDate leave = in.date().addDays(nights);
            s.leave = leave;
            // Mostly before noon; some stay into the afternoon and pay a half day more.
            const QDateTime out(
                leave, dice.chance(0.8) ? QTime(dice.between(7, 11), dice.between(0, 59), dice.between(0, 59))
                                        : QTime(dice.between(13, 18), dice.between(0, 59), 0));
            if (out > end) {
                if (!repair) {
                    stays.push_back(s); // still in
                    status = QStringLiteral("入住房");
                }
                break;
            }
            s.out = out;
            s.checkoutOperator = dice.pick(operators);
            stays.push_back(s);
            free = out;
            status =
                out.date() == today && dice.chance(0.5) ? QStringLiteral("打扫中") : QStringLiteral("空房间");
        }
        if (repair) {
            status = room.status;
        } else if (status == QStringLiteral("空房间") && dice.chance(0.25)) {
            // Booked for the coming days, the booking taken today: the day's reservation report then
            // has rows on the first run, as the check-in and income reports do.
            reserve(room, between(dice, std::max(free, QDateTime(today, QTime(0, 0))), now), false);
            status = QStringLiteral("预定房");
        }
        room.status = status;
    }

    std::sort(reservations.begin(), reservations.end(),
              [](const auto &a, const auto &b) { return a.at < b.at; });
    std::sort(stays.begin(), stays.end(), [](const auto &a, const auto &b) { return a.in < b.in; });
    // The settlement rows in time order: each checkout, and half of the deposits of the cancelled
    // reservations, kept as income when cancelled (the other half paid back).
    std::vector<Income> incomes;
    for (const Stay &s : stays)
        if (s.out.isValid())
            incomes.push_back({s.out, &s, -1, cents(RoomCharge(s.actual, StayDays(s.in, s.out))).toDouble()});
    for (size_t i = 0; i < reservations.size(); ++i)
        if (reservations[i].cancelledAt.isValid() && reservations[i].deposit > 0 && i % 2 == 0)
            incomes.push_back({reservations[i].cancelledAt, nullptr, int(i), reservations[i].deposit});
    std::stable_sort(incomes.begin(), incomes.end(),
                     [](const Income &a, const Income &b) { return a.at < b.at; });
    int settledCount = 0;

    // The room calendar: each stay's nights (a settled one's up to its checkout day, an open one's up to
    // its planned departure, at least tonight), a repair closure, tonight for each open reservation; then a
    // few advance bookings for the coming two weeks on nights nobody holds, some arriving today.
    struct Night {
        QString room;
        QDate night;
        QString kind;
        int holder; // index into the stays, the reservations or the bookings (none for a closure)
    };
    std::vector<Night> nights;
    QSet<QString> held;
    auto hold = [&](const QString &room, const QDate &from, const QDate &to, const QString &kind,
                    int holder) {
        for (QDate d = from; d < to; d = d.addDays(1)) {
            nights.push_back({room, d, kind, holder});
            held.insert(room + d.toString(Qt::ISODate));
        }
    };
    for (size_t i = 0; i < stays.size(); ++i) {
        const Stay &st = stays[i];
        const QDate to = st.out.isValid() ? st.out.date() : std::max(st.leave, today.addDays(1));
        hold(st.room.number, st.in.date(), to, QStringLiteral("入住"), int(i));
    }
    // A room under repair is closed from when it went out of use to the end of next week.
    for (const Room &room : rooms)
        if (room.status == QStringLiteral("修理中"))
            hold(room.number, today.addDays(-21), today.addDays(8), QStringLiteral("维修"), -1);
    for (size_t i = 0; i < reservations.size(); ++i)
        if (!reservations[i].closed)
            hold(reservations[i].room, today, today.addDays(1), QStringLiteral("预定"), int(i));
    std::vector<Booking> bookings;
    for (const Room &room : rooms) {
        if (room.status == QStringLiteral("修理中") || !dice.chance(0.6)) continue;
        for (int tries = 0; tries < 2; ++tries) {
            Booking b;
            b.room = room.number;
            b.arrival = today.addDays(dice.chance(0.2) ? 0 : dice.between(1, 14));
            b.departure = b.arrival.addDays(dice.between(1, 4));
            bool free = true;
            for (QDate d = b.arrival; d < b.departure; d = d.addDays(1))
                free = free && !held.contains(room.number + d.toString(Qt::ISODate));
            if (!free || (b.arrival == today && room.status != QStringLiteral("空房间"))) continue;
            b.guest = person(dice);
            b.phone = QStringLiteral("13%1").arg(dice.between(100000000, 999999999));
            b.document = documentNo(dice);
            b.address = address(dice);
            b.operatorCode = dice.pick(operators);
            b.deposit = dice.pick(std::vector<double>{0, 100, 200, 300});
            b.price = room.price;
            b.madeAt = between(dice, now.addDays(-10), now);
            hold(b.room, b.arrival, b.departure, QStringLiteral("预订"), int(bookings.size()));
            bookings.push_back(b);
        }
    }
    // Bookings are numbered in the order they were made.
    std::vector<int> bookingOrder(bookings.size());
    for (size_t i = 0; i < bookingOrder.size(); ++i)
        bookingOrder[i] = int(i);
    std::sort(bookingOrder.begin(), bookingOrder.end(),
              [&](int a, int b) { return bookings[size_t(a)].madeAt < bookings[size_t(b)].madeAt; });
    std::vector<int> bookingNumber(bookings.size());
    for (size_t i = 0; i < bookingOrder.size(); ++i)
        bookingNumber[size_t(bookingOrder[i])] = int(i) + 1;

    platform::Transaction tx(db);
    QSqlQuery ins = db.prepare(QStringLiteral(
        "insert into KRYDK (F106_01, F106_02, F106_03, F106_04, F106_05, F106_06, F106_07, F106_08, F106_09, "
        "F106_10, F106_11, F106_13) values (?, ?, ?, ?, '身份证', ?, ?, ?, ?, ?, ?, ?)"));
    int n = 0;
    for (const Reservation &r : reservations) {
        for (const QVariant &v :
             {QVariant(serial(++n)), QVariant(r.guestType), QVariant(r.room), QVariant(r.guest),
              QVariant(r.document), QVariant(r.address), QVariant(r.deposit), QVariant(r.phone),
              QVariant(r.operatorCode), QVariant(platform::Connection::dateTimeToText(r.at)),
              QVariant(r.closed ? QStringLiteral("是") : QStringLiteral("否"))})
            ins.addBindValue(v);
        db.execPrepared(ins);
    }
    ins = db.prepare(QStringLiteral("insert into RZK (F104_01, F104_02, F104_03, F104_04, F104_05, F104_06, "
                                    "F104_07, F104_08, F104_09, F104_10, "
                                    "F104_11, F104_12, F104_13, F104_14, F104_15, F104_16, F104_17) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, '身份证', ?, ?, ?, ?, ?, ?, 0)"));
    n = 0;
    for (const Stay &s : stays) {
        for (const QVariant &v :
             {QVariant(serial(++n)), QVariant(s.room.number), QVariant(s.room.category),
              QVariant(s.room.price), QVariant(s.rate), QVariant(s.actual), QVariant(s.deposit),
              QVariant(CheckInTotal(s.actual, s.deposit)), QVariant(s.guest), QVariant(s.document),
              QVariant(s.address), QVariant(s.companions), QVariant(s.operatorCode),
              QVariant(platform::Connection::dateTimeToText(s.in)),
              QVariant(s.out.isValid() ? QStringLiteral("是") : QStringLiteral("否"))})
            ins.addBindValue(v);
        db.execPrepared(ins);
    }
    ins =
        db.prepare(QStringLiteral("insert into KRXFK (F105_01, F105_02, F105_03, F105_04, F105_05, F105_06, "
                                  "F105_07, F105_08, F105_09, F105_10, F105_11) "
                                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    n = 0;
    for (const Income &income : incomes) {
        const Stay *s = income.stay;
        const Reservation *r = s ? nullptr : &reservations[size_t(income.reservation)];
        settledCount += s ? 1 : 0;
        const double days = s ? StayDays(s->in, s->out) : 1;
        for (const QVariant &v :
             {QVariant(serial(++n)), QVariant(s ? s->room.number : r->room),
              QVariant(s ? s->room.category : kForfeitItem), QVariant(s ? kRoomRevenueItem : kForfeitItem),
              QVariant(s ? s->actual : income.amount), QVariant(days), QVariant(income.amount),
              QVariant(s ? s->checkoutOperator : r->operatorCode),
              QVariant(platform::Connection::dateTimeToText(income.at)),
              QVariant(platform::Connection::dateTimeToText(QDateTime(income.at.date(), QTime(0, 0)))),
              QVariant(income.at.date().toString(QStringLiteral("yyyy-MM")))})
            ins.addBindValue(v);
        db.execPrepared(ins);
    }
    ins = db.prepare(QStringLiteral("insert into YDDK (F109_01, F109_02, F109_03, F109_04, F109_05, F109_06, "
                                    "F109_07, F109_08, F109_09, F109_10, F109_11, F109_12, F109_13, F109_16) "
                                    "values (?, ?, ?, ?, ?, '身份证', ?, ?, ?, ?, '预订', ?, ?, ?)"));
    for (int index : bookingOrder) {
        const Booking &b = bookings[size_t(index)];
        for (const QVariant &v :
             {QVariant(serial(bookingNumber[size_t(index)])), QVariant(b.room),
              QVariant(b.arrival.toString(Qt::ISODate)), QVariant(b.guest), QVariant(b.phone),
              QVariant(b.document), QVariant(b.address), QVariant(b.deposit),
              QVariant(b.departure.toString(Qt::ISODate)), QVariant(b.operatorCode),
              QVariant(platform::Connection::dateTimeToText(b.madeAt)), QVariant(b.price)})
            ins.addBindValue(v);
        db.execPrepared(ins);
    }
    ins = db.prepare(
        QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (?, ?, ?, ?)"));
    for (const Night &night : nights) {
        QString holder;
        // Stays and reservations are numbered in their (sorted) order, from 1.
        if (night.kind == QStringLiteral("预订"))
            holder = serial(bookingNumber[size_t(night.holder)]);
        else if (night.kind == QStringLiteral("维修"))
            holder = night.room; // a closure is held in the room's own name
        else
            holder = serial(night.holder + 1);
        for (const QVariant &v : {QVariant(night.room), QVariant(night.night.toString(Qt::ISODate)),
                                  QVariant(night.kind), QVariant(holder)})
            ins.addBindValue(v);
        db.execPrepared(ins);
    }
    ins = db.prepare(QStringLiteral("update FJK set F103_04=? where F103_01=?"));
    for (const Room &room : rooms) {
        ins.addBindValue(room.status);
        ins.addBindValue(room.number);
        db.execPrepared(ins);
    }
    ins.finish();
    writeLedger(db, reservations, stays, incomes, bookings, bookingNumber, today, options.seed);
    // The house closed every day before today: each in-house guest's nights so far are charged on their
    // own business day, as the night audit charges them, so that the day's report and the occupancy
    // figures agree from the demo's first day (the checkout charges only the nights left).
    if (RoomChargeColumns(db)) {
        QDate first = today;
        for (const Stay &s : stays)
            if (!s.out.isValid()) first = std::min(first, s.in.date());
        for (QDate night = first; night < today; night = night.addDays(1))
            ChargeNight(db, night, night, QDateTime(night.addDays(1), QTime(2, 0)), kAutomaticCloser);
    }
    tx.commit();
    return {int(reservations.size()), int(stays.size()), settledCount};
}

} // namespace lumvard::demo
