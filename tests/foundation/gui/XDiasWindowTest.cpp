// The real message dialog, offscreen: layout, keys, modal and modeless use through the presenter.
#include "foundation/gui/XDiasWindow.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "foundation/XFuncs.h"
#include "foundation/gui/DialogPresenter.h"
#include "foundation/gui/HelpFile.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace lumvard;

namespace {

// Puts the real dialog presenter in place for one test and restores the strict one afterwards.
class RealDialogs {
public:
    // Keeps whatever presenter was installed before, so the destructor can put it back after the
    // real dialog presenter has been used.
    RealDialogs()
        : m_previous(messagePresenter()) {
        installDialogPresenter();
    }
    // Deletes any dialog a test left open and then flushes deferred deletions before restoring the
    // old presenter, so that the next test starts with no instance and with QPointer checks that
    // already see deleted windows.
    ~RealDialogs() {
        delete TFXDias::instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        installMessagePresenter(m_previous);
    }
    RealDialogs(const RealDialogs &) = delete;
    RealDialogs &operator=(const RealDialogs &) = delete;

private:
    MessagePresenter *m_previous;
};

// The help button shows only when something answers it: these tests give it a handler.
class HelpAnswered {
public:
    // Installs the handler for the object's lifetime; the default handler does nothing, which is
    // enough to make the help button show.
    explicit HelpAnswered(std::function<void(qint32)> handler = [](qint32) {}) {
        TFXDias::setHelpHandler(std::move(handler));
    }
    ~HelpAnswered() { TFXDias::setHelpHandler({}); }
    HelpAnswered(const HelpAnswered &) = delete;
    HelpAnswered &operator=(const HelpAnswered &) = delete;
};

// Focus and key tests need an active window: this waits until the window is exposed, activates it
// and waits until it is active, returning false if either wait fails.
[[nodiscard]] bool activate(QWidget *w) {
    if (!QTest::qWaitForWindowExposed(w)) return false;
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Runs `answer` on the modal window of type T as soon as it is up. If the window is still up a
// while after the answer, the test fails and the window is closed so that the test cannot hang.
template <typename T> void whenModalUp(std::function<void(T *)> answer, int attempt = 0) {
    // The first check runs at once and later ones run every 20 ms, so the answer waits at most
    // about 100 retries (roughly two seconds) for the modal window. The timer fires inside the
    // nested event loop that the modal call runs, which is how the answer reaches a window the
    // test itself is blocked on.
    QTimer::singleShot(attempt == 0 ? 0 : 20, [answer, attempt] {
        T *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w) {
            if (attempt < 100)
                whenModalUp<T>(answer, attempt + 1);
            else
                ADD_FAILURE() << "no modal window came up";
            return;
        }
        // The guard is taken before the answer because the answer may close the window, and a
        // window deleted on close must not be touched afterwards.
        EXPECT_TRUE(activate(w));
        QPointer<T> guard(w);
        answer(w);
        // Three seconds after answering, a window that is still visible fails the test and is
        // closed, so a broken answer ends the modal call instead of hanging the run.
        QTimer::singleShot(3000, [guard] {
            if (guard && guard->isVisible()) {
                ADD_FAILURE() << "the window did not close on its answer";
                guard->close();
            }
        });
    });
}

// Types a key the way the keyboard would deliver it: to the focused widget of the dialog.
void typeKey(QWidget *dialog, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // A focus widget that belongs to some other window would take the key away from the dialog, so
    // the key then goes to the dialog itself.
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != dialog) target = dialog;
    QTest::keyClick(target, key, mods);
}

// Shortens the GBK byte count for the tables below; a negative length marks text that GBK cannot
// encode.
int gbk(const QString &s) {
    return int(gbkLength(s));
}

} // namespace

TEST(XDiasWindow, SplitsLinesAtEveryKindOfBreak) {
    // A trailing break adds no empty line (a CR LF ending gives just one line), a lone LF gives
    // one empty line, and empty text gives no lines at all.
    const QList<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\rb\nc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a\n\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("\n"), {QString()}},
        {QString(), {}},
    };
    for (const auto &[text, lines] : cases)
        EXPECT_EQ(splitMessageLines(text), lines) << text.toStdString();
}

