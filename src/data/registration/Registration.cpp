/*
 * Stores and reads the guest registration rows of LKDJK. Reads go through readGuests, or through a
 * direct query whose first 24 columns follow kColumns, and guestOf turns each row into a Guest.
 * Writes build column maps with detailValues, uploadValues and rowValues. Every change of upload
 * standing comes from NextUploadState, and writeState then either deletes the row or updates it.
 * RegisterGuests needs the caller's open transaction; the departure, correction, cancellation and
 * expiry writes go through inTransaction, and on PostgreSQL they lock the rows or the table first.
 */
#include "data/registration/Registration.h"

#include "data/RowWrites.h"
#include "data/registration/IdNumber.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"
#include "platform/Connection.h"
#include "platform/Query.h"
#include "platform/XlsWriter.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariantMap>

namespace lumvard::registration {

using platform::Connection;
using platform::Engine;

namespace {

// Text of the main-guest flag F117_03. EraseExpiredRegistrations also binds kNo as the RZK F104_16
// value that keeps a row without a departure.
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

// The column order is the index order guestOf reads: index 0 is F117_01 and index 23 is F117_24.
// Queries that append one more column read it at index 24.
const QString kColumns = QStringLiteral(
    "F117_01, F117_02, F117_03, F117_04, F117_05, F117_06, F117_07, F117_08, F117_09, F117_10, F117_11, "
    "F117_12, F117_13, F117_14, F117_15, F117_16, F117_17, F117_18, F117_19, F117_20, F117_21, F117_22, "
    "F117_23, F117_24");

// Accepts a QDate, a QDateTime (its date part), or text whose first ten characters are an ISO
// yyyy-MM-dd date; anything else gives an invalid QDate.
QDate dateOf(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return {};
    if (v.metaType().id() == QMetaType::QDate) return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// An invalid date is written as NULL.
QVariant dateValue(const QDate &d) {
    return d.isValid() ? QVariant(d) : QVariant();
}

QVariant dateTimeValue(const QDateTime &d) {
    return d.isValid() ? QVariant(d) : QVariant();
}

// A row of kColumns from anything that gives its cells by column: a QSqlQuery or a dataset's row.
template <class Cells> Guest guestOf(const Cells &q) {
    Guest g;
    g.number = q.value(0).toString();
    g.checkInNo = q.value(1).toString();
    // Only the exact text kYes counts as the main guest; NULL or any other text reads as a
    // companion.
    g.mainGuest = q.value(2).toString() == kYes;
    g.name = q.value(3).toString();
    g.sex = q.value(4).toString();
    g.ethnicity = q.value(5).toString();
    g.birthDate = dateOf(q.value(6));
    g.documentKind = q.value(7).toString();
    g.documentNo = q.value(8).toString();
    g.address = q.value(9).toString();
    g.nationality = q.value(10).toString();
    g.latinName = q.value(11).toString();
    g.visaKind = q.value(12).toString();
    g.visaNo = q.value(13).toString();
    g.visaValidUntil = dateOf(q.value(14));
    g.arrivedAt = Connection::dateTimeFromStorage(q.value(15));
    g.leftAt = Connection::dateTimeFromStorage(q.value(16));
    g.upload.records = q.value(17).toString();
    g.upload.status = q.value(18).toString();
    g.upload.attempts = q.value(19).toInt();
    g.upload.error = q.value(20).toString();
    g.sentAt = Connection::dateTimeFromStorage(q.value(21));
    g.sentFile = q.value(22).toString();
    g.operatorCode = q.value(23).toString();
    return g;
}

// `where` and `order` are spliced into the SQL text, so they must be fixed fragments; values
// travel only in `params`. With `lock` on PostgreSQL the rows stay locked until the transaction
// ends; on other engines the flag adds nothing.
QList<Guest> readGuests(Connection &conn, const QString &where, const QVariantMap &params,
                        const QString &order, bool lock = false) {
    QString sql = QStringLiteral("Select %1 from LKDJK Where %2 Order by %3").arg(kColumns, where, order);
    if (lock && conn.engine() == Engine::PostgreSQL) sql += QStringLiteral(" for update");
    QSqlQuery q = conn.run(sql, params);
    QList<Guest> out;
    while (q.next())
        out << guestOf(q);
    q.finish();
    return out;
}

// The person's details as columns (what a correction writes).
QVariantMap detailValues(const Guest &g) {
    // Holds exactly the twelve person columns, F117_04 to F117_15, so sameDetails compares nothing
    // else and a correction writes nothing else.
    return {
        {QStringLiteral("F117_04"), g.name},         {QStringLiteral("F117_05"), g.sex},
        {QStringLiteral("F117_06"), g.ethnicity},    {QStringLiteral("F117_07"), dateValue(g.birthDate)},
        {QStringLiteral("F117_08"), g.documentKind}, {QStringLiteral("F117_09"), g.documentNo},
        {QStringLiteral("F117_10"), g.address},      {QStringLiteral("F117_11"), g.nationality},
        {QStringLiteral("F117_12"), g.latinName},    {QStringLiteral("F117_13"), g.visaKind},
        {QStringLiteral("F117_14"), g.visaNo},       {QStringLiteral("F117_15"), dateValue(g.visaValidUntil)},
    };
}

// The erase flag has no column; writeState acts on it instead.
QVariantMap uploadValues(const UploadState &s) {
    return {
        {QStringLiteral("F117_18"), s.records},
        {QStringLiteral("F117_19"), s.status},
        {QStringLiteral("F117_20"), s.attempts},
        {QStringLiteral("F117_21"), s.error},
    };
}

// Holds all 24 columns, for the insert and for its width check.
QVariantMap rowValues(const Guest &g) {
    QVariantMap v = detailValues(g);
    v.insert(uploadValues(g.upload));
    v.insert(QStringLiteral("F117_01"), g.number);
    v.insert(QStringLiteral("F117_02"), g.checkInNo);
    v.insert(QStringLiteral("F117_03"), g.mainGuest ? kYes : kNo);
    v.insert(QStringLiteral("F117_16"), dateTimeValue(g.arrivedAt));
    v.insert(QStringLiteral("F117_17"), dateTimeValue(g.leftAt));
    v.insert(QStringLiteral("F117_22"), dateTimeValue(g.sentAt));
    v.insert(QStringLiteral("F117_23"), g.sentFile);
    v.insert(QStringLiteral("F117_24"), g.operatorCode);
    return v;
}

// Each key binds to a placeholder of its own name: {F117_04, F117_19} gives "F117_04=:F117_04,
// F117_19=:F117_19". QVariantMap keeps its keys sorted.
QString setList(const QVariantMap &values) {
    QStringList parts;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        parts << QStringLiteral("%1=:%1").arg(it.key());
    return parts.join(QStringLiteral(", "));
}

void updateRow(Connection &conn, const QString &number, QVariantMap values) {
    const QString sql = QStringLiteral("Update LKDJK set %1 Where F117_01=:key").arg(setList(values));
    // The key is added after the set list is built, so it is bound but not set.
    values.insert(QStringLiteral("key"), number);
    platform::Command::run(conn, sql, values);
}

// With `next.erase` the row is deleted and `more` is dropped. Otherwise the upload columns are
// added to `more`, replacing any the caller put there, and everything goes out in one update.
void writeState(Connection &conn, const Guest &g, const UploadState &next, QVariantMap more = {}) {
    if (next.erase) {
        platform::Command::run(conn, QStringLiteral("Delete from LKDJK Where F117_01=:no"),
                               {{QStringLiteral("no"), g.number}});
        return;
    }
    more.insert(uploadValues(next));
    updateRow(conn, g.number, more);
}

// The first of `count` free registration numbers. The table is locked against other writers first,
// so two workstations never take the same numbers (the local file is locked by its unit of work).
qint64 firstFreeNumber(Connection &conn, int count) {
    if (conn.engine() == Engine::PostgreSQL)
        conn.run(QStringLiteral("LOCK TABLE LKDJK IN SHARE ROW EXCLUSIVE MODE"));
    // MAX works on the text because every number is written zero-padded to eight digits:
    // "00000041" gives 42. The number 00000000 is left out of the search.
    QSqlQuery q = conn.run(QStringLiteral("Select MAX(F117_01) from LKDJK Where F117_01<>'00000000'"));
    const QVariant max = q.next() ? q.value(0) : QVariant();
    q.finish();
    qint64 next = 1;
    if (!max.isNull()) {
        bool ok = false;
        next = max.toString().trimmed().toLongLong(&ok) + 1;
        if (!ok) throw Error(QStringLiteral("旅客登记号\"%1\"不是数字!").arg(max.toString()));
    }
    // The whole block must fit: next 99999998 with count 3 ends at 100000000, so this raises
    // before any row is written.
    if (next + count - 1 > 99999999) throw Error(QStringLiteral("旅客登记号已用完,无法生成新编号!"));
    return next;
}

// Runs `work` in the caller's transaction, or in one of its own.
template <class Work> auto inTransaction(Connection &conn, Work work) {
    // The result is returned only after commit. If `work` throws, commit is never reached and the
    // exception passes to the caller.
    platform::Transaction t(conn);
    auto result = work();
    t.commit();
    return result;
}

void require(bool condition, const QString &message) {
    if (!condition) throw Error(message);
}

} // namespace

bool Guest::sameDetails(const Guest &other) const {
    return detailValues(*this) == detailValues(other);
}

// Trimming comes first, so a name made only of blanks counts as empty. For a 居民身份证, CheckIdNumber
// replaces the number, sex and birth date, overriding anything typed; other documents are only
// uppercased. The checks raise in order, so only the first fault is reported.
void PrepareGuest(Guest &g, const QDate &today) {
    g.name = g.name.trimmed();
    g.documentNo = g.documentNo.trimmed();
    g.latinName = g.latinName.trimmed().toUpper();
    require(!g.name.isEmpty(), QStringLiteral("请输入旅客姓名!"));
    require(FindDocumentKind(g.documentKind) != nullptr, QStringLiteral("请选择证件类型!"));
    require(!g.documentNo.isEmpty(), QStringLiteral("请输入证件号码!"));
    require(!NameOf(Nationalities(), g.nationality).isEmpty(), QStringLiteral("请选择国籍!"));
    // Sex and ethnicity may be empty but, when given, must be known codes; nationality must always
    // be a known code.
    require(g.sex.isEmpty() || !NameOf(Sexes(), g.sex).isEmpty(), QStringLiteral("性别代码不正确!"));
    require(g.ethnicity.isEmpty() || !NameOf(Ethnicities(), g.ethnicity).isEmpty(),
            QStringLiteral("民族代码不正确!"));
    if (g.documentKind == DocumentCode::IdCard) {
        const IdNumberInfo id = CheckIdNumber(g.documentNo, today);
        require(id.result == IdCheck::Valid, IdCheckMessage(id));
        g.documentNo = id.number;
        g.sex = id.sex;
        g.birthDate = id.birthDate;
    } else {
        g.documentNo = g.documentNo.toUpper();
    }
    if (g.isForeign()) require(!g.latinName.isEmpty(), QStringLiteral("境外旅客请输入外文姓名!"));
    // This also covers a birth date typed for a document that is not a 居民身份证.
    require(!g.birthDate.isValid() || g.birthDate <= today, QStringLiteral("出生日期不能晚于今天!"));
    // Each text is measured with gbkLength; a negative result refuses it and names the field and
    // the text.
    for (const auto &[column, text] :
         {std::pair{QStringLiteral("姓名"), g.name}, std::pair{QStringLiteral("证件号码"), g.documentNo},
          std::pair{QStringLiteral("住址"), g.address}, std::pair{QStringLiteral("外文姓名"), g.latinName},
          std::pair{QStringLiteral("签证种类"), g.visaKind}, std::pair{QStringLiteral("签证号码"), g.visaNo}})
        require(gbkLength(text) >= 0, QStringLiteral("%1\"%2\"含有无法保存的字符!").arg(column, text));
}

// Works in two passes. The first prepares and checks every guest (duplicates, widths), so a fault
// anywhere raises before a number is taken or a row inserted. The second takes one block of
// numbers and inserts the rows.
void RegisterGuests(Connection &conn, const QString &checkInNo, const QDateTime &arrivedAt,
                    QList<Guest> &guests, const QString &operatorCode) {
    require(conn.transactionDepth() > 0, QStringLiteral("旅客登记只能与其入住在同一事务中记录!"));
    require(!guests.isEmpty(), QStringLiteral("请登记入住的旅客!"));
    require(arrivedAt.isValid(), QStringLiteral("入住时间无效!"));
    const QDate today = arrivedAt.date();
    QSet<QString> documents;
    for (int i = 0; i < guests.size(); ++i) {
        Guest &g = guests[i];
        PrepareGuest(g, today);
        // Kind and number together form the key, so within the list the same number under two
        // document kinds passes.
        require(!documents.contains(g.documentKind + g.documentNo),
                QStringLiteral("证件号码%1重复登记,请核对!").arg(g.documentNo));
        documents << g.documentKind + g.documentNo;
        g.checkInNo = checkInNo;
        g.mainGuest = i == 0;
        // Milliseconds are dropped, so 10:15:30.250 becomes 10:15:30. Departures are cut the same
        // way before they are compared with this value.
        g.arrivedAt = arrivedAt.addMSecs(-arrivedAt.time().msec());
        g.leftAt = {};
        g.upload = NextUploadState({}, UploadEvent::Registered);
        g.sentAt = {};
        g.sentFile.clear();
        g.operatorCode = operatorCode;
        CheckWidths(conn, kRegistrationTable, rowValues(g));
    }
    const qint64 first = firstFreeNumber(conn, int(guests.size()));
    for (int i = 0; i < guests.size(); ++i) {
        Guest &g = guests[i];
        // Example: with first 42, the main guest gets 00000042 and the next guest 00000043.
        g.number = QString::number(first + i).rightJustified(8, QLatin1Char('0'));
        const QVariantMap v = rowValues(g);
        platform::Command::run(conn, InsertSql(kRegistrationTable, v), v);
    }
}

QList<Guest> StayGuests(Connection &conn, const QString &checkInNo) {
    return readGuests(conn, QStringLiteral("F117_02=:no"), {{QStringLiteral("no"), checkInNo}},
                      QStringLiteral("F117_03 desc, F117_01"));
}

std::optional<Guest> ReadGuest(Connection &conn, const QString &number) {
    const QList<Guest> rows = readGuests(conn, QStringLiteral("F117_01=:no"),
                                         {{QStringLiteral("no"), number}}, QStringLiteral("F117_01"));
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

QList<DueRegistration> DueRegistrations(Connection &conn, bool lock) {
    QString columns = kColumns;
    // The L. prefix keeps the columns unambiguous beside the joined RZK. The left join keeps rows
    // whose check-in is gone, and their room reads as empty text.
    columns.replace(QStringLiteral("F117_"), QStringLiteral("L.F117_"));
    QString sql = QStringLiteral("Select %1, R.F104_02 from LKDJK L left join RZK R on R.F104_01=L.F117_02 "
                                 "Where L.F117_19<>:sent Order by L.F117_01")
                      .arg(columns);
    // Another workstation's export waits for the rows, then finds them sent (SQLite: the unit of work
    // holds the file's write lock from its start).
    if (lock && conn.engine() == Engine::PostgreSQL) sql += QStringLiteral(" for update of L");
    // Every row not yet Sent is due, whatever record it is waiting with.
    QSqlQuery q = conn.run(sql, {{QStringLiteral("sent"), UploadStatus::Sent}});
    QList<DueRegistration> out;
    while (q.next())
        out << DueRegistration{guestOf(q), q.value(24).toString()};
    q.finish();
    return out;
}

int RecordDeparture(Connection &conn, const QString &checkInNo, const QDateTime &leftAt) {
    require(leftAt.isValid(), QStringLiteral("离店时间无效!"));
    return inTransaction(conn, [&] {
        int changed = 0;
        // Only rows without a departure are read and locked, so a second call changes nothing and
        // returns 0.
        const QList<Guest> rows =
            readGuests(conn, QStringLiteral("F117_02=:no and F117_17 is null"),
                       {{QStringLiteral("no"), checkInNo}}, QStringLiteral("F117_01"), true);
        for (const Guest &g : rows) {
            // A departure stamped before the arrival (another workstation's clock) leaves at the arrival.
            const QDateTime at = std::max(leftAt.addMSecs(-leftAt.time().msec()), g.arrivedAt);
            writeState(conn, g, NextUploadState(g.upload, UploadEvent::Departed),
                       {{QStringLiteral("F117_17"), at}});
            ++changed;
        }
        return changed;
    });
}

bool CorrectGuest(Connection &conn, const Guest &seen, Guest &corrected, const QString &operatorCode,
                  const QDate &today) {
    // Preparation and the width check run before the transaction, so bad input raises without
    // locking the row.
    PrepareGuest(corrected, today);
    QVariantMap details = detailValues(corrected);
    CheckWidths(conn, kRegistrationTable, details);
    return inTransaction(conn, [&] {
        const QList<Guest> rows =
            readGuests(conn, QStringLiteral("F117_01=:no"), {{QStringLiteral("no"), seen.number}},
                       QStringLiteral("F117_01"), true);
        // Only detail columns are compared, so another workstation's change to upload state or
        // times does not count as a conflict.
        if (rows.isEmpty() || !rows.first().sameDetails(seen)) return false;
        const Guest &now = rows.first();
        if (now.sameDetails(corrected)) return true; // nothing to tell the police
        details.insert(QStringLiteral("F117_24"), operatorCode);
        writeState(conn, now, NextUploadState(now.upload, UploadEvent::Corrected), details);
        return true;
    });
}

// Returns only the number of erased rows; the rows that stay get whatever NextUploadState gives
// for Cancelled.
int CancelStayRegistration(Connection &conn, const QString &checkInNo, const QDateTime &at) {
    return inTransaction(conn, [&] {
        int erased = 0;
        const QList<Guest> rows =
            readGuests(conn, QStringLiteral("F117_02=:no"), {{QStringLiteral("no"), checkInNo}},
                       QStringLiteral("F117_01"), true);
        for (const Guest &g : rows) {
            const UploadState next = NextUploadState(g.upload, UploadEvent::Cancelled);
            erased += next.erase ? 1 : 0;
            QVariantMap more;
            // A departure is stamped only on rows still staying and only when `at` is valid,
            // clamped to the arrival. An invalid `at` changes the upload state alone.
            if (!g.leftAt.isValid() && at.isValid())
                more.insert(QStringLiteral("F117_17"), std::max(at.addMSecs(-at.time().msec()), g.arrivedAt));
            writeState(conn, g, next, more);
        }
        return erased;
    });
}

std::optional<ReturningGuest> FindReturningGuest(Connection &conn, const QString &documentNo) {
    // Trimmed and uppercased to match how numbers are stored.
    const QString no = documentNo.trimmed().toUpper();
    if (no.isEmpty()) return std::nullopt;
    // One statement on the index (F117_09, F117_16): the latest row of the number and its stays. Read as
    // a dataset: the engine's own interface, one round trip to the server.
    platform::Query q(&conn);
    // The subquery's count of distinct check-ins is column 24; limit 1 keeps the row with the
    // latest arrival.
    q.setSql(
        QStringLiteral("Select %1, (Select count(distinct F117_02) from LKDJK Where F117_09=:no) from LKDJK "
                       "Where F117_09=:no Order by F117_09 desc, F117_16 desc limit 1")
            .arg(kColumns));
    q.bindValue(QStringLiteral("no"), no);
    q.open();
    if (q.recordCount() == 0) return std::nullopt;
    // Adapts row 0 of the dataset to the value(column) form that guestOf expects.
    struct Row {
        const platform::Query &q;
        QVariant value(int column) const { return q.value(0, column); }
    } row{q};
    ReturningGuest r;
    r.last = guestOf(row);
    r.stays = row.value(24).toInt();
    return r;
}

int EraseExpiredRegistrations(Connection &conn, const QDate &today, int keptYears) {
    // Zero or a negative count falls back to kDefaultKeptYears.
    if (keptYears < 1) keptYears = kDefaultKeptYears;
    // The cutoff is the date `keptYears` years before `today`, written as yyyy-MM-dd text and
    // compared with the stored times.
    const QString cutoff =
        QDateTime(today.addYears(-keptYears), QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd"));
    return inTransaction(conn, [&] {
        // A row with a departure goes once that departure is before the cutoff. A row without one
        // goes once its arrival is before the cutoff and no RZK row of its check-in has F104_16
        // equal to kNo.
        return platform::Command::run(
            conn,
            QStringLiteral(
                "Delete from LKDJK Where F117_17<:cut or (F117_17 is null and F117_16<:cut and not "
                "exists (Select 1 from RZK Where F104_01=LKDJK.F117_02 and F104_16=:open))"),
            {{QStringLiteral("cut"), cutoff}, {QStringLiteral("open"), kNo}});
    });
}

QList<Guest> PersonRegistrations(Connection &conn, const QString &documentNo) {
    return readGuests(conn, QStringLiteral("F117_09=:no"),
                      {{QStringLiteral("no"), documentNo.trimmed().toUpper()}},
                      QStringLiteral("F117_09, F117_16"));
}

void WritePersonRecords(const QString &path, const QList<Guest> &guests) {
    platform::XlsSheet sheet;
    sheet.name = QStringLiteral("本人登记资料");
    for (const char *title :
         {"入住时间", "离店时间", "姓名", "性别", "民族", "出生日期", "证件类型", "证件号码", "住址", "国籍",
          "外文姓名", "签证种类", "签证号码", "签证有效期", "上报状态"})
        sheet.columns << platform::XlsColumn{QString::fromUtf8(title), 14, -1};
    for (const Guest &g : guests) {
        // An unknown document code is shown as the code itself; sex, ethnicity and nationality
        // show their names from the code tables.
        const DocumentKind *kind = FindDocumentKind(g.documentKind);
        sheet.rows.push_back({formatDateTime(g.arrivedAt), formatDateTime(g.leftAt), g.name,
                              NameOf(Sexes(), g.sex), NameOf(Ethnicities(), g.ethnicity),
                              formatDate(g.birthDate), kind ? kind->name : g.documentKind, g.documentNo,
                              g.address, NameOf(Nationalities(), g.nationality), g.latinName, g.visaKind,
                              g.visaNo, formatDate(g.visaValidUntil), g.upload.status});
    }
    platform::WriteXlsWorkbook(path, {sheet});
}

int SeedRegistrationsFromCheckIns(Connection &conn) {
    // All RZK rows are read, and the query is finished, before the first insert.
    QSqlQuery q = conn.run(QStringLiteral(
        "Select F104_01, F104_09, F104_10, F104_11, F104_12, F104_14, F104_15 from RZK Order by F104_01"));
    QList<Guest> rows;
    while (q.next()) {
        Guest g;
        g.checkInNo = q.value(0).toString();
        g.mainGuest = true;
        g.name = q.value(1).toString().trimmed();
        g.documentKind = DocumentCodeOfWord(q.value(2).toString());
        g.documentNo = q.value(3).toString().trimmed();
        g.address = q.value(4).toString();
        g.operatorCode = q.value(5).toString();
        g.arrivedAt = Connection::dateTimeFromStorage(q.value(6));
        rows << g;
    }
    q.finish();
    int number = 0;
    for (Guest &g : rows) {
        // Sex and birth date where the number is a valid 居民身份证 (today: no birth date is too late).
        if (g.documentKind == DocumentCode::IdCard) {
            // An invalid or 15-digit number leaves sex and birth date empty, and the number is
            // written unchanged.
            const IdNumberInfo id = CheckIdNumber(g.documentNo, QDate(9999, 12, 31));
            if (id.result == IdCheck::Valid) {
                g.sex = id.sex;
                g.birthDate = id.birthDate;
            }
        }
        if (!g.arrivedAt.isValid()) continue; // a row without a time cannot be placed in a stay
        g.upload.records = UploadRecord::CheckIn;
        g.upload.status = UploadStatus::Sent;
        // Numbering starts at 00000001, and a skipped row uses no number.
        g.number = QString::number(++number).rightJustified(8, QLatin1Char('0'));
        const QVariantMap v = rowValues(g);
        // Rows are inserted without PrepareGuest or a width check, as RZK held them.
        platform::Command::run(conn, InsertSql(kRegistrationTable, v), v);
    }
    return number;
}

} // namespace lumvard::registration
