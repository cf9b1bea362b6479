#pragma once
// The rules by which a batch finds the rows it writes without holding locks: an update finds its row
// by the key and the values the workstation read of the columns it changes (of every written column
// when the table has no key); a delete by every written column. A row that another workstation changed
// or removed meanwhile then matches nothing, and the batch fails with kConflictMessage. "?" marks
// the values.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>

namespace lumvard::platform {

inline const QString kConflictMessage = QStringLiteral("记录已被其他工作站修改或删除,请刷新后重试!");

// Two stored values are the same (nulls alike, whatever their type).
bool sameValue(const QVariant &a, const QVariant &b);

class OptimisticStatements {
public:
    // `columns`: the names of all columns of the cache; `writable` and `key` index into them.
    OptimisticStatements(const QString &table, const QStringList &columns, std::vector<int> writable,
                         std::vector<int> key);

    // The values are those of the written columns, in their order.
    const QString &insertSql() const { return m_insert; }
    QString deleteSql(const std::vector<QVariant> &original, QVariantList &values) const;
    // Empty when the row holds what it held.
    QString updateSql(const std::vector<QVariant> &original, const std::vector<QVariant> &current,
                      QVariantList &values) const;

private:
    QString criteria(const std::vector<int> &cols, const std::vector<QVariant> &original,
                     QVariantList &values) const;
    QString m_table;
    QStringList m_columns;
    std::vector<int> m_writable;
    std::vector<int> m_key;
    QString m_insert;
};

} // namespace lumvard::platform