TEST(XDiasWindow, WrapsLinesAtSixtyEightGbkBytes) {
    // Byte counts are GBK bytes, where each Chinese character takes two bytes; a cut must never
    // fall between the two bytes of one character.
    const QString zhong = QStringLiteral("中"); // d6 d0: its trail byte also looks like a lead byte
    const QString a67(67, u'a'), a66(66, u'a');
    struct Case {
        const char *name;
        QString line;
        QList<int> pieceBytes;
    };
    // Worked case: one ASCII byte followed by 40 Chinese characters is 81 bytes; 1 + 33×2 = 67
    // fits, and a 34th character would end at byte 69, so the pieces are 67 and 7×2 = 14 bytes.
    const QList<Case> cases = {
        {"68 ASCII stay whole", QString(68, u'a'), {68}},
        {"69 ASCII cut after 68", QString(69, u'a'), {68, 1}},
        {"140 ASCII", QString(140, u'a'), {68, 68, 4}},
        {"Chinese char starting at byte 68 moves on", a67 + zhong, {67, 2}},
        {"Chinese char ending at byte 68 stays", a66 + zhong + QStringLiteral("b"), {68, 1}},
        {"34 Chinese chars and one more", QString(zhong).repeated(35), {68, 2}},
        {"one ASCII before Chinese chars", QStringLiteral("x") + QString(zhong).repeated(40), {67, 14}},
        {"character outside GBK counts two bytes", a67 + QStringLiteral("\U0001F600"), {67, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList pieces = wrapMessageLine(c.line, 68);
        QList<int> bytes;
        for (const QString &p : pieces)
            bytes << (gbk(p) >= 0 ? gbk(p) : int(p.size()));
        EXPECT_EQ(bytes, c.pieceBytes);
        EXPECT_EQ(pieces.join(QString()), c.line) << "nothing lost or split inside a character";
    }
}

TEST(XDiasWindow, ButtonSetsCaptionsAndPlacement) {
    HelpAnswered help;
    struct Case {
        quint8 buttons;
        QString help, ok, cancel; // empty: hidden
        int helpX, okX, cancelX;  // for the design width 295
    };
    const QString Y = QStringLiteral("确定(&Y)"), M = QStringLiteral("明白(&Y)"),
                  S = QStringLiteral("是的(&Y)");
    const QString C = QStringLiteral("取消(&C)"), N = QStringLiteral("不是(&C)"),
                  H = QStringLiteral("帮助(&H)");
    // Buttons are 85 wide on a 295-wide dialog: one button is centred at (295 − 85) / 2 = 105, two
    // sit at 42 and 167, three at 19, 105 and 191. Flags that select the same slot share it, so
    // 0x3F shows three buttons.
    const QList<Case> cases = {
        {0x01, {}, Y, {}, 0, 105, 0},        {0x01 | 0x04, {}, M, {}, 0, 105, 0},
        {0x08 | 0x10, {}, S, N, 0, 42, 167}, {0x01 | 0x02, {}, Y, C, 0, 42, 167},
        {0x02 | 0x10, {}, {}, N, 0, 0, 105}, {0x20, H, {}, {}, 105, 0, 0},
        {0x20 | 0x04, H, M, {}, 42, 167, 0}, {0x20 | 0x02, H, {}, C, 42, 0, 167},
        {0x3F, H, S, N, 19, 105, 191},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "buttons 0x" << std::hex << int(c.buttons));
        // A fresh dialog for each case, because a reused dialog keeps buttons it showed before, as
        // the next test checks.
        TFXDias d;
        d.setMessage(QStringLiteral("x"), KindInfo, c.buttons, 0);
        ASSERT_EQ(d.width(), 295);
        const std::tuple<QPushButton *, QString, int> expected[] = {{d.helpButton(), c.help, c.helpX},
                                                                    {d.okButton(), c.ok, c.okX},
                                                                    {d.cancelButton(), c.cancel, c.cancelX}};
        for (const auto &[b, caption, x] : expected) {
            EXPECT_EQ(b->isHidden(), caption.isEmpty()) << b->objectName().toStdString();
            if (!caption.isEmpty()) {
                EXPECT_EQ(b->text(), caption);
                EXPECT_EQ(b->x(), x) << b->objectName().toStdString();
                EXPECT_EQ(b->size(), QSize(85, 29));
            }
        }
    }
}

TEST(XDiasWindow, ReusedDialogKeepsButtonsItShowedBefore) {
    HelpAnswered help;
    // Help shown first and then only the understood button: the help button stays visible, so the
    // layout is the two-button one (42 and 167) rather than a single centred button.
    TFXDias d;
    d.setMessage(QStringLiteral("x"), KindInfo, BtnHelp, 0);
    d.setMessage(QStringLiteral("y"), KindInfo, BtnUnderstood, 0);
    EXPECT_FALSE(d.helpButton()->isHidden());
    EXPECT_FALSE(d.okButton()->isHidden());
    EXPECT_EQ(d.helpButton()->x(), 42);
    EXPECT_EQ(d.okButton()->x(), 167);
}

TEST(XDiasWindow, KindsGiveTitleColourAndFocus) {
    HelpAnswered help;
    struct Case {
        int kind;
        const char *title;
        QColor colour;
        const char *focus; // object name of the focus holder
    };
    const QColor red(0xFF, 0, 0), navy(0, 0, 0x80), teal(0, 0x80, 0x80);
    // Kinds 4 to 6 share the titles and colours of kinds 0 to 2 and move the initial focus to the
    // cancel button; kind 3 focuses help; 7 and 255 both come out like kind 0.
    const QList<Case> cases = {
        {0, "错误[Lumvard]", red, "FXDias"},    {1, "警告[Lumvard]", navy, "FXDias"},
        {2, "提示[Lumvard]", teal, "FXDias"},   {3, "帮助[Lumvard]", teal, "BTHelp"},
        {4, "错误[Lumvard]", red, "BTCancel"},  {5, "警告[Lumvard]", navy, "BTCancel"},
        {6, "提示[Lumvard]", teal, "BTCancel"}, {7, "错误[Lumvard]", red, "FXDias"},
        {255, "错误[Lumvard]", red, "FXDias"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        auto d = std::make_unique<TFXDias>();
        // Without this attribute, closing would delete a dialog that the unique_ptr still owns.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        // All three buttons are requested so that every focus target named in the table exists.
        d->setMessage(QStringLiteral("正文"), quint8(c.kind), BtnYes | BtnNo | BtnHelp, 0);
        EXPECT_EQ(d->titleText(), QString::fromUtf8(c.title));
        EXPECT_EQ(d->titleColour(), c.colour);
        const QPalette pal = d->findChild<QLabel *>(QStringLiteral("PANT"))->palette();
        EXPECT_EQ(pal.color(QPalette::Window), c.colour);
        EXPECT_EQ(pal.color(QPalette::WindowText), QColor(Qt::white));
        d->show();
        ASSERT_TRUE(activate(d.get()));
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromUtf8(c.focus));
    }
}

TEST(XDiasWindow, CancelFocusNeedsTheCancelButton) {
    TFXDias d;
    d.setAttribute(Qt::WA_DeleteOnClose, false);
    // The cancel-focus kind with no cancel button shown: focus falls back to the dialog itself.
    d.setMessage(QStringLiteral("x"), KindInfoCancel, BtnUnderstood, 0);
    d.show();
    ASSERT_TRUE(activate(&d));
    EXPECT_EQ(QApplication::focusWidget(), &d);
}

TEST(XDiasWindow, TitleLineReplacesTheKindTitle) {
    TFXDias d;
    // A leading ampersand turns the first line into the title, so the body holds only the
    // remaining lines. Height is one line per title or body line plus 100: the title and two body
    // lines give 3 × lineHeight + 100.
    d.setMessage(QStringLiteral("&系统错误!\r\n被零除...\r\n第三行"), KindError, BtnUnderstood, 0);
    EXPECT_EQ(d.titleText(), QStringLiteral("系统错误!"));
    EXPECT_EQ(d.bodyLines(), (QStringList{QStringLiteral("被零除..."), QStringLiteral("第三行")}));
    EXPECT_EQ(d.height(), 3 * d.lineHeight() + 100);

    TFXDias alone;
    alone.setMessage(QStringLiteral("&Title"), KindInfo, 0, 0);
    EXPECT_EQ(alone.titleText(), QStringLiteral("Title"));
    EXPECT_TRUE(alone.bodyLines().isEmpty());
    // The title alone still takes one line of height.
    EXPECT_EQ(alone.height(), alone.lineHeight() + 100);

    // An ampersand further down is just text.
    TFXDias later;
    later.setMessage(QStringLiteral("第一行\n&第二行"), KindInfo, 0, 0);
    EXPECT_EQ(later.titleText(), QStringLiteral("提示[Lumvard]"));
    EXPECT_EQ(later.bodyLines().size(), 2);
}

TEST(XDiasWindow, EmptyTextShowsAnEmptyBody) {
    TFXDias d;
    // Empty text still shows the kind's title line, so the height is one line plus 100.
    d.setMessage(QString(), KindWarning, BtnUnderstood, 0);
    EXPECT_EQ(d.titleText(), QStringLiteral("警告[Lumvard]"));
    EXPECT_TRUE(d.bodyLines().isEmpty());
    EXPECT_EQ(d.height(), d.lineHeight() + 100);
}

TEST(XDiasWindow, LongLinesWidenAndWrap) {
    TFXDias d;
    const QString wide(68, u'W');
    // 140 characters wrap at 68 into 68, 68 and 4. The width grows to the advance of the widest
    // piece plus 96, and the single button is centred at (width − 85) / 2; the height counts those
    // three pieces plus the title line.
    d.setMessage(QString(140, u'W'), KindInfo, BtnUnderstood, 0);
    EXPECT_EQ(d.bodyLines(), (QStringList{wide, wide, QString(4, u'W')}));
    const int expected = QFontMetrics(d.font()).horizontalAdvance(wide) + 96;
    ASSERT_GT(expected, 295);
    EXPECT_EQ(d.width(), expected);
    EXPECT_EQ(d.height(), 4 * d.lineHeight() + 100);
    EXPECT_EQ(d.okButton()->x(), (expected - 85) / 2);

    // Reused with a short text: never narrower than before.
    d.setMessage(QStringLiteral("短"), KindInfo, BtnUnderstood, 0);
    EXPECT_EQ(d.width(), expected);
    EXPECT_EQ(d.height(), 2 * d.lineHeight() + 100);
}

TEST(XDiasWindow, HeightIsCappedAboveTheScreenBottom) {
    TFXDias d;
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("第%1行").arg(i);
    d.setMessage(many.join(u'\n'), KindInfo, BtnUnderstood, 0);
    const QScreen *scr = d.screen();
    ASSERT_TRUE(scr);
    // 200 body lines and the title would need more than the screen height minus 28, so the height
    // is clamped to exactly that value.
    ASSERT_GT(201 * d.lineHeight() + 100, scr->geometry().height() - 28);
    EXPECT_EQ(d.height(), scr->geometry().height() - 28);
    // The buttons' container ends on the last pixel row of the dialog, so clamping cuts body
    // lines, not buttons.
    EXPECT_EQ(d.okButton()->parentWidget()->geometry().bottom(), d.height() - 1) << "buttons stay visible";
}

TEST(XDiasWindow, TitleBlinksWithTheComplementColour) {
    TFXDias d;
    d.setAttribute(Qt::WA_DeleteOnClose, false);
    d.setMessage(QStringLiteral("x"), KindError, BtnUnderstood, 0);
    auto *timer = d.findChild<QTimer *>(QStringLiteral("Timer1"));
    ASSERT_TRUE(timer);
    EXPECT_FALSE(timer->isActive());
    d.show();
    ASSERT_TRUE(activate(&d));
    // The blink timer starts only when the dialog is shown. It holds the title colour for 3000 ms
    // and the complement for 200 ms; the complement of red FF0000 is 00FFFF.
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 3000);
    d.blinkTick();
    EXPECT_EQ(d.shownTitleColour(), QColor(0, 0xFF, 0xFF));
    EXPECT_EQ(timer->interval(), 200);
    d.blinkTick();
    EXPECT_EQ(d.shownTitleColour(), QColor(0xFF, 0, 0));
    EXPECT_EQ(timer->interval(), 3000);
    // Called while the title colour is on screen, this leaves it unchanged instead of toggling it.
    d.FlashTitle1(); // already showing the title colour: stays
    EXPECT_EQ(d.shownTitleColour(), QColor(0xFF, 0, 0));
}

