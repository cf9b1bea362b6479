// "旅客信息上传" on both engines: it opens on the registrations due, codes by name; document numbers
// masked without "查看证件号码" in the list, its print and its spreadsheet, in full with it; "导出"
// writes the file and checks its right where it runs; a foreign guest's 临时住宿登记表; "导出本人资料".
#include "registration/Police.h"

#include "data/AppContext.h"
#include "data/registration/Registration.h"
#include "foundation/Clock.h"
#include "platform/gui/BandedReport.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridServices.h"
#include "support/DataModuleTest.h"
#include "support/ScriptedMessages.h"
#include "support/ShowWindow.h"
#include "support/XlsReadBack.h"

#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>

namespace lumvard::test {
namespace {

using namespace lumvard::registration;

// The arrival, at 14:20, comes before the clock SetUp fixes at 15:30 on the same day.
const QDateTime kArrival(QDate(2026, 3, 10), QTime(14, 20));
// One number in full and as an operator without the right sees it: 6 leading and 4 trailing digits
// kept, with 8 stars between.
const QString kFull = QStringLiteral("330106199003071236");
const QString kMasked = QStringLiteral("330106********1236");

// Each test has operator 1001 with 前台收银 and 旅客信息上传 but not 查看证件号码, and two check-ins. Check-in
// 00000001 holds 王五, already marked 已上传; check-in 00000002 holds 张三丰 and the passport holder 米勒,
// both due. Exports go into a temporary directory.
class PoliceTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        resetAppContext();
        clock = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 3, 10), QTime(15, 30)));
        AppContextRecord &ctx = AppContext();
        ctx.OrgName = QStringLiteral("西湖宾馆");
        ctx.ExcelDir = dir.filePath(QStringLiteral("Excel/"));
        ctx.UploadFolder = dir.filePath(QStringLiteral("police"));
        // The ten-character police code begins the export's file name.
        ctx.PoliceCode = QStringLiteral("3301060001");
        ctx.OperatorCode = QStringLiteral("1001");
        ctx.OperatorId = 1001;
        ctx.OperatorName = QStringLiteral("张三");
        openWith({QStringLiteral("CZYK"), QStringLiteral("RZK"), QStringLiteral("LKDJK")});
        if (HasFatalFailure()) return;
        run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_04) values (1001, '张三', :r)"),
            {{QStringLiteral("r"), QStringLiteral("前台收银;旅客信息上传;")}});
        run(QStringLiteral("insert into RZK (F104_01, F104_02, F104_15) values ('00000001', '0301', :at), "
                           "('00000002', '0302', :at)"),
            {{QStringLiteral("at"), kArrival}});
        Guest sent;
        sent.name = QStringLiteral("王五");
        sent.documentNo = QStringLiteral("440304198511205615");
        Guest main;
        main.name = QStringLiteral("张三丰");
        main.documentNo = kFull;
        Guest foreign;
        foreign.name = QStringLiteral("米勒");
        foreign.latinName = QStringLiteral("MUELLER ANNA");
        foreign.sex = kFemale;
        foreign.documentKind = DocumentCode::Passport;
        foreign.documentNo = QStringLiteral("C01X00T47");
        foreign.nationality = QStringLiteral("DEU");
        foreign.visaKind = QStringLiteral("L");
        foreign.visaValidUntil = QDate(2026, 6, 30);
        // Each stay is registered in its own transaction, committed before the next one.
        for (auto [no, guests] : {std::pair{"00000001", QList<Guest>{sent}},
                                  std::pair{"00000002", QList<Guest>{main, foreign}}}) {
            platform::Transaction t(db);
            RegisterGuests(db, QString::fromLatin1(no), kArrival, guests, QStringLiteral("1001"));
            t.commit();
        }
        // Only 王五's row is marked sent, which leaves two guests due.
        run(QStringLiteral("update LKDJK set F117_19='已上传' where F117_02='00000001'"));
    }
    void TearDown() override {
        // The window is destroyed first, while the clock and context it was opened with are still
        // set.
        w.reset();
        clock.reset();
        resetAppContext();
        DataModuleTest::TearDown();
    }
    void open() {
        w = std::make_unique<TFPolice>();
        ASSERT_TRUE(showAndActivate(w.get()));
    }
    // The whole rights string is replaced: the two existing rights are kept and 查看证件号码 is added.
    void grantViewing() {
        run(QStringLiteral("update CZYK set F107_04=:r"),
            {{QStringLiteral("r"), QStringLiteral("前台收银;旅客信息上传;查看证件号码;")}});
    }
    QToolButton *button(const char *name) { return w->findChild<QToolButton *>(QString::fromLatin1(name)); }
    // The field is read for every grid row, top to bottom, so a column can be compared as one
    // list.
    QStringList column(const char *field) {
        QStringList out;
        for (int r = 0; r < w->DBG->gridRowCount(); ++r)
            out << w->DBG->cellText(r, QString::fromLatin1(field));
        return out;
    }

    // Every exported file and folder lies here and is removed with it at the end of the test.
    QTemporaryDir dir;
    std::unique_ptr<ScopedClock> clock;
    std::unique_ptr<TFPolice> w;
};

