// The dataset's batch: sending every cached change in one unit of work, marking it as sent once the
// outermost unit commits, and cancelling it.
#include "platform/EngineStatements.h"
#include "platform/OptimisticLocking.h"
#include "platform/Query.h"
#include "platform/RowCache.h"

#include <QPointer>
#include <algorithm>

namespace lumvard::platform {

using namespace cells;

bool Query::hasPendingUpdates() const {
    if (!d->deleted.empty()) return true;
    for (const Row &r : d->rows)
        if (r.status != Row::Unchanged) return true;
    return false;
}

void Query::applyUpdates() {
    checkActive();
    checkBrowseMode();
    Impl &s = *d;
    if (!hasPendingUpdates()) return;
    if (!s.hasSchema) throw DbError(QStringLiteral("查询没有可更新的数据表"));
    if (!m_connection) throw DbError(QStringLiteral("查询没有数据库连接"));

    std::vector<int> writable;
    for (size_t c = 0; c < s.cols.size(); ++c)
        if (s.updatable[c]) writable.push_back(int(c));
    std::vector<int> keyCols;
    for (const QString &k : s.schema.primaryKey()) {
        const int c = fieldIndex(k);
        if (c < 0) throw DbError(QStringLiteral("查询中缺少主键字段 %1,无法保存").arg(k));
        keyCols.push_back(c);
    }
    QStringList names;
    for (const ColumnInfo &c : s.cols)
        names << c.name;
    const OptimisticStatements statements(s.schema.name, names, writable, keyCols);
    const std::unique_ptr<engine::BatchRunner> runner = engine::makeBatchRunner(*m_connection);
    try {
        m_connection->useTimeout();
        Transaction t(*m_connection);
        for (const Row &r : s.deleted) {
            QVariantList values;
            const QString sql = statements.deleteSql(s.storageValues(*r.orig), values);
            if (runner->run(sql, values) == 0) throw DbError(kConflictMessage);
        }
        for (const Row &r : s.rows) {
            if (r.status == Row::Modified) {
                const std::vector<QVariant> cur = s.storageValues(r.data);
                // Checked again as it goes out; a refusal rolls back what went before it.
                validate(cur);
                QVariantList values;
                const QString sql = statements.updateSql(s.storageValues(*r.orig), cur, values);
                if (sql.isEmpty()) continue;
                if (runner->run(sql, values) == 0) throw DbError(kConflictMessage);
            } else if (r.status == Row::Inserted) {
                s.checkCells(r.data);
                runner->runCells(statements.insertSql(), r.data, writable);
            }
        }
        t.commit();
    } catch (...) {
        runner->finish(); // the transaction has ended (rolled back) by now
        throw;
    }
    runner->finish();

    if (m_connection->transactionDepth() == 0) {
        // Committed: what the cache holds is now what the database holds.
        s.deleted.clear();
        for (Row &r : s.rows) {
            r.orig.reset();
            r.status = Row::Unchanged;
        }
        return;
    }
    // Part of an operation's transaction: the batch is sent only when that commits. Until then
    // (and for good when it rolls back) every change stays pending, so that the save can be repeated.
    auto sent = std::make_shared<SentBatch>();
    sent->generation = s.generation;
    for (const Row &r : s.deleted)
        sent->deleted.push_back(r.seq);
    for (const Row &r : s.rows)
        if (r.status != Row::Unchanged) sent->rows.emplace(r.seq, r.data);
    m_connection->afterCommit([query = QPointer<Query>(this), sent] {
        if (query) query->markSent(*sent);
    });
}

void Query::markSent(const SentBatch &sent) {
    Impl &s = *d;
    if (!m_active || s.generation != sent.generation) return; // reopened since: nothing to mark
    std::erase_if(s.deleted, [&](const Row &r) {
        return std::find(sent.deleted.begin(), sent.deleted.end(), r.seq) != sent.deleted.end();
    });
    for (Row &r : s.rows) {
        const auto it = sent.rows.find(r.seq);
        if (it == sent.rows.end()) continue;
        if (r.data == it->second) {
            r.orig.reset();
            r.status = Row::Unchanged;
        } else {
            // Changed again after it was sent: pending against what the database now holds.
            r.orig = std::make_unique<std::string>(it->second);
            r.status = Row::Modified;
        }
    }
}

void Query::cancelUpdates() {
    checkActive();
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert) cancel();
    if (!hasPendingUpdates()) return;
    Impl &s = *d;
    quint32 currentSeq = s.cursor >= 0 ? s.rows[size_t(s.cursor)].seq : 0;
    if (!controlsDisabled()) emit aboutToReset();
    std::vector<Row> rows;
    rows.reserve(s.rows.size() + s.deleted.size());
    for (Row &r : s.rows) {
        if (r.status == Row::Inserted) continue;
        if (r.orig) {
            r.data = std::move(*r.orig);
            r.orig.reset();
        }
        r.status = Row::Unchanged;
        rows.push_back(std::move(r));
    }
    for (Row &r : s.deleted) {
        r.data = std::move(*r.orig);
        r.orig.reset();
        r.status = Row::Unchanged;
        rows.push_back(std::move(r));
    }
    s.deleted.clear();
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.seq < b.seq; });
    s.rows = std::move(rows);
    int cursor = 0;
    for (size_t i = 0; i < s.rows.size(); ++i)
        if (s.rows[i].seq <= currentSeq) cursor = int(i);
    s.cursor = s.rows.empty() ? -1 : cursor;
    m_bof = m_eof = s.rows.empty();
    if (!controlsDisabled()) {
        emit reset();
        emit currentChanged(s.cursor);
    }
}

} // namespace lumvard::platform
