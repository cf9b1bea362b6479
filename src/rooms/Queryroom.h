#pragma once
// "客房查询": every room, grouped by category and then status with the room count on each group row
// and in the footer, each row coloured by its status; grouping panel, filter, print and spreadsheet
// export from the toolbar.
#include "platform/Query.h"

#include <QColor>
#include <QWidget>

class QToolButton;

namespace lumvard::platform {
class DataGrid;
class GridToolbar;
} // namespace lumvard::platform

namespace lumvard::rooms {

class TFqueryroom : public QWidget {
    Q_OBJECT
public:
    explicit TFqueryroom(QWidget *parent = nullptr);
    ~TFqueryroom() override;

    platform::Query Q103; // "Select * from FJK"
    platform::DataGrid *DBG = nullptr;
    platform::GridToolbar *Toolbar = nullptr;
    QToolButton *Bgroup = nullptr;
    QToolButton *Bfilter = nullptr;
    QToolButton *Bprint = nullptr;
    QToolButton *BExcel = nullptr;
    QToolButton *Bexit = nullptr;

    // The background of a room's row by its status; invalid: the grid's own.
    static QColor StatusColor(const QString &status);
};

} // namespace lumvard::rooms
