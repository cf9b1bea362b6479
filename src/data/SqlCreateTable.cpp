#include "data/SqlCreateTable.h"

#include "data/DM.h"
#include "foundation/Errors.h"
#include "foundation/XDias.h"
#include "platform/Command.h"
#include "platform/Query.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <array>

namespace lumvard {

using platform::Engine;

namespace {

enum class Kind { Text, Float, Int, DateTime, Memo, Date };

struct ColumnDef {
    const char *name;
    Kind kind;
    int width; // Text only
    bool notNull;
    const char *deflt; // SQL literal of the default; nullptr for none
};

struct TableDef {
    const char *table;
    const char *description;
    const char *key;
    QList<ColumnDef> columns;
    // Partial unique indexes created with the table: {name, column, condition}.
    QList<std::array<const char *, 3>> uniqueWhere;
    // Checks the table is created with: {name, condition}.
    QList<std::array<const char *, 2>> checks = {};
};

const QList<TableDef> &tableDefs() {
    static const QList<TableDef> defs = {
        {"CZYK",
         "操作员定义表",
         "F107_01",
         {
             {"F107_01", Kind::Int, 0, true, "1000"},
             {"F107_02", Kind::Text, 8, true, "'新操作员'"},
             {"F107_03", Kind::Text, 12, false, nullptr},
             {"F107_04", Kind::Memo, 0, false, nullptr},
             // The password's hash (OperatorPasswords.h); F107_03 stays empty.
             {"F107_05", Kind::Text, 128, false, nullptr},
         },
         {}},
        {"LCK",
         "楼层定义表",
         "F101_01",
         {
             {"F101_01", Kind::Text, 3, true, "'-1'"},
             {"F101_02", Kind::Text, 8, true, "'新楼层'"},
         },
         {}},
        {"LBK",
         "类别定义表",
         "F102_01",
         {
             {"F102_01", Kind::Text, 3, true, "'-1'"},
             {"F102_02", Kind::Text, 8, true, "'新类别'"},
         },
         {}},
        {"FJK",
         "房间定义表",
         "F103_01",
         {
             {"F103_01", Kind::Text, 4, true, "'0000'"},
             {"F103_02", Kind::Text, 8, true, "'类别'"},
             {"F103_03", Kind::Text, 8, true, "'楼层'"},
             {"F103_04", Kind::Text, 8, true, "'状态'"},
             {"F103_05", Kind::Float, 0, true, "0"},
         },
         {}},
        {"RZK",
         "入住定义表",
         "F104_01",
         {
             {"F104_01", Kind::Text, 8, true, "'00000000'"},
             {"F104_02", Kind::Text, 4, true, "''"},
             {"F104_03", Kind::Text, 8, true, "''"},
             {"F104_04", Kind::Float, 0, true, "0"},
             {"F104_05", Kind::Float, 0, true, "1"},
             {"F104_06", Kind::Float, 0, true, "0"},
             {"F104_07", Kind::Float, 0, true, "0"},
             {"F104_08", Kind::Float, 0, true, "0"},
             {"F104_09", Kind::Text, 8, true, "''"},
             {"F104_10", Kind::Text, 8, true, "'身份证'"},
             {"F104_11", Kind::Text, 20, true, "''"},
             {"F104_12", Kind::Text, 50, true, "''"},
             {"F104_13", Kind::Int, 0, true, "0"},
             {"F104_14", Kind::Text, 8, true, "''"},
             {"F104_15", Kind::DateTime, 0, true, nullptr},
             {"F104_16", Kind::Text, 2, true, "'否'"},
             {"F104_17", Kind::Int, 0, true, "0"},
         },
         // A room has at most one guest checked in at a time, whichever workstation registers.
         {{"UX_RZK_OpenRoom", "F104_02", "F104_16='否'"}}},
        {"KRXFK",
         "客人消费定义表",
         "F105_01",
         {
             {"F105_01", Kind::Text, 8, true, "'00000000'"},
             {"F105_02", Kind::Text, 4, true, "''"},
             {"F105_03", Kind::Text, 10, true, "''"},
             {"F105_04", Kind::Text, 10, true, "''"},
             {"F105_05", Kind::Float, 0, true, "0"},
             {"F105_06", Kind::Float, 0, true, "0"},
             {"F105_07", Kind::Float, 0, true, "0"},
             {"F105_08", Kind::Text, 8, true, "''"},
             {"F105_09", Kind::DateTime, 0, true, nullptr},
             {"F105_10", Kind::DateTime, 0, true, nullptr},
             {"F105_11", Kind::Text, 7, true, nullptr},
         },
         {}},
        {"KRYDK",
         "客人预定定义表",
         "F106_01",
         {
             {"F106_01", Kind::Text, 8, true, "'00000000'"},
             {"F106_02", Kind::Text, 4, true, "'散客'"},
             {"F106_03", Kind::Text, 4, true, "''"},
             {"F106_04", Kind::Text, 8, true, "''"},
             {"F106_05", Kind::Text, 8, true, "''"},
             {"F106_06", Kind::Text, 20, true, "''"},
             {"F106_07", Kind::Text, 50, true, "''"},
             {"F106_08", Kind::Float, 0, true, "0"},
             {"F106_09", Kind::Text, 15, true, "''"},
             {"F106_10", Kind::Text, 8, true, "''"},
             {"F106_11", Kind::DateTime, 0, true, nullptr},
             {"F106_12", Kind::Memo, 0, false, nullptr},
             {"F106_13", Kind::Text, 2, true, "'否'"},
         },
         // A room is reserved by at most one open reservation at a time.
         {{"UX_KRYDK_OpenRoom", "F106_03", "F106_13='否'"}}},
        // The record of every correction made to the journals (see ChangeLog.h).
        {"JLXGK",
         "修改流水记录表",
         "F108_01",
         {
             {"F108_01", Kind::Int, 0, true, "0"},
             {"F108_02", Kind::DateTime, 0, true, nullptr},
             {"F108_03", Kind::Text, 8, true, "''"},
             {"F108_04", Kind::Text, 8, true, "''"},
             {"F108_05", Kind::Text, 8, true, "''"},
             {"F108_06", Kind::Text, 4, true, "''"},
             {"F108_07", Kind::Text, 8, true, "''"},
             {"F108_08", Kind::Memo, 0, false, nullptr},
             {"F108_09", Kind::Memo, 0, false, nullptr},
         },
         {}},
        // Advance bookings: a room for the nights from arrival to departure (see
        // data/calendar/AdvanceBookings).
        {"YDDK",
         "预订单表",
         "F109_01",
         {
             {"F109_01", Kind::Text, 8, true, "'00000000'"},
             {"F109_02", Kind::Text, 4, true, "''"},
             {"F109_03", Kind::Date, 0, true, nullptr},
             {"F109_04", Kind::Text, 8, true, "''"},
             {"F109_05", Kind::Text, 15, true, "''"},
             {"F109_06", Kind::Text, 8, true, "''"},
             {"F109_07", Kind::Text, 20, true, "''"},
             {"F109_08", Kind::Text, 50, true, "''"},
             {"F109_09", Kind::Float, 0, true, "0"},
             {"F109_10", Kind::Date, 0, true, nullptr},
             {"F109_11", Kind::Text, 6, true, "'预订'"},
             {"F109_12", Kind::Text, 8, true, "''"},
             {"F109_13", Kind::DateTime, 0, true, nullptr},
             {"F109_14", Kind::Memo, 0, false, nullptr},
             {"F109_15", Kind::Text, 8, false, nullptr},
             {"F109_16", Kind::Float, 0, true, "0"},
         },
         {},
         {{"CK_YDDK_Nights", "F109_10>F109_03"},
          {"CK_YDDK_Status", "F109_11 in ('预订','已入住','已取消','未到')"},
          {"CK_YDDK_Deposit", "F109_09>=0"}}},
        // The room calendar: one row per room and night held, whatever holds it. Its key is what keeps
        // two holders off one night, whichever window or workstation writes.
        {"FJRQK",
         "房间日历表",
         "F110_01, F110_02",
         {
             {"F110_01", Kind::Text, 4, true, nullptr},
             {"F110_02", Kind::Date, 0, true, nullptr},
             {"F110_03", Kind::Text, 4, true, nullptr},
             {"F110_04", Kind::Text, 8, true, "''"},
             // A stay's night, once settled: its share of the room revenue, and the settlement's number.
             {"F110_05", Kind::Float, 0, true, "0"},
             {"F110_06", Kind::Text, 8, true, "''"},
             // 1 on a night an open stay or reservation holds only because it was still open that day
             // (carried forward past the nights it was taken for), 0 on a night taken for it.
             {"F110_07", Kind::Int, 0, true, "0"},
             // On that last night, when the night audit had charged each of the stay's nights: what the
             // settlement charged beyond them (a half day, a late checkout), revenue of the settlement's day.
             {"F110_08", Kind::Float, 0, true, "0"},
         },
         {},
         {{"CK_FJRQK_Kind", "F110_03 in ('预订','预定','入住','维修')"}}},
        // Every login, refused login and exit (see LoginLog.h).
        {"DLRZK",
         "登录日志表",
         "F114_01",
         {
             {"F114_01", Kind::Int, 0, true, "0"},
             {"F114_02", Kind::DateTime, 0, true, nullptr},
             {"F114_03", Kind::Text, 10, true, "''"},
             {"F114_04", Kind::Text, 64, true, "''"},
             {"F114_05", Kind::Text, 8, true, "''"},
             // What a row is about beyond its result: the right a grant gave (see OperatorRights.h).
             {"F114_06", Kind::Text, 40, true, "''"},
         },
         {}},
        // The money ledger (see Ledger.h): every payment taken or paid back, never changed afterwards.
        {"SKLSK",
         "收款流水表",
         "F111_01",
         {
             {"F111_01", Kind::Text, 8, true, "'00000000'"},
             {"F111_02", Kind::DateTime, 0, true, nullptr},
             {"F111_03", Kind::Text, 8, true, "''"},
             {"F111_04", Kind::Text, 4, true, "''"},
             {"F111_05", Kind::Text, 10, true, "''"},
             {"F111_06", Kind::Float, 0, true, "0"},
             {"F111_07", Kind::Text, 4, true, "''"},
             {"F111_08", Kind::Text, 8, true, "''"},
             {"F111_09", Kind::Text, 4, true, "''"},
             {"F111_10", Kind::Text, 8, true, "''"},
             {"F111_11", Kind::Text, 8, true, "''"},
             {"F111_12", Kind::Text, 8, true, "''"},
             {"F111_13", Kind::Text, 50, true, "''"},
             // The business day the row belongs to (data/audit/BusinessDay); NULL only on a row an older
             // workstation wrote, which the next close dates.
             {"F111_14", Kind::Date, 0, false, nullptr},
         },
         // A payment is reversed at most once.
         {{"UX_SKLSK_Reversal", "F111_12", "F111_12<>''"}}},
        // What a guest consumed besides the room, charged to the stay and settled at checkout.
        {"XFRZK",
         "消费入帐表",
         "F112_01",
         {
             {"F112_01", Kind::Text, 8, true, "'00000000'"},
             {"F112_02", Kind::Text, 8, true, "''"},
             {"F112_03", Kind::Text, 4, true, "''"},
             {"F112_04", Kind::Text, 10, true, "''"},
             {"F112_05", Kind::Float, 0, true, "1"},
             {"F112_06", Kind::Float, 0, true, "0"},
             {"F112_07", Kind::Float, 0, true, "0"},
             {"F112_08", Kind::DateTime, 0, true, nullptr},
             {"F112_09", Kind::Text, 8, true, "''"},
             {"F112_10", Kind::Text, 4, true, "'否'"},
             {"F112_11", Kind::Text, 50, true, "''"},
             // The business day of the charge; the night a room charge is for (NULL for every other
             // row); what the row is: an extra charge "消费" or a room charge "房费".
             {"F112_12", Kind::Date, 0, false, nullptr},
             {"F112_13", Kind::Date, 0, false, nullptr},
             {"F112_14", Kind::Text, 4, true, "'消费'"},
         },
         // A stay's night is charged once, whoever closes the day and however often.
         {{"UX_XFRZK_Night", "F112_02, F112_13", "F112_13 is not null"}},
         {{"CK_XFRZK_Kind", "F112_14 in ('消费','房费')"}}},
        {"XFXMK",
         "消费项目表",
         "F113_01",
         {
             {"F113_01", Kind::Text, 3, true, "'-1'"},
             {"F113_02", Kind::Text, 10, true, "''"},
             {"F113_03", Kind::Float, 0, true, "0"},
         },
         // An item's name is what the income rows carry: two items of one name could not be told apart.
         {{"UX_XFXMK_Name", "F113_02", "F113_02<>''"}}},
        // The cashiers' handovers: each shift starts after the last payment its predecessor handed over.
        {"JBJLK",
         "交班记录表",
         "F115_01",
         {
             {"F115_01", Kind::Text, 8, true, "'00000000'"},
             {"F115_02", Kind::Text, 8, true, "''"},
             {"F115_03", Kind::DateTime, 0, true, nullptr},
             {"F115_04", Kind::Text, 8, true, "''"},
             {"F115_05", Kind::Float, 0, true, "0"},
             {"F115_06", Kind::Float, 0, true, "0"},
             {"F115_07", Kind::Float, 0, true, "0"},
         },
         {}},
        // The guest registration: one row per person per stay (see data/registration/Registration.h).
        // Texts are GBK widths; sex, ethnicity, document kind and nationality are codes
        // (data/registration/CodeTables.h).
        {"LKDJK",
         "旅客登记表",
         "F117_01",
         {
             {"F117_01", Kind::Text, 8, true, "'00000000'"}, {"F117_02", Kind::Text, 8, true, "''"},
             {"F117_03", Kind::Text, 2, true, "'否'"},       {"F117_04", Kind::Text, 30, true, "''"},
             {"F117_05", Kind::Text, 1, true, "''"},         {"F117_06", Kind::Text, 2, true, "''"},
             {"F117_07", Kind::Date, 0, false, nullptr},     {"F117_08", Kind::Text, 3, true, "''"},
             {"F117_09", Kind::Text, 20, true, "''"},        {"F117_10", Kind::Text, 50, true, "''"},
             {"F117_11", Kind::Text, 3, true, "'CHN'"},      {"F117_12", Kind::Text, 40, true, "''"},
             {"F117_13", Kind::Text, 10, true, "''"},        {"F117_14", Kind::Text, 20, true, "''"},
             {"F117_15", Kind::Date, 0, false, nullptr},     {"F117_16", Kind::DateTime, 0, true, nullptr},
             {"F117_17", Kind::DateTime, 0, false, nullptr}, {"F117_18", Kind::Text, 12, true, "'入住'"},
             {"F117_19", Kind::Text, 6, true, "'待上传'"},   {"F117_20", Kind::Int, 0, true, "0"},
             {"F117_21", Kind::Text, 60, true, "''"},        {"F117_22", Kind::DateTime, 0, false, nullptr},
             {"F117_23", Kind::Text, 60, true, "''"},        {"F117_24", Kind::Text, 8, true, "''"},
         },
         // One main guest per stay, and a document registered once per stay.
         {{"UX_LKDJK_Main", "F117_02", "F117_03='是'"},
          {"UX_LKDJK_Person", "F117_02, F117_08, F117_09", "F117_09<>''"}},
         {{"CK_LKDJK_Main", "F117_03 in ('是','否')"},
          {"CK_LKDJK_Status", "F117_19 in ('待上传','已上传','失败')"},
          {"CK_LKDJK_Left", "F117_17 is null or F117_17>=F117_16"}}},
        // The rooms' history: when each room number entered the house and when it left (see
        // data/rooms/RoomHistory), so that a day's rooms available are the rooms the house had that day.
        {"FBDK",
         "客房变动表",
         "F118_01, F118_02",
         {
             {"F118_01", Kind::Text, 4, true, nullptr},
             {"F118_02", Kind::Int, 0, true, "1"},
             {"F118_03", Kind::Date, 0, false, nullptr},
             {"F118_04", Kind::Date, 0, false, nullptr},
         },
         // A room number is in the house once at a time, whichever workstation adds it.
         {{"UX_FBDK_InHouse", "F118_01", "F118_04 is null"}},
         {{"CK_FBDK_Days", "F118_04>F118_03"}}},
        // The business days (see data/audit/BusinessDay): one open, the others closed by the night audit
        // with the day's totals as the close recorded them.
        {"YYRK",
         "营业日表",
         "F116_01",
         {
             {"F116_01", Kind::Date, 0, true, nullptr},     {"F116_02", Kind::Text, 6, true, "'营业中'"},
             {"F116_03", Kind::DateTime, 0, true, nullptr}, {"F116_04", Kind::DateTime, 0, false, nullptr},
             {"F116_05", Kind::Text, 8, true, "''"},        {"F116_06", Kind::Int, 0, true, "0"},
             {"F116_07", Kind::Int, 0, true, "0"},          {"F116_08", Kind::Int, 0, true, "0"},
             {"F116_09", Kind::Int, 0, true, "0"},          {"F116_10", Kind::Float, 0, true, "0"},
             {"F116_11", Kind::Float, 0, true, "0"},        {"F116_12", Kind::Memo, 0, false, nullptr},
             {"F116_13", Kind::Memo, 0, false, nullptr},    {"F116_14", Kind::Float, 0, true, "0"},
             {"F116_15", Kind::Float, 0, true, "0"},        {"F116_16", Kind::Int, 0, true, "0"},
             {"F116_17", Kind::Int, 0, true, "0"},          {"F116_18", Kind::Int, 0, true, "0"},
             {"F116_19", Kind::Int, 0, true, "0"},          {"F116_20", Kind::Int, 0, true, "0"},
             {"F116_21", Kind::Int, 0, true, "0"},          {"F116_22", Kind::Memo, 0, false, nullptr},
             {"F116_23", Kind::Int, 0, true, "0"},          {"F116_24", Kind::Memo, 0, false, nullptr},
         },
         // One day is open, whichever workstations close and open days.
         {{"UX_YYRK_Open", "F116_02", "F116_02='营业中'"}},
         {{"CK_YYRK_State", "F116_02 in ('营业中','已夜审')"},
          {"CK_YYRK_Closed",
           "(F116_02='营业中' and F116_04 is null) or (F116_02='已夜审' and F116_04 is not null)"}}},
        // Each room's clean state apart from its occupancy (see data/housekeeping/CleanState), with
        // the revision every write adds one to, so that a mark is written only from the state seen.
        {"QJZTK",
         "客房清洁表",
         "F120_01",
         {
             {"F120_01", Kind::Text, 4, true, nullptr},
             {"F120_02", Kind::Text, 10, true, "'干净'"},
             {"F120_03", Kind::Int, 0, true, "0"},
             {"F120_04", Kind::DateTime, 0, false, nullptr},
             {"F120_05", Kind::Text, 8, true, "''"},
         },
         {},
         {{"CK_QJZTK_State", "F120_02 in ('干净','脏','已打扫待查','已检查')"}}},
        // The super operator's password hash, one row (see data/security/SuperOperator.h).
        {"CJKLK",
         "超级操作员口令表",
         "F119_01",
         {
             {"F119_01", Kind::Text, 10, true, nullptr},
             {"F119_02", Kind::Text, 128, true, nullptr},
             {"F119_03", Kind::DateTime, 0, true, nullptr},
         },
         {},
         {{"CK_CJKLK_One", "F119_01='SuperOper'"}}},
    };
    return defs;
}

QString typeName(const ColumnDef &c, Engine engine) {
    const bool pg = engine == Engine::PostgreSQL;
    switch (c.kind) {
    case Kind::Text:
        return QStringLiteral("varchar(%1)").arg(c.width);
    case Kind::Float:
        return pg ? QStringLiteral("double precision") : QStringLiteral("float");
    case Kind::Int:
        return pg ? QStringLiteral("integer") : QStringLiteral("int");
    case Kind::DateTime:
        return pg ? QStringLiteral("timestamp(0) without time zone") : QStringLiteral("datetime");
    case Kind::Memo:
        return QStringLiteral("text");
    case Kind::Date:
        return QStringLiteral("date");
    }
    return {};
}

const TableDef *findDef(const QString &table) {
    for (const TableDef &d : tableDefs())
        if (table.compare(QLatin1String(d.table), Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

// Plain indexes created with their table: {table, name, columns}. The daily and period reports read
// each journal by its time; the income charts read the settlements by day and by month and add up
// their amounts, which the two pairs cover; the change log is read by its time.
const QList<std::array<const char *, 3>> &plainIndexes() {
    static const QList<std::array<const char *, 3>> indexes = {
        {"RZK", "IX_RZK_F104_15", "F104_15"},
        {"KRXFK", "IX_KRXFK_F105_09", "F105_09"},
        {"KRYDK", "IX_KRYDK_F106_11", "F106_11"},
        {"KRXFK", "IX_KRXFK_F105_10", "F105_10, F105_07"},
        {"KRXFK", "IX_KRXFK_F105_11", "F105_11, F105_07"},
        {"JLXGK", "IX_JLXGK_F108_02", "F108_02"},
        // A holder's nights are released and moved together; the arrivals are read by day. The
        // occupancy figures read each stay's first and last night and its room from this index alone.
        {"FJRQK", "IX_FJRQK_F110_04N", "F110_04, F110_03, F110_02, F110_01"},
        // The occupancy figures find the settlements no night names (not yet posted).
        {"FJRQK", "IX_FJRQK_F110_06", "F110_06"},
        {"FJRQK", "IX_FJRQK_F110_02", "F110_02, F110_03, F110_05, F110_06"},
        // Each carry on the server looks for the few nights carried lately (data/calendar/RoomNights).
        {"FJRQK", "IX_FJRQK_F110_07", "F110_07, F110_02"},
        {"YDDK", "IX_YDDK_F109_03", "F109_03, F109_11"},
        {"YDDK", "IX_YDDK_F109_02", "F109_02"},
        // The night audit reads the open bookings, however many bookings the history holds.
        {"YDDK", "IX_YDDK_F109_11", "F109_11, F109_03"},
        {"DLRZK", "IX_DLRZK_F114_02", "F114_02"},
        {"DLRZK", "IX_DLRZK_F114_03", "F114_03, F114_02"},
        // The ledger is read by day, by stay and by shift; the extras by stay.
        {"SKLSK", "IX_SKLSK_F111_02", "F111_02"},
        {"SKLSK", "IX_SKLSK_F111_09", "F111_09, F111_10"},
        {"SKLSK", "IX_SKLSK_F111_03", "F111_03, F111_01"},
        {"XFRZK", "IX_XFRZK_F112_02", "F112_02"},
        // The day's report and the close read the ledger and the charges by business day.
        {"SKLSK", "IX_SKLSK_F111_14", "F111_14"},
        {"XFRZK", "IX_XFRZK_F112_12", "F112_12"},
        // A returning guest is found by the document number, the latest stay first; a stay's people by
        // its check-in; the upload's list by its state; the kept period by the time of the stay.
        {"LKDJK", "IX_LKDJK_F117_09", "F117_09, F117_16"},
        {"LKDJK", "IX_LKDJK_F117_02", "F117_02"},
        {"LKDJK", "IX_LKDJK_F117_19", "F117_19"},
        {"LKDJK", "IX_LKDJK_F117_16", "F117_16"},
        {"LKDJK", "IX_LKDJK_F117_17", "F117_17"},
    };
    return indexes;
}

QString indexStatement(const QString &unique, const char *name, const QString &table, const char *columns,
                       const QString &where) {
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)%5")
        .arg(unique, QString::fromUtf8(name), table, QString::fromUtf8(columns), where);
}

// The indexes a table is created with: {name, statement}.
QList<QPair<QString, QString>> indexesOf(const TableDef &def) {
    const QString table = QString::fromUtf8(def.table);
    QList<QPair<QString, QString>> out;
    for (const auto &ix : def.uniqueWhere)
        out.append(
            {QString::fromUtf8(ix[0]), indexStatement(QStringLiteral("UNIQUE "), ix[0], table, ix[1],
                                                      QStringLiteral(" WHERE ") + QString::fromUtf8(ix[2]))});
    for (const auto &ix : plainIndexes())
        if (table == QLatin1String(ix[0]))
            out.append({QString::fromUtf8(ix[1]), indexStatement(QString(), ix[1], table, ix[2], QString())});
    return out;
}

// The guard of the rooms, made with the calendar (the tables it reads are there by then): a room with a
// guest in, an open reservation or booking, or a repair closure from today on is neither deleted nor
// renumbered, whichever program writes. On the server a booking holds the room's row while it takes its
// nights (see HoldNights), so a deletion waits for it and then finds them. {name, statement}, in order.
// The date is the server's (in the connection's UTC) or the local file's machine's.
QList<QPair<QString, QString>> roomGuards(Engine engine) {
    const QString held = QStringLiteral(
        "EXISTS (SELECT 1 FROM RZK WHERE F104_02=OLD.F103_01 AND F104_16='否') OR EXISTS (SELECT 1 "
        "FROM KRYDK WHERE F106_03=OLD.F103_01 AND F106_13='否') OR EXISTS (SELECT 1 FROM YDDK "
        "WHERE F109_02=OLD.F103_01 AND F109_11='预订') OR EXISTS (SELECT 1 FROM FJRQK WHERE "
        "F110_01=OLD.F103_01 AND F110_03<>'入住' AND F110_02>=%1)");
    const QString message = QStringLiteral("有未结束的入住、预订、预定或维修,不能删除或修改房间号!");
    if (engine == Engine::PostgreSQL)
        return {
            {QStringLiteral("lumvard_room_in_use"),
             QStringLiteral(
                 "CREATE OR REPLACE FUNCTION lumvard_room_in_use() RETURNS trigger LANGUAGE plpgsql "
                 "AS $$ BEGIN IF TG_OP='UPDATE' AND NEW.F103_01=OLD.F103_01 THEN RETURN NEW; END "
                 "IF; IF ") +
                 held.arg(QStringLiteral("current_date")) + QStringLiteral(" THEN RAISE EXCEPTION '房间%") +
                 message +
                 QStringLiteral("', OLD.F103_01 USING ERRCODE='23503'; END IF; IF TG_OP='DELETE' THEN RETURN "
                                "OLD; END IF; RETURN NEW; END $$")},
            // Made once: a calendar made again (never by the program itself) finds it there.
            {QStringLiteral("TR_FJK_InUse"),
             QStringLiteral(
                 "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname='tr_fjk_inuse' AND "
                 "tgrelid='fjk'::regclass) THEN CREATE TRIGGER TR_FJK_InUse BEFORE DELETE OR UPDATE "
                 "OF F103_01 ON FJK FOR EACH ROW EXECUTE FUNCTION lumvard_room_in_use(); END IF; END "
                 "$$")}};
    const QString today = QStringLiteral("date('now','localtime')");
    return {
        {QStringLiteral("TR_FJK_InUse"),
         QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_FJK_InUse BEFORE DELETE ON FJK WHEN %1 BEGIN SELECT "
                        "RAISE(ABORT, '该房间%2'); END")
             .arg(held.arg(today), message)},
        {QStringLiteral("TR_FJK_Renumber"),
         QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_FJK_Renumber BEFORE UPDATE OF F103_01 ON FJK WHEN "
                        "NEW.F103_01<>OLD.F103_01 AND (%1) BEGIN SELECT RAISE(ABORT, '该房间%2'); END")
             .arg(held.arg(today), message)}};
}

// varchar(n) counts characters on the server; the width is GBK bytes, as every workstation reads it
// back. A text with no GBK form fails the conversion and is refused too. {name, constraint}.
QPair<QString, QString> widthCheck(const QString &table, const ColumnDef &c) {
    const QString name = QStringLiteral("CK_%1_%2").arg(table, QString::fromUtf8(c.name));
    return {name, QStringLiteral("CONSTRAINT %1 CHECK (octet_length(convert_to(%2, 'GBK')) <= %3)")
                      .arg(name, QString::fromUtf8(c.name))
                      .arg(c.width)};
}

bool isIdentifier(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

const QList<TableEntry> &TableCatalogue() {
    static const QList<TableEntry> catalogue = [] {
        QList<TableEntry> list;
        for (const TableDef &d : tableDefs())
            list.append({QString::fromUtf8(d.table), QString::fromUtf8(d.description)});
        return list;
    }();
    return catalogue;
}

const QStringList &LaterTables() {
    static const QStringList tables = [] {
        QStringList out;
        bool later = false;
        for (const TableEntry &e : TableCatalogue()) {
            later = later || e.table == kChangeLogTable;
            if (later) out << e.table;
        }
        return out;
    }();
    return tables;
}

bool IsLaterTable(const QString &table) {
    return LaterTables().contains(table, Qt::CaseInsensitive);
}

int DeclaredTextWidth(const QString &table, const QString &column) {
    const TableDef *def = findDef(table);
    if (!def) return 0;
    for (const ColumnDef &c : def->columns)
        if (c.kind == Kind::Text && column.compare(QString::fromUtf8(c.name), Qt::CaseInsensitive) == 0)
            return c.width;
    return 0;
}

bool BuildCreateStatements(const QString &table, Engine engine, QStringList &out) {
    const TableDef *def = findDef(table);
    if (!def) return false;
    const QString name = QString::fromUtf8(def->table);
    QStringList parts;
    for (const ColumnDef &c : def->columns) {
        QString col = QString::fromUtf8(c.name) + QLatin1Char(' ') + typeName(c, engine);
        col += c.notNull ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL");
        if (c.deflt) col += QStringLiteral(" DEFAULT ") + QString::fromUtf8(c.deflt);
        if (c.kind == Kind::Text && engine == Engine::PostgreSQL)
            col += QLatin1Char(' ') + widthCheck(name, c).second;
        // SQLite keeps a date as text: only its one spelling may stand, or the key would let the same
        // night in twice ("2026-12-20" and "2026-12-20 00:00:00").
        if (c.kind == Kind::Date && engine == Engine::SQLite)
            col += QStringLiteral(" CHECK (%1=date(%1))").arg(QString::fromUtf8(c.name));
        parts << col;
    }
    for (const auto &check : def->checks)
        parts << QStringLiteral("CONSTRAINT %1 CHECK (%2)")
                     .arg(QString::fromUtf8(check[0]), QString::fromUtf8(check[1]));
    parts << QStringLiteral("CONSTRAINT PK_%1 PRIMARY KEY (%2)").arg(name, QString::fromUtf8(def->key));
    out << QStringLiteral("CREATE TABLE %1 (%2)").arg(name, parts.join(QStringLiteral(", ")));
    for (const auto &ix : indexesOf(*def))
        out << ix.second;
    if (name == QLatin1String("FJRQK"))
        for (const auto &guard : roomGuards(engine))
            out << guard.second;
    return true;
}

QList<SchemaPart> SchemaAdditions(Engine engine) {
    QList<SchemaPart> out;
    for (const TableDef &def : tableDefs()) {
        const QString table = QString::fromUtf8(def.table);
        for (const auto &ix : indexesOf(def))
            out.append({table, ix.first, ix.second});
        if (table == QLatin1String("FJRQK"))
            for (const auto &guard : roomGuards(engine))
                out.append({table, guard.first, guard.second});
        if (engine != Engine::PostgreSQL) continue;
        for (const ColumnDef &c : def.columns) {
            if (c.kind != Kind::Text) continue;
            const auto check = widthCheck(table, c);
            // NOT VALID: the rows already stored are not read (nor refused); every later write is checked.
            out.append({table, check.first,
                        QStringLiteral("ALTER TABLE %1 ADD %2 NOT VALID").arg(table, check.second)});
        }
    }
    return out;
}

const QStringList &AppendOnlyTables() {
    static const QStringList tables{QStringLiteral("SKLSK"), kLoginLogTable, kChangeLogTable};
    return tables;
}

QList<SchemaPart> AppendOnlyGuards() {
    // The ledger's row as it was and as it would be, but for its business day: jsonb drops the key,
    // so a column added later is compared too.
    const QString ledger = QStringLiteral(
        "CREATE OR REPLACE FUNCTION lumvard_ledger_fixed() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "TG_OP='UPDATE' AND OLD.F111_14 IS NULL AND NEW.F111_14 IS NOT NULL AND (to_jsonb(NEW) - "
        "'f111_14')=(to_jsonb(OLD) - 'f111_14') THEN RETURN NEW; END IF; RAISE EXCEPTION "
        "'收款流水只能添加,不能修改或删除(收错的款请冲正)' USING ERRCODE='42501'; END $$");
    const QString log = QStringLiteral(
        "CREATE OR REPLACE FUNCTION lumvard_log_fixed() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
        "EXCEPTION '%只能添加,不能修改或删除', CASE TG_TABLE_NAME WHEN 'dlrzk' THEN '登录日志' ELSE "
        "'修改流水' END USING ERRCODE='42501'; END $$");
    QList<SchemaPart> out{{QStringLiteral("SKLSK"), QStringLiteral("lumvard_ledger_fixed"), ledger},
                          {kLoginLogTable, QStringLiteral("lumvard_log_fixed"), log}};
    for (const QString &table : AppendOnlyTables()) {
        const QString trigger = QStringLiteral("TR_%1_Fixed").arg(table);
        const QString function = table == QLatin1String("SKLSK") ? QStringLiteral("lumvard_ledger_fixed")
                                                                 : QStringLiteral("lumvard_log_fixed");
        // Made once, as the rooms' guard is.
        out.append(
            {table, trigger,
             QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname='%1' AND "
                            "tgrelid='%2'::regclass) THEN CREATE TRIGGER %3 BEFORE UPDATE OR DELETE ON "
                            "%4 FOR EACH ROW EXECUTE FUNCTION %5(); END IF; END $$")
                 .arg(trigger.toLower(), table.toLower(), trigger, table, function)});
    }
    return out;
}

QStringList CatalogueColumns(const QString &table) {
    QStringList out;
    if (const TableDef *def = findDef(table))
        for (const ColumnDef &c : def->columns)
            out << QString::fromUtf8(c.name);
    return out;
}

bool CreateMissingTables(TFDM &dm) {
    try {
        dm.TableNames = dm.DBConn.userTables();
        for (const TableEntry &entry : TableCatalogue()) {
            if (dm.TableNames.contains(entry.table, Qt::CaseInsensitive)) continue;
            QStringList statements;
            BuildCreateStatements(entry.table, dm.DBConn.engine(), statements);
            // A table and its indexes come as one unit, so a failure leaves no half-made table.
            bool created = false;
            {
                platform::Transaction tx(dm.DBConn);
                if (dm.ExecScript(statements)) {
                    try {
                        tx.commit();
                        created = true;
                    } catch (const std::exception &) {
                    }
                }
            }
            if (!created) {
                ShowSystemBox(QCoreApplication::applicationName(),
                              QStringLiteral("创建") + entry.description +
                                  QStringLiteral("失败!\r\n请检查数据库..."),
                              MessageRequest::Icon::Information);
                return false;
            }
            dm.TableNames << entry.table;
        }
        dm.DBConn.forgetSchemas();
        return true;
    } catch (const std::exception &) {
        ShowSystemBox(QStringLiteral("错误"), QStringLiteral("创建数据表失败!请与管理员联系..."),
                      MessageRequest::Icon::Error);
        return false;
    }
}

QString NextSerialNo(TFDM &dm, const QString &table, const QString &keyColumn, int width, bool datasetEmpty) {
    qint64 next = 1;
    if (!datasetEmpty) {
        if (!isIdentifier(table) || !isIdentifier(keyColumn))
            throw Error(QStringLiteral("无效的表名或字段名: %1.%2").arg(table, keyColumn));
        // The column default "-1" is no number of ours; leaving it out also keeps the text maximum
        // independent of how the collation orders "-".
        const QString sql =
            QStringLiteral("Select MAX(%1) as ID from %2 Where %1<>'-1'").arg(keyColumn, table);
        if (!dm.OpenSql(dm.QADOT, sql))
            throw Error(QStringLiteral("读取%1的最大编号失败!\r\n%2").arg(table, dm.lastError()));
        const platform::Field id = dm.QADOT.fieldByName(QStringLiteral("ID"));
        if (!id.isNull()) {
            const QString text = id.asString().trimmed();
            bool ok = false;
            const qint64 max = text.toLongLong(&ok);
            if (!ok || max < 0)
                throw Error(QStringLiteral("%1的编号\"%2\"不是数字,无法生成新编号!").arg(table, text));
            next = max + 1;
        }
    }
    const QString digits = QString::number(next);
    if (digits.size() > width)
        throw Error(QStringLiteral("%1的编号已用完(最多%2位),无法生成新编号!").arg(table).arg(width));
    return digits.rightJustified(width, QLatin1Char('0'));
}

void SqlFilter::bindTo(platform::Query &query) const {
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.bindValue(it.key(), it.value());
}

void SqlFilter::bindTo(platform::Command &command) const {
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        command.bindValue(it.key(), it.value());
}

namespace {

QString dateText(const QDate &d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// column in [from, to): half-open, so the last second of a day stays in it and midnight starts the next.
SqlFilter halfOpen(const QString &column, const QString &param, const QDate &from, const QDate &to) {
    const QString p1 = param + QStringLiteral("_from");
    const QString p2 = param + QStringLiteral("_to");
    SqlFilter f;
    f.sql = QStringLiteral("%1>=:%2 and %1<:%3").arg(column, p1, p2);
    f.params.insert(p1, dateText(from));
    f.params.insert(p2, dateText(to));
    return f;
}

} // namespace

SqlFilter DayFilter(const QString &column, const QString &param, const QDate &day) {
    return halfOpen(column, param, day, day.addDays(1));
}

SqlFilter DayRangeFilter(const QString &column, const QString &param, const QDate &first, const QDate &last) {
    return halfOpen(column, param, first, last.addDays(1));
}

SqlFilter MonthFilter(const QString &column, const QString &param, const QDate &month) {
    const QDate start(month.year(), month.month(), 1);
    return halfOpen(column, param, start, start.addMonths(1));
}

SqlFilter YearOfMonthTextFilter(const QString &column, const QString &param, int year) {
    SqlFilter f;
    f.sql = QStringLiteral("substr(%1,1,4)=:%2").arg(column, param);
    f.params.insert(param, QString::number(year).rightJustified(4, QLatin1Char('0')));
    return f;
}

QString NextSerialNoInInsert(platform::Engine engine, const QString &table, const QString &keyColumn) {
    return engine == platform::Engine::PostgreSQL
               ? QStringLiteral(
                     "(Select case when n>99999999 then cast(n as varchar) else lpad(cast(n as "
                     "varchar), 8, '0') end From (Select cast(coalesce(max(%2), '0') as bigint) + 1 "
                     "as n From %1 Where %2<>'-1') m)")
                     .arg(table, keyColumn)
               : QStringLiteral("(Select printf('%08d', coalesce(max(%2), 0) + 1) From %1 Where %2<>'-1')")
                     .arg(table, keyColumn);
}

} // namespace lumvard
