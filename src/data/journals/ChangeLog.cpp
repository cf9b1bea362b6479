#include "data/journals/ChangeLog.h"

#include "data/audit/BusinessDay.h"
#include "data/audit/ClosedDays.h"

#include "data/registration/DocumentMask.h"

#include "data/calendar/RoomNights.h"
#include "data/calendar/RoomRevenue.h"
#include "data/journals/JournalMoney.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"
#include "platform/WriterTurns.h"

#include <QSqlQuery>

namespace lumvard {

using platform::Query;

namespace {

// A value as the record shows it: numbers in the general form, date-times to the second.
QString textOf(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return platform::Connection::dateTimeToText(v.toDateTime());
    return Query::textOf(v, platform::ColumnType::Text);
}

bool same(const QVariant &a, const QVariant &b) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn;
    return a == b;
}

QVariantList rowOf(const Query &q, int row) {
    QVariantList values;
    for (int c = 0; c < q.fieldCount(); ++c)
        values << q.value(row, c);
    return values;
}

} // namespace

void JournalBaseline::take(const Query &query) {
    clear();
    if (!query.isActive()) return;
    m_rows.reserve(size_t(query.recordCount()));
    for (int r = 0; r < query.recordCount(); ++r)
        m_rows.push_back(rowOf(query, r));
}

void JournalBaseline::clear() {
    m_rows.clear();
    m_deleted.clear();
}

void JournalBaseline::removeRow(int row) {
    if (row < 0 || size_t(row) >= m_rows.size()) return;
    m_deleted.push_back(std::move(m_rows[size_t(row)]));
    m_rows.erase(m_rows.begin() + row);
}

namespace {

// A cell as the record keeps it: a document number never in full (it is sensitive personal data).
QString logged(const Query &query, int column, const QVariant &value) {
    const QString text = textOf(value);
    return registration::IsDocumentNumberColumn(query.fieldName(column)) ? registration::MaskDocumentNo(text)
                                                                         : text;
}

} // namespace

QList<JournalChange> JournalBaseline::changes(const Query &query, const QString &keyField) const {
    QList<JournalChange> out;
    const int key = query.fieldIndex(keyField);
    auto keyOf = [&](const QVariantList &row) { return key >= 0 ? textOf(row.value(key)) : QString(); };
    auto mapOf = [&](const QVariantList &row) {
        QVariantMap map;
        for (int c = 0; c < row.size() && c < query.fieldCount(); ++c)
            map.insert(query.fieldName(c).toUpper(), row[c]);
        return map;
    };
    for (const QVariantList &row : m_deleted) {
        QStringList parts;
        for (int c = 0; c < row.size(); ++c)
            if (query.isUpdatable(c)) parts << query.fieldName(c) + u'=' + logged(query, c, row[c]);
        out.append({QStringLiteral("删除"),
                    keyOf(row),
                    {},
                    parts.join(QStringLiteral("; ")),
                    {},
                    {},
                    {},
                    mapOf(row)});
    }
    const int rows = std::min(query.recordCount(), int(m_rows.size()));
    for (int r = 0; r < rows; ++r) {
        const QVariantList &before = m_rows[size_t(r)];
        for (int c = 0; c < query.fieldCount() && c < before.size(); ++c) {
            const QVariant now = query.value(r, c);
            if (query.isUpdatable(c) && !same(before[c], now)) {
                out.append({QStringLiteral("修改"), keyOf(before), query.fieldName(c),
                            logged(query, c, before[c]), logged(query, c, now), before[c], now,
                            mapOf(before)});
            }
        }
    }
    return out;
}

