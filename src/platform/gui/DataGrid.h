#pragma once
// The data grid the list windows share: a table view over a Query, configured by the window.
// Columns are given by field, title, width, alignment and an optional display function (the operator
// name rule...); the grid keeps the dataset's cursor and its own current row together in both
// directions, selects whole rows (one, or several where the window allows), sorts by header click
// without disturbing the dataset's order, and is read-only (tooltip-coloured) or editable (white).
//
// Around the rows: a grouping panel (shown or hidden; a column header dragged onto it, or grouping by
// code, groups the rows; a grouped column hides while it groups), expandable group rows carrying the
// group summaries, a footer row with per-column summaries, a column filter (per-column value lists,
// picked from the arrow at a header's right edge while the filter is on) and the column chooser
// "不可显示字段". A per-row colour hook colours data rows that are not selected.
//
// The toolbar services that work on a grid (print, spreadsheet export, table files...) are in
// GridServices.h.
#include "platform/Query.h"
#include "platform/QueryModel.h"
#include "platform/gui/GridModel.h"
#include "platform/gui/GridSummary.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QTableView>
#include <functional>

class QDialog;
class QMenu;

namespace lumvard::platform {

class GridFilterProxy;
class GridModel;
class GridGroupPanel;
class GridFooter;

struct GridColumn {
    QString field;
    QString title;
    int width = 0; // pixels; 0 leaves the view's default
    // The cell's text from its value and the dataset's own text; empty: the dataset's text.
    std::function<QString(const QVariant &value, const QString &text)> display = {};
    // Of the cells; empty: numbers right, everything else left.
    Qt::Alignment alignment = {};
    bool visible = true; // hidden columns can be brought back from the column chooser
    // Numbers shown with this many decimals, rounded half away from zero (money: 2); -1: as the
    // dataset shows them. Unlike a display function, the cell stays a number: it sorts by its value
    // and goes to a spreadsheet as a number cell.
    int decimals = -1;
    // What the column sorts and groups by when not its value (floors by their code): called once
    // each time the grid orders the column, it gives the key of a cell's value (numbers before
    // texts, texts in the Chinese collation). Empty: the value, or the text a display function shows.
    std::function<std::function<QVariant(const QVariant &value)>()> orderBy = {};
    // The cell's text from the whole row (a cell that shows what other fields say); wins over display.
    std::function<QString(const Query &rows, int record)> rowText = {};
};

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // Binds the grid to the dataset (not owned; it must outlive the grid or be unbound first).
    void setQuery(Query *query);
    Query *query() const { return m_query; }
    QueryModel *queryModel() const { return m_model; }
    QSortFilterProxyModel *proxyModel() const; // the filtered and sorted dataset rows
    GridModel *gridModel() const { return m_lines; }

    // The columns shown, in order. Without columns every field of the query shows under its name.
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    int columnOfField(const QString &field) const; // the grid column, -1 when not a column
    // The columns as the operator sees them: visible, not grouped, in their on-screen order.
    QList<int> visibleColumns() const;
    // Every column the list shows: the grouped ones (outermost first, their values head the groups),
    // then the visible ones in their on-screen order. What a spreadsheet of the list holds.
    QList<int> listedColumns() const;
    Qt::Alignment alignmentOf(int column) const; // the horizontal alignment of a column's cells

