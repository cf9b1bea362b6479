#pragma once
// "消费项目设置": the items a guest can be charged for (minibar, laundry, meals), each with its price
// proposed by "消费入帐". Add, change and delete one item at a time; the highlighted row is the one
// changed or deleted.
#include "platform/Query.h"

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace lumvard::platform {
class DataGrid;
}

namespace lumvard::ledger {

class TFXfxm : public QWidget {
    Q_OBJECT
public:
    explicit TFXfxm(QWidget *parent = nullptr);
    ~TFXfxm() override;

    platform::Query Q113; // the items
    platform::DataGrid *XMGrid = nullptr;
    QLineEdit *DB11302 = nullptr; // 项目名称
    QLineEdit *DB11303 = nullptr; // 单价
    QToolButton *BAdd = nullptr;
    QToolButton *BSave = nullptr;
    QToolButton *BDel = nullptr;
    QToolButton *TeThemeSpeedButton4 = nullptr; // "退出"

    void FormShow();
    void BAddClick();
    void BSaveClick();
    void BDelClick();

private:
    void reload(const QString &code = {});
    void showItem();
    QString highlightedCode() const;
    bool readItem(QString &name, double &price); // false when told why
};

} // namespace lumvard::ledger
