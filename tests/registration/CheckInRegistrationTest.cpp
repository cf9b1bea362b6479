// The people a check-in registers, as the check-in window takes them: the main guest and the
// companions "同住人" with sex and birth date from their 居民身份证 numbers, a wrong number refused, a
// returning guest filled from the last stay, and the foreign guests' 临时住宿登记表.
#include "data/AppContext.h"
#include "frontdesk/FrontDeskFixture.h"

#include "data/registration/Registration.h"
#include "frontdesk/DJroom.h"
#include "platform/gui/BandedReport.h"
#include "sales/GuestRegistration.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

namespace lumvard::test {
namespace {

using frontdesk::TFDJroom;
using Column = sales::GuestRegistration::Column;

// Each test starts in the check-in window with room 0301 picked and the two following fields set
// to 1 and 100. Every field is left through leave, so the window reacts as it would to an operator
// moving on. The helpers reach the companions grid through GBLKDJ.
class CheckInRegistrationTest : public WindowFixture<FrontDeskFixture, TFDJroom> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // A skipped or fatally failed base setup leaves no window to drive, so the steps stop
        // here.
        if (IsSkipped() || HasFatalFailure()) return;
        openWindow();
        pick(QStringLiteral("0301"));
        w->DB10405->setText(QStringLiteral("1"));
        leave(w->DB10405, w->DB10407);
        w->DB10407->setText(QStringLiteral("100"));
        leave(w->DB10407, w->DB10409);
    }
    sales::GuestRegistration &people() { return *w->GBLKDJ; }
    QTableWidget *grid() { return people().TZRGrid; }
    // Reads and writes go through the grid items, and the item must already exist at that row and
    // column. The tests rely on setting a cell's text to bring the same check and fill-in as
    // typing.
    QString cell(int row, Column c) { return grid()->item(row, c)->text(); }
    void setCell(int row, Column c, const QString &text) { grid()->item(row, c)->setText(text); }

    // The number is left before the address is typed, because leaving it may fill the address from
    // a previous stay; an address typed after that is kept.
    void mainGuest(const QString &name, const QString &number) {
        w->DB10409->setText(name);
        w->DB10411->setText(number);
        leave(w->DB10411, w->DB10412);
        w->DB10412->setText(QStringLiteral("浙江省杭州市西湖区"));
    }
    // A companion: the number typed last, as the operator fills a row.
    int companion(const QString &name, const QString &number,
                  const QString &kind = QStringLiteral("居民身份证")) {
        // The kind is set before the number because setting the number cell is what brings the
        // check and the fill-in, and the number is read under the kind it finds. The new row is
        // returned so its cells can be checked.
        const int row = people().addCompanion();
        setCell(row, Column::Name, name);
        setCell(row, Column::Kind, kind);
        setCell(row, Column::Number, number);
        return row;
    }
    // The question is answered yes and the success notice expected, so the click on BDJ runs the
    // registration through without a real dialog.
    void registerYes() {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入住登记成功!"));
        w->BDJ->click();
    }
};

