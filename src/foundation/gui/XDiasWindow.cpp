/*
 * Builds and runs the program's message dialog and the text helpers it lays out with. setMessage
 * stores a request and then lays out the title, the body and the buttons in that order, because
 * the body settles the final width and height that the button row is centred in. A file-level
 * pointer registers the newest dialog until done() or destruction detaches it, and a file-level
 * handler can take over the help button. From its first activation, a timer blinks the title bar
 * between its kind's colour and that colour's complement; key handling maps Y, C, H, Enter and Esc
 * onto the visible buttons.
 */
#include "foundation/gui/XDiasWindow.h"

#include "foundation/gui/HelpFile.h"

#include "foundation/TextFormats.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace lumvard {
namespace {

// The newest dialog not yet closed: set by each constructor, and cleared only by detach on that
// same dialog.
TFXDias *g_instance = nullptr;
// When set, the help button calls it instead of OpenHelp, and helpAnswers is true even without a
// help file.
std::function<void(qint32)> g_helpHandler;

// Width of one character (one code point) in GBK bytes; a character GBK cannot hold still takes
// the width of a double-byte character, so that nothing is lost from the display.
int gbkWidth(const QString &ch) {
    // ASCII counts one byte with no conversion, e.g. "A" is 1.
    if (ch.size() == 1 && ch.at(0).unicode() < 0x80) return 1;
    bool ok = true;
    const QByteArray b = toGbk(ch, &ok);
    // A failed or empty conversion counts as 2, so an unencodable character still uses room in the
    // wrap budget.
    return ok && !b.isEmpty() ? int(b.size()) : 2;
}

QFont titleFont() {
    QFont f;
    f.setFamilies({QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(16);
    return f;
}

QFont dialogFont() {
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(14);
    return f;
}

// Folds any out-of-range kind, e.g. 9 or 255, onto 0, so the tables below are never indexed past
// their ends.
quint8 normalKind(quint8 kind) {
    return kind <= 6 ? kind : 0;
}

} // namespace

QStringList splitMessageLines(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') continue;
        lines << text.mid(start, i - start);
        // CR LF is one break; two LFs in a row leave an empty line, so "a", LF, LF, "b" gives "a",
        // "" and "b".
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines << text.mid(start);
    return lines;
}

QStringList wrapMessageLine(const QString &line, int limitBytes) {
    QStringList pieces;
    QString rest = line;
    for (;;) {
        qsizetype i = 0;
        int bytes = 0;
        bool fits = true;
        while (i < rest.size()) {
            // Steps one code point at a time, so a surrogate pair is measured whole and never
            // split between pieces.
            const qsizetype step = rest.at(i).isHighSurrogate() && i + 1 < rest.size() ? 2 : 1;
            const int w = gbkWidth(rest.mid(i, step));
            // Limit 68 with "a" and then 34 CJK characters: after "a" and 33 of them the count is
            // 67, the next one would make 69, so the piece ends there and that character starts
            // the next piece.
            if (bytes + w > limitBytes) {
                fits = false;
                if (i == 0) // a single character wider than the limit still makes progress
                    i = step;
                break;
            }
            bytes += w;
            i += step;
        }
        // An empty line fits at once and yields one empty piece, so no line is ever dropped.
        if (fits) {
            pieces << rest;
            return pieces;
        }
        pieces << rest.left(i);
        rest = rest.mid(i);
    }
}

QString messageKindTitle(quint8 kind) {
    static const char *const prefixes[] = {"错误[", "警告[", "提示[", "帮助["};
    const quint8 k = normalKind(kind);
    // Kinds 4..6 reuse the prefixes of 0..2, so kind 3 is the only one that gets the fourth
    // prefix.
    const int base = k >= 4 ? k - 4 : k; // 4..6 look like 0..2
    return QString::fromUtf8(prefixes[base]) + QGuiApplication::applicationDisplayName() +
           QStringLiteral("]");
}

QColor messageKindColour(quint8 kind) {
    // Kind 0, kind 4 and every out-of-range kind fall to the default red.
    switch (normalKind(kind)) {
    case 1:
    case 5:
        return QColor(0x00, 0x00, 0x80);
    case 2:
    case 3:
    case 6:
        return QColor(0x00, 0x80, 0x80);
    default:
        return QColor(0xFF, 0x00, 0x00);
    }
}

TFXDias::TFXDias(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FXDias"));
    // Deleted after closing; done() unregisters it first, so instance() never returns a closing
    // dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(dialogFont());
    setFocusPolicy(Qt::StrongFocus);
    resize(DesignWidth, DesignHeight);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("PANT"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAutoFillBackground(true);
    m_title->setFont(titleFont());
    m_title->installEventFilter(this);

    m_body = new QLabel(this);
    m_body->setObjectName(QStringLiteral("Image1"));

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("PANB"));

    auto makeButton = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), m_strip);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false); // Enter is decided by keyPressEvent: only the focused button
        b->resize(ButtonWidth, ButtonHeight);
        // All three start hidden; layoutButtons shows those the request's bits ask for.
        b->hide();
        return b;
    };
    m_help = makeButton("BTHelp", "帮助(&H)");
    m_ok = makeButton("BTOK", "确定(&Y)");
    m_cancel = makeButton("BTCancel", "取消(&C)");
    setTabOrder(m_help, m_ok);
    setTabOrder(m_ok, m_cancel);
    // Results are 1 for OK and 2 for cancel; reject and the Esc fallback also give 2.
    connect(m_ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(m_help, &QPushButton::clicked, this, [this] {
        if (g_helpHandler)
            g_helpHandler(m_helpContext);
        else
            OpenHelp(m_helpContext);
    });

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // Starts in the long phase; only changeEvent starts the timer, on activation.
    m_timer->setInterval(BlinkOnMs);
    connect(m_timer, &QTimer::timeout, this, &TFXDias::blinkTick);

    if (g_instance) // one dialog per process: a second one replaces the first as the registered one
        g_instance->detach();
    g_instance = this;
}

