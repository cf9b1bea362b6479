/*
 * Reads and writes a workstation's event log: one event per line, its kind word followed by
 * tab-separated fields whose count comes from kLayouts. writeEvent picks the fields from the
 * event's kind and flushes each line at once, and readEvents parses lines back, checking the word
 * count against the same table and turning money into whole cents. Lines that don't fit are added
 * to the caller's list rather than thrown, so one bad line does not stop the rest of the log from
 * being read.
 */
#include "SoakLog.h"

#include <QFile>
#include <cmath>

namespace lumvard::soak {

namespace {

// One row of the log format: the event kind, the word that opens its line and how many fields
// follow that word.
struct Layout {
    EventKind kind;
    const char *word;
    int fields;
};

// The words of a line after the event's name, in order.
constexpr Layout kLayouts[] = {
    {EventKind::Reserve, "RESERVE", 2},      // reservation room
    {EventKind::Cancel, "CANCEL", 2},        // reservation room
    {EventKind::CheckIn, "CHECKIN", 3},      // check-in room deposit
    {EventKind::TakeUp, "TAKEUP", 4},        // reservation check-in room deposit
    {EventKind::Deposit, "DEPOSIT", 2},      // check-in amount
    {EventKind::Settle, "SETTLE", 3},        // settlement check-in room
    {EventKind::Book, "BOOK", 2},            // booking room
    {EventKind::BookingClosed, "BCLOSE", 2}, // booking status (a check-in of it is logged as CHECKIN)
    {EventKind::Move, "MOVE", 3},            // check-in from-room to-room ("换房")
    {EventKind::RoomDeleted, "DELROOM", 1},  // room ("删除旧客房")
    {EventKind::Error, "ERROR", 1},          // text (may hold tabs replaced by blanks)
};

// Falls back to the last row (ERROR) for an unlisted kind; each of the eleven EventKind values has
// a row, so the fallback is not reached.
const Layout &layoutOf(EventKind kind) {
    for (const Layout &l : kLayouts)
        if (l.kind == kind) return l;
    return kLayouts[std::size(kLayouts) - 1];
}

bool readCents(const QString &text, qint64 &cents) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Rejects text that is not a number and infinite or NaN values, which have no cent value.
    if (!ok || !std::isfinite(value)) return false;
    cents = toCents(value);
    return true;
}

} // namespace

qint64 toCents(double amount) {
    // Rounds to the nearest cent, so a product such as 0.29 * 100, which is slightly below 29 as a
    // double, still gives 29.
    return std::llround(amount * 100.0);
}

QString centsText(qint64 cents) {
    // The sign is written separately and the magnitude split into whole units and a two-digit
    // remainder: -1205 gives "-12.05", 7 gives "0.07".
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 a = cents < 0 ? -cents : cents;
    return sign + QString::number(a / 100) + QLatin1Char('.') +
           QString::number(a % 100).rightJustified(2, QLatin1Char('0'));
}

void writeEvent(QTextStream &out, const Event &e) {
    QStringList words{QString::fromLatin1(layoutOf(e.kind).word)};
    switch (e.kind) {
    case EventKind::Reserve:
    case EventKind::Cancel:
        words << e.reservation << e.room;
        break;
    case EventKind::CheckIn:
        words << e.checkIn << e.room << centsText(e.cents);
        break;
    case EventKind::TakeUp:
        words << e.reservation << e.checkIn << e.room << centsText(e.cents);
        break;
    case EventKind::Deposit:
        words << e.checkIn << centsText(e.cents);
        break;
    case EventKind::Settle:
        words << e.settlement << e.checkIn << e.room;
        break;
    case EventKind::Book:
        words << e.booking << e.room;
        break;
    case EventKind::BookingClosed:
        words << e.booking << e.status;
        break;
    case EventKind::Move:
        words << e.checkIn << e.fromRoom << e.room;
        break;
    case EventKind::RoomDeleted:
        words << e.room;
        break;
    case EventKind::Error:
        // Tabs and line breaks inside the message would split it into extra fields or lines, so
        // they become blanks.
        words << QString(e.text)
                     .replace(QLatin1Char('\t'), QLatin1Char(' '))
                     .replace(QLatin1Char('\n'), QLatin1Char(' '));
        break;
    }
    out << words.join(QLatin1Char('\t')) << '\n';
    // Flushing after every line keeps the file complete up to the last event even if the process
    // stops right after it.
    out.flush();
}

QList<Event> readEvents(const QString &path, const QString &worker, QStringList &bad) {
    QList<Event> events;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        bad << QStringLiteral("%1: cannot read %2: %3").arg(worker, path, file.errorString());
        return events;
    }
    int lineNo = 0;
    while (!file.atEnd()) {
        // The counter advances before blank lines are skipped, so the numbers in `source` match
        // the file's own lines.
        ++lineNo;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty()) continue;
        // split always yields at least one element, so w[0] exists for any non-empty line.
        const QStringList w = line.split(QLatin1Char('\t'));
        const QString source = QStringLiteral("%1 line %2").arg(worker).arg(lineNo);
        const Layout *layout = nullptr;
        for (const Layout &l : kLayouts)
            if (w[0] == QLatin1String(l.word)) layout = &l;
        // An ERROR line takes any number of words after the first, joined back with blanks below;
        // every other kind must have exactly its field count, so a missing or extra field rejects
        // the line.
        bool ok =
            layout && (layout->kind == EventKind::Error ? w.size() >= 2 : w.size() == layout->fields + 1);
        Event e;
        if (ok) {
            e.kind = layout->kind;
            e.source = source;
            switch (e.kind) {
            case EventKind::Reserve:
            case EventKind::Cancel:
                e.reservation = w[1];
                e.room = w[2];
                break;
            case EventKind::CheckIn:
                e.checkIn = w[1];
                e.room = w[2];
                // An amount that is not a number makes the whole line unreadable, not just the
                // amount.
                ok = readCents(w[3], e.cents);
                break;
            case EventKind::TakeUp:
                e.reservation = w[1];
                e.checkIn = w[2];
                e.room = w[3];
                ok = readCents(w[4], e.cents);
                break;
            case EventKind::Deposit:
                e.checkIn = w[1];
                ok = readCents(w[2], e.cents);
                break;
            case EventKind::Settle:
                e.settlement = w[1];
                e.checkIn = w[2];
                e.room = w[3];
                break;
            case EventKind::Book:
                e.booking = w[1];
                e.room = w[2];
                break;
            case EventKind::BookingClosed:
                e.booking = w[1];
                e.status = w[2];
                break;
            case EventKind::Move:
                e.checkIn = w[1];
                e.fromRoom = w[2];
                e.room = w[3];
                break;
            case EventKind::RoomDeleted:
                e.room = w[1];
                break;
            case EventKind::Error:
                e.text = w.mid(1).join(QLatin1Char(' '));
                break;
            }
        }
        if (ok)
            events << e;
        else
            bad << QStringLiteral("%1: unreadable event \"%2\"").arg(source, line);
    }
    return events;
}

} // namespace lumvard::soak
