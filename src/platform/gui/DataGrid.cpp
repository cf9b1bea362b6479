/*
 * Shows a Query's records in a table through a three-layer model chain. QueryModel maps dataset
 * fields to columns, GridFilterProxy hides records by per-column value lists, and GridModel turns
 * the remaining records into sorted, grouped lines with group and footer summaries. Column
 * settings, sort field, filters and group fields are kept by field name, and applyColumns maps
 * them onto column numbers whenever the query or the columns change. Grid and dataset share one
 * cursor: followDataset puts the view on the dataset's current record, followGrid moves the
 * dataset when the operator picks a line, and m_syncing stops each from echoing the other. Event
 * filters add filter arrows, drag-to-group and group arrows, and updateGeometries makes room above
 * and below the rows for the grouping panel and the footer.
 */
#include "platform/gui/DataGrid.h"

#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/gui/GridEditors.h"
#include "platform/gui/GridModel.h"
#include "platform/gui/GridPanels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCollator>
#include <QDialog>
#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumvard::platform {

namespace {

// Width in pixels at a header section's right edge where a left press opens the value list instead
// of sorting or dragging; only while filtering is active.
constexpr int kFilterArrowWidth = 16;
constexpr int kMaxGroupSpans = 20000; // beyond this many group rows their text stays in one cell
// Cap on the entries popupFilterMenu adds; distinct texts after the first 1000 in collated order
// get no entry.
constexpr int kMaxFilterItems = 1000;

} // namespace

// Builds a row-selecting, read-only grid with no query; nothing shows until setQuery gives it a
// dataset.
DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(false);
    // Whole pixels, so the rows scroll right beside the grouping panel and the footer.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are six pixels taller than the vertical header's minimum section.
    verticalHeader()->setDefaultSectionSize(verticalHeader()->minimumSectionSize() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    // The header sorts through the grid (not QTableView's own sorting), so a sort set by code and
    // one clicked by the operator are the same state, and the grid starts in the dataset's order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &DataGrid::headerSorted);
    setHeaderSorting(true);
    // Presses on the header drive the filter arrow and drag-to-group, and presses on the rows
    // drive group arrows; both arrive in eventFilter.
    horizontalHeader()->viewport()->installEventFilter(this);
    viewport()->installEventFilter(this);
    // Panel and footer are children of the grid that updateGeometries places into its margins;
    // both stay hidden until shown by the panel setting or applyLayout.
    m_panel = new GridGroupPanel(this);
    m_panel->hide();
    m_footer = new GridFooter(this);
    m_footer->hide();
    // The footer draws each summary under its column, so it repaints whenever a width or the
    // horizontal scroll changes.
    connect(horizontalHeader(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    // The delegate learns each column's dataset type through the model's column-to-field map; a
    // column with no field, or no model, gets a Text editor.
    setItemDelegate(new GridEditorDelegate(
        [this](int column) {
            const int field = m_model ? m_model->fieldOfColumn(column) : -1;
            return field >= 0 ? m_query->columnInfo(field).type : ColumnType::Text;
        },
        this));
    setEditable(false);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid()) return;
        // On a group line a double-click toggles the group. On a record line it first moves the
        // dataset to that record, so the handler sees the clicked record. Without a handler,
        // nothing happens.
        if (isGroupRow(index.row())) {
            setGroupExpanded(index.row(), !isGroupExpanded(index.row()));
            return;
        }
        if (!m_onDoubleClick) return;
        followGrid(index);
        runGuarded(m_onDoubleClick);
    });
}

DataGrid::~DataGrid() {
    // Going through setQuery disconnects the dataset's signals and deletes the three models before
    // the view itself goes.
    setQuery(nullptr);
}

QSortFilterProxyModel *DataGrid::proxyModel() const {
    return m_proxy;
}

