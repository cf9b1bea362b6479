// The guest registration on both engines: a stay's people written in the check-in's transaction,
// departure, correction from the row seen, cancellation, the returning guest, the kept period, a
// person's own records and the upgrade of a database made before the registration.
#include "data/registration/Registration.h"

#include "data/registration/CheckInGuests.h"
#include "data/stays/FrontDesk.h"

#include "data/SchemaCompletion.h"
#include "data/registration/IdNumber.h"
#include "foundation/Clock.h"
#include "support/DataModuleTest.h"
#include "support/XlsReadBack.h"

#include <QTemporaryDir>

using namespace lumvard;
using namespace lumvard::registration;

namespace {

// The arrival time carries seconds because the tests compare arrivedAt and leftAt exactly, and a
// departure time is read back to the second.
const QDateTime kArrival(QDate(2026, 3, 10), QTime(14, 20, 5));

// Only the name, number, address and ethnicity are set here, so any sex or birth date read back
// must come from the identity number itself.
Guest person(const char *name, const char *idNumber) {
    Guest g;
    g.name = QString::fromUtf8(name);
    g.documentNo = QString::fromLatin1(idNumber);
    g.address = QStringLiteral("浙江省杭州市西湖区文三路1号");
    g.ethnicity = QStringLiteral("01");
    return g;
}

// The passport number and the Latin name are typed in mixed case so the tests can show that
// registration stores both in upper case.
Guest foreigner() {
    Guest g;
    g.name = QStringLiteral("米勒");
    g.latinName = QStringLiteral("Mueller Anna");
    g.sex = kFemale;
    g.birthDate = QDate(1988, 4, 2);
    g.documentKind = DocumentCode::Passport;
    g.documentNo = QStringLiteral("c01x00t47");
    g.nationality = QStringLiteral("DEU");
    g.visaKind = QStringLiteral("L");
    g.visaValidUntil = QDate(2026, 6, 30);
    return g;
}

// Each test opens the operator, room, check-in and registration tables, and runs once on each
// engine, as registered at the end of the file.
class RegistrationTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        // A skipped or fatally failed base setup leaves no connection, so no tables are opened.
        if (IsSkipped() || HasFatalFailure()) return;
        openWith(
            {QStringLiteral("CZYK"), QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("LKDJK")});
    }

    // A check-in row as the check-in writes it (the other workstation's connection).
    void checkInRow(const char *no, const char *room, const char *guest, const char *word, const char *docNo,
                    const QDateTime &at, bool open) {
        // The row is written with plain SQL, as another workstation's check-in would write it. The
        // open flag is stored inverted: an open stay writes 否 into F104_16, and a finished one
        // writes 是.
        run(QStringLiteral(
                "insert into RZK (F104_01, F104_02, F104_09, F104_10, F104_11, F104_12, F104_14, F104_15, "
                "F104_16) values (:no, :room, :guest, :word, :doc, :addr, '1001', :at, :open)"),
            {{QStringLiteral("no"), QString::fromLatin1(no)},
             {QStringLiteral("room"), QString::fromLatin1(room)},
             {QStringLiteral("guest"), QString::fromUtf8(guest)},
             {QStringLiteral("word"), QString::fromUtf8(word)},
             {QStringLiteral("doc"), QString::fromLatin1(docNo)},
             {QStringLiteral("addr"), QStringLiteral("上海市")},
             {QStringLiteral("at"), at},
             {QStringLiteral("open"), open ? QStringLiteral("否") : QStringLiteral("是")}});
    }

    // RegisterGuests takes the list by reference and fills in what it assigns, such as each
    // person's registration number. The copy is returned after the commit so callers can read
    // those values back.
    QList<Guest> registerStay(const QString &checkInNo, QList<Guest> guests, const QDateTime &at = kArrival) {
        platform::Transaction t(dm->DBConn);
        RegisterGuests(dm->DBConn, checkInNo, at, guests, QStringLiteral("1001"));
        t.commit();
        return guests;
    }

    // The number of rows in the registration table LKDJK.
    int rows() { return scalarOf(QStringLiteral("select count(*) from LKDJK")).toInt(); }
    // The key registration columns, as one string in a fixed order, so a before-and-after
    // comparison catches any write at all.
    QString table() {
        return rowsOf(
            {"select F117_01, F117_02, F117_03, F117_04, F117_09, F117_17, F117_18, F117_19, F117_20 from "
             "LKDJK order by F117_01"});
    }
};

