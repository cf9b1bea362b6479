/*
 * Lays a dataset out as grid lines. OrderOfKeys turns a column's values into comparable CellOrder
 * keys. GridFilterProxy passes the rows whose cell text appears in the set of every filtered
 * column. GridModel sits on that proxy and rebuilds its lines (group rows and data rows), its
 * record-to-line map, its group summaries and its footer texts on two kinds of trigger: when the
 * proxy's rows, layout or data change, and when a sort, grouping, summary or expansion setting is
 * set. Order keys come from the order hook and are cached per column in m_order until the rows or
 * values change. Views get a model reset when lines move, and a dataChanged over every cell when
 * only values changed.
 */
#include "platform/gui/GridModel.h"

#include "foundation/TextFormats.h"
#include "platform/QueryModel.h"

#include <QCollator>

#include <QFont>
#include <algorithm>
#include <numeric>

namespace lumvard::platform {

std::vector<CellOrder> OrderOfKeys(const std::vector<QVariant> &keys) {
    std::vector<CellOrder> out(keys.size());
    // Texts are ranked once each, by their collation keys (one comparison of bytes per pair).
    QHash<QString, int> index;
    std::vector<QString> texts;
    std::vector<int> textOf(keys.size(), -1);
    for (size_t i = 0; i < keys.size(); ++i) {
        const QVariant &v = keys[i];
        if (!v.isValid() || v.isNull()) continue;
        if (v.typeId() == QMetaType::QString) {
            // The hash makes each distinct text get one slot in texts, whatever the number of rows
            // holding it.
            auto it = index.constFind(v.toString());
            if (it == index.cend()) {
                it = index.insert(v.toString(), int(texts.size()));
                texts.push_back(v.toString());
            }
            textOf[i] = it.value();
        } else {
            out[i] = {CellOrder::Number, v.toDouble()};
        }
    }
    // A column with no texts needs no collator.
    if (texts.empty()) return out;
    const QCollator &collator = ChineseCollator();
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(texts.size());
    for (const QString &t : texts)
        sortKeys.push_back(collator.sortKey(t));
    std::vector<int> byOrder(texts.size());
    std::iota(byOrder.begin(), byOrder.end(), 0);
    // Texts that collate equal are ordered by QString comparison, so two different texts never
    // share a rank and std::sort gets a strict order.
    std::sort(byOrder.begin(), byOrder.end(), [&](int a, int b) {
        const int c = sortKeys[size_t(a)].compare(sortKeys[size_t(b)]);
        return c != 0 ? c < 0 : texts[size_t(a)] < texts[size_t(b)];
    });
    // rank[t] is the position of text t in collation order, which becomes its key.
    std::vector<int> rank(texts.size());
    for (size_t k = 0; k < byOrder.size(); ++k)
        rank[size_t(byOrder[k])] = int(k);
    for (size_t i = 0; i < keys.size(); ++i)
        if (textOf[i] >= 0) out[i] = {CellOrder::Text, double(rank[size_t(textOf[i])])};
    return out;
}

GridFilterProxy::GridFilterProxy(CellText text, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_text(std::move(text)) {}

// With no filters every row passes either way, so refiltering is skipped.
void GridFilterProxy::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    if (!m_filters.isEmpty()) invalidateFilter();
}

// Filters set while inactive are kept and only take effect when the proxy is activated. Removing a
// column that had no filter changes nothing and does not refilter.
void GridFilterProxy::setColumnFilter(int column, const QStringList &texts) {
    if (texts.isEmpty()) {
        if (!m_filters.remove(column)) return;
    } else {
        m_filters[column] = QSet<QString>(texts.begin(), texts.end());
    }
    if (m_active) invalidateFilter();
}

// Sorted, because a QSet's order is arbitrary.
QStringList GridFilterProxy::columnFilter(int column) const {
    const QSet<QString> texts = m_filters.value(column);
    QStringList out(texts.begin(), texts.end());
    out.sort();
    return out;
}

void GridFilterProxy::clearFilters() {
    if (m_filters.isEmpty()) return;
    m_filters.clear();
    if (m_active) invalidateFilter();
}

// A row must match every filtered column, and within a column any one of its texts. The match is
// exact on the text m_text gives for the source row.
bool GridFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    if (!m_active) return true;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
        if (!it.value().contains(m_text(sourceRow, it.key()))) return false;
    return true;
}