// Replaces the whole model chain. The view is detached before the models are deleted, and
// GridModel goes before the proxy and the source model it wraps. A null query leaves all three
// pointers null, which most methods check.
void DataGrid::setQuery(Query *query) {
    for (const QMetaObject::Connection &c : m_queryConnections)
        disconnect(c);
    m_queryConnections.clear();
    setModel(nullptr);
    delete m_lines;
    delete m_proxy;
    delete m_model;
    m_lines = nullptr;
    m_proxy = nullptr;
    m_model = nullptr;
    m_query = query;
    if (!query) return;

    // The chain runs QueryModel, then GridFilterProxy, then GridModel; the view sees only
    // GridModel, whose lines are group rows and records.
    m_model = new QueryModel(query, this);
    m_model->setEditable(m_editable);
    // The proxy filters on the same formatted text the cells show, so a value-list entry matches
    // what the operator reads.
    m_proxy = new GridFilterProxy([this](int record, int column) { return textOf(record, column); }, this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setDynamicSortFilter(true); // a changed value is filtered again
    m_proxy->setActive(m_filterActive);
    // GridModel calls back into the grid for text, alignment, colour, header marks and order, so
    // column settings live in DataGrid and take effect without a new model chain.
    GridModel::Hooks hooks;
    hooks.text = [this](int record, int column) { return textOf(record, column); };
    hooks.alignment = [this](int column) { return alignmentOf(column); };
    hooks.rowColor = [this](int record) { return m_rowColor ? m_rowColor(*m_query, record) : QColor(); };
    hooks.headerSuffix = [this](int column) {
        // Empty while filtering is off. Otherwise a filled arrow marks a column with a filter and
        // a hollow one a column without.
        if (!m_filterActive) return QString();
        return m_proxy->hasFilter(column) ? QStringLiteral(" ▼") : QStringLiteral(" ▽");
    };
    hooks.order = [this](int column) { return orderOf(column); };
    m_lines = new GridModel(m_model, m_proxy, hooks, this);
    setModel(m_lines);
    // Each rebuild of the lines moves group lines, so hidden columns, spans and footer are laid
    // out again.
    connect(m_lines, &GridModel::rebuilt, this, [this] {
        applyLayout();
        // A reset of the lines loses the view's current row: back onto the dataset's cursor.
        if (!m_syncing) followDataset();
    });
    // Maps the stored, field-based filters, groups and sort onto this model's columns.
    applyColumns();

    // The selection model only exists after setModel, so this connection is made here.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &now, const QModelIndex &) {
                if (!m_syncing) followGrid(now);
            });
    // After the model has heard the dataset (it connected first), put the grid on the cursor again.
    m_queryConnections << connect(query, &Query::currentChanged, this, [this](int) { followDataset(); });
    m_queryConnections << connect(query, &Query::reset, this, [this] { followDataset(); });
    m_queryConnections << connect(query, &Query::rowInserted, this, [this](int) { followDataset(); });
    m_queryConnections << connect(query, &Query::rowRemoved, this, [this](int) { followDataset(); });
    // If the dataset is destroyed first, the grid drops it so no hook reads a deleted query.
    m_queryConnections << connect(query, &QObject::destroyed, this, [this] { setQuery(nullptr); });
    followDataset();
}

// Columns are matched to fields by name. An empty list makes columnOfField use the dataset's own
// field order.
void DataGrid::setColumns(const QList<GridColumn> &columns) {
    m_columns = columns;
    applyColumns();
}

void DataGrid::applyColumns() {
    if (!m_model) return;
    QStringList fields, titles;
    for (const GridColumn &c : m_columns) {
        fields << c.field;
        titles << c.title;
    }
    m_model->setColumns(fields, titles);
    // A width of zero or less keeps the header's default size.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].width > 0) setColumnWidth(i, m_columns[i].width);
    // Filters and groups are kept by field, so they survive a change of columns.
    m_proxy->clearFilters();
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
        if (const int column = columnOfField(it.key()); column >= 0)
            m_proxy->setColumnFilter(column, it.value());
    // A group field whose column is gone is skipped but stays in m_groupFields, so it groups again
    // if the column returns.
    QList<int> groups;
    for (const QString &f : m_groupFields)
        if (const int column = columnOfField(f); column >= 0) groups << column;
    m_lines->setGroupSummaries(m_groupSummaries);
    m_lines->setFooterSummaries(m_footerSummaries);
    m_lines->setGroupColumns(groups);
    applySort();
    applyLayout();
    followDataset();
}

// With configured columns, returns the position of the first column whose field matches
// case-insensitively; without them, the dataset's field index. Returns -1 for an unknown field.
int DataGrid::columnOfField(const QString &field) const {
    if (m_columns.isEmpty()) return m_query ? m_query->fieldIndex(field) : -1;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Logical column numbers in on-screen order, without hidden ones, which include the group columns
// applyLayout hides.
QList<int> DataGrid::visibleColumns() const {
    QList<int> out;
    const QHeaderView *h = horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int column = h->logicalIndex(visual);
        if (!h->isSectionHidden(column)) out << column;
    }
    return out;
}

// Group columns come first in grouping order, then the shown columns, each column once. Example:
// group field on column 2, shown columns 0, 1, 3 gives [2, 0, 1, 3].
QList<int> DataGrid::listedColumns() const {
    QList<int> out;
    for (const QString &f : m_groupFields)
        if (const int column = columnOfField(f); column >= 0) out << column;
    for (int column : visibleColumns())
        if (!out.contains(column)) out << column;
    return out;
}

// Stored by field, so it holds before a query is set and survives column changes.
void DataGrid::setInitialSort(const QString &field, Qt::SortOrder order) {
    m_sortField = field;
    m_sortOrder = order;
    applySort();
}

void DataGrid::setHeaderSorting(bool on) {
    m_headerSorting = on;
    horizontalHeader()->setSectionsClickable(on);
    horizontalHeader()->setSortIndicatorShown(on);
}

// Resolves the field to a column, where -1 means the dataset's order, and moves the header
// indicator with m_applyingSort set so headerSorted ignores that signal. Then it sorts the lines.
void DataGrid::applySort() {
    const int column = m_sortField.isEmpty() ? -1 : columnOfField(m_sortField);
    m_applyingSort = true;
    horizontalHeader()->setSortIndicator(column, m_sortOrder);
    m_applyingSort = false;
    if (!m_lines) return;
    m_lines->setSort(column, m_sortOrder);
    followDataset();
}