TEST_P(RegistrationTest, AStaysPeopleAreWrittenInTheCheckInsTransactionWithWhatTheirDocumentsSay) {
    const QList<Guest> written =
        registerStay(QStringLiteral("00000007"), {person("张三", "330106199003071236"),
                                                  person("李四", "11010519491231002x"), foreigner()});
    // Three people give a companion count of two, since the main guest is not counted.
    EXPECT_EQ(CompanionCount(written), 2);
    // StayGuests returns the people in the order they were given, and only the first is the main
    // guest.
    const QList<Guest> stay = StayGuests(db, QStringLiteral("00000007"));
    ASSERT_EQ(stay.size(), 3);
    EXPECT_TRUE(stay[0].mainGuest);
    EXPECT_EQ(stay[0].name, QStringLiteral("张三"));
    EXPECT_FALSE(stay[1].mainGuest);
    EXPECT_FALSE(stay[2].mainGuest);
    // Sex and birth date from the numbers; the number as checked (X in upper case).
    EXPECT_EQ(stay[0].sex, kMale);
    EXPECT_EQ(stay[0].birthDate, QDate(1990, 3, 7));
    EXPECT_EQ(stay[1].sex, kFemale);
    EXPECT_EQ(stay[1].birthDate, QDate(1949, 12, 31));
    EXPECT_EQ(stay[1].documentNo, QStringLiteral("11010519491231002X"));
    EXPECT_EQ(stay[2].documentNo, QStringLiteral("C01X00T47"));
    EXPECT_EQ(stay[2].latinName, QStringLiteral("MUELLER ANNA"));
    EXPECT_EQ(stay[2].visaValidUntil, QDate(2026, 6, 30));
    for (const Guest &g : stay) {
        EXPECT_EQ(g.arrivedAt, kArrival);
        EXPECT_FALSE(g.leftAt.isValid());
        EXPECT_EQ(g.upload.records, QStringLiteral("入住"));
        EXPECT_EQ(g.upload.status, QStringLiteral("待上传"));
    }
    // Registration numbers are eight digits wide and start from 00000001. The next stay continues
    // the same sequence (00000004), so numbering is not reset per check-in.
    EXPECT_EQ(
        QStringList({stay[0].number, stay[1].number, stay[2].number}),
        QStringList({QStringLiteral("00000001"), QStringLiteral("00000002"), QStringLiteral("00000003")}));
    // The next stay numbers on.
    const QList<Guest> next =
        registerStay(QStringLiteral("00000008"), {person("王五", "440304198511205615")});
    EXPECT_EQ(next[0].number, QStringLiteral("00000004"));
}