TFXDias::~TFXDias() {
    detach();
}

TFXDias *TFXDias::instance() {
    return g_instance;
}

void TFXDias::setHelpHandler(std::function<void(qint32)> handler) {
    g_helpHandler = std::move(handler);
}

bool TFXDias::helpAnswers() {
    return bool(g_helpHandler) || HelpAvailable();
}

void TFXDias::detach() {
    if (g_instance == this) {
        g_instance = nullptr;
        // A closed dialog waits for its deferred deletion; it must not be found and reused.
        setObjectName(QString());
    }
}

QString TFXDias::titleText() const {
    return m_title->text();
}

void TFXDias::setMessage(const QString &text, quint8 kind, quint8 buttons, qint32 helpContext) {
    m_text = text;
    m_kind = kind;
    m_buttons = buttons;
    m_helpContext = helpContext;
    layoutTitle();
    layoutBody();
    layoutButtons();
}

void TFXDias::layoutTitle() {
    m_titleColour = messageKindColour(m_kind);
    showTitleColour(m_titleColour);
    const QString title = messageKindTitle(m_kind);
    m_title->setText(title);
    // Widens for a long title but never narrows; e.g. a 300 px title turns the design width 295
    // into 340.
    const int w = QFontMetrics(m_title->font()).horizontalAdvance(title) + 40;
    if (w > width()) resize(w, height());
}