// Takes the clicked section only when header sorting is on and the column has a dataset field;
// otherwise the stored sort stays. The field name comes from the configured column, or from the
// dataset past the configured columns.
void DataGrid::headerSorted(int section, Qt::SortOrder order) {
    if (m_applyingSort) return;
    if (m_headerSorting && m_model && m_model->fieldOfColumn(section) >= 0) {
        m_sortField = section < m_columns.size() ? m_columns[section].field
                                                 : m_query->fieldName(m_model->fieldOfColumn(section));
        m_sortOrder = order;
    }
    applySort(); // also puts the indicator back when the click does not sort
}

void DataGrid::setEditable(bool editable) {
    m_editable = editable;
    if (m_model) m_model->setEditable(editable);
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    QPalette p = palette();
    // Editable grids get a white base and read-only ones the palette's tooltip background, so the
    // two states look different.
    p.setColor(QPalette::Base, editable ? QColor(Qt::white) : p.color(QPalette::ToolTipBase));
    setPalette(p);
}

void DataGrid::setMultiSelect(bool multi) {
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool DataGrid::isMultiSelect() const {
    return selectionMode() == QAbstractItemView::ExtendedSelection;
}

int DataGrid::gridRowCount() const {
    return m_lines ? m_lines->rowCount() : 0;
}

int DataGrid::gridRowOfRecord(int datasetRow) const {
    return m_lines ? m_lines->lineOfRecord(datasetRow) : -1;
}

int DataGrid::recordOfGridRow(int gridRow) const {
    return m_lines ? m_lines->recordOfLine(gridRow) : -1;
}

// Uses the first rule a configured column has: rowText sees the whole record, display gets the raw
// value and the dataset text, and decimals formats numbers. Example: decimals 2 gives the pattern
// "0.00", decimals 0 gives "0". Null or non-numeric values fall through to the dataset's display
// text.
QString DataGrid::textOf(int record, int column) const {
    const int field = m_model->fieldOfColumn(column);
    if (field < 0) return {};
    if (column < m_columns.size()) {
        const GridColumn &c = m_columns[column];
        if (c.rowText) return c.rowText(*m_query, record);
        if (c.display) return c.display(m_query->value(record, field), m_query->displayText(record, field));
        if (c.decimals >= 0) {
            const QVariant v = m_query->value(record, field);
            bool ok = false;
            const double number = v.toDouble(&ok);
            if (ok && !v.isNull())
                return FormatSummary(c.decimals > 0 ? QStringLiteral("0.") + QString(c.decimals, u'0')
                                                    : QStringLiteral("0"),
                                     number);
        }
    }
    return m_query->displayText(record, field);
}

// Returns one CellOrder per dataset record, for every record and not only shown ones, built by
// OrderOfKeys from one key per record. A null value keeps an empty key; without a field every key
// is empty.
std::vector<CellOrder> DataGrid::orderOf(int column) const {
    const int field = m_model ? m_model->fieldOfColumn(column) : -1;
    const int rows = m_query && m_query->isActive() ? m_query->recordCount() : 0;
    std::vector<QVariant> keys(static_cast<size_t>(rows));
    if (field < 0) return OrderOfKeys(keys);
    const GridColumn *own = column < m_columns.size() ? &m_columns[column] : nullptr;
    if (own && own->orderBy) {
        // orderBy yields a key function, applied to each raw value.
        const std::function<QVariant(const QVariant &)> key = own->orderBy();
        for (int r = 0; r < rows; ++r)
            keys[size_t(r)] = key(m_query->value(r, field));
        return OrderOfKeys(keys);
    }
    // A text standing for the value (an operator's name for the code) sorts as the operator reads it.
    if (own && own->display) {
        for (int r = 0; r < rows; ++r)
            keys[size_t(r)] = textOf(r, column);
        return OrderOfKeys(keys);
    }
    const ColumnType type = m_query->columnInfo(field).type;
    if (type == ColumnType::Text || type == ColumnType::Memo) {
        // Texts: each distinct text once (found by its bytes in the dataset's cache), then ordered.
        std::unordered_map<std::string_view, int> idOf;
        std::deque<std::string> copies; // texts of rows being edited, which the cache does not hold
        std::vector<QVariant> distinct;
        // -1 marks a null value; such records keep a default CellOrder in out.
        std::vector<int> ids(static_cast<size_t>(rows), -1);
        for (int r = 0; r < rows; ++r) {
            QByteArrayView bytes;
            std::string_view text;
            // When the dataset hands over its cached bytes, the view points into them and no text
            // is copied.
            if (m_query->textBytes(r, field, &bytes)) {
                text = std::string_view(bytes.data(), size_t(bytes.size()));
            } else {
                const QVariant v = m_query->value(r, field);
                if (v.isNull() || !v.isValid()) continue;
                // A deque keeps earlier strings in place as it grows, so the string_views already
                // stored in idOf stay valid.
                copies.push_back(v.toString().toStdString());
                text = copies.back();
            }
            // A text seen for the first time gets the next id and repeats reuse it. Example: texts
            // "b", "a", "b" give ids 0, 1, 0 and distinct ["b", "a"].
            const auto [it, fresh] = idOf.try_emplace(text, int(distinct.size()));
            if (fresh) distinct.push_back(QString::fromUtf8(text.data(), qsizetype(text.size())));
            ids[size_t(r)] = it->second;
        }
        // Only the distinct texts are ordered; each record then copies the order of its id, so
        // records 0 and 2 of the example share one order.
        const std::vector<CellOrder> order = OrderOfKeys(distinct);
        std::vector<CellOrder> out(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            if (ids[size_t(r)] >= 0) out[size_t(r)] = order[size_t(ids[size_t(r)])];
        return out;
    }
    // Numbers and dates become doubles so they compare by value, not as text; a DateTime that
    // fails to convert keeps an empty key.
    for (int r = 0; r < rows; ++r) {
        const QVariant v = m_query->value(r, field);
        if (v.isNull() || !v.isValid()) continue;
        switch (type) {
        case ColumnType::Float:
        case ColumnType::Integer:
            keys[size_t(r)] = v.toDouble();
            break;
        case ColumnType::DateTime: {
            const QDateTime at = Connection::dateTimeFromStorage(v);
            if (at.isValid()) keys[size_t(r)] = double(at.toMSecsSinceEpoch());
            break;
        }
        default:
            keys[size_t(r)] = v.toString();
        }
    }
    return OrderOfKeys(keys);
}

Qt::Alignment DataGrid::alignmentOf(int column) const {
    // A non-zero configured alignment wins; otherwise Float and Integer columns align right and
    // all others left.
    if (column < m_columns.size() && m_columns[column].alignment) return m_columns[column].alignment;
    const int field = m_model ? m_model->fieldOfColumn(column) : -1;
    if (field < 0) return Qt::AlignLeft;
    const ColumnType t = m_query->columnInfo(field).type;
    return t == ColumnType::Float || t == ColumnType::Integer ? Qt::AlignRight : Qt::AlignLeft;
}

QString DataGrid::cellText(int gridRow, const QString &field) const {
    const int record = recordOfGridRow(gridRow);
    return record < 0 ? QString() : recordText(record, field);
}

// Uses the column's formatting when the field has a mapped column, else the dataset's display text
// for that field.
QString DataGrid::recordText(int datasetRow, const QString &field) const {
    if (!m_query) return {};
    const int column = columnOfField(field);
    if (column >= 0 && m_model && m_model->fieldOfColumn(column) >= 0) return textOf(datasetRow, column);
    return m_query->displayText(datasetRow, m_query->fieldIndex(field));
}

QList<int> DataGrid::recordsInGridOrder() const {
    QList<int> out;
    if (!m_lines) return out;
    // Copies GridModel's record list into a QList, in the grid's order.
    out.reserve(qsizetype(m_lines->records().size()));
    for (int r : m_lines->records())
        out << r;
    return out;
}

// Raw value of m_keyField for the record under a line; empty for a line with no record or when no
// key field is set.
QVariant DataGrid::keyValue(int gridRow) const {
    const int record = recordOfGridRow(gridRow);
    if (record < 0 || m_keyField.isEmpty()) return {};
    return m_query->value(record, m_query->fieldIndex(m_keyField));
}

QVariant DataGrid::currentKeyValue() const {
    return currentIndex().isValid() ? keyValue(currentIndex().row()) : QVariant();
}

QVariantList DataGrid::selectedKeyValues() const {
    QVariantList keys;
    if (!selectionModel()) return keys;
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        rows << i.row();
    // Sorting by line number gives keys in on-screen order, not the order they were selected in;
    // group lines add no key.
    std::sort(rows.begin(), rows.end());
    for (int r : rows)
        if (!isGroupRow(r)) keys << keyValue(r);
    return keys;
}

// Grouping.

QString DataGrid::groupPanelEmptyText() {
    // Placeholder shown in the empty grouping panel.
    return QStringLiteral("请拖动一列到这里进行分组...");
}

void DataGrid::setGroupPanelVisible(bool visible) {
    m_panel->setVisible(visible);
    // updateGeometries reserves or frees the panel's space at once.
    updateGeometries();
}

bool DataGrid::isGroupPanelVisible() const {
    return !m_panel->isHidden();
}

QString DataGrid::groupPanelText() const {
    return m_panel->text();
}

// Keeps only fields that map to a column and drops case-insensitive repeats, keeping the first
// spelling. Example: ["Kind", "kind"] keeps ["Kind"]. Without lines only the panel refreshes, and
// the fields apply once a query is set.
void DataGrid::groupBy(const QStringList &fields) {
    m_groupFields.clear();
    for (const QString &f : fields)
        if (columnOfField(f) >= 0 && !m_groupFields.contains(f, Qt::CaseInsensitive)) m_groupFields << f;
    if (!m_lines) {
        m_panel->refresh();
        return;
    }
    QList<int> groups;
    for (const QString &f : m_groupFields)
        groups << columnOfField(f);
    m_lines->setGroupColumns(groups);
    followDataset();
}

void DataGrid::addGroup(const QString &field) {
    // The new field becomes the innermost level; one already grouped is dropped by groupBy.
    groupBy(QStringList(m_groupFields) << field);
}

void DataGrid::removeGroup(const QString &field) {
    QStringList fields = m_groupFields;
    fields.removeIf([&field](const QString &f) { return f.compare(field, Qt::CaseInsensitive) == 0; });
    groupBy(fields);
}

QStringList DataGrid::groupFields() const {
    return m_groupFields;
}

bool DataGrid::isGroupRow(int gridRow) const {
    return m_lines && m_lines->isGroupLine(gridRow);
}

int DataGrid::groupLevel(int gridRow) const {
    return m_lines ? m_lines->groupLevel(gridRow) : -1;
}

QString DataGrid::groupRowText(int gridRow) const {
    return m_lines ? m_lines->groupText(gridRow) : QString();
}

bool DataGrid::isGroupExpanded(int gridRow) const {
    return m_lines && m_lines->isExpanded(gridRow);
}

void DataGrid::setGroupExpanded(int gridRow, bool expanded) {
    if (!m_lines) return;
    m_lines->setExpanded(gridRow, expanded);
    // If the current record no longer has a line, followDataset clears the selection.
    followDataset();
}

void DataGrid::setAllGroupsExpanded(bool expanded) {
    if (!m_lines) return;
    m_lines->setAllExpanded(expanded);
    followDataset();
}

void DataGrid::setGroupSummaries(const QList<GridSummary> &summaries) {
    m_groupSummaries = summaries;
    if (m_lines) m_lines->setGroupSummaries(summaries);
}

void DataGrid::setFooterSummaries(const QList<GridSummary> &summaries) {
    m_footerSummaries = summaries;
    if (m_lines) m_lines->setFooterSummaries(summaries);
    // applyLayout shows the footer only while the list is not empty.
    applyLayout();
}

// All summaries on the field, in list order, joined with ", ".
QString DataGrid::footerText(const QString &field) const {
    if (!m_lines || field.isEmpty()) return {};
    QStringList parts;
    for (int i = 0; i < m_footerSummaries.size(); ++i)
        if (m_footerSummaries[i].field.compare(field, Qt::CaseInsensitive) == 0)
            parts << m_lines->footerText(i);
    return parts.join(QStringLiteral(", "));
}

// A summary shows under its own column. One whose column is not shown, whether hidden, grouped or
// unknown (-1), goes under the first shown column. Example: shown [1, 3] with summaries on columns
// 3 and 2 puts the first under column 3 and the second under column 1.
QString DataGrid::footerTextUnder(int column) const {
    if (!m_lines || !m_model) return {};
    const QList<int> shown = visibleColumns();
    QStringList parts;
    for (int i = 0; i < m_footerSummaries.size(); ++i) {
        const int own = columnOfField(m_footerSummaries[i].field);
        const bool here =
            own == column || (!shown.isEmpty() && column == shown.first() && !shown.contains(own));
        if (here) parts << m_lines->footerText(i);
    }
    return parts.join(QStringLiteral(", "));
}

bool DataGrid::isFooterVisible() const {
    return !m_footer->isHidden();
}

// Filter.

void DataGrid::setFilterActive(bool active) {
    // The stored filters stay in m_filters either way. All header data is re-sent so the suffix
    // arrows appear or vanish.
    m_filterActive = active;
    if (m_proxy) m_proxy->setActive(active);
    if (m_lines) emit m_lines->headerDataChanged(Qt::Horizontal, 0, qMax(0, m_lines->columnCount() - 1));
    followDataset();
}

bool DataGrid::isFilterActive() const {
    return m_filterActive;
}

// Keys are upper-cased so fields match case-insensitively, and an empty list removes the filter.
// The proxy changes only when the field has a column; otherwise the stored filter applies at a
// later applyColumns.
void DataGrid::setColumnFilter(const QString &field, const QStringList &texts) {
    if (texts.isEmpty())
        m_filters.remove(field.toUpper());
    else
        m_filters.insert(field.toUpper(), texts);
    const int column = columnOfField(field);
    if (m_proxy && column >= 0) m_proxy->setColumnFilter(column, texts);
    if (m_lines) emit m_lines->headerDataChanged(Qt::Horizontal, 0, qMax(0, m_lines->columnCount() - 1));
    followDataset();
}

QStringList DataGrid::columnFilter(const QString &field) const {
    return m_filters.value(field.toUpper());
}

void DataGrid::clearFilters() {
    m_filters.clear();
    if (m_proxy) m_proxy->clearFilters();
    followDataset();
}

// Each record's formatted text, as recordText gives it, once, over every record including
// filtered-out ones. Texts the collator ranks equal are ordered by plain QString comparison, so
// the order is total and repeatable.
QStringList DataGrid::distinctTexts(const QString &field) const {
    QSet<QString> seen;
    if (m_query && m_query->isActive())
        for (int r = 0; r < m_query->recordCount(); ++r)
            seen.insert(recordText(r, field));
    QStringList out(seen.begin(), seen.end());
    const QCollator &collator = ChineseCollator();
    std::sort(out.begin(), out.end(), [&collator](const QString &a, const QString &b) {
        const int c = collator.compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

QMenu *DataGrid::popupFilterMenu(int column, const QPoint &globalPos) {
    // Returns null when the column has no dataset field. Each call builds a fresh list, deleting
    // any earlier one, so only one exists at a time.
    if (!m_model || column < 0 || m_model->fieldOfColumn(column) < 0) return nullptr;
    delete m_filterMenu;
    const QString field = m_query->fieldName(m_model->fieldOfColumn(column));
    auto *menu = new QMenu(this);
    m_filterMenu = menu;
    m_filterMenuPressed = false;
    menu->setObjectName(QStringLiteral("FilterMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *all = menu->addAction(QStringLiteral("(全部)"));
    all->setCheckable(true);
    const QStringList texts = distinctTexts(field);
    QList<QAction *> values;
    for (int i = 0; i < texts.size() && i < kMaxFilterItems; ++i) {
        // An empty text gets a placeholder label, but its data stays the empty string it filters
        // on.
        QAction *a = menu->addAction(texts[i].isEmpty() ? QStringLiteral("(空白)") : texts[i]);
        a->setCheckable(true);
        a->setData(texts[i]);
        values << a;
    }
    // Reads the filter on each call rather than capturing it, so the ticks follow changes made
    // from any entry.
    auto showTicks = [this, field, all, values] {
        const QStringList current = columnFilter(field);
        all->setChecked(current.isEmpty());
        for (QAction *a : values)
            a->setChecked(current.contains(a->data().toString()));
    };
    showTicks();
    // Each value ticks or unticks itself (several values of a column pass together); "(全部)" lifts
    // the column's filter. The ticks always show the filter as it stands.
    connect(all, &QAction::triggered, this, [this, field, showTicks] {
        setColumnFilter(field, {});
        showTicks();
    });
    for (QAction *a : values)
        connect(a, &QAction::triggered, this, [this, field, a, showTicks] {
            QStringList current = columnFilter(field);
            const QString text = a->data().toString();
            // A removal count of zero means the text was not in the filter, so it is added.
            // Sorting keeps stored lists in one order. Example: [a, c] with c ticked becomes [a];
            // then ticking b gives [a, b].
            if (!current.removeAll(text)) current << text;
            current.sort();
            setColumnFilter(field, current);
            showTicks();
        });
    // The list stays open while values are ticked, as a spreadsheet's value list does; a click
    // outside or Escape closes it.
    menu->installEventFilter(this);
    menu->popup(globalPos);
    return menu;
}

// Columns.

void DataGrid::setColumnVisible(const QString &field, bool visible) {
    // Only configured columns have a visible setting; unknown fields and columns past them are
    // ignored.
    const int column = columnOfField(field);
    if (column < 0 || column >= m_columns.size()) return;
    m_columns[column].visible = visible;
    applyLayout();
}

bool DataGrid::isColumnVisible(const QString &field) const {
    const int column = columnOfField(field);
    // Reads the header's state, so a grouped column counts as hidden even when its setting is
    // visible.
    return column >= 0 && !isColumnHidden(column);
}

QString DataGrid::columnChooserTitle() {
    return QStringLiteral("不可显示字段");
}

// The dialog is built once and reused. Each call refills the list from the current settings with
// signals blocked, so filling it toggles no column. Group columns are left out because applyLayout
// hides them anyway.
QDialog *DataGrid::showColumnChooser() {
    if (!m_chooser) {
        m_chooser = new QDialog(this, Qt::Tool);
        m_chooser->setObjectName(QStringLiteral("ColumnChooser"));
        m_chooser->setWindowTitle(columnChooserTitle());
        auto *layout = new QVBoxLayout(m_chooser);
        layout->addWidget(new QLabel(QStringLiteral("勾选一列即在表格中显示:"), m_chooser));
        auto *list = new QListWidget(m_chooser);
        list->setObjectName(QStringLiteral("ColumnList"));
        layout->addWidget(list);
        connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
            setColumnVisible(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
        });
        m_chooser->resize(200, 260);
        // Runs only once, together with the dialog's creation, so the connection is never doubled.
        followWindowActivation();
    }
    auto *list = m_chooser->findChild<QListWidget *>(QStringLiteral("ColumnList"));
    const QSignalBlocker blocker(list);
    list->clear();
    for (const GridColumn &c : m_columns) {
        if (m_groupFields.contains(c.field, Qt::CaseInsensitive)) continue;
        auto *item = new QListWidgetItem(c.title, list);
        item->setData(Qt::UserRole, c.field);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }
    m_chooser->show();
    m_chooser->raise();
    return m_chooser;
}

// The chooser floats over the whole program; inside the MDI frame it belongs to its grid's window: it
// hides when another window comes forward or its window is minimised, and comes back with its window.
void DataGrid::followWindowActivation() {
    QWidget *w = parentWidget();
    // Walks up to the nearest MDI subwindow; with none, the chooser just floats and nothing is
    // connected.
    while (w && !qobject_cast<QMdiSubWindow *>(w))
        w = w->parentWidget();
    auto *sub = qobject_cast<QMdiSubWindow *>(w);
    if (!sub) return;
    connect(sub, &QMdiSubWindow::windowStateChanged, m_chooser,
            [this](Qt::WindowStates, Qt::WindowStates now) {
                // m_chooserAway remembers that the window hid the chooser, so only such a chooser
                // comes back; one the operator closed stays closed.
                const bool active = (now & Qt::WindowActive) && !(now & Qt::WindowMinimized);
                if (!active && m_chooser->isVisible()) {
                    m_chooserAway = true;
                    m_chooser->hide();
                } else if (active && m_chooserAway) {
                    m_chooserAway = false;
                    m_chooser->show();
                }
            });
}

void DataGrid::setRowColorHook(RowColorHook hook) {
    m_rowColor = std::move(hook);
    // GridModel asks the hook on each paint, so a repaint is enough.
    viewport()->update();
}

// Layout.

void DataGrid::applyLayout() {
    if (m_lines) {
        const int columns = m_lines->columnCount();
        for (int c = 0; c < columns; ++c) {
            // Columns past the configured ones are shown. Group columns are always hidden, since
            // their value is in the group line's text.
            const bool shown =
                (c >= m_columns.size() || m_columns[c].visible) && !m_lines->groupColumns().contains(c);
            setColumnHidden(c, !shown);
        }
        // A group row's text sits in the first column shown and spans the row from there.
        int first = 0;
        // Stops at the last column so first stays in range even when every column is hidden.
        // Example: 4 columns with 0 and 1 hidden gives first = 2 and spans two columns wide.
        while (first < columns - 1 && isColumnHidden(first))
            ++first;
        m_lines->setGroupTextColumn(first);
        // Spans are cleared and set again each time, because group lines move on each rebuild.
        clearSpans();
        // A span of one column would change nothing, so it is skipped.
        if (columns - first > 1 && !m_lines->groupColumns().isEmpty()) {
            int spans = 0;
            for (int line = 0; line < m_lines->rowCount() && spans < kMaxGroupSpans; ++line)
                if (m_lines->isGroupLine(line)) {
                    setSpan(line, first, 1, columns - first);
                    ++spans;
                }
        }
    }
    m_panel->refresh();
    m_footer->setVisible(!m_footerSummaries.isEmpty());
    fitFooterTexts();
    m_footer->update();
    updateGeometries();
}

void DataGrid::fitFooterTexts() {
    // A column whose footer text fits neither in it nor over empty neighbours grows to show it whole:
    // a sum cut short on the left reads as another sum.
    if (m_footerSummaries.isEmpty()) return;
    QHeaderView *header = horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const QString text = footerTextUnder(column);
        if (text.isEmpty()) continue;
        const int missing =
            m_footer->fontMetrics().horizontalAdvance(text) - m_footer->textRect(column).width();
        if (missing > 0) header->resizeSection(column, header->sectionSize(column) + missing);
    }
}

int DataGrid::panelHeight() const {
    return isGroupPanelVisible() ? m_panel->sizeHint().height() : 0;
}

int DataGrid::footerHeight() const {
    // Font height plus 8 pixels of padding, or nothing without summaries.
    return m_footerSummaries.isEmpty() ? 0 : fontMetrics().height() + 8;
}

void DataGrid::updateGeometries() {
    // The base class sets the viewport margins for the headers alone; the grouping panel goes above
    // the header and the footer below the rows, in margins of their own.
    if (m_placing) return;
    // Guards against re-entry, since setting margins and moving the headers can call
    // updateGeometries again.
    m_placing = true;
    QTableView::updateGeometries();
    const int top = m_panel ? panelHeight() : 0;
    const int bottom = m_footer ? footerHeight() : 0;
    if (top > 0 || bottom > 0) {
        // The base margins already hold the header height on top and the vertical header width on
        // the left; the panel adds to the top and the footer takes the bottom.
        const QMargins m = viewportMargins();
        setViewportMargins(m.left(), m.top() + top, m.right(), bottom);
        const QRect vg = viewport()->geometry();
        const int hh = m.top();
        const int vw = m.left();
        // The base class placed the headers for the old margins, so they are moved next to the
        // smaller viewport.
        horizontalHeader()->setGeometry(vg.left(), vg.top() - hh, vg.width(), hh);
        verticalHeader()->setGeometry(vg.left() - vw, vg.top(), vw, vg.height());
        // The corner button above the row header moves with them.
        if (QWidget *corner = findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
            corner->setGeometry(vg.left() - vw, vg.top() - hh, vw, hh);
        // The rows' scroll range for the smaller viewport.
        verticalScrollBar()->setRange(0, qMax(0, verticalHeader()->length() - vg.height()));
        verticalScrollBar()->setPageStep(vg.height());
        if (top > 0) m_panel->setGeometry(vg.left() - vw, vg.top() - hh - top, vg.width() + vw, top);
        if (bottom > 0) m_footer->setGeometry(vg.left() - vw, vg.bottom() + 1, vg.width() + vw, bottom);
    }
    m_placing = false;
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event) {
    QHeaderView *header = horizontalHeader();
    const QEvent::Type type = event->type();
    if (watched == header->viewport() && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                                          type == QEvent::MouseButtonRelease)) {
        const auto *me = static_cast<QMouseEvent *>(event);
        switch (type) {
        case QEvent::MouseButtonPress: {
            if (me->button() != Qt::LeftButton) break;
            const QPoint pos = me->position().toPoint();
            const int section = header->logicalIndexAt(pos);
            if (section >= 0 && m_filterActive &&
                pos.x() >= header->sectionViewportPosition(section) + header->sectionSize(section) -
                               kFilterArrowWidth) {
                popupFilterMenu(section, me->globalPosition().toPoint());
                return true;
            }
            // The section is kept for a possible drag; a press outside the arrow still reaches the
            // header and sorts.
            m_pressSection = section;
            m_pressPos = pos;
            break;
        }
        case QEvent::MouseMove:
            // A header dragged up out of the header onto the grouping panel groups by its column.
            if (m_pressSection >= 0 && (me->buttons() & Qt::LeftButton) && isGroupPanelVisible() &&
                me->position().toPoint().y() < 0 &&
                (me->position().toPoint() - m_pressPos).manhattanLength() >=
                    QApplication::startDragDistance()) {
                const int section = m_pressSection;
                // Cleared before the drag runs, so later move events cannot start a second one.
                m_pressSection = -1;
                if (m_model && m_model->fieldOfColumn(section) >= 0) {
                    auto *mime = new QMimeData;
                    // The drag carries the dataset field name, not the column number, in the same
                    // way groups are stored.
                    mime->setData(QString::fromLatin1(kGridFieldMime),
                                  m_query->fieldName(m_model->fieldOfColumn(section)).toUtf8());
                    auto *drag = new QDrag(header);
                    drag->setMimeData(mime);
                    drag->exec(Qt::MoveAction);
                }
                // The move is consumed even for a column without a field, so the header does not
                // also act on it.
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            m_pressSection = -1;
            break;
        default:
            break;
        }
    } else if (watched == m_filterMenu) {
        // Ticking a value triggers it without closing the list. The release of the click that opened
        // the list (pressed on the header) is not a tick.
        QAction *action = nullptr;
        if (event->type() == QEvent::MouseButtonPress)
            m_filterMenuPressed = true;
        else if (event->type() == QEvent::MouseButtonRelease && m_filterMenuPressed)
            action = m_filterMenu->actionAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
                action = m_filterMenu->activeAction();
        }
        if (action && action->isEnabled()) {
            // Returning true keeps QMenu from handling the event itself, which would close the
            // list.
            action->trigger();
            return true;
        }
    } else if (watched == viewport() && event->type() == QEvent::MouseButtonPress) {
        // A click on a group row's arrow opens or closes the group.
        auto *me = static_cast<QMouseEvent *>(event);
        const QModelIndex index = indexAt(me->position().toPoint());
        if (index.isValid() && isGroupRow(index.row())) {
            // The arrow zone spans four space widths per group level, then the arrow and a space,
            // plus 6 pixels. Example: level 1 with a 4-pixel space and a 16-pixel arrow gives left
            // + 16 + 16 + 6 = left + 38.
            const int arrowEnd = visualRect(index).left() +
                                 groupLevel(index.row()) * fontMetrics().horizontalAdvance(u' ') * 4 +
                                 fontMetrics().horizontalAdvance(QStringLiteral("▼ ")) + 6;
            if (me->position().x() < arrowEnd) {
                setGroupExpanded(index.row(), !isGroupExpanded(index.row()));
                return true;
            }
        }
    }
    return QTableView::eventFilter(watched, event);
}

// Cursor.

void DataGrid::followDataset() {
    // m_syncing keeps currentRowChanged from calling followGrid back. The selection moves only
    // when the current line differs or, in single selection, that line is not selected, and it
    // keeps the current column. An inactive dataset or a record with no line clears it.
    if (!m_query || !m_lines || !selectionModel()) return;
    const int gridRow = m_query->isActive() ? gridRowOfRecord(m_query->currentRow()) : -1;
    m_syncing = true;
    if (gridRow < 0) {
        selectionModel()->clear();
    } else if (currentIndex().row() != gridRow || (selectionMode() == QAbstractItemView::SingleSelection &&
                                                   !selectionModel()->isRowSelected(gridRow, {}))) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex target = m_lines->index(gridRow, qMax(0, column));
        selectionModel()->setCurrentIndex(target,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    }
    m_syncing = false;
}

void DataGrid::followGrid(const QModelIndex &now) {
    // Grid records count from 0 and setRecNo from 1, hence the +1 below; runGuarded returns false
    // when the move fails.
    if (!m_query || !m_query->isActive() || !now.isValid()) return;
    const int record = recordOfGridRow(now.row());
    if (record < 0 || record == m_query->currentRow()) return;
    // Moving posts a pending edit, which may be refused (a value too long): the grid then stays with
    // the dataset and the error is shown.
    if (!runGuarded([&] { m_query->setRecNo(record + 1); })) followDataset();
}

} // namespace lumvard::platform
