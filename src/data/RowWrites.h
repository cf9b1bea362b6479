#pragma once
// What the journal writers share: the GBK width check of a row's texts before anything is written,
// the INSERT of a row given as column → value, and a unit of work that takes the next free number
// when another workstation took the one it holds.
#include "platform/Connection.h"

#include <QString>
#include <QVariantMap>

namespace lumvard {

class TFDM;

// Attempts at a free number while other workstations keep taking the one we hold.
inline constexpr int kNumberAttempts = 20;

// Text columns count GBK bytes; a value that does not fit (or holds a character GBK cannot store)
// raises lumvard::Error before anything is written (the server would count characters and take it).
void CheckWidths(platform::Connection &conn, const QString &table, const QVariantMap &values);

// "Insert into T (a,b) values (:a,:b)" for the row's columns.
QString InsertSql(const QString &table, const QVariantMap &values);

// Whether the table holds a row with that key.
bool NumberTaken(platform::Connection &conn, const QString &table, const QString &key, const QString &number);

// Runs `write` in one transaction (false from it rolls back and returns false); when it fails on a
// number another workstation took meanwhile (`taken` says so), `renumber` takes the next free one and
// it runs again.
template <class Write, class Taken, class Renumber>
bool WriteNumbered(platform::Connection &conn, Write write, Taken taken, Renumber renumber) {
    for (int attempt = 1;; ++attempt) {
        try {
            platform::Transaction t(conn);
            if (!write()) {
                t.rollback();
                return false;
            }
            t.commit();
            return true;
        } catch (const platform::DbError &e) {
            if (!e.isUniqueViolation() || attempt >= kNumberAttempts || !taken()) throw;
            renumber();
        }
    }
}

} // namespace lumvard
