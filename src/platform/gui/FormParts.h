#pragma once
// The pieces entry windows build and handle alike: named widgets, guarded handlers, the toolbar
// buttons, reading a typed number, putting the focus back in a refused field, the keyboard of an entry
// form and closing the window from its "退出" button.
#include "foundation/XDias.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace lumvard::platform {

// Gives the widget the object name the tests and the design know it by.
template <class W> W *Named(W *w, const QString &name) {
    w->setObjectName(name);
    return w;
}

// A handler of the window as a slot: its errors go to the standard error box.
template <class W> auto Guarded(W *window, void (W::*handler)()) {
    return [window, handler] { runGuarded([&] { (window->*handler)(); }); };
}

// A push button that Enter does not press by default: a form's Enter is decided by its fields.
QPushButton *PushButton(const QString &name, const QString &caption, QWidget *parent);

// An entry line: read-only unless `editable`, numbers right-aligned.
QLineEdit *EntryField(const QString &name, bool editable, bool right = false);

// A text-only tool button of `owner`, added to the toolbar row.
QToolButton *AddToolButton(QWidget *owner, QHBoxLayout *toolbar, const QString &name, const QString &text,
                           const QString &hint = QString());

// A number the operator typed or the window computed; a text that is no number raises lumvard::Error
// naming it.
double NumberOf(const QString &text);

// Puts the focus back in `w`, also when called from its own focus-out (the focus moves on first,
// then comes back).
void Refocus(QWidget *w);

// Now, to the second (as a check-in time is stored).
QDateTime NowToTheSecond();

// Closes the window, through its MDI sub-window when it has one.
void CloseWindow(QWidget *w);

// The keyboard of an entry form: a field's exit handler runs when the focus leaves it for another
// control of the window (not when the window loses activation or a popup opens); Return or Enter moves
// on along the entry chain (leaving the field runs its exit handler) or runs the field's own Return
// handler. Handlers run guarded: their errors go to the standard error box.
class EntryKeys : public QObject {
public:
    explicit EntryKeys(QObject *parent)
        : QObject(parent) {}

    void onExit(QWidget *field, std::function<void()> handler);
    void onReturn(QWidget *field, std::function<void()> handler);
    void setChain(const QList<QWidget *> &chain);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *field);
    QHash<QObject *, std::function<void()>> m_exit;
    QHash<QObject *, std::function<void()>> m_return;
    QList<QWidget *> m_chain;
};

} // namespace lumvard::platform
