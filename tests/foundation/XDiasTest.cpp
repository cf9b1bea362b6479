// The message operations through the presenter seam: what each operation asks of the presenter and
// how it reads the answer.
#include "foundation/XDias.h"
#include "foundation/Errors.h"
#include "platform/Connection.h"

#include <QList>
#include <gtest/gtest.h>

#include "ToolPaths.h"
#include <ios>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

using namespace lumvard;

namespace {

// Records every request and answers with a fixed result; keeps a notice "on screen" like the
// real dialog does after a modeless request.
class RecordingPresenter final : public MessagePresenter {
public:
    // Saves whatever presenter was installed and puts itself in its place; the destructor puts the
    // saved one back, so presenters must end in the reverse order they were made.
    RecordingPresenter()
        : m_previous(messagePresenter()) {
        installMessagePresenter(this);
    }
    ~RecordingPresenter() override { installMessagePresenter(m_previous); }

    // Every request is recorded in order. A modeless dialog request puts a notice on screen and
    // returns the handle 4711; every other request returns answer.
    qintptr present(const MessageRequest &r) override {
        requests.append(r);
        if (r.channel == MessageRequest::Channel::Dialog && !r.modal) {
            notice = true;
            return 4711;
        }
        return answer;
    }
    // Counting calls lets tests check that a notice was dismissed exactly once.
    void destroyNotice() override {
        ++destroyed;
        notice = false;
    }
    bool noticeOnScreen() const override { return notice; }

    QList<MessageRequest> requests;
    // 1 is the first button, which AskConfirm reads as yes.
    qintptr answer = 1;
    bool notice = false;
    int destroyed = 0;

private:
    MessagePresenter *m_previous;
};

} // namespace

// AskConfirm's second argument picks KindInfoCancel when true and KindInfo when false, with Yes
// and No buttons either way; a modeless ShowInfo asks for no buttons at all.
TEST(XDias, OperationsAskForTheirKindButtonsAndMode) {
    struct Case {
        const char *name;
        std::function<void()> call;
        quint8 kind;
        quint8 buttons;
        bool modal;
    };
    const QList<Case> cases = {
        {"ShowWarning", [] { ShowWarning(QStringLiteral("x")); }, KindWarning, BtnUnderstood, true},
        {"ShowInfo modal", [] { ShowInfo(QStringLiteral("x")); }, KindInfo, BtnUnderstood, true},
        {"ShowInfo notice", [] { ShowInfo(QStringLiteral("x"), false); }, KindInfo, 0, false},
        {"AskConfirm defaultNo", [] { AskConfirm(QStringLiteral("x"), true); }, KindInfoCancel,
         BtnYes | BtnNo, true},
        {"AskConfirm defaultYes", [] { AskConfirm(QStringLiteral("x"), false); }, KindInfo, BtnYes | BtnNo,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh presenter per case, so requests holds only this call's request.
        RecordingPresenter p;
        c.call();
        ASSERT_EQ(p.requests.size(), 1);
        const MessageRequest &r = p.requests.first();
        EXPECT_EQ(r.channel, MessageRequest::Channel::Dialog);
        EXPECT_EQ(r.text, QStringLiteral("x"));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.buttons, c.buttons);
        EXPECT_EQ(r.modal, c.modal);
        EXPECT_EQ(r.helpContext, 0);
    }
}

// Only answer 1 means yes; 0, 2, 3 and a negative answer all read as no.
TEST(XDias, AskConfirmIsTrueOnlyForTheFirstButton) {
    const QList<std::pair<qintptr, bool>> answers = {
        {1, true}, {2, false}, {0, false}, {-1, false}, {3, false}};
    for (const auto &[answer, expected] : answers) {
        RecordingPresenter p;
        p.answer = answer;
        EXPECT_EQ(AskConfirm(QStringLiteral("删除吗?")), expected) << "answer " << answer;
    }
}