// The free room 0301 at a price of 180, so the check-in has a room to occupy.
TEST_P(RegistrationTest, ACheckInRowAndItsPeopleAreWrittenTogetherAndAgree) {
    run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values "
                       "('0301', '标准间', '三楼', '空房间', 180)"));
    QList<Guest> guests{person("张三", "330106199003071236"), person("李四", "11010519491231002X"),
                        foreigner()};
    CheckIn c;
    c.number = NextCheckInNumber(*dm);
    c.room = QStringLiteral("0301");
    c.standardPrice = c.actualPrice = 180;
    c.operatorCode = QStringLiteral("1001");
    c.checkedInAt = kArrival;
    ApplyMainGuest(c, guests);
    // RegisterCheckIn runs the callback inside its own transaction. The people are written
    // together with the check-in row, and a throw from the callback takes all of it back.
    ASSERT_TRUE(RegisterCheckIn(*dm, c, QStringLiteral("空房间"), [&] {
        RegisterGuests(dm->DBConn, c.number, c.checkedInAt, guests, c.operatorCode);
        return true;
    }));
    // The check-in row takes the main guest's name, document word and number, and F104_13 reads 2,
    // the same as CompanionCount for these three people.
    EXPECT_EQ(rowsOf({"select F104_09, F104_10, F104_11, F104_13 from RZK"}),
              QStringLiteral("张三|身份证|330106199003071236|2|\n"));
    EXPECT_EQ(StayGuests(db, c.number).size(), 3);
    // A person refused: neither the check-in nor anybody is written, and the room stays free.
    run(QStringLiteral("update FJK set F103_04='空房间'"));
    run(QStringLiteral("delete from RZK"));
    run(QStringLiteral("delete from FJRQK"));
    run(QStringLiteral("delete from SKLSK"));
    run(QStringLiteral("delete from LKDJK"));
    // The second number differs from a valid one only in its order digits, so its check character
    // no longer matches and RegisterGuests throws inside the check-in.
    QList<Guest> wrong{person("张三", "330106199003071236"), person("李四", "11010519491231003X")};
    CheckIn d = c;
    d.number = NextCheckInNumber(*dm);
    ApplyMainGuest(d, wrong);
    EXPECT_THROW(RegisterCheckIn(*dm, d, QStringLiteral("空房间"),
                                 [&] {
                                     RegisterGuests(dm->DBConn, d.number, d.checkedInAt, wrong,
                                                    d.operatorCode);
                                     return true;
                                 }),
                 Error);
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from RZK")).toInt(), 0);
    EXPECT_EQ(rows(), 0);
    // The refusal also undoes the room's change of state, not just the check-in and registration
    // rows.
    EXPECT_EQ(scalarOf(QStringLiteral("select F103_04 from FJK")).toString(), QStringLiteral("空房间"));
}

TEST_P(RegistrationTest, AFaultAtAnyStatementOfACheckInWithItsPeopleLeavesNothingOfIt) {
    run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values "
                       "('0301', '标准间', '三楼', '空房间', 180)"));
    // The snapshot covers all three tables touched, so a fault at any statement must leave each of
    // them as it was.
    const auto state = [&] {
        return rowsOf({"select F104_01, F104_13 from RZK", "select F103_04 from FJK",
                       "select F117_02, F117_04, F117_19 from LKDJK order by F117_01"});
    };
    // The whole check-in is built again on every run, taking a fresh number each time, so every
    // faulted attempt repeats the same statements.
    const int faults = faultAtEachStatement(
        [&] {
            QList<Guest> guests{person("张三", "330106199003071236"), person("李四", "11010519491231002X")};
            CheckIn c;
            c.number = NextCheckInNumber(*dm);
            c.room = QStringLiteral("0301");
            c.standardPrice = c.actualPrice = 180;
            c.operatorCode = QStringLiteral("1001");
            c.checkedInAt = kArrival;
            ApplyMainGuest(c, guests);
            return RegisterCheckIn(*dm, c, QStringLiteral("空房间"), [&] {
                RegisterGuests(dm->DBConn, c.number, c.checkedInAt, guests, c.operatorCode);
                return true;
            });
        },
        state);
    // After the faulted runs, one run completes and leaves exactly the two people registered.
    EXPECT_GE(faults, 4) << "the people's numbers and rows, the room, the check-in row";
    EXPECT_EQ(rows(), 2);
}

