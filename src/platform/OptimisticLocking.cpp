/*
 * Builds the SQL text a batch sends for one table: a fixed INSERT made once from the written
 * columns, and per-row DELETE and UPDATE statements whose WHERE clauses match the values the cache
 * read. sameValue decides which columns an update changes, and criteria turns original values into
 * conditions. Each statement method appends its parameter values to the caller's list in the same
 * order as the "?" marks in the returned text.
 */
#include "platform/OptimisticLocking.h"

#include <algorithm>

namespace lumvard::platform {

// An invalid QVariant and a null one count as the same. Any two nulls are equal whatever their
// types, and a null never equals a non-null value.
bool sameValue(const QVariant &a, const QVariant &b) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn;
    return a == b;
}

OptimisticStatements::OptimisticStatements(const QString &table, const QStringList &columns,
                                           std::vector<int> writable, std::vector<int> key)
    : m_table(table)
    , m_columns(columns)
    , m_writable(std::move(writable))
    , m_key(std::move(key)) {
    // Every inserted row has the same statement.
    QStringList names, marks;
    // Columns follow the order of m_writable. For example, with columns a,b,c,d and writable
    // {1,3}, the result is "INSERT INTO t (b, d) VALUES (?, ?)".
    for (int c : m_writable) {
        names << m_columns[c];
        marks << QStringLiteral("?");
    }
    m_insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(m_table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

// column = original value, or IS NULL.
QString OptimisticStatements::criteria(const std::vector<int> &cols, const std::vector<QVariant> &original,
                                       QVariantList &values) const {
    QStringList parts;
    for (int c : cols) {
        const QVariant &v = original[size_t(c)];
        // A null gets IS NULL and no value, because "=NULL" never matches in SQL. This keeps the
        // values list aligned with the "?" marks.
        if (!v.isValid() || v.isNull()) {
            parts << m_columns[c] + QStringLiteral(" IS NULL");
        } else {
            parts << m_columns[c] + QStringLiteral("=?");
            values << v;
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

QString OptimisticStatements::deleteSql(const std::vector<QVariant> &original, QVariantList &values) const {
    return QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, criteria(m_writable, original, values));
}

QString OptimisticStatements::updateSql(const std::vector<QVariant> &original,
                                        const std::vector<QVariant> &current, QVariantList &values) const {
    // Columns whose original and current values match under sameValue are left out of SET.
    std::vector<int> changed;
    for (int c : m_writable)
        if (!sameValue(original[size_t(c)], current[size_t(c)])) changed.push_back(c);
    if (changed.empty()) return {};
    QStringList sets;
    for (int c : changed) {
        sets << m_columns[c] + QStringLiteral("=?");
        // SET values are appended before criteria appends the WHERE values, matching the order of
        // the marks in the text.
        values << current[size_t(c)];
    }
    // The WHERE clause uses the key columns, or every written column when there is no key, plus
    // each changed column not already listed. For example, key {0} and changed {2} give "WHERE
    // id=? AND qty=?".
    std::vector<int> by = m_key.empty() ? m_writable : m_key;
    for (int c : changed)
        if (std::find(by.begin(), by.end(), c) == by.end()) by.push_back(c);
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
        .arg(m_table, sets.join(QStringLiteral(", ")), criteria(by, original, values));
}

} // namespace lumvard::platform