TEST(XDias, BlankInfoDestroysTheNoticeWithoutADialog) {
    // A null string, whitespace only, and control characters with a blank are all treated as
    // blank.
    for (const QString &blank : {QString(), QStringLiteral("  \t\r\n"), QStringLiteral("\x01 \x1f\x7f")}) {
        RecordingPresenter p;
        EXPECT_EQ(ShowInfo(QStringLiteral("正在备份..."), false), 4711);
        ASSERT_TRUE(p.notice);
        // A blank modeless ShowInfo closes the notice and returns 1 without asking the presenter,
        // so requests stays at the first notice.
        EXPECT_EQ(ShowInfo(blank, false), 1);
        EXPECT_EQ(p.destroyed, 1);
        EXPECT_FALSE(p.notice);
        EXPECT_EQ(p.requests.size(), 1) << "no dialog for a blank text";
    }
}

// The blank check does not trim what is shown: surrounding blanks and line breaks reach the
// presenter as given.
TEST(XDias, TextWithBlanksAroundIsShownUntrimmed) {
    RecordingPresenter p;
    ShowInfo(QStringLiteral("  完成 \r\n"));
    ASSERT_EQ(p.requests.size(), 1);
    EXPECT_EQ(p.requests.first().text, QStringLiteral("  完成 \r\n"));
}

TEST(XDias, ModalRequestOverANoticeReturnsTwoAndDestroysIt) {
    RecordingPresenter p;
    p.answer = 1;
    ShowInfo(QStringLiteral("正在处理..."), false);
    // With a notice on screen, a modal request closes it and returns 2 without being shown,
    // although the presenter would have answered 1.
    EXPECT_EQ(ShowWarning(QStringLiteral("出错了")), 2);
    EXPECT_EQ(p.destroyed, 1);
    EXPECT_FALSE(p.notice);
    EXPECT_EQ(p.requests.size(), 1) << "the warning is not shown";
    // With the notice gone the next modal request is shown again.
    EXPECT_TRUE(AskConfirm(QStringLiteral("继续吗?")));
    // This time the request reaches the presenter, whose answer 1 makes AskConfirm true.
    EXPECT_EQ(p.requests.size(), 2);
}

// A second modeless request is shown in place of the first notice and returns the same handle;
// nothing is destroyed.
TEST(XDias, ModelessRequestOverANoticeReusesIt) {
    RecordingPresenter p;
    ShowInfo(QStringLiteral("第一步..."), false);
    EXPECT_EQ(ShowInfo(QStringLiteral("第二步..."), false), 4711);
    EXPECT_EQ(p.destroyed, 0);
    ASSERT_EQ(p.requests.size(), 2);
    EXPECT_EQ(p.requests.last().text, QStringLiteral("第二步..."));
}

// The notice closes when WaitNotice is destroyed during stack unwinding, so an exception inside
// the work still removes it.
TEST(XDias, WaitNoticeClosesAlsoWhenTheWorkThrows) {
    RecordingPresenter p;
    try {
        WaitNotice wait(QStringLiteral("正在备份数据库..."));
        EXPECT_TRUE(p.notice);
        throw Error(QStringLiteral("备份失败"));
    } catch (const Error &) {
    }
    EXPECT_FALSE(p.notice);
    EXPECT_EQ(p.destroyed, 1);
}

// Error and system boxes bypass the dialog channel; the system box also carries its caption and
// icon.
TEST(XDias, ErrorAndSystemBoxesUseTheirChannels) {
    RecordingPresenter p;
    ShowErrorBox(QStringLiteral("无法转换"));
    ShowSystemBox(QStringLiteral("备份"), QStringLiteral("完成"), MessageRequest::Icon::Information);
    ASSERT_EQ(p.requests.size(), 2);
    EXPECT_EQ(p.requests[0].channel, MessageRequest::Channel::ErrorBox);
    EXPECT_EQ(p.requests[0].text, QStringLiteral("无法转换"));
    EXPECT_EQ(p.requests[1].channel, MessageRequest::Channel::SystemBox);
    EXPECT_EQ(p.requests[1].caption, QStringLiteral("备份"));
    EXPECT_EQ(p.requests[1].icon, MessageRequest::Icon::Information);
}