// 张三丰 was registered with no sex, nationality or document kind set, yet shows 男, 居民身份证 and 中国.
// 米勒's DEU and passport read 德国 and 护照. 王五 has been sent and is not listed.
TEST_P(PoliceTest, OpensOnTheRegistrationsDueWithCodesByNameAndNumbersMasked) {
    open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("旅客信息上传"));
    EXPECT_EQ(column("F117_04"), (QStringList{QStringLiteral("张三丰"), QStringLiteral("米勒")}));
    EXPECT_EQ(column("F117_09"), (QStringList{kMasked, QStringLiteral("C0*****47")}));
    EXPECT_EQ(column("F117_05"), (QStringList{QStringLiteral("男"), QStringLiteral("女")}));
    EXPECT_EQ(column("F117_08"), (QStringList{QStringLiteral("居民身份证"), QStringLiteral("护照")}));
    EXPECT_EQ(column("F117_11"), (QStringList{QStringLiteral("中国"), QStringLiteral("德国")}));
    EXPECT_EQ(column("F117_18"), (QStringList{QStringLiteral("入住"), QStringLiteral("入住")}));
    EXPECT_EQ(column("F117_19"), (QStringList{QStringLiteral("待上传"), QStringLiteral("待上传")}));
}

TEST_P(PoliceTest, TheListItsPrintAndItsSpreadsheetMaskNumbersWithoutTheRightAndShowThemWithIt) {
    open();
    for (bool mayView : {false, true}) {
        SCOPED_TRACE(mayView);
        if (mayView) grantViewing();
        button("BQuery")->click(); // every registration; the right is read again
        // On the first pass the masked number must show and the full one nowhere; on the second
        // pass it is the other way round.
        const QString shown = mayView ? kFull : kMasked;
        const QString hidden = mayView ? kMasked : kFull;
        EXPECT_TRUE(column("F117_09").contains(shown));
        EXPECT_FALSE(column("F117_09").contains(hidden));
        platform::ScopedPreviewCapture previews;
        button("Bprint")->click();
        ASSERT_EQ(previews.count(), 1);
        // Every text of the laid-out print is joined one per line, so the number can be searched
        // for.
        const QString texts = previews.last().texts().join(u'\n');
        EXPECT_TRUE(texts.contains(shown)) << texts.toStdString();
        EXPECT_FALSE(texts.contains(kFull) && !mayView) << texts.toStdString();
        // The spreadsheet goes to ExcelDir under a fixed name, and the notice quotes its path
        // after \r\n.
        const QString path = dir.filePath(QStringLiteral("Excel/旅客登记表.xls"));
        {
            ScriptedMessages m;
            m.expectInfo(QStringLiteral("导出成功!\r\n") + path);
            button("BExcel")->click();
        }
        QString error;
        const auto sheet = ReadXlsFirstSheet(path, &error);
        ASSERT_TRUE(sheet) << error.toStdString();
        QStringList numbers;
        // The sheet's first row holds the headings, so there is one data row fewer than rows; each
        // data row is read under 证件号码.
        for (int r = 0; r + 1 < sheet->size(); ++r)
            numbers << XlsCellUnder(*sheet, QStringLiteral("证件号码"), r).value.toString();
        EXPECT_TRUE(numbers.contains(shown)) << numbers.join(u',').toStdString();
        EXPECT_FALSE(numbers.contains(hidden)) << numbers.join(u',').toStdString();
    }
}

