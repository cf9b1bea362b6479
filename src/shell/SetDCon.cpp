/*
 * Wraps a ConnectionSettingsForm as an MDI window. The constructor gives the form callbacks that
 * keep the last tested or stored settings. After a store they tell the operator and close the
 * window. Centring waits for the first show.
 */
#include "shell/SetDCon.h"

#include "data/security/RightsTable.h"
#include "foundation/XDias.h"
#include "platform/gui/FirstShow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace lumvard::shell {

TFSetCon::TFSetCon(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFSetCon"));
    setWindowTitle(QStringLiteral("设置数据库连接"));
    ConnectionSettingsForm::Options o;
    o.okCaption = QStringLiteral("确认");
    o.tested = &m_tested;
    // The form asks before each store, and MayRun then checks the BOk right of this window at that
    // moment.
    o.mayStore = [this] { return MayRun(this, "BOk"); };
    o.onTested = [this](const platform::ConnectionSettings &s) { m_settings = s; };
    o.onStored = [this](const platform::ConnectionSettings &s) {
        m_settings = s;
        ShowInfo(QStringLiteral("为使数据库连接的设置有效\r\n请退出程序后重新进入..."));
        // Inside the MDI frame the sub-window is what closes (and frees this window with it).
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    };
    form = new ConnectionSettingsForm(std::move(o), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    // Fixed at the layout's size hint, but never narrower than 340 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
    platform::OnFirstShow(this, [this] { centre(); });
}

void TFSetCon::centre() {
    // Centred in the main window's client area.
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!sub || !sub->mdiArea()) return;
    const QRect area = sub->mdiArea()->viewport()->rect();
    // Example: an 800x600 viewport centres at (399,299) and a 340x200 sub-window at (169,99), so
    // the sub-window moves to (230,200).
    sub->move(area.center() - sub->rect().center());
}

} // namespace lumvard::shell