TEST(XDiasWindow, DraggedByTheTitleBar) {
    TFXDias d;
    d.setAttribute(Qt::WA_DeleteOnClose, false);
    d.setMessage(QStringLiteral("x"), KindInfo, BtnUnderstood, 0);
    d.show();
    ASSERT_TRUE(activate(&d));
    d.move(100, 100);
    auto *bar = d.findChild<QLabel *>(QStringLiteral("PANT"));
    // The window is at (100, 100) when the press lands at (30, 10) on the bar. A move to global
    // (250, 180) places the window at 250 − 30 = 220 and 180 − 10 = 170.
    const QPointF grab(30, 10);
    QMouseEvent press(QEvent::MouseButtonPress, grab, bar->mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    const QPointF to(250, 180);
    QMouseEvent moveTo(QEvent::MouseMove, grab, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &moveTo);
    EXPECT_EQ(d.pos(), QPoint(220, 170));
    QMouseEvent release(QEvent::MouseButtonRelease, grab, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    // A move with no button held after the release must not drag.
    QMouseEvent after(QEvent::MouseMove, grab, QPointF(400, 400), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &after);
    EXPECT_EQ(d.pos(), QPoint(220, 170)) << "no drag after the button is released";
}

TEST(XDiasWindow, AskConfirmAnswersByKey) {
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool expected;
    };
    // The cancel button holds the initial focus, so a plain Enter answers no; Y and C are the
    // accelerators of the two captions, with or without Alt, and Esc also answers no.
    const QList<Case> cases = {
        {"Enter on the focused 不是", Qt::Key_Return, Qt::NoModifier, false},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false},
        {"Y", Qt::Key_Y, Qt::NoModifier, true},
        {"Alt+Y", Qt::Key_Y, Qt::AltModifier, true},
        {"C", Qt::Key_C, Qt::NoModifier, false},
        {"Alt+C", Qt::Key_C, Qt::AltModifier, false},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, false},
    };
    RealDialogs real;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString focus;
        // Reads the focus before typing, because the key closes the dialog.
        whenModalUp<TFXDias>([&focus, c](TFXDias *d) {
            focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            EXPECT_EQ(d->okButton()->text(), QStringLiteral("是的(&Y)"));
            EXPECT_EQ(d->cancelButton()->text(), QStringLiteral("不是(&C)"));
            typeKey(d, c.key, c.mods);
        });
        EXPECT_EQ(AskConfirm(QStringLiteral("确定要删除吗?"), true), c.expected);
        EXPECT_EQ(focus, QStringLiteral("BTCancel"));
        // The modal call deletes its dialog before it returns, so nothing is left behind between
        // cases.
        EXPECT_EQ(TFXDias::instance(), nullptr) << "destroyed before returning";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// A message with one button is dismissed from the keyboard: Enter or Esc presses that button, so
