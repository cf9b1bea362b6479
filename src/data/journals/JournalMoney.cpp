#include "data/journals/JournalMoney.h"

#include "data/ledger/Ledger.h"
#include "data/ledger/RoomCharges.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"

#include <QSqlQuery>
#include <optional>

namespace lumvard {

namespace {

const QString kDeleted = QStringLiteral("删除");

// A journal whose rows the ledger holds money for as documents of their own.
struct DocumentJournal {
    const char *table;
    QString kind; // LedgerDocument
    const char *key, *money, *open, *room, *guest;
    QString moneyTitle; // the column's caption, for the row's note
    QString word;       // "预定单", "入住单"
};

const DocumentJournal &documentJournal(int i) {
    static const DocumentJournal journals[] = {
        {"KRYDK", LedgerDocument::Reservation, "F106_01", "F106_08", "F106_13", "F106_03", "F106_04",
         QStringLiteral("定金"), QStringLiteral("预定单")},
        {"RZK", LedgerDocument::Stay, "F104_01", "F104_07", "F104_16", "F104_02", "F104_09",
         QStringLiteral("押金"), QStringLiteral("入住单")},
    };
    return journals[i];
}

const DocumentJournal *documentJournalOf(const QString &table) {
    for (int i = 0; i < 2; ++i)
        if (table.compare(QLatin1String(documentJournal(i).table), Qt::CaseInsensitive) == 0)
            return &documentJournal(i);
    return nullptr;
}

bool isColumn(const QString &column, const char *name) {
    return column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QVariant rowValue(const JournalChange &c, const char *column) {
    return c.row.value(QString::fromLatin1(column));
}

// Where a correction's rows go: the document, how it was paid, its room and guest, and the
// settlement the rows name.
struct Target {
    QString kind;
    QString number;
    QString method;
    QString room;
    QString guest;
    QString settlement;
};

void writeCorrection(platform::Connection &conn, const Target &t, qint64 cents, const QString &note,
                     const QString &operatorCode) {
    if (cents == 0) return;
    Payment p;
    p.operatorCode = operatorCode;
    p.kind = PaymentKind::Correction;
    p.method = t.method;
    p.amount = double(cents) / 100.0;
    p.room = t.room;
    p.guest = t.guest;
    p.documentKind = t.kind;
    p.documentNo = t.number;
    p.settlementNo = t.settlement;
    p.note = note;
    RecordPayment(conn, p);
}

bool ledgerHolds(platform::Connection &conn, const QString &kind, const QString &number) {
    const SqlFilter f = LedgerDocumentFilter(kind, number);
    QSqlQuery q = conn.run(QStringLiteral("Select count(*) from SKLSK Where ") + f.sql, f.params);
    const bool holds = q.next() && q.value(0).toInt() > 0;
    q.finish();
    return holds;
}

// How money came in for the document last: the method of its last payment taken; the first
// configured method when it has none (only carried or corrected money).
QString lastMethod(platform::Connection &conn, const QString &kind, const QString &number) {
    const SqlFilter f = LedgerDocumentFilter(kind, number);
    QVariantMap params = f.params;
    params.insert(QStringLiteral("k1"), PaymentKind::Deposit);
    params.insert(QStringLiteral("k2"), PaymentKind::StayDeposit);
    params.insert(QStringLiteral("k3"), PaymentKind::Supplement);
    params.insert(QStringLiteral("k4"), PaymentKind::Collected);
    QSqlQuery q =
        conn.run(QStringLiteral("Select F111_05 from SKLSK Where %1 and F111_04 in (:k1, :k2, :k3, :k4) "
                                "order by F111_01 desc")
                     .arg(f.sql),
                 params);
    const QString method = q.next() ? q.value(0).toString().trimmed() : PaymentMethods().first();
    q.finish();
    return method;
}

QString money(const QVariant &v) {
    return formatGeneral(double(ToCents(v.toDouble())) / 100.0);
}

// A reservation or a stay: its deposit changed while it is open, or the row deleted.
void followDocument(platform::Connection &conn, const DocumentJournal &d, const JournalChange &c,
                    const QString &operatorCode) {
    const QString number = c.key.trimmed();
    const bool deleted = c.kind == kDeleted;
    const bool keyChanged = !deleted && isColumn(c.column, d.key);
    if (!deleted && !keyChanged && !isColumn(c.column, d.money)) return;
    if (!ledgerHolds(conn, d.kind, number)) return; // from before the ledger: its row is all there is
    if (keyChanged) throw Error(QStringLiteral("%1%2已有收款记录,不能修改其编号!").arg(d.word, number));
    Target t{d.kind, number, {}, {}, {}, {}};
    if (deleted) {
        // What was settled stays settled: only an open document's money goes back.
        if (rowValue(c, d.open).toString().trimmed() != QStringLiteral("否")) return;
        t.room = rowValue(c, d.room).toString().trimmed();
        t.guest = rowValue(c, d.guest).toString().trimmed();
        const QString note = QStringLiteral("删除%1%2").arg(d.word, number);
        for (const auto &[method, cents] : DocumentBalanceByMethod(conn, d.kind, number)) {
            t.method = method;
            writeCorrection(conn, t, -cents, note, operatorCode);
        }
        return;
    }
    QSqlQuery q = conn.run(QStringLiteral("Select %1, %2, %3 from %4 Where %5=:no")
                               .arg(QLatin1String(d.open), QLatin1String(d.room), QLatin1String(d.guest),
                                    QLatin1String(d.table), QLatin1String(d.key)),
                           {{QStringLiteral("no"), number}});
    if (!q.next()) return;
    const bool open = q.value(0).toString().trimmed() == QStringLiteral("否");
    t.room = q.value(1).toString().trimmed();
    t.guest = q.value(2).toString().trimmed();
    q.finish();
    if (!open)
        throw Error(
            QStringLiteral("%1%2已结帐或已关闭,%3已结清,不能修改!").arg(d.word, number, d.moneyTitle));
    t.method = lastMethod(conn, d.kind, number);
    writeCorrection(conn, t, ToCents(c.newData.toDouble()) - ToCents(c.oldData.toDouble()),
                    QStringLiteral("%1%2改为%3").arg(d.moneyTitle, money(c.oldData), money(c.newData)),
                    operatorCode);
}

// The document whose ledger rows name the settlement, and how its balance was settled.
std::optional<Target> namedBy(platform::Connection &conn, const QString &settlement) {
    QSqlQuery q =
        conn.run(QStringLiteral("Select F111_09, F111_10, F111_04, F111_05, F111_07, F111_08 from SKLSK "
                                "Where F111_11=:no order by F111_01"),
                 {{QStringLiteral("no"), settlement}});
    std::optional<Target> found;
    int rank = 99;
    while (q.next()) {
        const QString kind = q.value(2).toString().trimmed();
        const QString document = q.value(0).toString().trimmed();
        // Collected first, then paid back, then a forfeit's income side, then any row naming it.
        const int r = kind == PaymentKind::Collected       ? 0
                      : kind == PaymentKind::Refund        ? 1
                      : document == LedgerDocument::Income ? 2
                                                           : 3;
        if (r >= rank) continue;
        rank = r;
        found = Target{LedgerShownText(document),       q.value(1).toString().trimmed(),
                       q.value(3).toString().trimmed(), q.value(4).toString().trimmed(),
                       q.value(5).toString().trimmed(), settlement};
    }
    q.finish();
    return found;
}

// The stay a settlement closed: named by the ledger's rows of the checkout, which name its room
// charge's row; an extra's row of the same checkout (same room and time) goes with them.
std::optional<Target> settlementHolder(platform::Connection &conn, const QString &settlement,
                                       const QVariant &room, const QVariant &at) {
    if (std::optional<Target> t = namedBy(conn, settlement)) return t;
    QStringList siblings;
    {
        QSqlQuery q = conn.run(
            QStringLiteral("Select F105_01 from KRXFK Where F105_02=:room and F105_09=:at and F105_01<>:no"),
            {{QStringLiteral("room"), room}, {QStringLiteral("at"), at}, {QStringLiteral("no"), settlement}});
        while (q.next())
            siblings << q.value(0).toString().trimmed();
        q.finish();
    }
    for (const QString &s : siblings)
        if (std::optional<Target> t = namedBy(conn, s)) {
            t->settlement = settlement;
            return t;
        }
    return std::nullopt;
}

void followSettlement(platform::Connection &conn, const JournalChange &c, const QString &operatorCode) {
    const QString number = c.key.trimmed();
    const bool deleted = c.kind == kDeleted;
    if (!deleted && !isColumn(c.column, "F105_01") && !isColumn(c.column, "F105_07")) return;
    const std::optional<Target> holder =
        settlementHolder(conn, number, rowValue(c, "F105_02"), rowValue(c, "F105_09"));
    if (!holder) return; // from before the ledger
    if (!deleted && isColumn(c.column, "F105_01"))
        throw Error(QStringLiteral("结帐单%1已有收款记录,不能修改其编号!").arg(number));
    // A room settlement's stay keeps its room charges adding up to it: the change is a room-charge row
    // of the open day.
    auto followRoomCharges = [&](qint64 cents) {
        if (holder->kind == LedgerDocument::Stay &&
            rowValue(c, "F105_04").toString().trimmed() == kRoomChargeItem)
            RecordRoomChargeCorrection(conn, holder->number, rowValue(c, "F105_02").toString().trimmed(),
                                       cents, operatorCode, Now());
    };
    if (deleted) {
        const QVariant amount = rowValue(c, "F105_07");
        writeCorrection(conn, *holder, -ToCents(amount.toDouble()),
                        QStringLiteral("删除结帐单%1(%2)").arg(number, money(amount)), operatorCode);
        followRoomCharges(-ToCents(amount.toDouble()));
        return;
    }
    writeCorrection(conn, *holder, ToCents(c.newData.toDouble()) - ToCents(c.oldData.toDouble()),
                    QStringLiteral("结帐单%1金额%2改为%3").arg(number, money(c.oldData), money(c.newData)),
                    operatorCode);
    followRoomCharges(ToCents(c.newData.toDouble()) - ToCents(c.oldData.toDouble()));
}

} // namespace

void FollowLedger(platform::Connection &conn, const QString &table, const QList<JournalChange> &changes,
                  const QString &operatorCode) {
    const DocumentJournal *d = documentJournalOf(table);
    const bool settlements = table.compare(QLatin1String("KRXFK"), Qt::CaseInsensitive) == 0;
    for (const JournalChange &c : changes) {
        if (d) followDocument(conn, *d, c, operatorCode);
        if (settlements) followSettlement(conn, c, operatorCode);
    }
}

} // namespace lumvard
