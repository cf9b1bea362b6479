#pragma once
// Closed days are locked: the journal editors may change neither a money column of a row written on a
// closed business day nor delete such a row ("该营业日已夜审,请在今天做冲正"); a correction made later is a
// reversal on the open day (the ledger's ReversePayment, a supplement, a charge). The ledger's rows,
// the charges and the settlements take their business day inside their own transaction, so nothing is
// ever dated on a closed day.
#include "data/journals/ChangeLog.h"

namespace lumvard {

// The money columns of a journal and the column holding when its row was written; empty for a journal
// without money.
struct JournalMoneyColumns {
    QString timeColumn;
    QStringList moneyColumns;
};
JournalMoneyColumns MoneyColumnsOf(const QString &table);

// Raises lumvard::Error(kDayClosedMessage) when `changes` of `table` change a money column of a row,
// or delete a row, written on a closed day. Inside the correction's transaction, after its business
// day was locked (a close at the same moment then comes wholly before or after it).
void RefuseClosedDayChanges(platform::Connection &conn, const QString &table,
                            const QList<JournalChange> &changes);

} // namespace lumvard
