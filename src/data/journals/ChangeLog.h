#pragma once
// Corrections of the money journals stay traceable: every row a journal editor changes or deletes is
// recorded in JLXGK, in the same transaction as the change, so that a change is written only with its
// record. One JLXGK row per changed cell ("修改": column, old and new value) and per deleted row
// ("删除": the whole row as it was, "column=value" joined by "; ").
#include "platform/Connection.h"
#include "platform/Query.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <vector>

namespace lumvard {

// The kind of a logged change that a room move ("换房") made: the stay's room, category and prices changed
// by the move, not by a correction of the journal.
inline const QString kMoveLogKind = QStringLiteral("换房");

struct JournalChange {
    QString kind;   // "修改" or "删除" (a journal editor's), or kMoveLogKind
    QString key;    // the row's key as it was stored
    QString column; // empty for a deletion
    QString oldValue;
    QString newValue; // empty for a deletion
    // What the rules that follow a correction read: the cell's values, and the row as it was stored
    // (by column name).
    QVariant oldData = {};
    QVariant newData = {};
    QVariantMap row = {};
};

// The rows of an editor's dataset as they are stored, kept beside the dataset so that what sending
// its batch changes can be told: take() whenever the dataset holds what the database holds (opened,
// sent, cancelled); removeRow() for every row the editor deletes from it, before it does.
class JournalBaseline {
public:
    void take(const platform::Query &query);
    void clear();
    void removeRow(int row); // the dataset's row, from 0
    // What the dataset now differs by (deletions first), the rows named by `keyField`.
    QList<JournalChange> changes(const platform::Query &query, const QString &keyField) const;

private:
    std::vector<QVariantList> m_rows;
    std::vector<QVariantList> m_deleted;
};

// Writes the records on the connection (joining the caller's transaction), numbered after the highest
// record so far, at `at` by the operator `operatorCode`. Throws DbError.
void WriteChangeLog(platform::Connection &conn, const QString &table, const QList<JournalChange> &changes,
                    const QString &operatorCode, const QDateTime &at);

// Sends the query's batch together with the record of what it changes, in one transaction: either
// both are written or neither (on failure DbError is raised and the batch stays pending). The tables
// that hold what a journal row holds follow in the same transaction: the room calendar (a row deleted
// lets go of its nights, one moved to another room or another check-in day moves them; a night held by
// someone else refuses the correction with NightTaken naming them), the posted room revenue, and the
// money ledger (JournalMoney.h: a refusal raises lumvard::Error). A pending edit is posted first; the
// baseline is taken again once sent. Returns the number of records.
int SendJournalBatch(platform::Query &query, JournalBaseline &baseline, const QString &table,
                     const QString &keyField, const QString &operatorCode, const QDateTime &at);

} // namespace lumvard