TEST_P(RegistrationTest, ARefusedPersonLeavesTheWholeStayUnwritten) {
    struct Refusal {
        QList<Guest> guests;
        QString message;
    };
    Guest noLatin = foreigner();
    noLatin.latinName.clear();
    Guest noName = person("", "330106199003071236");
    // The cases are a wrong check character, the same document twice in one stay, a 15-digit
    // number (its message gives the 18-digit form), a foreign guest with no Latin name, an empty
    // name and an empty list.
    const Refusal cases[] = {
        {{person("张三", "330106199003071236"), person("李四", "330106199003071237")},
         QStringLiteral("身份证号码校验位不符,请核对")},
        {{person("张三", "330106199003071236"), person("张三", "330106199003071236")},
         QStringLiteral("证件号码330106199003071236重复登记,请核对!")},
        {{person("张三", "330106900307123")},
         QStringLiteral("15位身份证已停止使用,请登记18位号码(对应号码330106199003071236)")},
        {{person("张三", "330106199003071236"), noLatin}, QStringLiteral("境外旅客请输入外文姓名!")},
        {{noName}, QStringLiteral("请输入旅客姓名!")},
        {{}, QStringLiteral("请登记入住的旅客!")},
    };
    for (const Refusal &c : cases) {
        // Each case commits its own transaction after the throw. The row count stays 0, so no
        // earlier person of a refused stay survives the commit.
        platform::Transaction t(dm->DBConn);
        QList<Guest> guests = c.guests;
        try {
            RegisterGuests(dm->DBConn, QStringLiteral("00000001"), kArrival, guests, QStringLiteral("1001"));
            ADD_FAILURE() << "accepted: " << c.message.toStdString();
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        t.commit();
        EXPECT_EQ(rows(), 0) << c.message.toStdString();
    }
    // Outside a transaction nothing is written either: the people belong to their check-in.
    QList<Guest> alone{person("张三", "330106199003071236")};
    // RegisterGuests throws its own Error when no transaction is open, and it writes nothing.
    EXPECT_THROW(
        RegisterGuests(dm->DBConn, QStringLiteral("00000001"), kArrival, alone, QStringLiteral("1001")),
        Error);
    EXPECT_EQ(rows(), 0);
}

// These refusals come from the table as platform::DbError, not from the checks. The first number
// repeats both the document and the main guest; the second is a new person who is still the main
// guest again, because a one-person list makes its only person the main guest.
TEST_P(RegistrationTest, TheTableRefusesASecondMainGuestOrTheSameDocumentTwiceInAStay) {
    registerStay(QStringLiteral("00000001"), {person("张三", "330106199003071236")});
    for (const char *doc : {"330106199003071236", "440304198511205615"}) {
        // A second call for the same stay (another workstation): the main guest again, or the same person.
        platform::Transaction t(dm->DBConn);
        QList<Guest> again{person("张三", doc)};
        EXPECT_THROW(
            RegisterGuests(dm->DBConn, QStringLiteral("00000001"), kArrival, again, QStringLiteral("1001")),
            platform::DbError)
            << doc;
    }
    EXPECT_EQ(rows(), 1);
}

TEST_P(RegistrationTest, DepartureCorrectionAndCancellationMoveTheRecordsDue) {
    const QList<Guest> stay =
        registerStay(QStringLiteral("00000001"),
                     {person("张三", "330106199003071236"), person("李四", "11010519491231002X")});
    // The check-in went out.
    run(QStringLiteral("update LKDJK set F117_19='已上传', F117_20=1"));
    Guest seen = *ReadGuest(db, stay[1].number);
    Guest corrected = seen;
    corrected.address = QStringLiteral("北京市东城区");
    // CorrectGuest takes the row as it was read and the edited copy. It returns true when written,
    // and it marks the record 修改, due for upload, with the new operator.
    EXPECT_TRUE(CorrectGuest(dm->DBConn, seen, corrected, QStringLiteral("1002"), kArrival.date()));
    Guest now = *ReadGuest(db, stay[1].number);
    EXPECT_EQ(now.address, QStringLiteral("北京市东城区"));
    EXPECT_EQ(now.upload.records, QStringLiteral("修改"));
    EXPECT_EQ(now.upload.status, QStringLiteral("待上传"));
    EXPECT_EQ(now.upload.attempts, 0);
    EXPECT_EQ(now.operatorCode, QStringLiteral("1002"));
    // A correction from the row as it was before: refused, nothing written.
    Guest late = seen;
    late.address = QStringLiteral("天津市");
    const QString before = table();
    // The row has already changed since seen was read. The correction is therefore refused with
    // false, and not a single column changes.
    EXPECT_FALSE(CorrectGuest(dm->DBConn, seen, late, QStringLiteral("1002"), kArrival.date()));
    EXPECT_EQ(table(), before);
    // A wrong number in a correction is refused as at the check-in.
    Guest typo = now;
    typo.documentNo = QStringLiteral("11010519491231003X");
    // A correction is checked the same way as a check-in: the wrong check character throws Error
    // with the shared message.
    try {
        CorrectGuest(dm->DBConn, now, typo, QStringLiteral("1002"), kArrival.date());
        ADD_FAILURE() << "accepted a wrong check character";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), kIdCheckDigitMessage);
    }

    // The milliseconds are dropped on storage, so leftAt reads back as 11:05:30.
    const QDateTime left(QDate(2026, 3, 12), QTime(11, 5, 30, 250));
    // The return value is the number of people whose departure was recorded. A second call finds
    // none still staying, returns 0 and keeps the first time.
    EXPECT_EQ(RecordDeparture(dm->DBConn, QStringLiteral("00000001"), left), 2);
    EXPECT_EQ(RecordDeparture(dm->DBConn, QStringLiteral("00000001"), left.addDays(1)), 0); // once
    const QList<Guest> gone = StayGuests(db, QStringLiteral("00000001"));
    EXPECT_EQ(gone[0].leftAt, QDateTime(QDate(2026, 3, 12), QTime(11, 5, 30)));
    EXPECT_EQ(gone[0].upload.records, QStringLiteral("退房"));
    // The corrected person's pending 修改 is combined with the departure into 修改退房, while the
    // untouched main guest just gets 退房.
    EXPECT_EQ(gone[1].upload.records, QStringLiteral("修改退房"));

    // A stay cancelled before anything went out leaves no row; one whose check-in went out, a departure.
    registerStay(QStringLiteral("00000002"), {person("王五", "440304198511205615"), foreigner()});
    // Only the main guest of stay 00000002 is marked as sent. The foreign companion is still
    // pending, so cancelling removes that row and keeps the main guest as a departure at the
    // cancellation time, returning 1.
    run(QStringLiteral("update LKDJK set F117_19='已上传' where F117_02='00000002' and F117_03='是'"));
    EXPECT_EQ(CancelStayRegistration(dm->DBConn, QStringLiteral("00000002"), kArrival.addSecs(600)), 1);
    const QList<Guest> cancelled = StayGuests(db, QStringLiteral("00000002"));
    ASSERT_EQ(cancelled.size(), 1);
    EXPECT_EQ(cancelled[0].upload.records, QStringLiteral("退房"));
    EXPECT_EQ(cancelled[0].leftAt, kArrival.addSecs(600));
}