// a login that warns is not left waiting for a mouse click.
TEST(XDiasWindow, OneButtonMessageClosesOnEnterOrEsc) {
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const QList<Case> cases = {{"Return", Qt::Key_Return, Qt::NoModifier},
                               {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                               {"Esc", Qt::Key_Escape, Qt::NoModifier}};
    RealDialogs real;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = false;
        whenModalUp<TFXDias>([&closed, c](TFXDias *d) {
            const QPointer<TFXDias> dialog(d);
            typeKey(d, c.key, c.mods);
            // Gives the key time to close the dialog before its visibility is read through the
            // QPointer.
            QTest::qWait(20);
            closed = !dialog || !dialog->isVisible();
            if (!closed) typeKey(d, Qt::Key_Y); // leaves the exec so that the next case runs
        });
        // The single button answers 1 whichever of the three keys closed the dialog.
        EXPECT_EQ(ShowWarning(QStringLiteral("房间号不能为空!")), 1);
        EXPECT_TRUE(closed);
    }
}

TEST(XDiasWindow, ClosingAModalDialogAnswersTwo) {
    RealDialogs real;
    // Closing by the window rather than through a button makes the modal call return 2.
    whenModalUp<TFXDias>([](TFXDias *d) { d->close(); });
    EXPECT_EQ(ShowInfo(QStringLiteral("保存成功!")), 2);
    EXPECT_EQ(TFXDias::instance(), nullptr);
}

