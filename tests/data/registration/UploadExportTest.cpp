// "导出" of the police upload on both engines: the file byte by byte against the common layout written
// out by hand, the rows marked only once the file is complete, a failed write, a fault at each
// statement and at the commit, and another province's layout as a data change.
#include "data/registration/UploadExport.h"

#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "support/DataModuleTest.h"
#include "support/ScopedUmask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace lumvard;
using namespace lumvard::registration;

namespace {

// Arrival stamped on the check-in rows and on every registered stay; it comes back in the expected
// lines as 202603101420.
const QDateTime kUploadArrival(QDate(2026, 3, 10), QTime(14, 20));
// With police code 3301060001 this gives the file name 330106000120260310153000.txt: the code
// followed by the export time as yyyyMMddHHmmss.
const QDateTime kExportAt(QDate(2026, 3, 10), QTime(15, 30, 0));

// The file the common layout gives for the stays of the test, field by field.
// 退房: type, guest code (22), departure.
// 入住: type, guest code (22), name (30), sex, ethnicity (2), birth date, document kind (3), number (18),
//       division (6), address (40), arrival, room (10), Latin name (40), nationality (3), visa kind (10),
//       visa valid until.
const char *const kExpectedLines[] = {
    "2"
    "3301060001000000000001"
    "202603111030",

    "1"
    "3301060001000000000002"
    "欧阳娜娜                      " // 4 characters: 8 bytes and 22 blanks
    "2"
    "01"
    "19491231"
    "111"
    "11010519491231002X"
    "110105"
    "A浙江省杭州市西湖区文三路一百二十三号华 " // cut at 39 bytes: the next character would not fit
    "202603101420"
    "0301      "
    "                                        "
    "   "
    "          "
    "        ",

    "1"
    "3301060001000000000003"
    "米勒                          "
    "2"
    "  "
    "19880402"
    "414"
    "C01X00T47         "
    "      "
    "                                        "
    "202603101420"
    "0301      "
    "MUELLER ANNA                            "
    "DEU"
    "L         "
    "20260630",
};

// Widths in the layout count GBK bytes, so each line is converted to GBK before it is compared,
// and each line ends in CRLF. That is why the line checks later allow one byte more than 35 and
// 214: splitting on '\n' leaves the '\r' on the line.
QByteArray expectedFile() {
    QByteArray out;
    for (const char *line : kExpectedLines)
        out += toGbk(QString::fromUtf8(line)) + "\r\n";
    return out;
}

// Only name, number, address and ethnicity are set here. The expected check-in line still carries
// 19491231 and 110105, and both can be read in the number itself.
Guest idCardHolder(const char *name, const char *number, const char *address = "") {
    Guest g;
    g.name = QString::fromUtf8(name);
    g.documentNo = QString::fromLatin1(number);
    g.address = QString::fromUtf8(address);
    g.ethnicity = QStringLiteral("01");
    return g;
}

// Sex, birth date, passport and visa are set here, with nothing for ethnicity or division. The
// expected line shows the Latin name in capitals and blank fields where nothing was set.
Guest uploadedForeigner() {
    Guest g;
    g.name = QStringLiteral("米勒");
    g.latinName = QStringLiteral("Mueller Anna");
    g.sex = kFemale;
    g.birthDate = QDate(1988, 4, 2);
    g.documentKind = DocumentCode::Passport;
    g.documentNo = QStringLiteral("C01X00T47");
    g.nationality = QStringLiteral("DEU");
    g.visaKind = QStringLiteral("L");
    g.visaValidUntil = QDate(2026, 6, 30);
    return g;
}

class UploadExportTest : public test::DataModuleTest {
protected:
    // The folder is a subfolder that does not exist yet, so the export has to create it. The
    // failed-write test relies on this by putting a plain file at that path first.
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("CZYK"), QStringLiteral("RZK"), QStringLiteral("LKDJK")});
        if (HasFatalFailure()) return;
        settings.folder = folder.filePath(QStringLiteral("police"));
        settings.policeCode = QStringLiteral("3301060001");
        settings.layout = ParseUploadLayout(CommonLayoutText());
    }

    // Room 0301 for stay 00000002 reappears in each of its check-in lines, padded to 10.
    void checkInRow(const char *no, const char *room) {
        run(QStringLiteral("insert into RZK (F104_01, F104_02, F104_15) values (:no, :room, :at)"),
            {{QStringLiteral("no"), QString::fromLatin1(no)},
             {QStringLiteral("room"), QString::fromLatin1(room)},
             {QStringLiteral("at"), kUploadArrival}});
    }

    // Registration runs inside a transaction that is committed here, so each stay's rows are in
    // place before the next step reads them.
    void registerStay(const char *no, QList<Guest> guests) {
        platform::Transaction t(dm->DBConn);
        RegisterGuests(dm->DBConn, QString::fromLatin1(no), kUploadArrival, guests, QStringLiteral("1001"));
        t.commit();
    }

    // 王五's check-in went out before; he has left. 欧阳娜娜 and a German guest are new.
    void stays() {
        // Order matters. 王五's row is registered first and then marked as sent, so only his
        // departure is due. The other two registrations come after that update and stay due as
        // check-ins, numbered 2 and 3.
        checkInRow("00000001", "0302");
        checkInRow("00000002", "0301");
        registerStay("00000001", {idCardHolder("王五", "440304198511205615")});
        run(QStringLiteral("update LKDJK set F117_19='已上传', F117_20=1"));
        registerStay("00000002", {idCardHolder("欧阳娜娜", "11010519491231002X",
                                               "A浙江省杭州市西湖区文三路一百二十三号华星时代"),
                                  uploadedForeigner()});
        RecordDeparture(dm->DBConn, QStringLiteral("00000001"), QDateTime(QDate(2026, 3, 11), QTime(10, 30)));
    }

    // Hidden files are listed too, so a leftover temporary file with a leading dot would make the
    // list differ.
    QStringList files() const {
        return QDir(settings.folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Columns in order: record kind, status, attempt count, failure reason, file name. Each value
    // is followed by '|'.
    QString states() {
        return rowsOf(
            {"select F117_01, F117_18, F117_19, F117_20, F117_21, F117_23 from LKDJK order by F117_01"});
    }

    QTemporaryDir folder;
    UploadSettings settings;
};

TEST_P(UploadExportTest, TheFileHoldsEachRecordInTheCommonLayoutAndTheRowsAreMarkedSent) {
    stays();
    // With the umask cleared, the mode checked below can come only from the export itself.
    test::ScopedUmask open(0); // the file holds document numbers: never for everybody to read
    const UploadOutcome outcome = ExportDueRegistrations(dm->DBConn, settings, kExportAt);
    EXPECT_EQ(outcome.sent, 3);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    ASSERT_EQ(files(), QStringList{QStringLiteral("330106000120260310153000.txt")});
    QFile file(QDir(settings.folder).filePath(files().first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, expectedFile()) << bytes.toStdString();
    // The User flags are masked out before comparing, so only owner and group bits are checked.
    // The file must be read-write for the owner, readable by the group, and give nothing to
    // others.
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.isEmpty()) continue;
        EXPECT_TRUE(line.size() == 35 + 1 || line.size() == 214 + 1) << line.toStdString();
    }
    EXPECT_EQ(states(), QStringLiteral("00000001|退房|已上传|1||330106000120260310153000.txt|\n"
                                       "00000002|入住|已上传|1||330106000120260310153000.txt|\n"
                                       "00000003|入住|已上传|1||330106000120260310153000.txt|\n"));
    EXPECT_EQ(DueRegistrationCount(dm->DBConn), 0);
    // Nothing due: no second file.
    const UploadOutcome again = ExportDueRegistrations(dm->DBConn, settings, kExportAt.addSecs(60));
    EXPECT_EQ(again.sent, 0);
    EXPECT_TRUE(again.file.isEmpty());
    EXPECT_EQ(files().size(), 1);
}