void TFXDias::layoutBody() {
    QStringList lines = splitMessageLines(m_text);
    // A first line starting with "&" replaces the kind's title and is left out of the body.
    if (!lines.isEmpty() && lines.first().startsWith(u'&')) {
        m_title->setText(lines.takeFirst().mid(1)); // the dialog is not widened for this title
    }
    const QFontMetrics fm(font());
    // Measured on a CJK glyph so Chinese lines do not overlap, plus 8 px of leading.
    m_lineHeight = fm.size(Qt::TextSingleLine, QStringLiteral("高")).height() + 8;

    // Never below the design width, and never narrower than the title or an earlier message made
    // it.
    int w = qMax(width(), DesignWidth);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList pieces = wrapMessageLine(lines.at(i), WrapBytes);
        if (pieces.size() > 1) {
            lines[i] = pieces.first();
            lines.insert(i + 1, pieces.mid(1).join(QString())); // examined and cut again in its turn
        }
        // 96 px of margin beyond the line's own advance; a longer line widens the whole dialog.
        const int lw = fm.horizontalAdvance(lines.at(i)) + 96;
        if (lw > w) w = lw;
    }
    m_lines = lines;

    // One spare line plus 100 px for title, strip and margins: 3 lines of 24 px give 4*24+100=196,
    // capped 28 px short of the screen height.
    int h = int(lines.size() + 1) * m_lineHeight + 100;
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (scr && h > scr->geometry().height() - 28) h = scr->geometry().height() - 28;
    resize(w, h);

    m_title->setGeometry(0, 0, w, TitleBarHeight);
    m_strip->setGeometry(0, h - StripHeight, w, StripHeight);

    // The body is a picture of the lines, drawn once per layout.
    const QSize pic(qMax(1, w - 10), qMax(1, h - 100));
    // Drawn at the device pixel ratio so the text stays sharp on high-density screens.
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(pic * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(palette().color(QPalette::Window));
    {
        QPainter p(&pm);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        for (qsizetype j = 0; j < lines.size(); ++j) {
            // Lines start half a line down: line j spans j+0.5 to j+1.5 line heights.
            const int y = int(j) * m_lineHeight + m_lineHeight / 2;
            p.drawText(QRect(BodyLeft, y, pic.width() - BodyLeft, m_lineHeight), Qt::AlignLeft | Qt::AlignTop,
                       lines.at(j));
        }
    }
    m_body->setPixmap(pm);
    const int middle = h - TitleBarHeight - StripHeight;
    // The space between title bar and strip is h-74 and the picture h-100, so the picture sits 13
    // px below the title bar, at y 42.
    m_body->setGeometry(5, TitleBarHeight + (middle - pic.height()) / 2, pic.width(), pic.height());
}

void TFXDias::layoutButtons() {
    // Applied in bit order: a later bit's caption wins. Buttons are never hidden again here.
    if (m_buttons & 0x01) {
        m_ok->setText(QStringLiteral("确定(&Y)"));
        m_ok->show();
    }
    if (m_buttons & 0x02) {
        m_cancel->setText(QStringLiteral("取消(&C)"));
        m_cancel->show();
    }
    // Bits 0x04 and 0x08 only recaption OK: buttons 0x05 give a single OK button with the 0x04
    // caption.
    if (m_buttons & 0x04) {
        m_ok->setText(QStringLiteral("明白(&Y)"));
        m_ok->show();
    }
    if (m_buttons & 0x08) {
        m_ok->setText(QStringLiteral("是的(&Y)"));
        m_ok->show();
    }
    if (m_buttons & 0x10) {
        m_cancel->setText(QStringLiteral("不是(&C)"));
        m_cancel->show();
    }
    if ((m_buttons & 0x20) && helpAnswers()) m_help->show(); // a button that does nothing stays hidden

    const int W = width();
    const bool h = !m_help->isHidden(), o = !m_ok->isHidden(), c = !m_cancel->isHidden();
    // Vertically centred in the strip: (45-29)/2 = 8 px from its top.
    const int top = (StripHeight - ButtonHeight) / 2;
    const int count = int(h) + int(o) + int(c);
    // One button is centred, e.g. at width 295 it sits at x=(295-85)/2=105; with no button nothing
    // is moved.
    if (count == 1) {
        QPushButton *only = h ? m_help : o ? m_ok : m_cancel;
        only->move((W - only->width()) / 2, top);
    } else if (count == 3) {
        const int okLeft = (W - m_ok->width()) / 2;
        m_ok->move(okLeft, top);
        m_help->move(okLeft - m_help->width() - 1, top);
        m_cancel->move(okLeft + m_ok->width() + 1, top);
    } else if (count == 2 && h) {
        QPushButton *other = o ? m_ok : m_cancel;
        const int helpLeft = W / 2 - m_help->width() - 20;
        m_help->move(helpLeft, top);
        other->move(helpLeft + m_help->width() + 40, top);
    } else if (count == 2) {
        m_ok->move(W / 2 - m_ok->width() - 20, top);
        m_cancel->move(W / 2 + 20, top);
    }
    // Runs after the buttons are shown, since a hidden button cannot take focus.
    applyInitialFocus();
}