TEST(XDiasWindow, NoticeStaysUntilABlankInfo) {
    RealDialogs real;
    // Passing false shows a modeless notice and returns a nonzero handle at once rather than
    // waiting for an answer.
    const qintptr handle = ShowInfo(QStringLiteral("正在备份数据库,请稍候..."), false);
    EXPECT_NE(handle, 0);
    QPointer<TFXDias> notice = TFXDias::instance();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(notice->isModal());
    EXPECT_EQ(notice->objectName(), QStringLiteral("FXDias"));
    EXPECT_TRUE(notice->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(notice->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(notice->okButton()->isHidden() && notice->cancelButton()->isHidden() &&
                notice->helpButton()->isHidden());

    // A second notice reuses the window.
    EXPECT_EQ(ShowInfo(QStringLiteral("正在压缩..."), false), handle);
    EXPECT_EQ(TFXDias::instance(), notice.data());
    EXPECT_EQ(notice->bodyLines(), QStringList{QStringLiteral("正在压缩...")});

    // Text made only of white space removes the notice, answers 1 and leaves no instance.
    EXPECT_EQ(ShowInfo(QStringLiteral("  \t\r\n"), false), 1);
    EXPECT_TRUE(notice.isNull());
    EXPECT_EQ(TFXDias::instance(), nullptr);
}

TEST(XDiasWindow, ModalRequestOverANoticeReturnsTwoAndDestroysIt) {
    RealDialogs real;
    ShowInfo(QStringLiteral("正在处理..."), false);
    QPointer<TFXDias> notice = TFXDias::instance();
    ASSERT_TRUE(notice);
    // No answer is scripted: a dialog shown here would hang until the guard below closes it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a modal dialog was shown over the notice";
            w->close();
        }
    });
    guard.start(2000);
    // A modal request while a notice is up is answered 2 without showing anything, and the notice
    // is destroyed.
    EXPECT_EQ(ShowWarning(QStringLiteral("出错了")), 2);
    EXPECT_TRUE(notice.isNull());
    EXPECT_EQ(TFXDias::instance(), nullptr);
}

