#pragma once
// ADAPTER, to be replaced by the grid services' own DeleteSelected once they are merged: removes the
// selected rows of the grid from its dataset by key (the batch still has to be sent), each
// told to the baseline first.
#include "data/ChangeLog.h"
#include "platform/Query.h"
#include "platform/gui/DataGrid.h"

namespace lumvard::lists {

inline int deleteSelectedRows(platform::DataGrid &grid, platform::Query &query, const QString &keyField,
                              JournalBaseline &baseline) {
    int deleted = 0;
    for (const QVariant &key : grid.selectedKeyValues())
        if (query.locate(keyField, key)) {
            baseline.removeRow(query.currentRow());
            query.deleteRecord();
            ++deleted;
        }
    return deleted;
}

} // namespace lumvard::lists
