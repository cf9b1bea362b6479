/*
 * Builds the widgets entry windows share and the helpers around them: named line edits and
 * buttons, number parsing that raises an error, a focus reset, a clock cut to the second, and
 * closing through an MDI frame. EntryKeys ties a form's keyboard together. onExit, onReturn and
 * setChain each store the field and install the object as its event filter, and eventFilter then
 * dispatches. A focus-out runs the field's exit handler. Return or Enter runs the field's own
 * handler, or moves the focus to the next chain field, and that focus-out runs the exit handler.
 */
#include "platform/gui/FormParts.h"

#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace lumvard::platform {

QLineEdit *EntryField(const QString &name, bool editable, bool right) {
    auto *e = Named(new QLineEdit, name);
    e->setReadOnly(!editable);
    if (right) e->setAlignment(Qt::AlignRight);
    return e;
}

QPushButton *PushButton(const QString &name, const QString &caption, QWidget *parent) {
    auto *b = Named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

QToolButton *AddToolButton(QWidget *owner, QHBoxLayout *toolbar, const QString &name, const QString &text,
                           const QString &hint) {
    auto *b = Named(new QToolButton(owner), name);
    b->setText(text);
    if (!hint.isEmpty()) b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->addWidget(b);
    return b;
}

double NumberOf(const QString &text) {
    bool ok = false;
    const double value = parseNumber(text, &ok);
    if (!ok) throw Error(QStringLiteral("\"%1\"不是有效的数字!").arg(text));
    return value;
}

void Refocus(QWidget *w) {
    w->setFocus();
    QPointer<QWidget> target(w);
    // The zero-delay timer sets the focus again after the pending focus change has been handled;
    // the QPointer skips it if the widget was destroyed meanwhile.
    QTimer::singleShot(0, w, [target] {
        if (target) target->setFocus();
    });
}

QDateTime NowToTheSecond() {
    QDateTime t = Now();
    // Rebuilding the time from its hour, minute and second drops the milliseconds: 10:15:30.742
    // becomes 10:15:30.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

void CloseWindow(QWidget *w) {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        sub->close();
    else
        w->close();
}

void EntryKeys::watch(QWidget *field) {
    // Removing first keeps a single filter on a field watched by more than one of onExit, onReturn
    // and the chain.
    field->removeEventFilter(this);
    field->installEventFilter(this);
}

void EntryKeys::onExit(QWidget *field, std::function<void()> handler) {
    // A second handler for the same field replaces the first.
    m_exit.insert(field, std::move(handler));
    watch(field);
}

void EntryKeys::onReturn(QWidget *field, std::function<void()> handler) {
    m_return.insert(field, std::move(handler));
    watch(field);
}

void EntryKeys::setChain(const QList<QWidget *> &chain) {
    m_chain = chain;
    for (QWidget *w : chain)
        watch(w);
}

bool EntryKeys::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        const auto exit = m_exit.constFind(watched);
        if (exit != m_exit.cend() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            runGuarded(*exit);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The field's own Return handler wins over the chain and consumes the key.
            if (const auto own = m_return.constFind(watched); own != m_return.cend()) {
                runGuarded(*own);
                return true;
            }
            const int at = m_chain.indexOf(static_cast<QWidget *>(watched));
            // On the last chain field, or one outside the chain, the key passes on unhandled.
            if (at >= 0 && at + 1 < m_chain.size()) {
                m_chain[at + 1]->setFocus(Qt::TabFocusReason); // the focus-out runs the exit handler
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumvard::platform