// runGuarded returns false after a throw and shows the project error's message, a std::exception's
// what(), or a fixed text for anything else.
TEST(XDias, RunGuardedShowsTheErrorsOwnMessage) {
    struct Case {
        std::function<void()> handler;
        const char *shown;
    };
    const QList<Case> cases = {
        {[] { throw Error(QStringLiteral("房间号不能为空")); }, "房间号不能为空"},
        {[] { throw std::runtime_error("bad number"); }, "bad number"},
        {[] { throw 42; }, "未知错误"},
    };
    for (const Case &c : cases) {
        RecordingPresenter p;
        EXPECT_FALSE(runGuarded(c.handler));
        ASSERT_EQ(p.requests.size(), 1);
        EXPECT_EQ(p.requests.first().channel, MessageRequest::Channel::ErrorBox);
        EXPECT_EQ(p.requests.first().text, QString::fromUtf8(c.shown));
    }
    RecordingPresenter quiet;
    // When nothing is thrown it returns true and shows nothing.
    EXPECT_TRUE(runGuarded([] {}));
    EXPECT_TRUE(quiet.requests.isEmpty());
}

namespace {

// Shuts the reporter down whatever a test leaves behind.
struct ReporterScope {
    // Shutting down in a destructor keeps a failed assertion from leaving the reporter installed
    // for later tests.
    ~ReporterScope() { Shut_XError(); }
};

// Derived from std::out_of_range so the tests can check that reports match by family, not by exact
// type, and still name the derived class in the detail.
struct DerivedRange : std::out_of_range {
    DerivedRange()
        : std::out_of_range("index 9") {}
};

} // namespace