GridModel::GridModel(QueryModel *source, GridFilterProxy *rows, Hooks hooks, QObject *parent)
    : QAbstractTableModel(parent)
    , m_source(source)
    , m_rows(rows)
    , m_hooks(std::move(hooks)) {
    // Every change of the rows or their order lays the lines out again; the view is told of a reset
    // before the rows change underneath, so it never reads a line that points at a stale row.
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, &GridModel::beginRebuild);
    connect(rows, &QAbstractItemModel::modelReset, this, &GridModel::endRebuild);
    connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, &GridModel::beginRebuild);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &GridModel::endRebuild);
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, &GridModel::beginRebuild);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &GridModel::endRebuild);
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, &GridModel::beginRebuild);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &GridModel::endRebuild);
    connect(rows, &QAbstractItemModel::columnsAboutToBeInserted, this, &GridModel::beginRebuild);
    connect(rows, &QAbstractItemModel::columnsInserted, this, &GridModel::endRebuild);
    connect(rows, &QAbstractItemModel::columnsAboutToBeRemoved, this, &GridModel::beginRebuild);
    connect(rows, &QAbstractItemModel::columnsRemoved, this, &GridModel::endRebuild);
    connect(rows, &QAbstractItemModel::dataChanged, this, &GridModel::onDataChanged);
    // Header changes are forwarded unchanged, since they move no lines.
    connect(rows, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    // The first layout is built without a reset, as the model has no view yet.
    rebuild();
}

// m_resetting keeps a second about-to-change signal from opening another reset before the first
// one ends.
void GridModel::beginRebuild() {
    if (m_resetting) return;
    m_resetting = true;
    beginResetModel();
}

void GridModel::endRebuild() {
    // A change signal with no open reset starts one here, so every endResetModel has its
    // beginResetModel.
    if (!m_resetting) beginResetModel();
    m_order.clear(); // the rows, or the columns, have changed
    rebuild();
    m_resetting = false;
    endResetModel();
    emit rebuilt();
}

void GridModel::onDataChanged() {
    // During a reset the values are ignored; endRebuild lays everything out again anyway.
    if (m_resetting) return;
    // A changed value may move a row to another group or place, and changes every sum.
    m_order.clear();
    // The old lines are compared with the new by group and record. The same lines need only
    // dataChanged over every cell, since sums and group texts may differ; any moved line needs a
    // reset.
    const std::vector<Line> before = m_lines;
    rebuild();
    const bool same =
        before.size() == m_lines.size() &&
        std::equal(before.begin(), before.end(), m_lines.begin(),
                   [](const Line &a, const Line &b) { return a.group == b.group && a.record == b.record; });
    if (!same) {
        beginResetModel();
        endResetModel();
    } else if (!m_lines.empty()) {
        emit dataChanged(index(0, 0), index(int(m_lines.size()) - 1, columnCount() - 1));
    }
    emit rebuilt();
}

void GridModel::setGroupColumns(const QList<int> &columns) {
    beginResetModel();
    m_groupColumns = columns;
    rebuild();
    endResetModel();
    emit rebuilt();
}

void GridModel::setGroupSummaries(const QList<GridSummary> &summaries) {
    beginResetModel();
    m_groupSummaries = summaries;
    rebuild();
    endResetModel();
    emit rebuilt();
}

// The footer texts are not cells of this model, so no reset is signalled, only rebuilt().
void GridModel::setFooterSummaries(const QList<GridSummary> &summaries) {
    m_footer = summaries;
    rebuild();
    emit rebuilt();
}

// A column of -1, or one out of range, leaves the rows in the proxy's order.
void GridModel::setSort(int column, Qt::SortOrder order) {
    beginResetModel();
    m_sortColumn = column;
    m_sortOrder = order;
    rebuild();
    endResetModel();
    emit rebuilt();
}

// Only drops the cached keys; the next rebuild, from whatever triggers it, fetches them again.
void GridModel::forgetOrder() {
    m_order.clear();
}

// Keys are fetched from the order hook on first use for each column, then served from m_order.
const std::vector<CellOrder> &GridModel::orderOf(int column) {
    auto it = m_order.find(column);
    if (it == m_order.end()) it = m_order.insert(column, m_hooks.order(column));
    return it.value();
}