TEST(XDiasWindow, ClosedNoticeIsDestroyedAndNotReused) {
    RealDialogs real;
    Show_XDia(QStringLiteral("导入完成"), KindInfo, BtnUnderstood, 0, false);
    QPointer<TFXDias> notice = TFXDias::instance();
    ASSERT_TRUE(notice);
    // Clicking the notice's button closes it: the instance is cleared at once, while the window
    // itself waits for deferred deletion.
    notice->okButton()->click();
    EXPECT_EQ(TFXDias::instance(), nullptr);
    EXPECT_FALSE(messagePresenter()->noticeOnScreen());
    // A new notice before the closed one is deleted gets a window of its own.
    ShowInfo(QStringLiteral("下一个"), false);
    // A notice requested before that deletion runs must not pick up the closing window.
    EXPECT_NE(TFXDias::instance(), notice.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notice.isNull());
    ASSERT_TRUE(TFXDias::instance());
    EXPECT_TRUE(TFXDias::instance()->isVisible());
}

TEST(XDiasWindow, HelpButtonCallsTheHandlerAndStaysOpen) {
    RealDialogs real;
    QList<qint32> asked;
    HelpAnswered help([&asked](qint32 topic) { asked << topic; });
    bool stillUp = false;
    // Focus starts on the help button for the help kind. Alt+H calls the handler with the
    // message's context (17 here) without closing; Y then answers 1.
    whenModalUp<TFXDias>([&stillUp](TFXDias *d) {
        EXPECT_EQ(QApplication::focusWidget(), d->helpButton());
        typeKey(d, Qt::Key_H, Qt::AltModifier);
        QTest::qWait(200);
        stillUp = d->isVisible();
        typeKey(d, Qt::Key_Y);
    });
    EXPECT_EQ(Show_XDia(QStringLiteral("帮助"), KindHelp, BtnOk | BtnHelp, 17, true), 1);
    EXPECT_EQ(asked, QList<qint32>{17});
    EXPECT_TRUE(stillUp);
}

