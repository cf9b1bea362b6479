/*
 * Keeps a one-column check tree of menu rights in step with clicks. buildFrom and loadRights
 * change states under a quiet counter, so only a user's change or clickNode reaches onItemChanged.
 * That handler asks the change-allowed callback, then cascades the new state down and recomputes
 * the ancestors. Each node stores its last shown state under ShownStateRole, which tells a check
 * change from other item changes and lets a refused click be put back.
 */
#include "maintenance/RightsTree.h"

#include "data/security/OperatorRights.h"
#include "shell/MenuRights.h"

#include <QHeaderView>
#include <QMenuBar>

namespace lumvard::maintenance {

namespace {

// The state a node had before the latest change, to put back a refused click.
constexpr int ShownStateRole = Qt::UserRole + 1;

// Adds one checkable, unchecked node per non-separator item with tag 0, then recurses. An item
// with any other tag is skipped together with everything under it.
void addItems(const std::vector<shell::RightsItem> &items, QTreeWidgetItem *parent) {
    for (const shell::RightsItem &item : items) {
        if (item.caption == shell::SeparatorCaption || item.tag != 0) continue;
        auto *node = new QTreeWidgetItem(parent, {item.caption});
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        node->setCheckState(0, Qt::Unchecked);
        node->setData(0, ShownStateRole, int(Qt::Unchecked));
        addItems(item.items, node);
    }
}

// Pre-order, so a parent's caption precedes its children's; a partially checked node counts as
// granted.
void collect(const QTreeWidgetItem *item, QString &out) {
    if (item->checkState(0) != Qt::Unchecked) out += item->text(0) + QLatin1Char(';');
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i), out);
}

// Returns the first match in pre-order, so a caption repeated later in the tree is never found.
QTreeWidgetItem *findNode(QTreeWidgetItem *item, const QString &caption) {
    if (item->text(0) == caption) return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem *f = findNode(item->child(i), caption)) return f;
    return nullptr;
}

} // namespace

RightsTree::RightsTree(QWidget *parent)
    : QTreeWidget(parent) {
    setColumnCount(1);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The tooltip background of the design.
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    setPalette(p);
    connect(this, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item, int) { onItemChanged(item); });
}

void RightsTree::buildFrom(const QMenuBar *menu) {
    // Keeps the states set while building away from onItemChanged. It is a counter, so quiet
    // sections can nest.
    ++m_quiet;
    clear();
    if (menu) {
        for (const shell::RightsItem &top : shell::menuTree(menu)) {
            std::vector<shell::RightsItem> items = top.items;
            // Of an always-available group only the items that take a right of their own.
            if (top.tag == shell::AlwaysAvailableTag)
                std::erase_if(items, [](const shell::RightsItem &i) { return !i.ownRight; });
            if (top.tag == shell::AlwaysAvailableTag && items.empty()) continue;
            auto *root = new QTreeWidgetItem(this, {top.caption});
            root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            root->setCheckState(0, Qt::Unchecked);
            root->setData(0, ShownStateRole, int(Qt::Unchecked));
            addItems(items, root);
            // Rights that are no menu item stand under their group, after its items.
            for (const ActionRight &right : ActionRights())
                if (right.group == top.caption)
                    addItems({shell::RightsItem{right.caption, 0, true, {}}}, root);
        }
    }
    expandAll();
    --m_quiet;
}

// The stored shown state is what onItemChanged later compares against and restores.
void RightsTree::setStateQuietly(QTreeWidgetItem *item, Qt::CheckState state) {
    ++m_quiet;
    item->setCheckState(0, state);
    item->setData(0, ShownStateRole, int(state));
    --m_quiet;
}

void RightsTree::loadRights(const QString &rights) {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        std::function<void(QTreeWidgetItem *)> load = [&](QTreeWidgetItem *item) {
            // Each node is judged only by its own caption; parents are not recomputed from their
            // children here.
            setStateQuietly(item, shell::captionAllowed(item->text(0), rights) ? Qt::Checked : Qt::Unchecked);
            for (int c = 0; c < item->childCount(); ++c)
                load(item->child(c));
        };
        load(topLevelItem(i));
    }
}

QString RightsTree::rightsString() const {
    QString out;
    for (int i = 0; i < topLevelItemCount(); ++i)
        collect(topLevelItem(i), out);
    return out;
}

QTreeWidgetItem *RightsTree::node(const QString &caption) const {
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (QTreeWidgetItem *f = findNode(topLevelItem(i), caption)) return f;
    return nullptr;
}

void RightsTree::clickNode(QTreeWidgetItem *item) {
    if (!item) return;
    // As the view does: a checked node is cleared, any other is checked.
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void RightsTree::cascadeDown(QTreeWidgetItem *item, Qt::CheckState state) {
    for (int i = 0; i < item->childCount(); ++i) {
        setStateQuietly(item->child(i), state);
        cascadeDown(item->child(i), state);
    }
}

// Walks from parent to root so each level sees the states just set below it. Example: checked,
// checked, unchecked gives PartiallyChecked, and so does one partial child among checked ones.
void RightsTree::recomputeUp(QTreeWidgetItem *item) {
    for (QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent()) {
        int checked = 0;
        int unchecked = 0;
        for (int i = 0; i < parent->childCount(); ++i) {
            const Qt::CheckState s = parent->child(i)->checkState(0);
            checked += s == Qt::Checked;
            unchecked += s == Qt::Unchecked;
        }
        const Qt::CheckState state = unchecked == parent->childCount() ? Qt::Unchecked
                                     : checked == parent->childCount() ? Qt::Checked
                                                                       : Qt::PartiallyChecked;
        setStateQuietly(parent, state);
    }
}

void RightsTree::onItemChanged(QTreeWidgetItem *item) {
    if (m_quiet) return;
    const auto shown = Qt::CheckState(item->data(0, ShownStateRole).toInt());
    const Qt::CheckState now = item->checkState(0);
    if (now == shown) return; // a change of the text or the selection, not of the check
    // Without a callback every change is allowed. A refusal quietly restores the stored state,
    // with no cascade and no rightsEdited.
    if (m_allowed && !m_allowed()) {
        setStateQuietly(item, shown);
        return;
    }
    // Recorded before cascading, so a later itemChanged that leaves the check alone is ignored.
    setStateQuietly(item, now);
    cascadeDown(item, now);
    recomputeUp(item);
    emit rightsEdited();
}

} // namespace lumvard::maintenance