TEST_P(RegistrationTest, CorrectionAndDepartureWriteNothingWhenAStatementFails) {
    const QList<Guest> stay =
        registerStay(QStringLiteral("00000001"),
                     {person("张三", "330106199003071236"), person("李四", "11010519491231002X")});
    run(QStringLiteral("update LKDJK set F117_19='已上传'"));
    const Guest seen = *ReadGuest(db, stay[0].number);
    // The address column F117_10 is added to the snapshot so that a correction half written would
    // show.
    const auto state = [this] { return table() + rowsOf({"select F117_10 from LKDJK order by F117_01"}); };
    EXPECT_GT(faultAtEachStatement(
                  [&] {
                      Guest c = seen;
                      c.address = QStringLiteral("南京市");
                      return CorrectGuest(dm->DBConn, seen, c, QStringLiteral("1001"), kArrival.date());
                  },
                  state),
              0);
    // The departure must survive at least two injected faults, and the last run must still depart
    // both people.
    EXPECT_GT(
        faultAtEachStatement(
            [&] { return RecordDeparture(dm->DBConn, QStringLiteral("00000001"), kArrival.addDays(1)) == 2; },
            state),
        1);
    // And at the commit.
    Guest c = *ReadGuest(db, stay[1].number);
    const Guest seen1 = c;
    c.address = QStringLiteral("苏州市");
    const QString before = state();
    // The statements all succeed and only the commit fails: the error surfaces as DbError and the
    // table is as before.
    dm->DBConn.failNextCommits(1);
    EXPECT_THROW(CorrectGuest(dm->DBConn, seen1, c, QStringLiteral("1001"), kArrival.date()),
                 platform::DbError);
    EXPECT_EQ(state(), before);
}

