#include "platform/gui/GridEditors.h"

#include "platform/Query.h"

#include <QLineEdit>
#include <QLocale>
#include <QMetaProperty>
#include <QRegularExpressionValidator>

namespace lumvard::platform {

namespace {

const char kEditorGivenValue[] = "lumvardGivenValue"; // what the editor was opened with

// A decimal with the locale's separator or a point, an optional exponent (the general form writes
// 1e+15); whole numbers only for an integer column. Both may be left empty (a null).
QValidator *numberEditorValidator(bool integer, QObject *parent) {
    if (integer)
        return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?\\d*")), parent);
    const QString point = QRegularExpression::escape(QLocale().decimalPoint());
    // The point escaped and first in its class ("[." would open a collating element).
    const QString pattern =
        QStringLiteral("[+-]?(\\d+([%1\\.]\\d*)?|[%1\\.]\\d*)?([eE][+-]?\\d*)?").arg(point);
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

QVariant editorUserValue(const QWidget *editor) {
    const QMetaProperty user = editor->metaObject()->userProperty();
    return user.isValid() ? user.read(editor) : QVariant();
}

} // namespace

GridEditorDelegate::GridEditorDelegate(TypeOf typeOf, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_typeOf(std::move(typeOf)) {}

bool GridEditorDelegate::isNumber(int column) const {
    if (!m_typeOf) return false;
    const ColumnType t = m_typeOf(column);
    return t == ColumnType::Float || t == ColumnType::Integer;
}

QWidget *GridEditorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const {
    if (!isNumber(index.column())) return QStyledItemDelegate::createEditor(parent, option, index);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("NumberEditor"));
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setValidator(numberEditorValidator(m_typeOf(index.column()) == ColumnType::Integer, edit));
    return edit;
}

void GridEditorDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && isNumber(index.column())) {
        // The value itself, not the cell's text (money shows two decimals; the editor keeps them all).
        const QVariant value = index.data(Qt::EditRole);
        edit->setText(value.isNull() ? QString() : Query::textOf(value, m_typeOf(index.column())));
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
    editor->setProperty(kEditorGivenValue, editorUserValue(editor));
}

void GridEditorDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const {
    if (editorUserValue(editor) == editor->property(kEditorGivenValue))
        return; // left as it was: not a change
    if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && isNumber(index.column())) {
        // The text goes to the dataset, which reads it as the column's type (the locale's separator).
        model->setData(index, edit->text().trimmed(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace lumvard::platform