TEST_P(CheckInRegistrationTest, ACheckInWithTwoCompanionsRecordsThreePeopleWithWhatTheirNumbersSay) {
    // In 330106199003071236 the birth date sits in digits 7 to 14 (1990-03-07). The 17th digit, 3,
    // is odd, so the guest is 男.
    mainGuest(QStringLiteral("张三"), QStringLiteral("330106199003071236"));
    EXPECT_EQ(people().DB11705->currentText(), QStringLiteral("男"));
    EXPECT_EQ(people().DB11707->text(), QStringLiteral("1990-03-07"));
    // The 17th digit here is 2, which is even, so 女. The lower-case x check character comes back
    // as X.
    const int li = companion(QStringLiteral("李四"), QStringLiteral("11010519491231002x"));
    EXPECT_EQ(cell(li, Column::Sex), QStringLiteral("女"));
    EXPECT_EQ(cell(li, Column::BirthDate), QStringLiteral("1949-12-31"));
    EXPECT_EQ(cell(li, Column::Number), QStringLiteral("11010519491231002X"));
    // A foreign guest: passport, nationality, Latin name and visa typed.
    const int mueller =
        companion(QStringLiteral("米勒"), QStringLiteral("C01X00T47"), QStringLiteral("护照"));
    setCell(mueller, Column::Sex, QStringLiteral("女"));
    setCell(mueller, Column::BirthDate, QStringLiteral("1988-04-02"));
    setCell(mueller, Column::Nationality, QStringLiteral("德国"));
    setCell(mueller, Column::LatinName, QStringLiteral("Mueller Anna"));
    setCell(mueller, Column::VisaKind, QStringLiteral("L"));
    setCell(mueller, Column::VisaUntil, QStringLiteral("2024-06-30"));
    // The count follows the grid, also when a row goes again.
    companion(QStringLiteral("王五"), QStringLiteral("440304198511205615"));
    // Three companions give 3; removing row 2, 王五, the third added, gives 2.
    EXPECT_EQ(w->DB10413->text(), QStringLiteral("3"));
    people().removeCompanion(2);
    EXPECT_EQ(w->DB10413->text(), QStringLiteral("2"));

    registerYes();
    const QString n = w->DB10401->text();
    // RZK gets a single row naming only the main guest; its last value, 2, is the count left after
    // the removal.
    EXPECT_EQ(rowsOf({"select F104_09, F104_10, F104_11, F104_13 from RZK"}),
              QStringLiteral("张三|身份证|330106199003071236|2|\n"));
    const QList<registration::Guest> stay = registration::StayGuests(db, n);
    // Three people: the main guest first, then the companions in grid order. 王五 was removed and is
    // not among them.
    ASSERT_EQ(stay.size(), 3);
    struct Expected {
        const char *name, *sex, *number, *nationality;
        QDate birth;
        bool main;
    };
    // Sex is stored as 1 or 2, an ID card holder's nationality as CHN, and 德国 as DEU.
    const Expected expected[] = {
        {"张三", "1", "330106199003071236", "CHN", QDate(1990, 3, 7), true},
        {"李四", "2", "11010519491231002X", "CHN", QDate(1949, 12, 31), false},
        {"米勒", "2", "C01X00T47", "DEU", QDate(1988, 4, 2), false},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stay[i].name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(stay[i].sex, QString::fromLatin1(expected[i].sex));
        EXPECT_EQ(stay[i].documentNo, QString::fromLatin1(expected[i].number));
        EXPECT_EQ(stay[i].nationality, QString::fromLatin1(expected[i].nationality));
        EXPECT_EQ(stay[i].birthDate, expected[i].birth);
        EXPECT_EQ(stay[i].mainGuest, expected[i].main);
        // Every person takes the stay's arrival time and starts as 待上传.
        EXPECT_EQ(stay[i].arrivedAt, startAt);
        EXPECT_EQ(stay[i].upload.status, QStringLiteral("待上传"));
    }
    // The Latin name is stored in upper case though it was typed as "Mueller Anna".
    EXPECT_EQ(stay[2].latinName, QStringLiteral("MUELLER ANNA"));

    // The foreign guest's form prints from the check-in, the passport number masked for an operator
    // without "查看证件号码".
    AppContext().OperatorName = QStringLiteral("张三");
    // Previews opened while the capture lives are kept for reading back; the one click on BLSZS
    // must lay out exactly one form.
    platform::ScopedPreviewCapture capture;
    w->BLSZS->click();
    ASSERT_EQ(capture.count(), 1);
    EXPECT_EQ(capture.last().byName(QStringLiteral("QRSurname"))->text, QStringLiteral("MUELLER ANNA"));
    // C01X00T47 keeps its first two and last two characters around five stars.
    EXPECT_EQ(capture.last().byName(QStringLiteral("QRDocNo"))->text, QStringLiteral("C0*****47"));
    EXPECT_EQ(capture.last().byName(QStringLiteral("QRRoom"))->text, QStringLiteral("0301"));
}