TEST_P(PoliceTest, ExportWritesTheDueRegistrationsAndTheListEmpties) {
    open();
    // The file name is the police code followed by the clock's time: 3301060001 and 2026-03-10
    // 15:30:00 give 330106000120260310153000.txt.
    const QString file = dir.filePath(QStringLiteral("police/330106000120260310153000.txt"));
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("导出成功!共2条登记\r\n") + file);
        button("BExport")->click();
    }
    EXPECT_TRUE(QFileInfo::exists(file));
    // The two exported guests are no longer due, so the list empties. Three rows are now sent: the
    // earlier one and these two.
    EXPECT_EQ(w->DBG->gridRowCount(), 0);
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from LKDJK where F117_19='已上传'")).toInt(), 3);
    ScriptedMessages m;
    // A second export with nothing due writes nothing and says so.
    m.expectInfo(QStringLiteral("没有待上传的旅客登记!"));
    button("BExport")->click();
}

TEST_P(PoliceTest, ExportChecksItsRightWhenItRunsAndTellsAMissingSetting) {
    open();
    run(QStringLiteral("update CZYK set F107_04='前台收银;'")); // taken away after the window opened
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("您没有旅客信息上传的权限!"));
        // The click itself reads the rights, so the change is seen without reopening the window.
        button("BExport")->click();
    }
    run(QStringLiteral("update CZYK set F107_04='前台收银;旅客信息上传;'"));
    // With the right back, an empty police code is refused before anything is written.
    AppContext().PoliceCode.clear();
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("请先在配置文件中设置旅馆代码LvGuanDaiMa(10位字母或数字)!"));
        button("BExport")->click();
    }
    // Neither refusal marked a row as sent or created the upload folder.
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from LKDJK where F117_19='已上传'")).toInt(), 1);
    EXPECT_FALSE(QDir(AppContext().UploadFolder).exists());
}

TEST_P(PoliceTest, AForeignGuestsTemporaryStayFormPrintsFromTheRegistration) {
    open();
    // Row 0 is 张三丰, who holds a 居民身份证, so the form is refused for him.
    w->DBG->selectRow(0);
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("临时住宿登记表只为境外旅客填写!"));
        button("BForm")->click();
    }
    w->DBG->selectRow(1);
    platform::ScopedPreviewCapture previews;
    button("BForm")->click();
    ASSERT_EQ(previews.count(), 1);
    const platform::LaidOutReport &form = previews.last();
    EXPECT_EQ(form.title, QStringLiteral("境外人员临时住宿登记表"));
    const auto text = [&](const char *name) {
        const platform::PlacedItem *item = form.byName(QString::fromLatin1(name));
        return item ? item->text : QStringLiteral("<none>");
    };
    EXPECT_EQ(text("QRSurname"), QStringLiteral("MUELLER ANNA"));
    // The nationality prints as its name followed by its code.
    EXPECT_EQ(text("QRNation"), QStringLiteral("德国 DEU"));
    // The number is still masked, as the operator lacks 查看证件号码.
    EXPECT_EQ(text("QRDocNo"), QStringLiteral("C0*****47"));
    EXPECT_EQ(text("QRVisaUntil"), QStringLiteral("2026-06-30"));
    EXPECT_EQ(text("QRRoom"), QStringLiteral("0302"));
    // The hotel line takes OrgName from the context.
    EXPECT_EQ(text("QRHouse"), QStringLiteral("旅馆名称 Hotel: 西湖宾馆"));
}

TEST_P(PoliceTest, APersonsOwnRecordsGoOutOnlyToThoseWhoMaySeeTheNumbers) {
    open();
    // Without the right, exporting one person's records is refused outright rather than exported
    // masked.
    w->DBG->selectRow(0);
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("您没有查看证件号码的权限,不能导出本人资料!"));
        button("BSelf")->click();
    }
    grantViewing();
    const QString path = dir.filePath(QStringLiteral("张三丰.xls"));
    // The save dialog is answered with path instead of being shown.
    platform::ScopedFileDialogs dialogs;
    dialogs.answer(path);
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("导出成功!\r\n") + path);
        button("BSelf")->click();
    }
    QString error;
    const auto sheet = ReadXlsFirstSheet(path, &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    // Row 0 under each heading is the selected person, with the number in full.
    EXPECT_EQ(XlsCellUnder(*sheet, QStringLiteral("证件号码"), 0).value.toString(), kFull);
    EXPECT_EQ(XlsCellUnder(*sheet, QStringLiteral("姓名"), 0).value.toString(), QStringLiteral("张三丰"));
}

LUMVARD_ON_BOTH_ENGINES(PoliceTest);

} // namespace
} // namespace lumvard::test
