/*
 * Runs one statement and caches its result in d: it reads the update table's schema, then every
 * row, and leaves the cursor on the first row. Navigation clamps the cursor and tracks bof/eof.
 * First, every navigation or edit call posts a pending edit or insert through checkBrowseMode.
 * append and edit hold field values in d->buffer until post encodes them into the row. post keeps
 * the first original encoding so the batch can match the database row, and deleteRecord moves sent
 * rows into d->deleted. Signals to views are suppressed while the m_disabled counter is above
 * zero.
 */
#include "platform/Query.h"

#include "platform/EngineStatements.h"
#include "platform/RowCache.h"

#include <QRegularExpression>

namespace lumvard::platform {

using namespace cells;

Query::Query(Connection *connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , d(std::make_unique<Impl>()) {}

Query::~Query() = default;

void Query::setConnection(Connection *connection) {
    // Setting the same connection again keeps the open dataset. A different connection closes it
    // first.
    if (connection == m_connection) return;
    close();
    m_connection = connection;
}

void Query::setSql(const QString &sql) {
    close();
    m_sql = sql;
    m_params.clear();
}

void Query::bindValue(const QString &name, const QVariant &value) {
    // One leading colon is stripped, so ":id" and "id" bind the same parameter.
    m_params.insert(name.startsWith(QLatin1Char(':')) ? name.mid(1) : name, value);
}

QString Query::updateTable() const {
    if (!m_updateTable.isEmpty()) return m_updateTable;
    // The first "from" in the text supplies the name. For example, "select * from dbo.[Orders] o"
    // captures "dbo.[Orders]", which becomes "[Orders]" and then "Orders".
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([\\[\\]\"\\w.]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(m_sql);
    if (!m.hasMatch()) return {};
    QString name = m.captured(1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name = name.mid(dot + 1);
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    return name;
}

void Query::checkActive() const {
    if (!m_active) throw DbError(QStringLiteral("数据集没有打开"));
}

void Query::open() {
    close();
    if (!m_connection) throw DbError(QStringLiteral("查询没有数据库连接"));
    if (m_sql.trimmed().isEmpty()) throw DbError(QStringLiteral("查询的语句为空"));
    Impl &s = *d;
    // The schema first: PostgreSQL streams the rows, and no other statement may run meanwhile.
    const QString table = updateTable();
    if (!table.isEmpty()) {
        try {
            s.schema = m_connection->tableSchema(table);
            s.hasSchema = true;
        } catch (const DbError &) {
            s.hasSchema = false; // a derived table or a function: the dataset is read-only for the batch
        }
    }
    try {
        m_connection->useTimeout();
        // The SQLite handle is tried before the PostgreSQL session, and a connection with neither
        // raises DbError.
        if (auto *lite = static_cast<sqlite3 *>(m_connection->sqliteHandle()))
            s.readSqlite(*m_connection, lite, m_sql, m_params);
        else if (auto *pg = static_cast<PGconn *>(m_connection->postgresSession()))
            s.readPostgres(*m_connection, pg, m_sql, m_params);
        else
            throw DbError(QStringLiteral("数据库未连接"));
    } catch (...) {
        // Rows read before the failure are discarded, and m_active stays false from close().
        s.clear();
        throw;
    }
    // Give back a large unused tail only: shrinking copies every row while both blocks are held.
    if (s.rows.capacity() > s.rows.size() + s.rows.size() / 8) s.rows.shrink_to_fit();

    m_active = true;
    // On an empty result the cursor is -1 and both bof and eof are true.
    s.cursor = s.rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = s.rows.empty();
    m_state = DatasetState::Browse;
    // Views are reset before being told of the state and the current row.
    notifyReset();
    if (!controlsDisabled()) emit stateChanged(m_state);
    notifyCurrent();
}

void Query::close() {
    const bool was = m_active;
    // aboutToReset goes out while the old rows still exist, so models can announce the change.
    // Nothing is emitted when the query was not active.
    if (was && !controlsDisabled()) emit aboutToReset();
    d->clear();
    m_active = false;
    m_bof = m_eof = true;
    const bool stateWas = m_state != DatasetState::Inactive;
    m_state = DatasetState::Inactive;
    if (was && !controlsDisabled()) {
        emit reset();
        if (stateWas) emit stateChanged(m_state);
        emit currentChanged(-1);
    }
}

void Query::execute() {
    if (!m_connection) throw DbError(QStringLiteral("查询没有数据库连接"));
    if (m_sql.trimmed().isEmpty()) throw DbError(QStringLiteral("查询的语句为空"));
    // Any open dataset is closed, so the command never runs while rows are cached.
    close();
    QSqlQuery q = m_connection->run(m_sql, m_params, true);
    q.finish();
}

// --- navigation ------------------------------------------------------------------------------------

int Query::recordCount() const {
    return int(d->rows.size());
}
int Query::recNo() const {
    return d->cursor + 1;
}
int Query::currentRow() const {
    return d->cursor;
}

void Query::moveTo(int row, bool bof, bool eof) {
    const int before = d->cursor;
    // The target is clamped to the rows: with 5 rows, 9 becomes 4 and -3 becomes 0. currentChanged
    // fires only when the index really changes.
    d->cursor = d->rows.empty() ? -1 : qBound(0, row, int(d->rows.size()) - 1);
    m_bof = bof || d->rows.empty();
    m_eof = eof || d->rows.empty();
    if (d->cursor != before) notifyCurrent();
}

void Query::first() {
    checkActive();
    checkBrowseMode();
    moveTo(0, true, false);
}

void Query::last() {
    checkActive();
    checkBrowseMode();
    moveTo(int(d->rows.size()) - 1, false, true);
}

void Query::next() {
    checkActive();
    checkBrowseMode();
    // At the last row, next sets eof without moving, and a further call returns at once.
    if (m_eof) return;
    if (d->cursor + 1 < int(d->rows.size()))
        moveTo(d->cursor + 1, false, false);
    else
        moveTo(d->cursor, false, true);
}

void Query::prior() {
    checkActive();
    checkBrowseMode();
    // Mirrors next: at row 0, prior sets bof and keeps the cursor.
    if (m_bof) return;
    if (d->cursor > 0)
        moveTo(d->cursor - 1, false, false);
    else
        moveTo(d->cursor, true, false);
}

void Query::setRecNo(int recNo) {
    checkActive();
    checkBrowseMode();
    if (d->rows.empty()) return;
    // Out-of-range numbers are clamped by moveTo, so recNo 0 lands on the first row.
    moveTo(recNo - 1, false, false);
}

bool Query::locate(const QString &field, const QVariant &value, bool caseInsensitive) {
    checkActive();
    checkBrowseMode();
    const int c = fieldIndex(field);
    if (c < 0) throw DbError(QStringLiteral("字段 %1 不存在").arg(field));
    const ColumnType type = d->cols[size_t(c)].type;
    const bool wantNull = !value.isValid() || value.isNull();
    QVariant want;
    if (!wantNull) {
        try {
            // The search value is converted to the column's type unless the column is native. A
            // value that cannot convert returns false instead of raising DbError.
            want = d->native[size_t(c)] ? value : coerce(c, value);
        } catch (const DbError &) {
            return false; // a value of the wrong kind matches no row
        }
    }
    const QString wantText = want.toString();
    for (size_t r = 0; r < d->rows.size(); ++r) {
        // Reads the cached encoded row. checkBrowseMode has already posted any buffer, so the
        // cache is current.
        const QVariant v = readCell(cellAt(d->rows[r].data, c), type);
        const bool isNull = !v.isValid() || v.isNull();
        bool match;
        // A null matches only a null.
        if (wantNull || isNull)
            match = wantNull && isNull;
        else if (type == ColumnType::Text || type == ColumnType::Memo || d->native[size_t(c)])
            match = v.toString().compare(wantText,
                                         caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
        else if (type == ColumnType::Float || type == ColumnType::Integer)
            match = v.toDouble() == want.toDouble();
        else
            match = v == want;
        // Only the first matching row in cache order is chosen.
        if (match) {
            moveTo(int(r), false, false);
            return true;
        }
    }
    return false;
}

// --- editing ---------------------------------------------------------------------------------------

void Query::setState(DatasetState state) {
    if (m_state == state) return;
    m_state = state;
    // stateChanged fires only on a real change.
    if (!controlsDisabled()) emit stateChanged(state);
}

void Query::checkBrowseMode() {
    // post may throw from validate, leaving the edit pending and the calling navigation undone.
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert) post();
}

void Query::append() {
    checkActive();
    checkBrowseMode();
    Impl &s = *d;
    std::vector<QVariant> values(s.cols.size());
    // Schema defaults apply only to updatable columns that have one, and other columns get a typed
    // null from coerce.
    for (size_t c = 0; c < s.cols.size(); ++c)
        values[c] = s.updatable[c] && s.cols[c].defaultValue.isValid() ? s.cols[c].defaultValue
                                                                       : coerce(int(c), QVariant());
    Row r;
    r.data = s.encode(values);
    // seq increases for each row, so cancelUpdates can restore the row order and markSent can find
    // rows again.
    r.seq = s.nextSeq++;
    r.status = Row::Inserted;
    const int row = int(s.rows.size());
    if (!controlsDisabled()) emit aboutToInsertRow(row);
    // Remembered so that cancel can return to the row that was current before the append.
    s.cursorBeforeInsert = s.cursor;
    s.rows.push_back(std::move(r));
    s.buffer = std::move(values);
    s.cursor = row;
    m_bof = m_eof = false;
    // Set directly rather than through setState, so that stateChanged follows rowInserted.
    m_state = DatasetState::Insert;
    if (!controlsDisabled()) {
        emit rowInserted(row);
        emit stateChanged(m_state);
    }
    notifyCurrent();
}

void Query::edit() {
    checkActive();
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert) return;
    // Editing an empty dataset starts an insert instead.
    if (d->rows.empty()) {
        append();
        return;
    }
    d->buffer = d->decode(d->rows[size_t(d->cursor)].data);
    setState(DatasetState::Edit);
}

void Query::post() {
    checkActive();
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert) return;
    validate(d->buffer);
    Row &r = d->rows[size_t(d->cursor)];
    std::string data = d->encode(d->buffer);
    // A post that leaves the encoding unchanged keeps the status. Only the first change of an
    // unchanged row saves orig, so later posts keep the database's values. Inserted rows never get
    // orig.
    if (data != r.data) {
        if (r.status == Row::Unchanged) {
            r.orig = std::make_unique<std::string>(std::move(r.data));
            r.status = Row::Modified;
        }
        r.data = std::move(data);
    }
    d->buffer.clear();
    setState(DatasetState::Browse);
    notifyChanged(d->cursor);
}

void Query::cancel() {
    if (m_state == DatasetState::Edit) {
        d->buffer.clear();
        setState(DatasetState::Browse);
        notifyChanged(d->cursor);
        return;
    }
    // Cancelling in Edit leaves the row untouched, since the buffer was never encoded. In Insert,
    // the appended row is removed.
    if (m_state != DatasetState::Insert) return;
    const int row = d->cursor;
    d->buffer.clear();
    m_state = DatasetState::Browse;
    if (!controlsDisabled()) emit aboutToRemoveRow(row);
    d->rows.erase(d->rows.begin() + row);
    if (!controlsDisabled()) {
        emit rowRemoved(row);
        emit stateChanged(m_state);
    }
    const int back = d->cursorBeforeInsert;
    // -2 is never a valid cursor, so moveTo always emits currentChanged. A back value of -1 (the
    // dataset was empty) becomes 0, which moveTo turns back to -1 when no rows remain.
    d->cursor = -2; // force the notice
    moveTo(back < 0 ? 0 : back, false, false);
}

void Query::deleteRecord() {
    checkActive();
    // An unposted insert is simply dropped, and an unposted edit is discarded before the delete.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DatasetState::Edit) cancel();
    if (d->rows.empty()) throw DbError(QStringLiteral("数据集为空,没有可删除的记录"));
    const int row = d->cursor;
    if (!controlsDisabled()) emit aboutToRemoveRow(row);
    Row r = std::move(d->rows[size_t(row)]);
    d->rows.erase(d->rows.begin() + row);
    // A never-sent row vanishes outright. Other rows keep their original encoding (the current
    // data when unmodified) for the DELETE's match.
    if (r.status != Row::Inserted) {
        if (!r.orig) r.orig = std::make_unique<std::string>(r.data);
        d->deleted.push_back(std::move(r));
    }
    if (!controlsDisabled()) emit rowRemoved(row);
    d->cursor = -2;
    // The cursor keeps its index and lands on the next row, or is clamped to the new last row. For
    // example, deleting index 2 of 3 moves the cursor to 1.
    moveTo(row, false, false);
}

// --- notices ---------------------------------------------------------------------------------------

void Query::disableControls() {
    // Calls nest. Each disableControls needs a matching enableControls, and only the outermost
    // enable tells views everything changed.
    ++m_disabled;
}

void Query::enableControls() {
    // An enable without a matching disable is ignored.
    if (m_disabled == 0) return;
    if (--m_disabled > 0) return;
    emit aboutToReset();
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(d->cursor);
}

void Query::notifyReset() {
    if (controlsDisabled()) return;
    emit aboutToReset();
    emit reset();
}

void Query::notifyChanged(int row) {
    // A negative row (no current row) sends nothing.
    if (!controlsDisabled() && row >= 0) emit rowChanged(row);
}

void Query::notifyCurrent() {
    if (!controlsDisabled()) emit currentChanged(d->cursor);
}

} // namespace lumvard::platform