// 330106199003071237 differs from the accepted number only in its last, check, character, so its
// date and sex would read correctly, yet it is refused.
TEST_P(CheckInRegistrationTest, AWrongIdNumberIsRefusedWhereverItIsTyped) {
    // The main guest's number, when left: told, the focus back, nothing filled.
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("身份证号码校验位不符,请核对"));
        w->DB10409->setText(QStringLiteral("张三"));
        w->DB10411->setText(QStringLiteral("330106199003071237"));
        leave(w->DB10411, w->DB10412);
    }
    // After the message the focus goes back to the number field and the birth date stays empty.
    EXPECT_EQ(QApplication::focusWidget(), w->DB10411);
    EXPECT_TRUE(people().DB11707->text().isEmpty());
    // A companion's, when typed into the grid.
    {
        ScriptedMessages m;
        // The message counts grid rows from 1, so row 0 reads 第1行.
        m.expectInfo(QStringLiteral("同住人第1行:身份证号码校验位不符,请核对"));
        companion(QStringLiteral("李四"), QStringLiteral("110105194912310021"));
    }
    EXPECT_TRUE(cell(0, Column::Sex).isEmpty());
    // Registering refuses either before the question, and writes nothing.
    w->DB10412->setText(QStringLiteral("杭州市"));
    struct Case {
        const char *mainNumber;
        const char *message;
    };
    // The main number is checked before the companions: the second case passes the main guest and
    // is stopped at the companion row. In the third case, digits 7 to 14 read 1990-02-30, a day
    // that does not exist.
    const Case cases[] = {
        {"330106199003071237", "身份证号码校验位不符,请核对"},
        {"330106199003071236", "同住人第1行:身份证号码校验位不符,请核对"},
        {"330106199002301239", "身份证号码中的出生日期不存在,请核对"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mainNumber);
        w->DB10411->setText(QString::fromLatin1(c.mainNumber));
        ScriptedMessages m;
        m.expectInfo(QString::fromUtf8(c.message));
        w->BDJ->click();
    }
    // The refusal comes before the question, so neither RZK nor LKDJK gets a row.
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(rows(QStringLiteral("LKDJK")), 0);
    // Corrected, both register.
    w->DB10411->setText(QStringLiteral("330106199003071236"));
    setCell(0, Column::Number, QStringLiteral("11010519491231002X"));
    registerYes();
    // LKDJK gets a row per person: the main guest and the companion.
    EXPECT_EQ(rows(QStringLiteral("LKDJK")), 2);
}

TEST_P(CheckInRegistrationTest, ANumberSeenBeforeFillsThePersonFromTheLastStay) {
    registration::Guest before;
    before.name = QStringLiteral("米勒");
    before.documentKind = registration::DocumentCode::Passport;
    before.documentNo = QStringLiteral("C01X00T47");
    before.nationality = QStringLiteral("DEU");
    before.latinName = QStringLiteral("MUELLER ANNA");
    before.sex = registration::kFemale;
    before.birthDate = QDate(1988, 4, 2);
    before.address = QStringLiteral("Berlin");
    registration::Guest li;
    li.name = QStringLiteral("李四");
    li.documentNo = QStringLiteral("11010519491231002X");
    li.ethnicity = QStringLiteral("03");
    li.address = QStringLiteral("北京市西城区");
    // Two earlier stays with the same two people, 30 days before startAt, make each of them a
    // returning guest seen twice. Each stay is registered in its own committed transaction.
    for (const char *stayNo : {"00000090", "00000091"}) {
        QList<registration::Guest> stay{before, li};
        platform::Transaction t(db);
        registration::RegisterGuests(db, QString::fromLatin1(stayNo), startAt.addDays(-30), stay,
                                     QStringLiteral("1001"));
        t.commit();
    }
    // The main guest: the kind chosen, the number typed in lower case.
    w->DB10410->setCurrentText(QStringLiteral("护照"));
    w->DB10411->setText(QStringLiteral("c01x00t47"));
    leave(w->DB10411, w->DB10412);
    EXPECT_EQ(w->DB10409->text(), QStringLiteral("米勒"));
    EXPECT_EQ(w->DB10411->text(), QStringLiteral("C01X00T47"));
    EXPECT_EQ(w->DB10412->text(), QStringLiteral("Berlin"));
    EXPECT_EQ(people().DB11711->currentText(), QStringLiteral("德国"));
    EXPECT_EQ(people().DB11712->text(), QStringLiteral("MUELLER ANNA"));
    EXPECT_EQ(people().DB11705->currentText(), QStringLiteral("女"));
    EXPECT_EQ(people().LBStays->text(), QStringLiteral("回头客:已入住2次"));
    // A companion: what was typed stays (the name), the rest comes from the last stay.
    const int row = companion(QStringLiteral("李四"), QStringLiteral("11010519491231002X"));
    // The stored code 03 shows as 回族 in the grid.
    EXPECT_EQ(cell(row, Column::Ethnicity), QStringLiteral("回族"));
    EXPECT_EQ(cell(row, Column::Address), QStringLiteral("北京市西城区"));
    EXPECT_EQ(cell(row, Column::Stays), QStringLiteral("2"));
    // A number never seen fills nothing but what it says itself.
    const int other = companion(QStringLiteral("王五"), QStringLiteral("440304198511205615"));
    EXPECT_TRUE(cell(other, Column::Address).isEmpty());
    EXPECT_TRUE(cell(other, Column::Stays).isEmpty());
    EXPECT_EQ(cell(other, Column::Sex), QStringLiteral("男"));
}

// TEST_P needs an instantiation, and this macro gives one for the fixture.
LUMVARD_ON_BOTH_ENGINES(CheckInRegistrationTest);

} // namespace
} // namespace lumvard::test