TEST_P(RegistrationTest, AStaysPeopleAreWrittenWholeOrNotAtAll) {
    registerStay(QStringLiteral("00000001"), {person("王五", "440304198511205615")});
    const auto state = [this] { return table(); };
    EXPECT_GT(faultAtEachStatement(
                  [&] {
                      registerStay(QStringLiteral("00000002"), {person("张三", "330106199003071236"),
                                                                person("李四", "11010519491231002X")});
                      return true;
                  },
                  state),
              1);
    // The earlier stay's one person plus the two of the stay that finally went through.
    EXPECT_EQ(rows(), 3);
    const QString before = state();
    // A commit that fails inside registerStay throws out of it, and the foreign guest is never
    // added.
    dm->DBConn.failNextCommits(1);
    EXPECT_THROW(registerStay(QStringLiteral("00000003"), {foreigner()}), platform::DbError);
    EXPECT_EQ(state(), before);
}

TEST_P(RegistrationTest, AReturningGuestIsKnownByTheNumberWithTheLatestStayAndTheCountOfStays) {
    // An unknown number gives no result, not an empty guest.
    EXPECT_FALSE(FindReturningGuest(dm->DBConn, QStringLiteral("330106199003071236")));
    Guest first = person("张三", "330106199003071236");
    first.address = QStringLiteral("杭州市旧址");
    registerStay(QStringLiteral("00000001"), {first}, kArrival.addDays(-400));
    Guest second = person("张三", "330106199003071236");
    second.address = QStringLiteral("杭州市新址");
    second.ethnicity = QStringLiteral("03");
    // The same number comes back as a companion in a later stay. The third stay, of another
    // person, is ten days before kArrival, so it is not the latest one overall.
    registerStay(QStringLiteral("00000002"), {person("李四", "11010519491231002X"), second}, kArrival);
    registerStay(QStringLiteral("00000003"), {person("王五", "440304198511205615")}, kArrival.addDays(-10));
    const std::optional<ReturningGuest> r =
        FindReturningGuest(dm->DBConn, QStringLiteral("330106199003071236"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->stays, 2);
    EXPECT_EQ(r->last.address, QStringLiteral("杭州市新址"));
    EXPECT_EQ(r->last.ethnicity, QStringLiteral("03"));
    // The count covers both stays, but the details come from the latest one by arrival, even
    // though the person was a companion there.
    EXPECT_EQ(r->last.checkInNo, QStringLiteral("00000002"));
    // A foreign passport typed in lower case finds its holder.
    registerStay(QStringLiteral("00000004"), {foreigner()});
    // The lookup trims blanks and upper-cases the number, matching how the passport was stored.
    const auto f = FindReturningGuest(dm->DBConn, QStringLiteral(" c01x00t47 "));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->last.latinName, QStringLiteral("MUELLER ANNA"));
    EXPECT_EQ(f->stays, 1);
}

TEST_P(RegistrationTest, RegistrationsPastTheKeptPeriodAreErasedAndCounted) {
    const QDate today(2026, 3, 10);
    const QDateTime longAgo(today.addYears(-4), QTime(10, 0));
    // Stays 1, 2 and 4 are closed check-ins arriving four years ago, stay 3 is still open, and
    // stay 5 has no check-in row at all.
    checkInRow("00000001", "0101", "甲", "身份证", "1", longAgo, false);
    checkInRow("00000002", "0102", "乙", "身份证", "2", longAgo, false);
    checkInRow("00000003", "0103", "丙", "身份证", "3", longAgo, true); // still staying
    checkInRow("00000004", "0104", "丁", "身份证", "4", longAgo, false);
    registerStay(QStringLiteral("00000001"), {person("甲", "330106199003071236")}, longAgo);
    registerStay(QStringLiteral("00000002"), {person("乙", "440304198511205615")}, longAgo); // never left
    registerStay(QStringLiteral("00000003"), {person("丙", "11010519491231002X")}, longAgo);
    registerStay(QStringLiteral("00000004"), {person("丁", "310115197810152474")}, longAgo);
    registerStay(QStringLiteral("00000005"), {person("戊", "510107200002290037")}, longAgo); // row gone
    RecordDeparture(dm->DBConn, QStringLiteral("00000001"), longAgo.addDays(2));
    // Left two years and a day ago: kept for three.
    RecordDeparture(dm->DBConn, QStringLiteral("00000004"),
                    QDateTime(today.addYears(-2).addDays(-1), QTime(9, 0)));
    // With three years kept, stay 1 (left four years ago), stay 2 (never departed, check-in
    // closed) and stay 5 (no check-in row) go. Stay 3 is kept while open, and stay 4 left only two
    // years and a day ago.
    EXPECT_EQ(EraseExpiredRegistrations(dm->DBConn, today, 3), 3);
    EXPECT_EQ(rowsOf({"select F117_02 from LKDJK order by F117_02"}),
              QStringLiteral("00000003|\n00000004|\n"));
    // With two years kept, stay 4's departure two years and a day ago is now past the period.
    EXPECT_EQ(EraseExpiredRegistrations(dm->DBConn, today, 2), 1);
    EXPECT_EQ(rowsOf({"select F117_02 from LKDJK"}), QStringLiteral("00000003|\n"));
}