void WriteChangeLog(platform::Connection &conn, const QString &table, const QList<JournalChange> &changes,
                    const QString &operatorCode, const QDateTime &at) {
    if (changes.isEmpty()) return;
    platform::Transaction t(conn);
    // Two workstations reading the same highest number would both take the next one: on the server,
    // writers of the record take turns until their transactions end (readers are not held up).
    // SQLite writes one at a time anyway.
    platform::TakeWriterTurn(conn, kChangeLogTable);
    qint64 next = 1;
    {
        QSqlQuery max = conn.run(QStringLiteral("Select MAX(F108_01) from JLXGK"));
        if (max.next() && !max.value(0).isNull()) next = max.value(0).toLongLong() + 1;
        max.finish();
    }
    platform::Command insert(&conn);
    insert.setSql(QStringLiteral("Insert into JLXGK (F108_01, F108_02, F108_03, F108_04, F108_05, F108_06, "
                                 "F108_07, F108_08, F108_09) values (:no, :at, :oper, :tbl, :key, :kind, "
                                 ":col, :old, :new)"));
    const QDateTime when = at.addMSecs(-at.time().msec());
    for (const JournalChange &c : changes) {
        insert.clearBindings();
        insert.bindValue(QStringLiteral("no"), next++);
        insert.bindValue(QStringLiteral("at"), when);
        insert.bindValue(QStringLiteral("oper"), operatorCode);
        insert.bindValue(QStringLiteral("tbl"), table);
        insert.bindValue(QStringLiteral("key"), c.key);
        insert.bindValue(QStringLiteral("kind"), c.kind);
        insert.bindValue(QStringLiteral("col"), c.column);
        insert.bindValue(QStringLiteral("old"), c.oldValue);
        insert.bindValue(QStringLiteral("new"), c.newValue);
        insert.execute();
    }
    t.commit();
}

