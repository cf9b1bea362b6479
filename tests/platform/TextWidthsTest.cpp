#include "platform/TextWidths.h"
#include "platform/Command.h"
#include "platform/Query.h"
#include "support/Engines.h"

#include <QSqlQuery>

using namespace lumvard;
using namespace lumvard::platform;

namespace {

TEST(TextWidths, CountGbkBytes) {
    EXPECT_EQ(gbkWidth(QString()), 0);
    EXPECT_EQ(gbkWidth(QStringLiteral("0101")), 4);
    EXPECT_EQ(gbkWidth(QStringLiteral("新楼层")), 6);
    EXPECT_EQ(gbkWidth(QStringLiteral("A·B")), 4); // a GBK symbol outside the ideographs
    EXPECT_LT(gbkWidth(QStringLiteral("房😀")), 0);
}

// Every statement that writes text is held to the GBK width of its column, whichever way it reaches
// the database, before anything runs.
class StatementWidths : public lumvard::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        execScript(QStringLiteral(
            "CREATE TABLE FJK (F103_01 varchar(4) NOT NULL DEFAULT '0000', F103_02 varchar(8) NOT NULL "
            "DEFAULT '类别', F103_03 varchar(8) NOT NULL DEFAULT '楼层', F103_04 varchar(8) NOT NULL "
            "DEFAULT '状态', F103_05 float NOT NULL DEFAULT 0, PRIMARY KEY (F103_01));\n"
            "INSERT INTO FJK VALUES ('0101', '标准间', '一楼', '空房间', 180)"));
    }
    QString status() {
        return scalar(QStringLiteral("SELECT F103_04 FROM FJK WHERE F103_01='0101'")).toString();
    }
};

TEST_P(StatementWidths, WritesWiderThanTheColumnAreRefusedAndWriteNothing) {
    const QString tooWide = QStringLiteral("打扫中打扫中"); // 12 bytes, 6 characters, into 8 bytes
    const QString fits = QStringLiteral("打扫中");
    struct Case {
        const char *sql;
        const char *column; // named by the refusal; empty: the statement is accepted
        QVariantMap params;
    };
    const Case cases[] = {
        {"Update FJK set F103_04=:s Where F103_01=:r", "F103_04", {{"s", tooWide}, {"r", "0101"}}},
        {"update fjk set F103_02 = :c, f103_04=:s where F103_01=:r",
         "F103_04",
         {{"c", fits}, {"s", tooWide}, {"r", "0101"}}},
        {"UPDATE \"FJK\" SET F103_03=:s WHERE F103_01=:r", "F103_03", {{"s", tooWide}, {"r", "0101"}}},
        {"Update FJK set F103_04='打扫中打扫中' Where F103_01=:r", "F103_04", {{"r", "0101"}}},
        {"Insert into FJK (F103_01, F103_04) values (:r, :s)", "F103_04", {{"r", "0102"}, {"s", tooWide}}},
        {"insert into FJK (F103_01,F103_04) values ('01020', :s)", "F103_01", {{"s", fits}}},
        {"Update FJK set F103_04=:s Where F103_01=:r",
         "F103_04",
         {{"s", QStringLiteral("房😀")}, {"r", "0101"}}},
        // Values compared, not stored, are no concern of the width.
        {"Update FJK set F103_04=:s Where F103_01=:r and F103_04<>:long",
         "",
         {{"s", fits}, {"r", "0101"}, {"long", tooWide}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        if (*c.column == 0) {
            EXPECT_NO_THROW(Command::run(db, sql, c.params));
            continue;
        }
        try {
            Command::run(db, sql, c.params);
            ADD_FAILURE() << "accepted";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.column))) << e.message().toStdString();
        }
        EXPECT_EQ(status(), QStringLiteral("空房间"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM FJK")).toInt(), 1);
    }
    EXPECT_EQ(status(), fits);

    // A query run as a command goes the same way; so does a refusal inside an operation, which
    // then cannot commit half of itself.
    Query q(&db);
    q.setSql(QStringLiteral("Update FJK set F103_04=:s Where F103_01='0101'"));
    q.bindValue(QStringLiteral("s"), tooWide);
    EXPECT_THROW(q.execute(), DbError);
    {
        Transaction t(db);
        Command::run(db, QStringLiteral("Update FJK set F103_05=200"));
        EXPECT_THROW(Command::run(db, QStringLiteral("Update FJK set F103_02=:s"), {{"s", tooWide}}),
                     DbError);
        EXPECT_THROW(t.commit(), DbError);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT F103_05 FROM FJK")).toDouble(), 180);
}

LUMVARD_ON_BOTH_ENGINES(StatementWidths);

} // namespace