    // The sort the grid opens with (the dataset's own order is not changed). Sorting compares
    // values (numbers as numbers, dates as dates, texts in the Chinese collation: pinyin); a column
    // with a display function compares the texts it shows. Group rows keep their order (the same
    // comparison); the rows inside each group follow the sort.
    void setInitialSort(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    QString sortField() const { return m_sortField; } // empty: the dataset's order
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // A click on a header sorts by its column, ascending first, a second click descending (on by
    // default). Off, the headers do not sort; a sort set by code stays.
    void setHeaderSorting(bool on);
    bool isHeaderSorting() const { return m_headerSorting; }

    // The field that identifies a row (room number, journal number...).
    void setKeyField(const QString &field) { m_keyField = field; }
    const QString &keyField() const { return m_keyField; }
    QVariant keyValue(int gridRow) const; // the key of a row as the grid shows it; null on group rows
    QVariant currentKeyValue() const;
    QVariantList selectedKeyValues() const; // data rows only, in grid order

    // Read-only: no editing in place and the tooltip background; editable: editing in place (the
    // change stays in the dataset's batch) and a white background.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // Several rows at once (deleting windows) or one.
    void setMultiSelect(bool multi);
    bool isMultiSelect() const;

    // Runs on a double click on a data row, after the dataset has moved to that row; exceptions are
    // shown in the standard error box.
    void setDoubleClickHandler(std::function<void()> handler) { m_onDoubleClick = std::move(handler); }

    // Rows as the grid shows them (group rows included).
    int gridRowCount() const;
    int gridRowOfRecord(int datasetRow) const; // -1 when not shown (filtered out, group collapsed)
    int recordOfGridRow(int gridRow) const;    // dataset row, -1 for group rows and out of range
    QString cellText(int gridRow, const QString &field) const; // as shown; empty on group rows
    // The text of a dataset row's cell as the grid shows it (display function applied).
    QString recordText(int datasetRow, const QString &field) const;
    // Dataset rows that pass the filter, in the grid's order with every group open.
    QList<int> recordsInGridOrder() const;

    // Grouping.
    void setGroupPanelVisible(bool visible);
    bool isGroupPanelVisible() const;
    static QString groupPanelEmptyText();    // "请拖动一列到这里进行分组..."
    QString groupPanelText() const;          // as the panel reads now
    void groupBy(const QStringList &fields); // outermost first; empty: no grouping
    void addGroup(const QString &field);     // as dropping its header on the panel
    void removeGroup(const QString &field);
    QStringList groupFields() const;
    bool isGroupRow(int gridRow) const;
    int groupLevel(int gridRow) const;       // 0 outermost; -1 on data rows
    QString groupRowText(int gridRow) const; // "类别: 标准间 (共5个房间)"
    bool isGroupExpanded(int gridRow) const;
    void setGroupExpanded(int gridRow, bool expanded); // also by clicking the group row
    void setAllGroupsExpanded(bool expanded);
    // Summaries on each group row, joined by ", ".
    void setGroupSummaries(const QList<GridSummary> &summaries);

    // The footer row: each summary shown under its field's column.
    void setFooterSummaries(const QList<GridSummary> &summaries);
    const QList<GridSummary> &footerSummaries() const { return m_footerSummaries; }
    const QList<GridSummary> &groupSummaries() const { return m_groupSummaries; }
    QString footerText(const QString &field) const; // the summaries of that column, joined by ", "
    // What the footer shows under a grid column: its own summaries; under the first visible column
    // also those of hidden (or grouped) columns, which would otherwise not be seen.
    QString footerTextUnder(int column) const;
    bool isFooterVisible() const;

    // The column filter: while active, rows must match each column's value list, and each header
    // offers its values from the arrow at its right edge. Turning it off keeps the lists for later.
    void setFilterActive(bool active);
    bool isFilterActive() const;
    void setColumnFilter(const QString &field, const QStringList &texts); // empty list: no filter
    QStringList columnFilter(const QString &field) const;
    void clearFilters();
    QStringList distinctTexts(const QString &field) const; // the column's texts over all rows, sorted
    // The value list of a column's filter, as the arrow at the header's right edge opens it: each
    // value ticks or unticks itself (the rows of every ticked value pass), "(全部)" lifts the
    // column's filter. It stays open while values are ticked; one at a time, owned by the grid.
    QMenu *popupFilterMenu(int column, const QPoint &globalPos);

    // Hidden columns and the column chooser "不可显示字段" (tick a column to show it again).
    void setColumnVisible(const QString &field, bool visible);
    bool isColumnVisible(const QString &field) const;
    QDialog *showColumnChooser();        // modeless, owned by the grid; the same box while it is open
    static QString columnChooserTitle(); // "不可显示字段"

    // The background of data rows that are not selected; an invalid colour keeps the grid's own.
    using RowColorHook = std::function<QColor(const Query &query, int datasetRow)>;
    void setRowColorHook(RowColorHook hook);

protected:
    void updateGeometries() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class GridGroupPanel;
    friend class GridFooter;
    void applyColumns();
    void fitFooterTexts();
    void applyLayout();   // hidden columns, group spans, panel and footer after a change of lines
    void followDataset(); // dataset cursor → grid
    void followGrid(const QModelIndex &now); // grid current row → dataset cursor
    QString textOf(int record, int column) const;
    std::vector<CellOrder> orderOf(int column) const; // of every dataset row
    void applySort();
    void headerSorted(int section, Qt::SortOrder order);
    int footerHeight() const;
    int panelHeight() const;
    Query *m_query = nullptr;
    QueryModel *m_model = nullptr;
    GridFilterProxy *m_proxy = nullptr;
    GridModel *m_lines = nullptr;
    GridGroupPanel *m_panel = nullptr;
    GridFooter *m_footer = nullptr;
    QDialog *m_chooser = nullptr;
    bool m_chooserAway = false; // hidden because its window went behind another
    void followWindowActivation();
    QPointer<QMenu> m_filterMenu;
    bool m_filterMenuPressed = false;
    QList<GridColumn> m_columns;
    QStringList m_groupFields;
    QList<GridSummary> m_groupSummaries;
    QList<GridSummary> m_footerSummaries;
    QString m_keyField;
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_headerSorting = true;
    bool m_applyingSort = false;
    bool m_editable = false;
    bool m_syncing = false;
    bool m_filterActive = false;
    bool m_placing = false;
    QHash<QString, QStringList> m_filters; // by field, kept while the filter is off or the query changes
    RowColorHook m_rowColor;
    std::function<void()> m_onDoubleClick;
    QList<QMetaObject::Connection> m_queryConnections;
    QPoint m_pressPos;
    int m_pressSection = -1;
};

} // namespace lumvard::platform
