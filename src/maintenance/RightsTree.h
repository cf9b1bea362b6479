#pragma once
// The operator's menu rights as a check tree built from the main menu: one root per top-level item
// whose tag is not 1, in menu order, and under it one node per item that is not a separator and whose
// tag is 0 (a deeper menu level would give grandchildren), and after a group's items the rights of
// their own that stand under it (ActionRights, data/security/OperatorRights.h: "查看证件号码"). An
// always-available group (tag 1) shows only the items that take a right of their own ("初始数据":
// "设置数据库连接", "消费项目设置"). Each node is unchecked, checked or partially checked.
//
// Loading a rights string marks each node checked when its caption is an item of the string,
// without cascading: a root named in the string shows checked even when only some of its items are.
// A click on a root checks or clears its items; a click on an item shows the root checked, partially
// checked or unchecked after its items. The rights string lists, in tree order, the caption of every
// node that is checked or partially checked, each followed by ";".
#include <QString>
#include <QTreeWidget>
#include <functional>

class QMenuBar;

namespace lumvard::maintenance {

class RightsTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit RightsTree(QWidget *parent = nullptr);

    // Builds the nodes from the menu (replacing any there were) and expands them all.
    void buildFrom(const QMenuBar *menu);

    // Asked before a click changes a node; a refused click changes nothing.
    void setChangeAllowed(std::function<bool()> allowed) { m_allowed = std::move(allowed); }

    void loadRights(const QString &rights);
    QString rightsString() const;

    // The node with this caption (depth-first, tree order); nullptr when none.
    QTreeWidgetItem *node(const QString &caption) const;
    // Changes a node as a click on it does (refused while changes are not allowed).
    void clickNode(QTreeWidgetItem *item);

signals:
    void rightsEdited();

private:
    void onItemChanged(QTreeWidgetItem *item);
    void setStateQuietly(QTreeWidgetItem *item, Qt::CheckState state);
    void cascadeDown(QTreeWidgetItem *item, Qt::CheckState state);
    void recomputeUp(QTreeWidgetItem *item);
    std::function<bool()> m_allowed;
    int m_quiet = 0;
};

} // namespace lumvard::maintenance
