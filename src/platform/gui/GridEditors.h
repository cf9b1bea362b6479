#pragma once
// The in-place editor of an editable DataGrid. A number is edited as its text in the general form
// (15 significant digits), never through a spin box of fixed decimals: the editor holds exactly the
// value it was given and takes any number the column takes (0.925 in a rate column stays 0.925).
// An editor closed with what it was given (Return on an untouched cell) writes nothing, so an
// unchanged cell is neither sent nor recorded as a correction.
#include "platform/Connection.h"

#include <QStyledItemDelegate>
#include <functional>

namespace lumvard::platform {

class GridEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The type of a grid column's field (numbers get the number editor).
    using TypeOf = std::function<ColumnType(int column)>;
    explicit GridEditorDelegate(TypeOf typeOf, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    bool isNumber(int column) const;
    TypeOf m_typeOf;
};

} // namespace lumvard::platform
