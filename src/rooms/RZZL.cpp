/*
 * Shows, read-only, the check-in particulars of the current row of the given check-ins query, one
 * labelled line per entry of kParticulars in table order. Document-number columns are filled by
 * hand, masked unless the connection's operator may view them, and refilled on each
 * currentChanged. Every other column is bound through FieldBinding. Edits are appended to fields
 * in table order, so fieldFor can find an edit by its column.
 */
#include "rooms/RZZL.h"

#include "data/registration/DocumentMask.h"
#include "platform/gui/FieldBinding.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lumvard::rooms {

namespace {

struct Particular {
    const char *label;
    const char *column;
};

// The order here is both the form's row order and the index shared with `fields`.
const Particular kParticulars[] = {
    {"入住时间:", "F104_15"}, {"房间号:", "F104_02"},   {"类别:", "F104_03"},     {"标准价:", "F104_04"},
    {"实际价:", "F104_06"},   {"押金:", "F104_07"},     {"客人姓名:", "F104_09"}, {"证件名称:", "F104_10"},
    {"证件号码:", "F104_11"}, {"证件地址:", "F104_12"}, {"操作员:", "F104_14"},
};

} // namespace

TFRZZL::TFRZZL(platform::Query *checkIns, const QString &roomNo, QWidget *parent)
    : QDialog(parent)
    , m_roomNo(roomNo) {
    setObjectName(QStringLiteral("TFRZZL"));
    setWindowTitle(QStringLiteral("房客入住资料"));
    LBT = new QLabel(this);
    LBT->setObjectName(QStringLiteral("LBT"));
    QFont heading = LBT->font();
    heading.setBold(true);
    LBT->setFont(heading);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LBT);
    auto *form = new QFormLayout;
    for (const Particular &p : kParticulars) {
        const QString column = QString::fromLatin1(p.column);
        auto *edit = new QLineEdit(this);
        // "F104_15" gives mid(1,3) "104" and mid(5) "15", so the edit is named "DB10415".
        edit->setObjectName(QStringLiteral("DB") + column.mid(1, 3) + column.mid(5));
        edit->setReadOnly(true);
        edit->setMinimumWidth(200);
        if (registration::IsDocumentNumberColumn(column)) {
            // Shown, never bound: masked for an operator without "查看证件号码", as the receipts print it.
            const bool mayView = checkIns && checkIns->connection() &&
                                 registration::MayViewDocumentNumbers(*checkIns->connection());
            // A row below zero, or a column the query lacks, leaves the field empty.
            auto show = [checkIns, column, edit, mayView](int row) {
                const int field = checkIns->fieldIndex(column);
                edit->setText(row < 0 || field < 0
                                  ? QString()
                                  : registration::ShownDocumentNo(
                                        checkIns->value(row, field).toString().trimmed(), mayView));
            };
            if (checkIns) {
                show(checkIns->currentRow());
                // With the edit as the context, the connection ends when the edit is destroyed.
                connect(checkIns, &platform::Query::currentChanged, edit, show);
            }
        } else {
            new platform::FieldBinding(checkIns, column, edit);
        }
        form->addRow(QString::fromUtf8(p.label), edit);
        fields << edit;
    }
    layout->addLayout(form);
}

// The index into kParticulars is valid because `fields` was filled in the same order; the
// comparison ignores case, and an unknown column gives nullptr.
QLineEdit *TFRZZL::fieldFor(const QString &column) const {
    for (int i = 0; i < fields.size(); ++i)
        if (column.compare(QLatin1String(kParticulars[i].column), Qt::CaseInsensitive) == 0) return fields[i];
    return nullptr;
}

void TFRZZL::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Set on every show, so the heading carries the room number given at construction.
    LBT->setText(QStringLiteral("以下是") + m_roomNo + QStringLiteral("房间的客人入住资料"));
}

// Modal: returns only once the dialog is closed; nothing is returned to the caller.
void TFRZZL::showFor(platform::Query *checkIns, const QString &roomNo, QWidget *parent) {
    TFRZZL dialog(checkIns, roomNo, parent);
    dialog.exec();
}

} // namespace lumvard::rooms