// The night audit erases inside its close: the kept period it reads may be unset (0: three years), and
// a close that fails takes the erase back with it.
TEST_P(RegistrationTest, TheEraseDefaultsToThreeYearsAndGoesBackWithTheCallersTransaction) {
    const QDate today(2026, 3, 10);
    // The first stay left five years ago, less a day, so it is past three years; the second left
    // exactly three years ago.
    checkInRow("00000001", "0101", "甲", "身份证", "1", QDateTime(today.addYears(-5), QTime(10, 0)), false);
    checkInRow("00000002", "0102", "乙", "身份证", "2", QDateTime(today.addYears(-3), QTime(10, 0)), false);
    registerStay(QStringLiteral("00000001"), {person("甲", "330106199003071236")},
                 QDateTime(today.addYears(-5), QTime(10, 0)));
    registerStay(QStringLiteral("00000002"), {person("乙", "440304198511205615")},
                 QDateTime(today.addYears(-3), QTime(10, 0)));
    // Left three years ago to the day, in the afternoon: not yet past the period.
    RecordDeparture(dm->DBConn, QStringLiteral("00000001"),
                    QDateTime(today.addYears(-5).addDays(1), QTime(9, 0)));
    RecordDeparture(dm->DBConn, QStringLiteral("00000002"), QDateTime(today.addYears(-3), QTime(15, 0)));
    {
        // The transaction is never committed, so leaving the block takes back the erase of the
        // first stay.
        platform::Transaction close(dm->DBConn);
        EXPECT_EQ(EraseExpiredRegistrations(dm->DBConn, today, 0), 1);
        // The close fails after the erase: nothing goes.
    }
    EXPECT_EQ(rows(), 2);
    // A period of 0 is read as three years: the first stay goes, but the second, which left three
    // years ago to the day, is kept.
    EXPECT_EQ(EraseExpiredRegistrations(dm->DBConn, today, 0), 1);
    EXPECT_EQ(rowsOf({"select F117_02 from LKDJK"}), QStringLiteral("00000002|\n"));
    // One day later the second stay is past the period and goes too.
    EXPECT_EQ(EraseExpiredRegistrations(dm->DBConn, today.addDays(1), 0), 1);
    EXPECT_EQ(rows(), 0);
}

