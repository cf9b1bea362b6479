#include "platform/gui/GridModel.h"

#include "platform/QueryModel.h"

#include <QFont>
#include <algorithm>

namespace lumvard::platform {

GridFilterProxy::GridFilterProxy(CellText text, SortKey sortKey, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_text(std::move(text))
    , m_sortKey(std::move(sortKey)) {}

void GridFilterProxy::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    if (!m_filters.isEmpty()) invalidateFilter();
}

void GridFilterProxy::setColumnFilter(int column, const QStringList &texts) {
    if (texts.isEmpty()) {
        if (!m_filters.remove(column)) return;
    } else {
        m_filters[column] = QSet<QString>(texts.begin(), texts.end());
    }
    if (m_active) invalidateFilter();
}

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

bool GridFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    if (!m_active) return true;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
        if (!it.value().contains(m_text(sourceRow, it.key()))) return false;
    return true;
}

void GridFilterProxy::setSourceModel(QAbstractItemModel *source) {
    // Connected before the base class connects its own handlers, so the keys are forgotten before a
    // change of the rows is sorted in.
    if (source) {
        const auto forget = [this] { forgetKeys(); };
        connect(source, &QAbstractItemModel::dataChanged, this, forget);
        connect(source, &QAbstractItemModel::rowsInserted, this, forget);
        connect(source, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(source, &QAbstractItemModel::rowsMoved, this, forget);
        connect(source, &QAbstractItemModel::modelReset, this, forget);
        connect(source, &QAbstractItemModel::layoutChanged, this, forget);
    }
    QSortFilterProxyModel::setSourceModel(source);
}

void GridFilterProxy::sort(int column, Qt::SortOrder order) {
    forgetKeys(); // the columns or what they show may have changed
    QSortFilterProxyModel::sort(column, order);
}

void GridFilterProxy::forgetKeys() const {
    m_keys.clear();
    m_keysColumn = -1;
}

const QVariant &GridFilterProxy::keyOf(int sourceRow, int column) const {
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    if (column != m_keysColumn || int(m_keys.size()) != rows) {
        m_keys.assign(size_t(rows), QVariant());
        for (int r = 0; r < rows; ++r)
            m_keys[size_t(r)] = m_sortKey(r, column);
        m_keysColumn = column;
    }
    static const QVariant none;
    return sourceRow >= 0 && sourceRow < rows ? m_keys[size_t(sourceRow)] : none;
}

bool GridFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const QVariant &a = keyOf(left.row(), left.column());
    const QVariant &b = keyOf(right.row(), right.column());
    if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
    return QVariant::compare(a, b) == QPartialOrdering::Less;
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
    connect(rows, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    rebuild();
}

void GridModel::beginRebuild() {
    if (m_resetting) return;
    m_resetting = true;
    beginResetModel();
}

void GridModel::endRebuild() {
    if (!m_resetting) beginResetModel();
    rebuild();
    m_resetting = false;
    endResetModel();
    emit rebuilt();
}

void GridModel::onDataChanged() {
    if (m_resetting) return;
    // A changed value may move a row to another group, and changes every sum.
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

void GridModel::setFooterSummaries(const QList<GridSummary> &summaries) {
    m_footer = summaries;
    rebuild();
    emit rebuilt();
}

void GridModel::rebuild() {
    Query *q = m_source->query();
    const int n = m_rows->rowCount();
    m_records.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        m_records[size_t(i)] = m_rows->mapToSource(m_rows->index(i, 0)).row();
    m_lines.clear();
    m_groups.clear();
    m_lineOfRecord.assign(size_t(m_source->rowCount()), -1);

    auto fieldOf = [q](const QString &field) { return q ? q->fieldIndex(field) : -1; };
    auto valueOf = [q](int record, int field) { return field >= 0 ? q->value(record, field) : QVariant(); };

    // Footer summaries over every filtered row.
    QList<int> footerFields;
    std::vector<SummaryAccumulator> footer;
    for (const GridSummary &s : m_footer) {
        footerFields << fieldOf(s.field);
        footer.emplace_back(s.kind);
    }
    QList<int> groupFields;
    for (const GridSummary &s : m_groupSummaries)
        groupFields << fieldOf(s.field);

    const int levels = int(m_groupColumns.size());
    if (levels == 0) {
        m_lines.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const int r = m_records[size_t(i)];
            m_lines[size_t(i)].record = r;
            m_lineOfRecord[size_t(r)] = i;
            for (size_t s = 0; s < footer.size(); ++s)
                footer[s].add(valueOf(r, footerFields[int(s)]));
        }
    } else {
        // Each level's value as a rank among its distinct values (ordered by value), then a stable
        // sort keeps the grid's order inside each group.
        std::vector<std::vector<int>> rank(static_cast<size_t>(levels),
                                           std::vector<int>(static_cast<size_t>(n)));
        std::vector<QStringList> names(static_cast<size_t>(levels));
        for (int l = 0; l < levels; ++l) {
            const int column = m_groupColumns[l];
            const int field = m_source->fieldOfColumn(column);
            QHash<QString, int> distinct;
            QList<QPair<QVariant, QString>> values;
            std::vector<int> local(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                const int r = m_records[size_t(i)];
                const QString text = m_hooks.text(r, column);
                auto it = distinct.constFind(text);
                if (it == distinct.cend()) {
                    it = distinct.insert(text, int(values.size()));
                    values.append({valueOf(r, field), text});
                }
                local[size_t(i)] = it.value();
            }
            std::vector<int> order(values.size());
            for (size_t k = 0; k < order.size(); ++k)
                order[k] = int(k);
            std::stable_sort(order.begin(), order.end(), [&values](int a, int b) {
                const QPartialOrdering c = QVariant::compare(values[a].first, values[b].first);
                if (c == QPartialOrdering::Less) return true;
                if (c == QPartialOrdering::Greater) return false;
                if (c == QPartialOrdering::Equivalent) return false;
                return values[a].second < values[b].second;
            });
            std::vector<int> rankOf(order.size());
            for (size_t k = 0; k < order.size(); ++k)
                rankOf[size_t(order[k])] = int(k);
            for (int i = 0; i < n; ++i)
                rank[size_t(l)][size_t(i)] = rankOf[size_t(local[size_t(i)])];
            for (const auto &v : values)
                names[size_t(l)] << v.second;
            // names by rank
            QStringList byRank(names[size_t(l)]);
            for (size_t k = 0; k < order.size(); ++k)
                byRank[int(k)] = values[order[k]].second;
            names[size_t(l)] = byRank;
        }
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            order[size_t(i)] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            for (int l = 0; l < levels; ++l) {
                const int ra = rank[size_t(l)][size_t(a)], rb = rank[size_t(l)][size_t(b)];
                if (ra != rb) return ra < rb;
            }
            return false;
        });

        std::vector<int> open(static_cast<size_t>(levels), -1); // group index open at each level
        std::vector<std::vector<SummaryAccumulator>> acc(static_cast<size_t>(levels));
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
        std::vector<int> previous;
        QStringList path;
        std::vector<bool> levelVisible(static_cast<size_t>(levels) + 1, true);
        for (int k = 0; k < n; ++k) {
            const int i = order[size_t(k)];
            const int r = m_records[size_t(i)];
            int first = levels;
            for (int l = 0; l < levels; ++l)
                if (open[size_t(l)] < 0 || (!previous.empty() && rank[size_t(l)][size_t(i)] !=
                                                                     rank[size_t(l)][size_t(previous[0])])) {
                    first = l;
                    break;
                }
            if (first < levels) {
                closeFrom(first);
                for (int l = first; l < levels; ++l) {
                    const QString value = names[size_t(l)][rank[size_t(l)][size_t(i)]];
                    while (path.size() > l)
                        path.removeLast();
                    path << value;
                    Group g;
                    g.level = l;
                    g.path = QString::number(m_groupColumns[l]) + u'\x1f' + path.join(u'\x1f');
                    g.text = m_source->headerData(m_groupColumns[l], Qt::Horizontal).toString() +
                             QStringLiteral(": ") + value;
                    g.expanded = !m_collapsed.contains(g.path);
                    m_groups.push_back(g);
                    open[size_t(l)] = int(m_groups.size()) - 1;
                    acc[size_t(l)].clear();
                    for (const GridSummary &s : m_groupSummaries)
                        acc[size_t(l)].emplace_back(s.kind);
                    if (levelVisible[size_t(l)]) {
                        Line line;
                        line.group = open[size_t(l)];
                        m_lines.push_back(line);
                    }
                    levelVisible[size_t(l) + 1] = levelVisible[size_t(l)] && g.expanded;
                }
                previous.assign(1, i);
            }
            const bool visible = levelVisible[size_t(levels)];
            if (visible) {
                m_lineOfRecord[size_t(r)] = int(m_lines.size());
                Line line;
                line.record = r;
                m_lines.push_back(line);
            }
            for (int l = 0; l < levels; ++l)
                for (int s = 0; s < int(m_groupSummaries.size()); ++s)
                    acc[size_t(l)][size_t(s)].add(valueOf(r, groupFields[s]));
            for (size_t s = 0; s < footer.size(); ++s)
                footer[s].add(valueOf(r, footerFields[int(s)]));
        }
        closeFrom(0);
        // Records in the grouped order, for printing and export.
        std::vector<int> grouped(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            grouped[size_t(k)] = m_records[size_t(order[size_t(k)])];
        m_records.swap(grouped);
    }
    m_footerTexts.clear();
    for (size_t s = 0; s < footer.size(); ++s)
        m_footerTexts << footer[s].text(m_footer[int(s)].format);
}

bool GridModel::isGroupLine(int line) const {
    return line >= 0 && line < int(m_lines.size()) && m_lines[size_t(line)].group >= 0;
}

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
    if (line.record < 0) return false;
    return m_source->setData(m_source->index(line.record, index.column()), value, role);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    // A first click on a header sorts ascending, whatever the column sorted before.
    if (role == Qt::InitialSortOrderRole) return int(Qt::AscendingOrder);
    const QVariant title = m_source->headerData(section, orientation, role);
    if (role != Qt::DisplayRole || !m_hooks.headerSuffix) return title;
    return title.toString() + m_hooks.headerSuffix(section);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const {
    if (!index.isValid() || index.row() >= int(m_lines.size())) return Qt::NoItemFlags;
    const Line &line = m_lines[size_t(index.row())];
    if (line.record < 0) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return m_source->flags(m_source->index(line.record, index.column()));
}

void GridModel::sort(int column, Qt::SortOrder order) {
    m_rows->sort(column, order);
}

} // namespace lumvard::platform