namespace {

// A settled stay moved to another room is no longer the stay its settlement's room held: what that
// settlement posted is worked out again.
void repostStay(platform::Connection &conn, const QString &holder) {
    if (!RoomRevenueColumns(conn)) return;
    QStringList settlements;
    {
        QSqlQuery q =
            conn.run(QStringLiteral("Select distinct F110_06 from FJRQK Where F110_03=:kind and "
                                    "F110_04=:holder and F110_06<>''"),
                     {{QStringLiteral("kind"), NightKind::Stay}, {QStringLiteral("holder"), holder}});
        while (q.next())
            settlements << q.value(0).toString().trimmed();
        q.finish();
    }
    for (const QString &no : settlements)
        PostRoomRevenue(conn, no);
}

// A stay whose check-in day is corrected starts on that day: the nights before its old first night are
// held in the room it slept in first (refused with NightTaken when someone holds one), or those before
// the new day let go. Its last night stays: an open stay ends at its planned departure, which the new
// day must come before; a settled one at its settlement. Its room revenue is shared out again.
void moveFirstNight(platform::Connection &conn, const QString &stay, const QDate &day) {
    const std::optional<NightRange> held = HeldRange(conn, NightKind::Stay, stay);
    if (!held || !day.isValid() || day == held->from) return; // a stay from before the calendar
    if (day < held->from) {
        QSqlQuery q =
            conn.run(QStringLiteral("Select F110_01 from FJRQK Where F110_03=:kind and F110_04=:holder and "
                                    "F110_02=:night"),
                     {{QStringLiteral("kind"), NightKind::Stay},
                      {QStringLiteral("holder"), stay},
                      {QStringLiteral("night"), NightText(held->from)}});
        const QString room = q.next() ? q.value(0).toString().trimmed() : QString();
        q.finish();
        HoldNights(conn, room, day, held->from, NightKind::Stay, stay);
    } else {
        QSqlQuery q = conn.run(QStringLiteral("Select F104_16 from RZK Where F104_01=:no"),
                               {{QStringLiteral("no"), stay}});
        const bool open = q.next() && q.value(0).toString().trimmed() == QStringLiteral("否");
        q.finish();
        if (open && day >= held->to)
            throw Error(QStringLiteral("入住单%1的入住日期%2不能晚于最后一晚%3!")
                            .arg(stay, formatDate(day), formatDate(held->to.addDays(-1))));
        platform::Command::run(
            conn,
            QStringLiteral("Delete from FJRQK Where F110_03=:kind and F110_04=:holder and F110_02<:night"),
            {{QStringLiteral("kind"), NightKind::Stay},
             {QStringLiteral("holder"), stay},
             {QStringLiteral("night"), NightText(day)}});
    }
    repostStay(conn, stay);
}

// A check-in or reservation row deleted by a correction lets go of the nights it held; one moved to
// another room takes its nights along (the calendar's key refuses the move onto a night held there).
void followNights(platform::Connection &conn, const QString &table, const QList<JournalChange> &changes) {
    // A settlement corrected posts its room revenue again (its amount, room or day may have changed);
    // one deleted lets go of what it posted.
    if (table.compare(QLatin1String("KRXFK"), Qt::CaseInsensitive) == 0) {
        QStringList done;
        for (const JournalChange &c : changes) {
            const QString no = c.key.trimmed();
            if (c.kind == QStringLiteral("删除")) {
                ClearRoomRevenue(conn, no);
            } else if (!done.contains(no)) {
                done << no;
                PostRoomRevenue(conn, no);
                if (c.column.compare(QLatin1String("F105_01"), Qt::CaseInsensitive) == 0)
                    PostRoomRevenue(conn, c.newValue.trimmed());
            }
        }
        return;
    }
    QString kind, roomColumn;
    if (table.compare(QLatin1String("RZK"), Qt::CaseInsensitive) == 0) {
        kind = NightKind::Stay;
        roomColumn = QStringLiteral("F104_02");
    } else if (table.compare(QLatin1String("KRYDK"), Qt::CaseInsensitive) == 0) {
        kind = NightKind::Reservation;
        roomColumn = QStringLiteral("F106_03");
    } else {
        return;
    }
    for (const JournalChange &c : changes) {
        if (c.kind == QStringLiteral("删除")) {
            ReleaseNights(conn, kind, c.key.trimmed());
        } else if (kind == NightKind::Stay &&
                   c.column.compare(QLatin1String("F104_15"), Qt::CaseInsensitive) == 0) {
            moveFirstNight(conn, c.key.trimmed(), DayFromStorage(c.newData));
        } else if (c.column.compare(roomColumn, Qt::CaseInsensitive) == 0) {
            try {
                platform::Command::run(
                    conn,
                    QStringLiteral("Update FJRQK set F110_01=:room Where F110_03=:kind and "
                                   "F110_04=:holder"),
                    {{QStringLiteral("room"), c.newValue.trimmed()},
                     {QStringLiteral("kind"), kind},
                     {QStringLiteral("holder"), c.key.trimmed()}});
                if (kind == NightKind::Stay) repostStay(conn, c.key.trimmed());
            } catch (const platform::DbError &e) {
                if (!e.isUniqueViolation()) throw;
                throw platform::DbError(
                    QStringLiteral("房间%1在这些日期已被占用,不能改到该房间!").arg(c.newValue.trimmed()),
                    e.sqlState());
            }
        }
    }
}

} // namespace

int SendJournalBatch(Query &query, JournalBaseline &baseline, const QString &table, const QString &keyField,
                     const QString &operatorCode, const QDateTime &at) {
    if (query.state() == platform::DatasetState::Edit || query.state() == platform::DatasetState::Insert)
        query.post();
    platform::Connection *conn = query.connection();
    if (!conn) throw platform::DbError(QStringLiteral("数据库未连接"));
    const QList<JournalChange> changes = baseline.changes(query, keyField);
    NamingTakenNights(*conn, [&] {
        platform::Transaction t(*conn);
        // A closed day's money stays as its close counted it: read with the business day held.
        LockBusinessDay(*conn);
        RefuseClosedDayChanges(*conn, table, changes);
        // The rows, their nights, the ledger, then the record: the order 换房 and the checkout take them
        // in (a stay's row, its nights, the ledger), so a correction and those of one stay never wait on
        // each other in a circle on the server.
        query.applyUpdates();
        followNights(*conn, table, changes);
        FollowLedger(*conn, table, changes, operatorCode);
        WriteChangeLog(*conn, table, changes, operatorCode, at);
        t.commit();
    });
    baseline.take(query);
    return int(changes.size());
}

} // namespace lumvard
