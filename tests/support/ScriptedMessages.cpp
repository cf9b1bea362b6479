/*
 * Replaces the message presenter in tests. installStrictMessages puts in a presenter that fails on
 * any message. A ScriptedMessages object installs itself in place of the current presenter for its
 * lifetime and restores it when destroyed. Each message it receives is recorded, compared with the
 * first scripted expectation (which is removed), and answered with that expectation's answer. Any
 * expectations left at destruction fail the test.
 */
#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

namespace lumvard::test {
namespace {

const char *channelName(MessageRequest::Channel c) {
    switch (c) {
    case MessageRequest::Channel::Dialog:
        return "dialog";
    case MessageRequest::Channel::ErrorBox:
        return "error box";
    case MessageRequest::Channel::SystemBox:
        return "system box";
    }
    return "?";
}

class StrictPresenter final : public MessagePresenter {
public:
    qintptr present(const MessageRequest &r) override {
        ADD_FAILURE() << "unexpected message: " << describe(r).toStdString();
        // Returning 2 for a modal message and 1 otherwise lets the code under test carry on after
        // the failure is recorded.
        return r.modal ? 2 : 1;
    }
    void destroyNotice() override {}
    bool noticeOnScreen() const override { return false; }
};

StrictPresenter g_strict;

} // namespace

QString describe(const MessageRequest &r) {
    // Buttons print as at least two hex digits, so 3 shows as 0x03; the caption part appears only
    // when there is a caption.
    return QStringLiteral("[%1 kind=%2 buttons=0x%3 %4%5] %6")
        .arg(QString::fromLatin1(channelName(r.channel)))
        .arg(r.kind)
        .arg(r.buttons, 2, 16, QLatin1Char('0'))
        .arg(r.modal ? QStringLiteral("modal") : QStringLiteral("modeless"))
        .arg(r.caption.isEmpty() ? QString() : QStringLiteral(" caption=") + r.caption)
        .arg(r.text);
}

void installStrictMessages() {
    installMessagePresenter(&g_strict);
}

ScriptedMessages::ScriptedMessages()
    : m_previous(messagePresenter()) {
    installMessagePresenter(this);
}

ScriptedMessages::~ScriptedMessages() {
    // The previous presenter is back in place before the failures are reported, so messages after
    // this scope no longer reach this object.
    installMessagePresenter(m_previous);
    for (const auto &e : m_expected)
        ADD_FAILURE() << "expected message never came: " << e.text.toStdString();
}

ScriptedMessages &ScriptedMessages::expect(const ExpectedMessage &m) {
    m_expected.append(m);
    return *this;
}

ScriptedMessages &ScriptedMessages::expectWarning(const QString &text) {
    return expect({MessageRequest::Channel::Dialog, KindWarning, BtnUnderstood, 1, text, false, 1});
}

ScriptedMessages &ScriptedMessages::expectInfo(const QString &text) {
    return expect({MessageRequest::Channel::Dialog, KindInfo, BtnUnderstood, 1, text, false, 1});
}

ScriptedMessages &ScriptedMessages::expectNotice(const QString &text) {
    return expect({MessageRequest::Channel::Dialog, KindInfo, 0, 0, text, false, 1});
}

ScriptedMessages &ScriptedMessages::expectConfirm(const QString &text, bool yes) {
    return expect(
        {MessageRequest::Channel::Dialog, KindInfoCancel, BtnYes | BtnNo, 1, text, false, yes ? 1 : 2});
}

ScriptedMessages &ScriptedMessages::expectConfirmYesByDefault(const QString &text, bool yes) {
    return expect({MessageRequest::Channel::Dialog, KindInfo, BtnYes | BtnNo, 1, text, false, yes ? 1 : 2});
}

ScriptedMessages &ScriptedMessages::expectErrorBox(const QString &part) {
    // Kind, buttons and modality are left as -1 (any), and contains is true, so only a part of the
    // text has to match.
    return expect({MessageRequest::Channel::ErrorBox, -1, -1, -1, part, true, 1});
}

ScriptedMessages &ScriptedMessages::expectSystemBox(const QString &caption, const QString &text) {
    ExpectedMessage m{MessageRequest::Channel::SystemBox, -1, -1, -1, text, false, 1};
    // Caption and text are joined with '|' the same way present joins them for a system box.
    m.text = caption + QStringLiteral("|") + text;
    return expect(m);
}

qintptr ScriptedMessages::present(const MessageRequest &r) {
    m_seen.append(r);
    if (m_expected.isEmpty()) {
        ADD_FAILURE() << "unexpected message: " << describe(r).toStdString();
        return r.modal ? 2 : 1;
    }
    // The expectation is consumed even when it does not match, so later messages are compared with
    // the ones after it.
    const ExpectedMessage e = m_expected.takeFirst();
    const QString text =
        r.channel == MessageRequest::Channel::SystemBox ? r.caption + QStringLiteral("|") + r.text : r.text;
    const bool ok = e.channel == r.channel && (e.kind < 0 || e.kind == r.kind) &&
                    (e.buttons < 0 || e.buttons == r.buttons) && (e.modal < 0 || bool(e.modal) == r.modal) &&
                    (e.contains ? text.contains(e.text) : text == e.text);
    if (!ok) {
        ADD_FAILURE() << "message differs from the script\n  expected: " << e.text.toStdString()
                      << "\n  got:      " << describe(r).toStdString();
        return r.modal ? 2 : 1;
    }
    // A modeless message is taken as a notice now on screen and is always answered 1, whatever
    // answer was scripted.
    if (!r.modal) {
        m_notice = true;
        return 1;
    }
    return e.answer;
}

} // namespace lumvard::test