TEST(XDiasWindow, ErrorAndSystemBoxesAreMessageBoxes) {
    RealDialogs real;
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    // Records title, text and icon before closing, since the fields cannot be read once the box
    // has gone.
    auto capture = [](Seen *seen) {
        whenModalUp<QMessageBox>([seen](QMessageBox *box) {
            *seen = {box->windowTitle(), box->text(), box->icon()};
            box->close();
        });
    };
    Seen error;
    capture(&error);
    ShowErrorBox(QStringLiteral("'abc' is not a valid floating point value"));
    EXPECT_EQ(error.title, QStringLiteral("Lumvard"));
    EXPECT_EQ(error.text, QStringLiteral("'abc' is not a valid floating point value"));
    EXPECT_EQ(error.icon, QMessageBox::Critical);

    Seen info;
    capture(&info);
    ShowSystemBox(QStringLiteral("数据备份"), QStringLiteral("备份完成!"), MessageRequest::Icon::Information);
    EXPECT_EQ(info.title, QStringLiteral("数据备份"));
    EXPECT_EQ(info.text, QStringLiteral("备份完成!"));
    EXPECT_EQ(info.icon, QMessageBox::Information);
    EXPECT_EQ(TFXDias::instance(), nullptr) << "boxes do not use the message dialog";
}

// Inside the program nothing sets a handler: the button opens the help file the main window's "帮助"
// opens (at the message's context, or at its start for context 0), and stays hidden without one.
TEST(XDiasWindow, HelpButtonOpensTheProgramsHelpFileOrStaysHidden) {
    QTemporaryDir dir;
    const QString before = ProgramDir();
    // Points the program directory at an empty temporary folder and turns off the guide folders,
    // so the help file is looked up there alone; the viewer is replaced by one that only records
    // its calls.
    setProgramDir(dir.path() + QLatin1Char('/'));
    setGuideFolders(QStringList{}); // no guide either
    QList<std::pair<QString, qint32>> opened;
    setHelpViewer([&opened](const QString &file, qint32 context) {
        opened.append({file, context});
        return true;
    });
    for (const qint32 context : {0, 42}) {
        SCOPED_TRACE(context);
        TFXDias noFile;
        noFile.setMessage(QStringLiteral("x"), KindHelp, BtnOk | BtnHelp, context);
        EXPECT_TRUE(noFile.helpButton()->isHidden()) << "no help file: nothing would answer";
        // With no help file the help button is hidden, so OK is laid out as the only button,
        // centred at 105.
        EXPECT_EQ(noFile.okButton()->x(), 105) << "laid out as the only button";
    }
    // An empty file under this name is enough to make the help button show.
    QFile chm(dir.filePath(QStringLiteral("Quarn.CHM")));
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
    chm.close();
    for (const qint32 context : {0, 42}) {
        TFXDias d;
        d.setMessage(QStringLiteral("x"), KindHelp, BtnOk | BtnHelp, context);
        ASSERT_FALSE(d.helpButton()->isHidden());
        d.helpButton()->click();
    }
    const QList<std::pair<QString, qint32>> expected = {{dir.filePath(QStringLiteral("Quarn.CHM")), 0},
                                                        {dir.filePath(QStringLiteral("Quarn.CHM")), 42}};
    // Each click opens the file in the program directory at the message's context, 0 included.
    EXPECT_EQ(opened, expected);
    // Restores the viewer, the guide folders and the program directory, so later tests see the
    // usual settings again.
    setHelpViewer({});
    setGuideFolders(std::nullopt);
    setProgramDir(before);
}