void TFXDias::applyInitialFocus() {
    const quint8 k = m_kind;
    // Kinds 4..6 focus cancel and kind 3 focuses help; otherwise the dialog keeps focus, and Enter
    // then presses a button only when a single non-help button is shown.
    if (!m_cancel->isHidden() && k >= 4 && k <= 6)
        m_cancel->setFocus(Qt::OtherFocusReason);
    else if (!m_help->isHidden() && k == 3)
        m_help->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void TFXDias::showTitleColour(const QColor &c) {
    // Recorded so that blinking compares against the colour last set rather than reading the
    // palette.
    m_shownColour = c;
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(pal);
}

void TFXDias::FlashTitle1() {
    if (m_shownColour != m_titleColour) showTitleColour(m_titleColour);
}

void TFXDias::FlashTitle5() {
    // Acts only while the title colour shows, so a repeated call does not flip back; red 255,0,0
    // becomes 0,255,255.
    if (m_shownColour == m_titleColour)
        showTitleColour(
            QColor(255 - m_titleColour.red(), 255 - m_titleColour.green(), 255 - m_titleColour.blue()));
}

void TFXDias::blinkTick() {
    // The title colour stays for BlinkOnMs (3000 ms), the complement for BlinkOffMs (200 ms); each
    // tick sets the length of the next phase.
    if (m_shownColour == m_titleColour) {
        FlashTitle5();
        m_timer->setInterval(BlinkOffMs);
    } else {
        FlashTitle1();
        m_timer->setInterval(BlinkOnMs);
    }
}

bool TFXDias::press(QPushButton *button) {
    // A hidden or disabled button is not clicked; the false result lets Esc fall back to closing
    // the dialog.
    if (button->isHidden() || !button->isEnabled()) return false;
    button->click();
    return true;
}

void TFXDias::keyPressEvent(QKeyEvent *event) {
    // The keypad flag is dropped so the keypad Enter counts as plain Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Y, C and H work alone or with Alt or Shift; the key is consumed even when its button is
    // absent.
    const bool plainOrAlt = mods == Qt::NoModifier || mods == Qt::AltModifier || mods == Qt::ShiftModifier;
    if (plainOrAlt) {
        switch (event->key()) {
        case Qt::Key_Y:
            press(m_ok);
            return;
        case Qt::Key_C:
            press(m_cancel);
            return;
        case Qt::Key_H:
            press(m_help);
            return;
        default:
            break;
        }
    }
    if (mods == Qt::NoModifier) {
        // A message with one button (a warning, a notice) is read and dismissed: Enter and Esc both
        // press that button, wherever the focus is.
        QPushButton *only = nullptr;
        int shown = 0;
        for (QPushButton *b : {m_help, m_ok, m_cancel})
            if (!b->isHidden()) ++shown, only = b;
        const int key = event->key();
        if (shown == 1 && only != m_help &&
            (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            press(only);
            return;
        }
        switch (key) {
        case Qt::Key_Escape:
            // Esc is the cancel button's key. A modal dialog without any button would otherwise be
            // impossible to leave, so there Esc closes it with the cancel result.
            if (!press(m_cancel) && isModal() && m_ok->isHidden() && m_help->isHidden()) done(2);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter presses only the focused button; with focus on the dialog itself it does
            // nothing.
            for (QPushButton *b : {m_help, m_ok, m_cancel})
                if (b->hasFocus()) {
                    press(b);
                    break;
                }
            return;
        default:
            break;
        }
    }
    // QDialog's own key handling is skipped for every key that reaches this point.
    QWidget::keyPressEvent(event);
}

void TFXDias::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The keys go to the message, not to the window that asked: without a window manager (or with one
    // that does not focus new windows) the asking window would take the next Enter and ask again.
    raise();
    activateWindow();
}

void TFXDias::changeEvent(QEvent *event) {
    // Each activation drops a drag left half-done, such as one whose release went elsewhere; the
    // blink timer starts on the first activation, and later ones leave its phase alone.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_dragging = false;
        m_dragOrigin = QPoint();
        if (!m_timer->isActive()) m_timer->start();
    }
    QDialog::changeEvent(event);
}

bool TFXDias::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_title) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton) {
                m_dragging = true;
                // A point inside the title label, which sits at the dialog's origin, so the global
                // position minus it gives the dialog's new top-left.
                m_dragOrigin = me->position().toPoint();
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (m_dragging) {
                move(me->globalPosition().toPoint() - m_dragOrigin);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton) {
                m_dragging = false;
                m_dragOrigin = QPoint();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFXDias::done(int result) {
    // Unregistered first, so code that reacts to the result already finds instance() null.
    detach();
    QDialog::done(result);
}

// Closing the window in any other way answers like the cancel button.
void TFXDias::reject() {
    done(2);
}

} // namespace lumvard