TEST_P(RegistrationTest, APersonsOwnRecordsGoToAFileInFull) {
    registerStay(QStringLiteral("00000001"), {person("张三", "330106199003071236")}, kArrival.addDays(-30));
    registerStay(QStringLiteral("00000002"),
                 {person("李四", "11010519491231002X"), person("张三", "330106199003071236")});
    // Only the person's own rows are returned, including the stay as a companion, oldest first.
    const QList<Guest> mine = PersonRegistrations(dm->DBConn, QStringLiteral("330106199003071236"));
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine[0].checkInNo, QStringLiteral("00000001"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("张三.xls"));
    WritePersonRecords(path, mine);
    QString error;
    const auto sheet = test::ReadXlsFirstSheet(path, &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    // The sheet has a header row and one row per registration.
    ASSERT_EQ(sheet->size(), 3);
    EXPECT_EQ(test::XlsCellUnder(*sheet, QStringLiteral("证件号码"), 1).value.toString(),
              QStringLiteral("330106199003071236"));
    // The file shows names from the code tables, not stored codes: the sex and ethnicity by name
    // and the document kind by its full name, not the short check-in word.
    EXPECT_EQ(test::XlsCellUnder(*sheet, QStringLiteral("性别"), 0).value.toString(), QStringLiteral("男"));
    EXPECT_EQ(test::XlsCellUnder(*sheet, QStringLiteral("民族"), 0).value.toString(), QStringLiteral("汉族"));
    EXPECT_EQ(test::XlsCellUnder(*sheet, QStringLiteral("证件类型"), 0).value.toString(),
              QStringLiteral("居民身份证"));
}

class RegistrationUpgradeTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("CZYK"), QStringLiteral("RZK")});
        // The registration table is dropped so that CompleteDatabase meets a database that does
        // not have it.
        run(QStringLiteral("drop table LKDJK")); // a database made before the registration
    }
};

// CompleteDatabase creates the table and gives each check-in row one main-guest registration,
// already marked 入住 and 已上传.
TEST_P(RegistrationUpgradeTest, EachCheckInGetsItsMainGuestAsAlreadySent) {
    ASSERT_FALSE(db.userTables().contains(QStringLiteral("LKDJK"), Qt::CaseInsensitive));
    const auto insert = [this](const char *no, const char *guest, const char *word, const char *doc,
                               bool open) {
        run(QStringLiteral(
                "insert into RZK (F104_01, F104_02, F104_09, F104_10, F104_11, F104_12, F104_14, F104_15, "
                "F104_16) values (:no, :room, :guest, :word, :doc, '杭州市', '1001', :at, :open)"),
            {{QStringLiteral("no"), QString::fromLatin1(no)},
             {QStringLiteral("room"), QString::fromLatin1(no).right(4)},
             {QStringLiteral("guest"), QString::fromUtf8(guest)},
             {QStringLiteral("word"), QString::fromUtf8(word)},
             {QStringLiteral("doc"), QString::fromLatin1(doc)},
             {QStringLiteral("at"), kArrival},
             {QStringLiteral("open"), open ? QStringLiteral("否") : QStringLiteral("是")}});
    };
    insert("00000001", "张三", "身份证", "330106199003071236", false);
    // The room is the last four characters of the check-in number.
    insert("00000002", "Smith", "护照", "E1234567", true);
    insert("00000003", "王五", "身份证", "330106199003071237", true); // a wrong number stays as it was
    CompleteDatabase(dm->DBConn);
    // Sex and birth date are filled only from a number that passes the check. The passport row and
    // the number with a wrong check character keep an empty sex, but their numbers are copied as
    // typed.
    EXPECT_EQ(
        rowsOf({"select F117_02, F117_03, F117_04, F117_05, F117_08, F117_09, F117_10, F117_18, F117_19 from "
                "LKDJK order by F117_02"}),
        QStringLiteral("00000001|是|张三|1|111|330106199003071236|杭州市|入住|已上传|\n"
                       "00000002|是|Smith||414|E1234567|杭州市|入住|已上传|\n"
                       "00000003|是|王五||111|330106199003071237|杭州市|入住|已上传|\n"));
    EXPECT_EQ(ReadGuest(db, QStringLiteral("00000001"))->birthDate, QDate(1990, 3, 7));
    EXPECT_EQ(ReadGuest(db, QStringLiteral("00000001"))->arrivedAt, kArrival);
    // A second start-up finds the table and writes nothing more.
    CompleteDatabase(dm->DBConn);
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from LKDJK")).toInt(), 3);
}

// Both fixtures are instantiated once for each database engine.
LUMVARD_ON_BOTH_ENGINES(RegistrationTest);
LUMVARD_ON_BOTH_ENGINES(RegistrationUpgradeTest);

} // namespace