// Without detail, each exception family gets a title line, an explanation and its message. A
// project error adds a code line, 0 by default, and a message starting with "&" stands as its own
// title. Database errors keep the database's message and show their code only when they have one.
// A system error code of -5 shows as its unsigned 32-bit value, 4294967296 - 5 = 4294967291.
// std::nullopt marks a family with no report text.
TEST(XExceptionP, ReportTextByClass) {
    struct Case {
        const char *name;
        std::function<void()> raise;
        std::optional<QString> text;
    };
    // Wraps a UTF-8 literal as the optional report text.
    const auto s = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
    const QList<Case> cases = {
        {"own error", [] { throw Error(QStringLiteral("库存不足")); },
         s("&自定义错误!\r\n库存不足\r\n错误代码:0")},
        {"own error with title", [] { throw Error(QStringLiteral("&备份\r\n失败")); },
         s("&备份\r\n失败\r\n错误代码:0")},
        {"conversion", [] { throw std::invalid_argument("stoi"); },
         s("&程序设计错误!\r\n类型转换或赋值时出错...\r\nstoi")},
        {"range", [] { throw std::out_of_range("at"); }, s("&系统错误!\r\n范围检查错误,越界...\r\nat")},
        {"derived range", [] { throw DerivedRange(); }, s("&系统错误!\r\n范围检查错误,越界...\r\nindex 9")},
        {"memory", [] { throw std::bad_alloc(); }, s("&内存堆错误!\r\n内存空间不够...\r\nstd::bad_alloc")},
        {"overflow", [] { throw std::overflow_error("x"); }, s("&系统错误!\r\n整数溢出...\r\nx")},
        {"system", [] { throw std::system_error(std::error_code(-5, std::generic_category()), "open"); },
         std::optional<QString>(QStringLiteral("&操作系统(Win32)错误!\r\nopen: ") +
                                QString::fromStdString(std::generic_category().message(-5)) +
                                QStringLiteral("\r\n由'RaiseLastWin32Error'获得的错误代码:4294967291"))},
        {"own error with a code", [] { throw Error(QStringLiteral("库存不足"), 17); },
         s("&自定义错误!\r\n库存不足\r\n错误代码:17")},
        {"database error keeps the database's message",
         [] {
             // The code is kept as given, whether a numeric driver code like this one or a
             // SQLSTATE with letters.
             throw platform::DbError(QStringLiteral("UNIQUE constraint failed: FJK.F103_01"),
                                     QStringLiteral("2067"));
         },
         s("UNIQUE constraint failed: FJK.F103_01\r\n错误代码:2067")},
        {"database error with a SQLSTATE",
         [] {
             throw platform::DbError(QStringLiteral("relation \"fjk\" does not exist"),
                                     QStringLiteral("42P01"));
         },
         s("relation \"fjk\" does not exist\r\n错误代码:42P01")},
        {"database error without a code", [] { throw platform::DbError(QStringLiteral("数据库未连接")); },
         s("数据库未连接")},
        {"dataset value that does not convert",
         [] { throw platform::FieldConversionError(QStringLiteral("'x' 不是有效的整数")); },
         s("&程序设计错误!\r\n类型转换或赋值时出错...\r\n'x' 不是有效的整数")},
        {"own conversion error", [] { throw ConversionError(QStringLiteral("'abc' 不是数值")); },
         s("&程序设计错误!\r\n类型转换或赋值时出错...\r\n'abc' 不是数值")},
        {"file not created", [] { throw FileError(FileError::Kind::Create, QStringLiteral("c")); },
         s("&数据流操作错误!\r\n创建文件流失败...\r\n可能是文件名错或权限不够...\r\nc")},
        {"file not opened", [] { throw FileError(FileError::Kind::Open, QStringLiteral("o")); },
         s("&数据流操作错误!\r\n打开文件流失败...\r\n未找到文件或文件数据不对...\r\no")},
        {"file damaged", [] { throw FileError(FileError::Kind::Read, QStringLiteral("r")); },
         s("&内存堆错误!\r\n装订过程失败...\r\n读取数据时出错,数据已损坏...\r\nr")},
        {"file not written", [] { throw FileError(FileError::Kind::Write, QStringLiteral("w")); },
         s("&内存堆错误!\r\n装订过程失败...\r\n保存数据时出错...\r\nw")},
        {"input/output",
         [] { throw std::ios_base::failure("io", std::error_code(5, std::generic_category())); },
         std::optional<QString>(
             QStringLiteral("&输入输出(InOut)错误!\r\n\r\n") +
             QString::fromUtf8(
                 std::ios_base::failure("io", std::error_code(5, std::generic_category())).what()) +
             QStringLiteral("错误代码:5"))},
        {"bad cast", [] { throw std::bad_cast(); },
         s("&程序错误!\r\n使用'As'运算时出错...\r\nstd::bad_cast")},
        {"length", [] { throw std::length_error("len"); },
         s("&系统错误!\r\n列表数据错误...\r\n可能是越界或重复...\r\nlen")},
        {"underflow", [] { throw std::underflow_error("u"); },
         s("&系统错误!\r\n浮点计算时出错!\r\n浮点数太小...\r\nu")},
        {"range error", [] { throw std::range_error("r"); }, s("&系统错误!\r\n范围检查错误,越界...\r\nr")},
        {"plain runtime error unchanged", [] { throw std::runtime_error("数据库出错"); }, s("数据库出错")},
        {"logic error of no precise class", [] { throw std::domain_error("d"); }, std::nullopt},
        {"no std::exception", [] { throw 42; }, std::nullopt},
    };
    // An exception not derived from std::exception is caught here and reported through a null
    // pointer.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            FAIL() << "nothing raised";
        } catch (const std::exception &e) {
            EXPECT_EQ(TXExceptionP::reportText(&e, false), c.text);
        } catch (...) {
            EXPECT_EQ(TXExceptionP::reportText(nullptr, false), c.text);
        }
    }
}

