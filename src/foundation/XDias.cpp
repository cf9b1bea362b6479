/*
 * Routes every message, question and error report of the process to one replaceable presenter,
 * held in g_presenter, which falls back to a presenter that writes to standard error. Show_XDia
 * builds a dialog request and keeps a modal request from stacking over a modeless notice;
 * ShowInfo, ShowWarning and AskConfirm are thin wrappers around it. Exceptions caught by
 * runGuarded go to the installed exception handler or else to the standard error box. Start_XError
 * installs a handler that passes them to the TXExceptionP reporter, which gives each exception
 * class a fixed message; Shut_XError puts back the handler that was there before.
 */
#include "foundation/XDias.h"

#include "foundation/Errors.h"

#include <QCoreApplication>
#include <QHash>
#include <QTextStream>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <ios>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

namespace lumvard {
namespace {

// Presenter for processes without a window: the caption is printed only for a system box, then the
// text and any details.
class StderrPresenter final : public MessagePresenter {
public:
    qintptr present(const MessageRequest &r) override {
        QTextStream err(stderr);
        err << (r.channel == MessageRequest::Channel::SystemBox ? r.caption + QStringLiteral(": ")
                                                                : QString())
            << r.text << Qt::endl;
        if (!r.details.isEmpty()) err << r.details << Qt::endl;
        // Modal requests are answered with 2, the cancel result, so AskConfirm returns false under
        // this presenter; modeless ones get 1 as their non-zero notice handle.
        return r.modal ? 2 : 1;
    }
    void destroyNotice() override {}
    // It never keeps a notice, so Show_XDia never takes its early return while this presenter is
    // installed.
    bool noticeOnScreen() const override { return false; }
};

StderrPresenter g_default;
MessagePresenter *g_presenter = &g_default;

// The trimming test of ShowInfo: NUL through space count as blank, and so does the control
// category, such as 0x7F to 0x9F.
bool blankOrControl(QChar c) {
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

ExceptionHandler g_exceptionHandler;
std::unique_ptr<TXExceptionP> g_reporter;
// True between Start_XError and Shut_XError; it tells Start_XError that the reporter's saved
// handler already holds the handler from before the first installation.
bool g_reporterInstalled = false;

// Error subclasses give their text through message() rather than what(); a null pointer, which
// runGuarded passes for an exception that is no std::exception, gives the unknown-error text.
QString messageOf(const std::exception *e) {
    if (!e) return QStringLiteral("未知错误");
    if (const auto *own = dynamic_cast<const Error *>(e)) return own->message();
    return QString::fromUtf8(e->what());
}

// Demangles the dynamic type name by the Itanium ABI; when demangling fails the raw mangled name
// is returned. The buffer is freed in both cases, since free accepts a null pointer.
QString className(const std::exception &e) {
    const char *mangled = typeid(e).name();
    int status = 0;
    char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString out = QString::fromUtf8(status == 0 && name ? name : mangled);
    std::free(name);
    return out;
}

// The base class of each family that reportText recognises. It fills the ClassParent part of the
// detail line when the exception is exactly of its family's class; a name that is not listed, such
// as std::exception, gives the empty text.
QString parentOf(const QString &family) {
    static const QHash<QString, QString> parents = {
        {QStringLiteral("lumvard::Error"), QStringLiteral("std::runtime_error")},
        {QStringLiteral("lumvard::DatabaseError"), QStringLiteral("lumvard::Error")},
        {QStringLiteral("lumvard::FileError"), QStringLiteral("lumvard::Error")},
        {QStringLiteral("lumvard::ConversionError"), QStringLiteral("lumvard::Error")},
        {QStringLiteral("std::ios_base::failure"), QStringLiteral("std::system_error")},
        {QStringLiteral("std::system_error"), QStringLiteral("std::runtime_error")},
        {QStringLiteral("std::bad_alloc"), QStringLiteral("std::exception")},
        {QStringLiteral("std::bad_cast"), QStringLiteral("std::exception")},
        {QStringLiteral("std::invalid_argument"), QStringLiteral("std::logic_error")},
        {QStringLiteral("std::out_of_range"), QStringLiteral("std::logic_error")},
        {QStringLiteral("std::length_error"), QStringLiteral("std::logic_error")},
        {QStringLiteral("std::overflow_error"), QStringLiteral("std::runtime_error")},
        {QStringLiteral("std::underflow_error"), QStringLiteral("std::runtime_error")},
        {QStringLiteral("std::range_error"), QStringLiteral("std::runtime_error")},
        {QStringLiteral("std::runtime_error"), QStringLiteral("std::exception")},
    };
    return parents.value(family, QString());
}

} // namespace

void installMessagePresenter(MessagePresenter *presenter) {
    // A null pointer restores the standard-error presenter, so g_presenter is never null and the
    // other operations call it without checking.
    g_presenter = presenter ? presenter : &g_default;
}

MessagePresenter *messagePresenter() {
    return g_presenter;
}

qintptr Show_XDia(const QString &text, quint8 kind, quint8 buttons, qint32 helpContext, bool modal) {
    MessagePresenter *p = g_presenter;
    // The request text is not shown; the caller sees 2 as if the user had cancelled, so AskConfirm
    // returns false here.
    if (modal && p->noticeOnScreen()) {
        // One dialog per process: a modal request does not stack over a notice.
        p->destroyNotice();
        return 2;
    }
    MessageRequest r;
    r.text = text;
    r.kind = kind;
    r.buttons = buttons;
    r.helpContext = helpContext;
    r.modal = modal;
    return p->present(r);
}

int ShowWarning(const QString &text) {
    // Kind 1 with the single 明白 button, modal; the result is narrowed to int.
    return int(Show_XDia(text, KindWarning, BtnUnderstood, 0, true));
}

qintptr ShowInfo(const QString &text, bool modal) {
    // b and e move inward past blank and control characters: " ok\n" leaves b = 1, e = 3, a
    // non-empty span, and the original untrimmed text is shown; "\t\n" makes them meet.
    qsizetype b = 0, e = text.size();
    while (b < e && blankOrControl(text[b]))
        ++b;
    while (e > b && blankOrControl(text[e - 1]))
        --e;
    // Text that is blank only closes the notice and shows nothing; report and WaitNotice pass an
    // empty text to clear the screen this way.
    if (b == e) {
        g_presenter->destroyNotice();
        return 1;
    }
    // A modeless notice gets no buttons.
    return Show_XDia(text, KindInfo, modal ? BtnUnderstood : 0, 0, modal);
}

bool AskConfirm(const QString &text, bool defaultNo) {
    // True only when the presenter returns 1, the BTOK result of 是的; 不是, Esc, closing or a pending
    // notice give 2 and so false. defaultNo picks kind 6, with the focus on 不是.
    return Show_XDia(text, defaultNo ? KindInfoCancel : KindInfo, BtnYes | BtnNo, 0, true) == 1;
}

// Goes straight to the presenter, bypassing Show_XDia, so no notice check is made and the result
// is dropped.
void ShowErrorBox(const QString &message) {
    MessageRequest r;
    r.channel = MessageRequest::Channel::ErrorBox;
    r.text = message;
    r.icon = MessageRequest::Icon::Error;
    g_presenter->present(r);
}

void ShowSystemBox(const QString &caption, const QString &text, MessageRequest::Icon icon,
                   const QString &details) {
    MessageRequest r;
    r.channel = MessageRequest::Channel::SystemBox;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.details = details;
    g_presenter->present(r);
}

bool runGuarded(const std::function<void()> &handler) {
    try {
        handler();
        return true;
    } catch (const std::exception &e) {
        // A handler installed with setExceptionHandler decides what to show; without one the
        // message goes to the standard error box.
        if (g_exceptionHandler)
            g_exceptionHandler(&e);
        else
            showStandardException(&e);
    } catch (...) {
        // Anything that is no std::exception reaches the handler as nullptr, which messageOf turns
        // into the unknown-error text.
        if (g_exceptionHandler)
            g_exceptionHandler(nullptr);
        else
            showStandardException(nullptr);
    }
    return false;
}

ExceptionHandler exceptionHandler() {
    return g_exceptionHandler;
}

void setExceptionHandler(ExceptionHandler handler) {
    g_exceptionHandler = std::move(handler);
}

void showStandardException(const std::exception *e) {
    ShowErrorBox(messageOf(e));
}

std::optional<QString> TXExceptionP::reportText(const std::exception *e, bool detail) {
    // tail is a line break plus the exception's own message, so prefixed puts the fixed caption
    // lines first and the raised message on the last line.
    const QString tail = QStringLiteral("\r\n") + messageOf(e);
    auto prefixed = [&tail](const char *prefix) { return QString::fromUtf8(prefix) + tail; };
    QString message = messageOf(e);
    QString family; // the class the exception was recognised by
    bool known = true;

    // First match wins; more derived classes are tested before their families.
    if (!e) {
        // Returning no value for a null pointer also keeps className from being called on *e
        // below.
        known = false;
    } else if (dynamic_cast<const ConversionError *>(e)) {
        // Before the database family: a dataset's value that does not convert belongs to both.
        family = QStringLiteral("lumvard::ConversionError");
        message = prefixed("&程序设计错误!\r\n类型转换或赋值时出错...");
    } else if (const auto *db = dynamic_cast<const DatabaseError *>(e)) {
        // The database's own message, with the engine's own code (a SQLSTATE is no number).
        family = QStringLiteral("lumvard::DatabaseError");
        // The raised message is kept and the engine code appended when there is one, e.g. the
        // message, then "\r\n错误代码:" and the SQLSTATE.
        if (!db->engineCode().isEmpty()) message += QStringLiteral("\r\n错误代码:") + db->engineCode();
    } else if (const auto *file = dynamic_cast<const FileError *>(e)) {
        family = QStringLiteral("lumvard::FileError");
        switch (file->kind()) {
        case FileError::Kind::Create:
            message = prefixed("&数据流操作错误!\r\n创建文件流失败...\r\n可能是文件名错或权限不够...");
            break;
        case FileError::Kind::Open:
            message = prefixed("&数据流操作错误!\r\n打开文件流失败...\r\n未找到文件或文件数据不对...");
            break;
        case FileError::Kind::Read:
            message = prefixed("&内存堆错误!\r\n装订过程失败...\r\n读取数据时出错,数据已损坏...");
            break;
        case FileError::Kind::Write:
            message = prefixed("&内存堆错误!\r\n装订过程失败...\r\n保存数据时出错...");
            break;
        }
    } else if (const auto *own = dynamic_cast<const Error *>(e)) {
        family = QStringLiteral("lumvard::Error");
        const QString code = QStringLiteral("\r\n错误代码:") + QString::number(own->code());
        // A message already starting with '&' is kept as it stands: "&库存不足" with code 7 gives
        // "&库存不足\r\n错误代码:7"; any other message gets the 自定义错误 caption line first.
        message = own->message().startsWith(u'&')
                      ? own->message() + code
                      : QStringLiteral("&自定义错误!\r\n") + own->message() + code;
    } else if (const auto *io = dynamic_cast<const std::ios_base::failure *>(e)) {
        family = QStringLiteral("std::ios_base::failure");
        message = QStringLiteral("&输入输出(InOut)错误!\r\n\r\n") + messageOf(e) +
                  QStringLiteral("错误代码:") + QString::number(io->code().value());
    } else if (const auto *sys = dynamic_cast<const std::system_error *>(e)) {
        family = QStringLiteral("std::system_error");
        // The code is cast to an unsigned 32-bit number, so -1 prints as 4294967295.
        message = QStringLiteral("&操作系统(Win32)错误!\r\n") + messageOf(e) +
                  QStringLiteral("\r\n由'RaiseLastWin32Error'获得的错误代码:") +
                  QString::number(quint32(sys->code().value()));
    } else if (dynamic_cast<const std::bad_alloc *>(e)) {
        family = QStringLiteral("std::bad_alloc");
        message = prefixed("&内存堆错误!\r\n内存空间不够...");
    } else if (dynamic_cast<const std::bad_cast *>(e)) {
        family = QStringLiteral("std::bad_cast");
        message = prefixed("&程序错误!\r\n使用'As'运算时出错...");
    } else if (dynamic_cast<const std::invalid_argument *>(e)) {
        family = QStringLiteral("std::invalid_argument");
        message = prefixed("&程序设计错误!\r\n类型转换或赋值时出错...");
    } else if (dynamic_cast<const std::out_of_range *>(e)) {
        family = QStringLiteral("std::out_of_range");
        message = prefixed("&系统错误!\r\n范围检查错误,越界...");
    } else if (dynamic_cast<const std::length_error *>(e)) {
        family = QStringLiteral("std::length_error");
        message = prefixed("&系统错误!\r\n列表数据错误...\r\n可能是越界或重复...");
    } else if (dynamic_cast<const std::logic_error *>(e)) {
        known = false; // a logic error of no precise class
    } else if (dynamic_cast<const std::overflow_error *>(e)) {
        family = QStringLiteral("std::overflow_error");
        message = prefixed("&系统错误!\r\n整数溢出...");
    } else if (dynamic_cast<const std::underflow_error *>(e)) {
        family = QStringLiteral("std::underflow_error");
        message = prefixed("&系统错误!\r\n浮点计算时出错!\r\n浮点数太小...");
    } else if (dynamic_cast<const std::range_error *>(e)) {
        family = QStringLiteral("std::range_error");
        message = prefixed("&系统错误!\r\n范围检查错误,越界...");
    } else if (dynamic_cast<const std::runtime_error *>(e)) {
        // runtime_error itself and subclasses not tested above keep their raised message; only the
        // detail line can be added.
        family = QStringLiteral("std::runtime_error");
    } else {
        // Any other std::exception keeps its message as well.
        family = QStringLiteral("std::exception");
    }
    if (!known) return std::nullopt;
    // A std::out_of_range raised as such gives "ClassName:std::out_of_range;
    // ClassParent:std::logic_error"; a class derived from std::runtime_error gives its own name,
    // with the family it matched, std::runtime_error, as ClassParent.
    if (detail) {
        const QString name = className(*e);
        message += QStringLiteral("\r\nClassName:") + name + QStringLiteral("; ClassParent:") +
                   (name == family ? parentOf(family) : family);
    }
    return message;
}

void TXExceptionP::report(const std::exception *e) {
    // detail is true once Start_XError has run.
    const std::optional<QString> text = reportText(e, detail);
    if (!text) {
        // No value means a null pointer or a family without a precise class; the standard error
        // box shows it.
        showStandardException(e);
        return;
    }
    // Without this, Show_XDia would find the notice, destroy it and return 2 without showing the
    // report.
    ShowInfo(QString(), true); // no notice stays under the report
    Show_XDia(*text, KindError, BtnUnderstood, 0, true);
}

// An existing reporter is reused, so a second call only refreshes owner and detail.
int Start_XError(void *owner) {
    if (!g_reporter) {
        try {
            g_reporter = std::make_unique<TXExceptionP>();
        } catch (const std::bad_alloc &) {
            // Only allocation failure returns -1, and the handler is left untouched then.
            return -1;
        }
    }
    g_reporter->detail = true;
    g_reporter->owner = owner;
    // Installed twice, the reporter keeps the handler from before the first installation, so that
    // Shut_XError leaves a working handler behind.
    if (!g_reporterInstalled) g_reporter->saved = g_exceptionHandler;
    // The handler looks up g_reporter each time it runs and falls back to the standard error box
    // when the reporter is gone.
    g_exceptionHandler = [](const std::exception *e) {
        if (g_reporter)
            g_reporter->report(e);
        else
            showStandardException(e);
    };
    g_reporterInstalled = true;
    return 1;
}

int Shut_XError() {
    if (g_reporter) {
        // Puts back the handler saved at the first installation; without a reporter nothing
        // changes and 1 is still returned.
        g_exceptionHandler = g_reporter->saved;
        g_reporterInstalled = false;
        g_reporter.reset();
    }
    return 1;
}

int Show_XError(void *sender, const std::exception *e) {
    (void)sender;
    if (g_reporter) {
        g_reporter->report(e);
        return 1;
    }
    // Without an application object no box can be shown, so -1.
    if (!QCoreApplication::instance()) return -1;
    showStandardException(e);
    return 1;
}

WaitNotice::WaitNotice(const QString &text) {
    // Only text with a non-space character opens a notice; m_shown makes the destructor close only
    // a notice this object opened.
    if (!text.trimmed().isEmpty()) {
        ShowInfo(text, false);
        m_shown = true;
    }
}

WaitNotice::~WaitNotice() {
    // An empty text makes ShowInfo destroy the current notice; this also runs during stack
    // unwinding.
    if (m_shown) ShowInfo(QString(), true);
}

} // namespace lumvard
