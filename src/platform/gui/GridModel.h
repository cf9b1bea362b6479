#pragma once
// The models between a grid and its dataset. GridFilterProxy filters the dataset's rows (per-column
// value lists, applied while the filter is active). GridModel lays the filtered rows out as the grid
// shows them: sorted by a column, grouped by one or more columns (group rows carrying their summaries,
// groups expanded or collapsed), each line either a group row or a dataset row, with the footer
// summaries over all filtered rows. It is rebuilt when the rows or their order change.
//
// Sorting and grouping compare each column through its order keys (CellOrder), worked out once for
// every row of the column and kept until the rows change: one sort of whole numbers rather than a
// comparison of values through the model for every pair.
#include "platform/gui/GridSummary.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <functional>
#include <vector>

namespace lumvard::platform {

class QueryModel;

// Where a cell stands in its column's order: nulls first, then numbers (dates as numbers) by value,
// then texts in the Chinese collation (ChineseCollator; two different texts never tie).
struct CellOrder {
    enum Kind : quint8 { Null, Number, Text };
    Kind kind = Null;
    double key = 0; // the number, or the text's rank among the column's texts
    friend bool operator<(const CellOrder &a, const CellOrder &b) {
        return a.kind != b.kind ? a.kind < b.kind : a.key < b.key;
    }
    friend bool operator==(const CellOrder &a, const CellOrder &b) {
        return a.kind == b.kind && a.key == b.key;
    }
};
// The order of a column's keys: null (or invalid), numbers (any numeric type) and texts.
std::vector<CellOrder> OrderOfKeys(const std::vector<QVariant> &keys);

class GridFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using CellText = std::function<QString(int record, int column)>;
    explicit GridFilterProxy(CellText text, QObject *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Rows pass when the column's text is one of `texts`; an empty list lifts the column's filter.
    void setColumnFilter(int column, const QStringList &texts);
    QStringList columnFilter(int column) const;
    void clearFilters();
    bool hasFilter(int column) const { return m_filters.contains(column); }
    bool isFiltering() const { return m_active && !m_filters.isEmpty(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    CellText m_text;
    bool m_active = false;
    QHash<int, QSet<QString>> m_filters;
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QString(int record, int column)> text; // the cell as shown
        std::function<QColor(int record)> rowColor;          // invalid: the grid's own
        std::function<Qt::Alignment(int column)> alignment;  // of data cells
        std::function<QString(int column)> headerSuffix;     // the filter's arrow
        // The order keys of a column for every dataset row.
        std::function<std::vector<CellOrder>(int column)> order;
    };
    GridModel(QueryModel *source, GridFilterProxy *rows, Hooks hooks, QObject *parent = nullptr);

    // The rows' order: by a column (-1: the dataset's order); rows that tie keep the dataset's order.
    void setSort(int column, Qt::SortOrder order);
    // Forgets the columns' order keys (what a column sorts by has changed).
    void forgetOrder();

    // Grouping, outermost first (model columns).
    void setGroupColumns(const QList<int> &columns);
    const QList<int> &groupColumns() const { return m_groupColumns; }
    void setGroupSummaries(const QList<GridSummary> &summaries);
    // The column whose cell carries a group row's text (the first one shown).
    void setGroupTextColumn(int column) { m_groupTextColumn = column; }
    void setFooterSummaries(const QList<GridSummary> &summaries);
    const QList<GridSummary> &footerSummaries() const { return m_footer; }
    QString footerText(int index) const { return m_footerTexts.value(index); }

    // Lines.
    bool isGroupLine(int line) const;
    int recordOfLine(int line) const; // dataset row, -1 for group rows and out of range
    int lineOfRecord(int record) const;
    int groupLevel(int line) const; // -1 for data rows
    QString groupText(int line) const;
    bool isExpanded(int line) const;
    void setExpanded(int line, bool expanded);
    void setAllExpanded(bool expanded);
    int dataRowCount() const { return int(m_records.size()); }    // filtered dataset rows
    const std::vector<int> &records() const { return m_records; } // in grid order, all groups open

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void rebuilt(); // lines or summaries changed

private:
    struct Line {
        int group = -1;  // index into m_groups, or -1
        int record = -1; // dataset row of a data line
    };
    struct Group {
        int level = 0;
        QString path; // the group's values from the outermost level, for the expanded state
        QString text; // "title: value"
        QString summary;
        bool expanded = true;
    };
    void beginRebuild();
    void endRebuild();
    void rebuild();
    void onDataChanged();
    const std::vector<CellOrder> &orderOf(int column);
    QueryModel *m_source;
    GridFilterProxy *m_rows;
    Hooks m_hooks;
    QList<int> m_groupColumns;
    QList<GridSummary> m_groupSummaries;
    QList<GridSummary> m_footer;
    QStringList m_footerTexts;
    QSet<QString> m_collapsed;
    std::vector<Line> m_lines;
    std::vector<Group> m_groups;
    std::vector<int> m_records;
    std::vector<int> m_lineOfRecord;
    bool m_resetting = false;
    int m_groupTextColumn = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QHash<int, std::vector<CellOrder>> m_order; // by column, until the rows change
};

} // namespace lumvard::platform