// With detail, the report appends ClassName and ClassParent; for the project's own classes the
// parent named is its project family (DatabaseError, ConversionError, Error), not a standard base.
TEST(XExceptionP, DetailNamesTheProjectsFamilies) {
    const platform::DbError db(QStringLiteral("x"), QStringLiteral("23505"));
    // A numeric SQLSTATE also reads as an integer code.
    EXPECT_EQ(db.code(), 23505);
    EXPECT_TRUE(TXExceptionP::reportText(&db, true)->endsWith(
        QStringLiteral("x\r\n错误代码:23505\r\nClassName:lumvard::platform::DbError; "
                       "ClassParent:lumvard::DatabaseError")));
    const platform::FieldConversionError value(QStringLiteral("v"));
    EXPECT_TRUE(TXExceptionP::reportText(&value, true)
                    ->endsWith(QStringLiteral("v\r\nClassName:lumvard::platform::FieldConversionError; "
                                              "ClassParent:lumvard::ConversionError")));
    const FileError file(FileError::Kind::Open, QStringLiteral("f"));
    EXPECT_TRUE(TXExceptionP::reportText(&file, true)
                    ->endsWith(QStringLiteral("ClassName:lumvard::FileError; ClassParent:lumvard::Error")));
}

// For standard classes the parent is the direct base, and a class in an anonymous namespace is
// named as such.
TEST(XExceptionP, DetailAppendsClassAndParent) {
    const std::out_of_range plain("at");
    EXPECT_TRUE(TXExceptionP::reportText(&plain, true)
                    ->endsWith(QStringLiteral(
                        "\r\nat\r\nClassName:std::out_of_range; ClassParent:std::logic_error")));
    const DerivedRange derived;
    EXPECT_TRUE(TXExceptionP::reportText(&derived, true)
                    ->endsWith(QStringLiteral("ClassName:(anonymous namespace)::DerivedRange; "
                                              "ClassParent:std::out_of_range")));
}

// Once started, guarded errors with a report text go to a modal error dialog with the detail
// appended, and the open notice is destroyed first, which is why requests holds the notice and the
// report.
TEST(XExceptionP, InstalledReporterShowsGuardedErrorsInTheDialog) {
    ReporterScope scope;
    RecordingPresenter p;
    ShowInfo(QStringLiteral("正在导入..."), false);
    ASSERT_EQ(Start_XError(nullptr), 1);
    EXPECT_FALSE(runGuarded([] { throw std::invalid_argument("abc"); }));
    EXPECT_FALSE(p.notice) << "the notice is destroyed before the report";
    ASSERT_EQ(p.requests.size(), 2);
    const MessageRequest &r = p.requests.last();
    EXPECT_EQ(r.channel, MessageRequest::Channel::Dialog);
    EXPECT_EQ(r.kind, KindError);
    EXPECT_EQ(r.buttons, BtnUnderstood);
    EXPECT_TRUE(r.modal);
    EXPECT_TRUE(
        r.text.startsWith(QStringLiteral("&程序设计错误!\r\n类型转换或赋值时出错...\r\nabc\r\nClassName:")));

    // A family without its precise class goes to the standard box, unchanged.
    runGuarded([] { throw std::domain_error("d"); });
    // A family with no report text falls back to the error box with its plain message.
    ASSERT_EQ(p.requests.size(), 3);
    EXPECT_EQ(p.requests.last().channel, MessageRequest::Channel::ErrorBox);
    EXPECT_EQ(p.requests.last().text, QStringLiteral("d"));

    // Shut down, errors go to the standard box again.
    EXPECT_EQ(Shut_XError(), 1);
    // After shutting down, even a family with a report text goes to the error box with its plain
    // message.
    runGuarded([] { throw std::invalid_argument("abc"); });
    EXPECT_EQ(p.requests.last().channel, MessageRequest::Channel::ErrorBox);
    EXPECT_EQ(p.requests.last().text, QStringLiteral("abc"));
}

