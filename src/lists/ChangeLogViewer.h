#pragma once
// "修改流水记录": the change log of the journal editors, read-only, on the list window shape: who
// changed or deleted which journal row, when, and the values before and after.
#include "lists/QueryWindow.h"

namespace lumvard::lists {

class TFViewxgls : public QueryWindow {
    Q_OBJECT
public:
    explicit TFViewxgls(QWidget *parent = nullptr);

    // Lists the records of one journal table ("RZK", "KRXFK", "KRYDK").
    void showTable(const QString &table);
};

// The description of the viewer.
const QueryWindowDef &ChangeLogViewerDef();

// The registry item under which the main window keeps the viewer.
inline constexpr const char *kChangeLogItem = "JLXGK";

// Opens the viewer (in the main window when there is one) on the records of the table.
TFViewxgls *OpenChangeLog(const QString &table);

} // namespace lumvard::lists