void GridModel::rebuild() {
    Query *q = m_source->query();
    const int n = m_rows->rowCount();
    const int sourceRows = m_source->rowCount();
    m_records.resize(size_t(n));
    // When the proxy is not filtering, its rows are taken to be the source rows in order, so no
    // mapping is needed.
    if (m_rows->isFiltering()) {
        for (int i = 0; i < n; ++i)
            m_records[size_t(i)] = m_rows->mapToSource(m_rows->index(i, 0)).row();
    } else {
        std::iota(m_records.begin(), m_records.end(), 0); // every row, in the dataset's order
    }
    m_lines.clear();
    m_groups.clear();
    // Every source row starts with no line (-1). It keeps -1 when it is filtered out or sits
    // inside a collapsed group.
    m_lineOfRecord.assign(size_t(sourceRows), -1);

    auto fieldOf = [q](const QString &field) { return q ? q->fieldIndex(field) : -1; };
    auto valueOf = [q](int record, int field) { return field >= 0 ? q->value(record, field) : QVariant(); };

    // The sort: rows that tie keep the dataset's order (descending too).
    if (m_sortColumn >= 0 && m_sortColumn < columnCount() &&
        sourceRows == int(orderOf(m_sortColumn).size())) {
        const std::vector<CellOrder> &keys = orderOf(m_sortColumn);
        // Descending swaps the arguments rather than reversing, so rows that tie still keep the
        // dataset's order.
        if (m_sortOrder == Qt::AscendingOrder)
            std::stable_sort(m_records.begin(), m_records.end(),
                             [&keys](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        else
            std::stable_sort(m_records.begin(), m_records.end(),
                             [&keys](int a, int b) { return keys[size_t(b)] < keys[size_t(a)]; });
    }

    // Footer summaries over every filtered row. Each summed field is read and turned into millionths
    // once per row, however many summaries (and group levels) add it; a count reads nothing.
    std::vector<int> sumFields;
    // Each summed field gets one slot, and a count gets -1. Footer Sum(amount) and Count with
    // group Sum(amount) give sumFields {amount}, footerSlots {0, -1} and groupSlots {0}. A field
    // not in the query gets index -1, which reads as a null value.
    auto slotOf = [&](const GridSummary &s) {
        if (s.kind != SummaryKind::Sum) return -1;
        const int field = fieldOf(s.field);
        const auto it = std::find(sumFields.begin(), sumFields.end(), field);
        if (it != sumFields.end()) return int(it - sumFields.begin());
        sumFields.push_back(field);
        return int(sumFields.size()) - 1;
    };
    std::vector<int> footerSlots, groupSlots;
    std::vector<SummaryAccumulator> footer;
    for (const GridSummary &s : m_footer) {
        footerSlots.push_back(slotOf(s));
        footer.emplace_back(s.kind);
    }
    for (const GridSummary &s : m_groupSummaries)
        groupSlots.push_back(slotOf(s));
    std::vector<qint64> sums(sumFields.size());
    auto readSums = [&](int record) {
        for (size_t i = 0; i < sumFields.size(); ++i)
            sums[i] = MillionthsOfCell(valueOf(record, sumFields[i]));
    };
    // A summary with slot -1 is passed 0, so its accumulator is still called once per row.
    auto addTo = [&sums](std::vector<SummaryAccumulator> &acc, const std::vector<int> &slotOfSummary) {
        for (size_t i = 0; i < acc.size(); ++i)
            acc[i].addMillionths(slotOfSummary[i] >= 0 ? sums[size_t(slotOfSummary[i])] : 0);
    };

    const int levels = int(m_groupColumns.size());
    std::vector<const std::vector<CellOrder> *> levelKeys;
    // Levels stop at the first group column whose keys do not cover every source row. The check
    // below then falls back to the ungrouped layout.
    for (int l = 0; l < levels; ++l) {
        const std::vector<CellOrder> &keys = orderOf(m_groupColumns[l]);
        if (int(keys.size()) != sourceRows) break;
        levelKeys.push_back(&keys);
    }
    // Ungrouped: one line per filtered record, in the sorted order.
    if (levels == 0 || int(levelKeys.size()) != levels) {
        m_lines.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const int r = m_records[size_t(i)];
            m_lines[size_t(i)].record = r;
            m_lineOfRecord[size_t(r)] = i;
            readSums(r);
            addTo(footer, footerSlots);
        }
    } else {
        // Groups in their columns' order, outermost first; inside a group the rows keep the sort.
        std::stable_sort(m_records.begin(), m_records.end(), [&levelKeys](int a, int b) {
            for (const std::vector<CellOrder> *keys : levelKeys) {
                const CellOrder &ka = (*keys)[size_t(a)], &kb = (*keys)[size_t(b)];
                if (!(ka == kb)) return ka < kb;
            }
            return false;
        });

        // acc[l] holds the group summaries of the group open at level l.
        std::vector<int> open(static_cast<size_t>(levels), -1); // group index open at each level
        std::vector<std::vector<SummaryAccumulator>> acc(static_cast<size_t>(levels));
        // Closes the open groups at level and deeper, innermost first, writing each group's
        // summary texts in its summaries' formats.
        auto closeFrom = [&](int level) {
            for (int l = levels - 1; l >= level; --l) {
                const int g = open[size_t(l)];
                if (g < 0) continue;
                QStringList parts;
                for (int s = 0; s < int(m_groupSummaries.size()); ++s)
                    parts << acc[size_t(l)][size_t(s)].text(m_groupSummaries[s].format);
                m_groups[size_t(g)].summary = parts.join(QStringLiteral(", "));
                open[size_t(l)] = -1;
            }
        };
        QStringList path;
        // levelVisible[l] tells whether lines at level l show, meaning every enclosing group is
        // expanded. The last entry covers data rows, and entry 0 is always true.
        std::vector<bool> levelVisible(static_cast<size_t>(levels) + 1, true);
        int previous = -1;
        for (int k = 0; k < n; ++k) {
            const int r = m_records[size_t(k)];
            // first is the outermost level whose key differs from the previous record; levels
            // means the record stays in the same groups. The first record opens every level.
            int first = levels;
            for (int l = 0; l < levels; ++l)
                if (previous < 0 ||
                    !((*levelKeys[size_t(l)])[size_t(r)] == (*levelKeys[size_t(l)])[size_t(previous)])) {
                    first = l;
                    break;
                }
            if (first < levels) {
                closeFrom(first);
                // A change at an outer level starts new groups at every deeper level, even where
                // the inner key is the same.
                for (int l = first; l < levels; ++l) {
                    // A group is titled by the text its first row shows.
                    const QString value = m_hooks.text(r, m_groupColumns[l]);
                    // After trimming to l values and appending, path holds the values of levels 0
                    // to l.
                    while (path.size() > l)
                        path.removeLast();
                    path << value;
                    Group g;
                    g.level = l;
                    // Column 3 with values "A" then "B" gives "3", "A", "B" joined by \x1f. This
                    // key lets a collapsed state outlive rebuilds while the column and values stay
                    // the same.
                    g.path = QString::number(m_groupColumns[l]) + u'\x1f' + path.join(u'\x1f');
                    g.text = m_source->headerData(m_groupColumns[l], Qt::Horizontal).toString() +
                             QStringLiteral(": ") + value;
                    g.expanded = !m_collapsed.contains(g.path);
                    m_groups.push_back(g);
                    open[size_t(l)] = int(m_groups.size()) - 1;
                    acc[size_t(l)].clear();
                    for (const GridSummary &s : m_groupSummaries)
                        acc[size_t(l)].emplace_back(s.kind);
                    // A collapsed group still shows its own row; only what lies under it is
                    // hidden.
                    if (levelVisible[size_t(l)]) {
                        Line line;
                        line.group = open[size_t(l)];
                        m_lines.push_back(line);
                    }
                    levelVisible[size_t(l) + 1] = levelVisible[size_t(l)] && g.expanded;
                }
            }
            previous = r;
            // Rows under a collapsed group get no line but are still added to the sums below.
            if (levelVisible[size_t(levels)]) {
                m_lineOfRecord[size_t(r)] = int(m_lines.size());
                Line line;
                line.record = r;
                m_lines.push_back(line);
            }
            // Each row adds to the open group of every level and to the footer, whether shown or
            // not.
            readSums(r);
            for (int l = 0; l < levels; ++l)
                addTo(acc[size_t(l)], groupSlots);
            addTo(footer, footerSlots);
        }
        // Closes the groups still open after the last record.
        closeFrom(0);
    }
    // One footer text per footer summary, in its own format.
    m_footerTexts.clear();
    for (size_t s = 0; s < footer.size(); ++s)
        m_footerTexts << footer[s].text(m_footer[int(s)].format);
}

bool GridModel::isGroupLine(int line) const {
    return line >= 0 && line < int(m_lines.size()) && m_lines[size_t(line)].group >= 0;
}

// Group lines have record -1.
int GridModel::recordOfLine(int line) const {
    return line >= 0 && line < int(m_lines.size()) ? m_lines[size_t(line)].record : -1;
}

int GridModel::lineOfRecord(int record) const {
    return record >= 0 && record < int(m_lineOfRecord.size()) ? m_lineOfRecord[size_t(record)] : -1;
}

int GridModel::groupLevel(int line) const {
    return isGroupLine(line) ? m_groups[size_t(m_lines[size_t(line)].group)].level : -1;
}

QString GridModel::groupText(int line) const {
    if (!isGroupLine(line)) return {};
    const Group &g = m_groups[size_t(m_lines[size_t(line)].group)];
    return g.summary.isEmpty() ? g.text : g.text + QStringLiteral(" (") + g.summary + u')';
}

bool GridModel::isExpanded(int line) const {
    return isGroupLine(line) && m_groups[size_t(m_lines[size_t(line)].group)].expanded;
}

// Toggles the group's path in m_collapsed, then rebuilds under a reset. It does nothing for a data
// line or an unchanged state.
void GridModel::setExpanded(int line, bool expanded) {
    if (!isGroupLine(line) || isExpanded(line) == expanded) return;
    const QString &path = m_groups[size_t(m_lines[size_t(line)].group)].path;
    if (expanded)
        m_collapsed.remove(path);
    else
        m_collapsed.insert(path);
    beginResetModel();
    rebuild();
    endResetModel();
    emit rebuilt();
}

// Collapsing covers every group of the current layout, hidden ones included; groups that appear
// later start expanded.
void GridModel::setAllExpanded(bool expanded) {
    beginResetModel();
    m_collapsed.clear();
    if (!expanded)
        for (const Group &g : m_groups)
            m_collapsed.insert(g.path);
    rebuild();
    endResetModel();
    emit rebuilt();
}

int GridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_lines.size());
}

int GridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_source->columnCount();
}

QVariant GridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_lines.size())) return {};
    const Line &line = m_lines[size_t(index.row())];
    if (line.group >= 0) {
        const Group &g = m_groups[size_t(line.group)];
        switch (role) {
        case Qt::DisplayRole:
            // Group rows show text only in the group text column, indented 4 spaces per level,
            // with an arrow for the expanded state.
            if (index.column() != m_groupTextColumn) return {};
            return QString(g.level * 4, u' ') + (g.expanded ? QStringLiteral("▼ ") : QStringLiteral("▶ ")) +
                   groupText(index.row());
        case Qt::FontRole: {
            QFont f;
            f.setBold(true);
            return f;
        }
        case Qt::BackgroundRole:
            return QColor(0xE4, 0xE4, 0xE4);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        return m_hooks.text(line.record, index.column());
    case Qt::TextAlignmentRole:
        // Data lines take their text, alignment and row colour from the hooks. Any other role is
        // read from the source row of the record.
        return int(m_hooks.alignment(index.column()) | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        const QColor c = m_hooks.rowColor ? m_hooks.rowColor(line.record) : QColor();
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default:
        return m_source->data(m_source->index(line.record, index.column()), role);
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || index.row() >= int(m_lines.size())) return false;
    const Line &line = m_lines[size_t(index.row())];
    // Group lines cannot be edited; data lines write to the source row of their record.
    if (line.record < 0) return false;
    return m_source->setData(m_source->index(line.record, index.column()), value, role);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers number the lines from 1, group rows included.
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    // A first click on a header sorts ascending, whatever the column sorted before.
    if (role == Qt::InitialSortOrderRole) return int(Qt::AscendingOrder);
    const QVariant title = m_source->headerData(section, orientation, role);
    // The header suffix is added only to the display role.
    if (role != Qt::DisplayRole || !m_hooks.headerSuffix) return title;
    return title.toString() + m_hooks.headerSuffix(section);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const {
    if (!index.isValid() || index.row() >= int(m_lines.size())) return Qt::NoItemFlags;
    const Line &line = m_lines[size_t(index.row())];
    // Group lines can be selected but never edited.
    if (line.record < 0) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return m_source->flags(m_source->index(line.record, index.column()));
}

// A sort asked for by the view goes through setSort, with its reset and rebuild.
void GridModel::sort(int column, Qt::SortOrder order) {
    setSort(column, order);
}

} // namespace lumvard::platform