// Start saves the handler it replaces; a second Start returns 1 without overwriting that saved
// handler with the reporter's own, so Shut restores the original and the guarded error reaches it
// once, with nothing shown.
TEST(XExceptionP, SecondStartKeepsTheFirstSavedHandler) {
    ReporterScope scope;
    int ownHandlerCalls = 0;
    setExceptionHandler([&ownHandlerCalls](const std::exception *) { ++ownHandlerCalls; });
    RecordingPresenter p;
    EXPECT_EQ(Start_XError(nullptr), 1);
    EXPECT_EQ(Start_XError(nullptr), 1);
    EXPECT_EQ(Shut_XError(), 1);
    runGuarded([] { throw std::runtime_error("x"); });
    EXPECT_EQ(ownHandlerCalls, 1) << "the handler from before the reporter is back";
    EXPECT_TRUE(p.requests.isEmpty());
    // Clears the handler so later tests run without it.
    setExceptionHandler({});
}

// Shutting down with nothing started still returns 1 and leaves no handler; Show_XError then uses
// the error box, and the dialog once a reporter is started.
TEST(XExceptionP, ShutAndShowWithoutReporter) {
    RecordingPresenter p;
    EXPECT_EQ(Shut_XError(), 1);
    EXPECT_FALSE(bool(exceptionHandler()));
    const std::invalid_argument e("abc");
    EXPECT_EQ(Show_XError(nullptr, &e), 1);
    ASSERT_EQ(p.requests.size(), 1);
    EXPECT_EQ(p.requests.first().channel, MessageRequest::Channel::ErrorBox);
    EXPECT_EQ(p.requests.first().text, QStringLiteral("abc"));

    ReporterScope scope;
    Start_XError(nullptr);
    EXPECT_EQ(Show_XError(nullptr, &e), 1);
    EXPECT_EQ(p.requests.last().channel, MessageRequest::Channel::Dialog);
}

// The four functions the executable exports by name for other modules, called as a foreign module
// would. The test links their definitions: a position-independent executable cannot be loaded as a
// library, so the test checks separately that the executable exports each name.
#include "exports/ExportedXDias.cpp"

#include <QProcess>

// The exported functions are called through the global namespace, as a foreign module would;
// Show_XDia takes GBK bytes and the presenter sees them decoded.
TEST(ExportedXDias, TheFourExportedFunctionsWork) {
    RecordingPresenter p;
    EXPECT_EQ(::Show_XDia(nullptr, "\xb7\xbf\xbc\xe4" /* 房间 in GBK */, KindInfo, BtnOk, 0, 1), 1);
    ASSERT_EQ(p.requests.size(), 1);
    EXPECT_EQ(p.requests[0].text, QStringLiteral("房间"));

    EXPECT_EQ(::Start_XError(nullptr), 1);
    const std::length_error e("len");
    EXPECT_EQ(::Show_XError(nullptr, &e), 1);
    ASSERT_EQ(p.requests.size(), 2);
    EXPECT_EQ(p.requests.last().channel, MessageRequest::Channel::Dialog);
    EXPECT_TRUE(p.requests.last().text.startsWith(QStringLiteral("&系统错误!\r\n列表数据错误")));
    EXPECT_EQ(::Shut_XError(), 1);
    EXPECT_EQ(::Show_XError(nullptr, &e), 1);
    EXPECT_EQ(p.requests.last().channel, MessageRequest::Channel::ErrorBox);

    QProcess nm;
    // nm -D --defined-only lists the dynamic symbols the executable defines; the check wants " T
    // name" to end a line, so a longer name that merely starts with it does not count.
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(LUMVARD_PATH)});
    // Allows 30 seconds; nm not finishing fails the test rather than leaving it waiting.
    ASSERT_TRUE(nm.waitForFinished(30000));
    const QString symbols = QString::fromLatin1(nm.readAllStandardOutput());
    for (const char *name : {"Show_XDia", "Start_XError", "Shut_XError", "Show_XError"})
        EXPECT_TRUE(symbols.contains(QStringLiteral(" T %1\n").arg(QLatin1String(name)))) << name;
}