TEST_P(UploadExportTest, AFailedWriteMarksTheRowsFailedWithTheReasonAndTheNextExportSendsThem) {
    stays();
    // The folder's place is taken by a file: nothing can be written there.
    QFile blocker(settings.folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const UploadOutcome outcome = ExportDueRegistrations(dm->DBConn, settings, kExportAt);
    EXPECT_TRUE(outcome.file.isEmpty());
    EXPECT_EQ(outcome.sent, 0);
    EXPECT_EQ(outcome.failed, 3);
    EXPECT_FALSE(outcome.error.isEmpty());
    // The attempt count is 1 after the failed write; the retry below raises it to 2 and clears the
    // reason.
    EXPECT_EQ(rowsOf({"select F117_19, F117_20 from LKDJK order by F117_01"}),
              QStringLiteral("失败|1|\n失败|1|\n失败|1|\n"));
    EXPECT_FALSE(
        scalarOf(QStringLiteral("select F117_21 from LKDJK where F117_01='00000002'")).toString().isEmpty());
    ASSERT_TRUE(QFile::remove(settings.folder));
    const UploadOutcome retry = ExportDueRegistrations(dm->DBConn, settings, kExportAt.addSecs(60));
    EXPECT_EQ(retry.sent, 3);
    EXPECT_EQ(rowsOf({"select F117_18, F117_19, F117_20, F117_21 from LKDJK order by F117_01"}),
              QStringLiteral("退房|已上传|2||\n入住|已上传|2||\n入住|已上传|2||\n"));
}

TEST_P(UploadExportTest, WithoutThePoliceCodeOrFolderNothingIsWrittenOrMarked) {
    stays();
    const QString before = states();
    UploadSettings noCode = settings;
    // Eight digits where the file name and guest codes use a ten-digit code, so the export refuses
    // before writing anything.
    noCode.policeCode = QStringLiteral("33010600");
    EXPECT_THROW(ExportDueRegistrations(dm->DBConn, noCode, kExportAt), Error);
    UploadSettings noFolder = settings;
    noFolder.folder.clear();
    EXPECT_THROW(ExportDueRegistrations(dm->DBConn, noFolder, kExportAt), Error);
    EXPECT_EQ(states(), before);
    EXPECT_TRUE(files().isEmpty());
}

TEST_P(UploadExportTest, AFaultAtAnyStatementOrAtTheCommitLeavesNoFileAndTheRowsDue) {
    stays();
    // State here is the rows and the folder listing together, so a leftover file counts as a
    // change just like a changed row.
    const auto state = [this] { return states() + files().join(QLatin1Char(',')); };
    EXPECT_GT(faultAtEachStatement(
                  [&] { return ExportDueRegistrations(dm->DBConn, settings, kExportAt).sent == 3; }, state),
              1);
    // Only the run that went through leaves a file.
    EXPECT_EQ(files().size(), 1);
    // At the commit: the file written is taken back.
    run(QStringLiteral("update LKDJK set F117_19='待上传'"));
    QDir(settings.folder).removeRecursively();
    const QString before = state();
    // The file is written before the commit, so this check proves the export removes it again when
    // the commit fails.
    dm->DBConn.failNextCommits(1);
    EXPECT_THROW(ExportDueRegistrations(dm->DBConn, settings, kExportAt), platform::DbError);
    EXPECT_EQ(state(), before);
}

TEST_P(UploadExportTest, AnotherProvincesLayoutIsAFileOfTheSameForm) {
    stays();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("省格式.txt"));
    QFile layoutFile(path);
    ASSERT_TRUE(layoutFile.open(QIODevice::WriteOnly));
    // Each field is a name, a byte width and a source, with 右 for right alignment and 零 for zero
    // fill. [修改 U 同入住] reuses the check-in fields, and the [代码] sections map values, for example
    // document kind 414 to 93 and sex 2 to F.
    layoutFile.write(
        QStringLiteral(
            "# 某省的格式\n格式名称 = 某省\n编码 = GBK  # 或 UTF-8\n换行 = LF\n文件名 = "
            "LY{旅馆代码}_{时间:yyyyMMddHHmm}.dat\n"
            "[入住 I]\n记录类型 1 记录类型\n证件号码 20 证件号码 右\n证件类型 2 证件类型\n"
            "姓名 10 姓名\n性别 1 性别\n房间号 6 房间号 零\n国籍 3 国籍\n"
            "[修改 U 同入住]\n"
            "[退房 O]\n记录类型 1 记录类型\n证件号码 20 证件号码 右\n退房时间 8 退房时间:MMddHHmm\n"
            "[代码 证件类型]\n111 = 11\n414 = 93\n"
            "[代码 性别]\n1 = M\n2 = F\n")
            .toUtf8());
    layoutFile.close();
    settings.layout = LoadUploadLayout(path);
    const UploadOutcome outcome = ExportDueRegistrations(dm->DBConn, settings, kExportAt);
    ASSERT_EQ(files(), QStringList{QStringLiteral("LY3301060001_202603101530.dat")});
    QFile file(outcome.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Traced for the departure: O, then the 18-digit number right-aligned in 20, then 03111030 as
    // MMddHHmm, with LF endings. 欧阳娜娜 is 8 GBK bytes plus 2 blanks in the 10-wide name. Room 0301
    // is zero-filled to 000301. The first check-in shows CHN although no nationality was set on
    // that guest.
    EXPECT_EQ(fromGbk(file.readAll()), QStringLiteral("O  44030419851120561503111030\n"
                                                      "I  11010519491231002X11欧阳娜娜  F000301CHN\n"
                                                      "I           C01X00T4793米勒      F000301DEU\n"));
}

// Each message names the layout line at fault. The last one has no line because the check-in
// section never names a departure record.
TEST(UploadLayout, AFaultyLayoutIsRefusedNamingItsLine) {
    const std::pair<const char *, const char *> cases[] = {
        {"[入住 1]\n姓名 30 名字\n", "上传格式第2行: 没有\"名字\"这一取值"},
        {"[入住 1]\n姓名 x 姓名\n", "上传格式第2行: 宽度\"x\"不是1到1000的整数"},
        {"[入住 1]\n出生日期 8 出生日期\n", "上传格式第2行: \"出生日期\"需要日期格式,如 出生日期:yyyyMMdd"},
        {"编码 = BIG5\n", "上传格式第1行: 编码只能是GBK或UTF-8"},
        {"文件名 = police.txt\n", "上传格式第1行: 文件名应含有{时间:格式},以免两批同名"},
        {"[入住 1]\n姓名 30 姓名\n[修改 3 同退房]\n",
         "上传格式第3行: \"同退房\"应为\"同\"加上前面已有的记录"},
        {"[入住 1]\n姓名 30 姓名\n[修改 3 同入住]\n", "上传格式缺少\"退房\"记录的字段"},
    };
    for (const auto &[text, message] : cases) {
        try {
            ParseUploadLayout(QString::fromUtf8(text));
            // Reached only if parsing did not throw, meaning a faulty layout was accepted.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(message)) << text;
        }
    }
    // 214 is the sum of the check-in widths listed above the expected lines, which ties the
    // built-in layout to that hand-written line.
    EXPECT_EQ(ParseUploadLayout(CommonLayoutText()).lineWidth(UploadRecord::CheckIn), 214);
}

// Runs every fixture test above once per database engine.
LUMVARD_ON_BOTH_ENGINES(UploadExportTest);

} // namespace
