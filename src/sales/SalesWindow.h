#pragma once
// The frame the sales windows (check-in, reservation, take-up, cancellation, further deposit) share:
// the toolbar with the window's action (BDJ), its receipt (BRZD), "刷新" (BSX) and "退出", the list to
// pick from under its category filter (LBCombox above FJGrid, on the left) and the "登记信息" box on
// the right, which the window fills with its own fields. The first show reads the categories again
// and lists the rows of every category.
#include "platform/Query.h"
#include "platform/gui/DataGrid.h" // complete, so that the grid passes as the QTableView it is
#include "sales/RoomPicker.h"

#include <QSize>
#include <QVariant>
#include <QWidget>

class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QToolButton;

namespace lumvard::sales {

class SalesWindow : public QWidget {
    Q_OBJECT
public:
    ~SalesWindow() override;

    platform::Query Q102; // "Select * from LBK": the filter's categories

    QToolButton *BDJ = nullptr;                 // the window's action
    QToolButton *BRZD = nullptr;                // its receipt; none in a window that prints none
    QToolButton *BSX = nullptr;                 // "刷新"
    QToolButton *TeThemeSpeedButton4 = nullptr; // "退出"
    QComboBox *LBCombox = nullptr;
    platform::DataGrid *FJGrid = nullptr;
    QComboBox *CBPay = nullptr; // how the money this window takes is paid (a window that takes money)

    // Handlers (exceptions reach the caller; the window's connections run them guarded).
    virtual void FormShow();
    void LBComboxChange();
    virtual void FJGridDblClick() = 0;
    virtual void BDJClick() = 0;
    virtual void BRZDClick() {}
    virtual void BSXClick() = 0;
    void TeThemeSpeedButton4Click();

    // Lists every category and loads the row with this key into the form, as a double-click on it
    // does (another window sending the operator here: the arrivals to a reserved room). False when
    // the row is not listed.
    bool pickRow(const QVariant &key);

protected:
    struct Button {
        QString text;
        QString hint;
    };
    struct Shape {
        QString objectName;
        QString title;
        Button action;       // BDJ
        Button receipt;      // BRZD, when its text is given
        QString refreshHint; // BSX's
        QString listTitle;
        RoomList list;
        QSize size;
    };
    SalesWindow(const Shape &shape, QWidget *parent);

    // A row of the "登记信息" box: an entry line (read-only unless `editable`, numbers right-aligned),
    // or a widget or row of widgets the window made.
    QLineEdit *addField(const QString &label, const QString &name, bool editable, bool right = false);
    void addRow(const QString &label, QWidget *widget);
    void addRow(const QString &label, QLayout *row);
    // A row right after the row of `field`.
    void addRowAfter(QWidget *field, const QString &label, QWidget *widget);
    // The payment method drop-down CBPay, as a row of the box (the row after the amount it is for).
    void addPayMethod();
    // A further toolbar button, after the window's own; and a part of the window under the list and box.
    QToolButton *addToolButton(const QString &name, const QString &text, const QString &hint = {});
    void addBelow(QWidget *part);

    platform::Query m_rows; // the list to pick from; each window names it as the design does

    // The nights a listed room must have free (the reservation: tonight; a check-in: its stay); by
    // default every room of the list's statement is listed.
    virtual FreeNights nightsToBeFree() const { return {}; }
    // Reads the list again after the nights changed, the picked row staying highlighted and in the form
    // while it is still listed.
    void relistKeepingPick();

private:
    // Loads the highlighted row into the form (as a double-click does) and remembers its key, so
    // that moving the highlight to another row loads that one: the form never shows a row other
    // than the highlighted one.
    void loadHighlighted();
    void highlightMoved(int row);
    QVariant keyOf(int row) const;

    RoomList m_list;
    QVariant m_loadedKey;          // the key of the row the form shows; null while none
    bool m_reopening = false;      // the list is being read again: the cursor moves by itself
    QFormLayout *m_form = nullptr; // of the "登记信息" box
    QHBoxLayout *m_toolbar = nullptr;
    QLayout *m_layout = nullptr;
};

} // namespace lumvard::sales
