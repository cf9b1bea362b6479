/*
 * Maps every guarded window and action to the right it needs and refuses it, at the moment of use,
 * to an operator whose rights string lacks it. GuardedActions() is the single source: RightOf()
 * turns it once into a hash by name, ActionRefusal() looks the action up and asks
 * OperatorHasRight() on the given connection and context, and MayRun() applies that to the global
 * AppContext and the data module's connection and shows the refusal. A name is either a menu
 * item's object name or a window's object name joined to a control's by ActionName().
 */
#include "data/security/RightsTable.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/security/LoginLog.h"
#include "data/security/OperatorRights.h"
#include "foundation/XDias.h"

#include <QHash>
#include <QObject>

namespace lumvard {

namespace {

// The literals are UTF-8, so the Chinese captions below are decoded as written.
GuardedAction row(const char *name, const char *right) {
    return {QString::fromUtf8(name), QString::fromUtf8(right)};
}

} // namespace

const QList<GuardedAction> &GuardedActions() {
    // Each right is compared whole with the items of the operator's rights string, so it must
    // match the stored caption character for character: 客房预定 (MenuItem13) and 客房预订 (NAdvBook) are
    // two different rights, held separately.
    static const QList<GuardedAction> table = {
        // The windows, by the menu item that opens them; the right is the item's caption.
        row("N49", "设置数据库连接"),
        row("NXfxm", "消费项目设置"),
        row("N40", "添加新客房"),
        row("N41", "删除旧客房"),
        row("MenuItem10", "编辑客房"),
        row("N51", "客房查询"),
        row("NRoomChart", "房态日历"),
        row("MenuItem13", "客房预定"),
        row("MenuItem14", "预定转入住"),
        row("MenuItem15", "取消预定"),
        row("N43", "预定查询"),
        row("NAdvBook", "客房预订"),
        row("NAdvQuery", "预订查询"),
        row("NArrivals", "今日抵离"),
        row("MenuItem17", "入住登记"),
        row("N4", "补交押金"),
        row("NCharge", "消费入帐"),
        row("N2", "退房登记"),
        row("N44", "客房登记查询"),
        row("N45", "退房登记查询"),
        row("NPolice", "旅客信息上传"),
        row("NClean", "客房清洁"),
        row("NNightAudit", "夜审"),
        row("MenuItem25", "修改预定流水"),
        row("N47", "修改客房收入流水"),
        row("N46", "修改入住流水"),
        // The change log opens from the journal editors: whoever holds their group.
        row("JLXGK", "修改流水"),
        row("N53", "客房状态图"),
        row("N54", "客房收入日趋势分析"),
        row("N55", "客户收入月均势分析"),
        row("NKpi", "经营指标"),
        row("PDA1", "预定现金日报表"),
        row("MenuItem20", "入住现金日报表"),
        row("MenuItem21", "客房收入日报表"),
        row("MenuItem23", "预定现金期间报表"),
        row("N48", "入住现金期间报表"),
        row("N50", "客房收入期间报表"),
        row("NPayDay", "收款日报表"),
        row("NShift", "交班报表"),
        row("N57", "操作员设置"),
        row("N58", "口令设置"),
        row("N59", "数据备份"),
        row("NLoginLog", "登录日志"),
        row("MenuItem32", ""), // the guide

        // The actions, window by window: what writes, and what does another window's work.
        row("TFSetCon.BOk", "设置数据库连接"),
        row("TFXfxm.BAdd", "消费项目设置"),
        row("TFXfxm.BSave", "消费项目设置"),
        row("TFXfxm.BDel", "消费项目设置"),
        row("TFaddroom.LCSave", "添加新客房"),
        row("TFaddroom.LBSave", "添加新客房"),
        row("TFaddroom.LCDel", "添加新客房"),
        row("TFaddroom.LBDel", "添加新客房"),
        row("TFaddroom.BOk", "添加新客房"),
        row("TFdelroom.LCDel", "删除旧客房"),
        row("TFeditroom.BOk", "编辑客房"),
        // The chart's bars: a booking is cancelled or moved where bookings are looked after.
        row("TFRoomChart.ACancel", "预订查询"),
        row("TFRoomChart.AMove", "预订查询"),
        row("TFRoomChart.AChangeRoom", "房态日历"),
        row("TFRoomChart.ACloseRepair", "房态日历"),
        row("TFRoomChart.AReopen", "房态日历"),
        row("TFYDroom.BDJ", "客房预定"),
        row("TFZRroom.BDJ", "预定转入住"),
        row("TFQXroom.BDJ", "取消预定"),
        row("TFAdvBook.BDJ", "客房预订"),
        row("TFAdvQuery.BCancel", "预订查询"),
        row("TFAdvQuery.BModify", "预订查询"),
        row("TFArrivals.BNoShow", "今日抵离"),
        row("TFArrivals.BMove", "今日抵离"),
        row("TFArrivals.BExtend", "今日抵离"),
        row("TFDJroom.BDJ", "入住登记"),
        row("TFBJYJ.BDJ", "补交押金"),
        row("TFXfrz.BDJ", "消费入帐"),
        row("TFXfrz.BCX", "消费入帐"),
        row("TFTFDJ.BJZ", "退房登记"),
        row("TFPolice.BExport", "旅客信息上传"),
        row("TFHousekeeping.BMark", "客房清洁"),
        row("TFNightAudit.BYS", "夜审"),
        row("TFEditydls.BOk", "修改预定流水"),
        row("TFEditydls.TeThemeButton2", "修改预定流水"),
        row("TFEdittfls.BOk", "修改客房收入流水"),
        row("TFEdittfls.TeThemeButton2", "修改客房收入流水"),
        row("TFeditrzls.BOk", "修改入住流水"),
        row("TFeditrzls.TeThemeButton2", "修改入住流水"),
        row("TFSkrbb.BCZ", "收款日报表"),
        row("TFSkrbb.BGZ", "收款日报表"),
        row("TFJbbb.BJB", "交班报表"),
        row("TFczy.BOk", "操作员设置"),
        row("TFczy.BDel", "操作员设置"),
        row("TFKlsz.BB1", "口令设置"),
        row("TFBakRes.TeThemeButton1", "数据备份"),
        row("TFBakRes.TeThemeButton2", "数据备份"),
    };
    return table;
}

// The window "TFXfrz" and the control "BCX" give "TFXfrz.BCX", whose right is 消费入帐; a window
// without an object name gives ".BCX", which the table does not name, so it is refused.
QString ActionName(const QObject *window, const char *control) {
    return window->objectName() + QLatin1Char('.') + QString::fromLatin1(control);
}

std::optional<QString> RightOf(const QString &action) {
    // Built once, on the first call, from the table. A name listed twice would keep the later
    // row's right, since QHash::insert replaces.
    static const QHash<QString, QString> byName = [] {
        QHash<QString, QString> h;
        for (const GuardedAction &a : GuardedActions())
            h.insert(a.name, a.right);
        return h;
    }();
    const auto it = byName.constFind(action);
    // nullopt tells an unnamed action apart from an empty right, which lets everyone run it.
    if (it == byName.constEnd()) return std::nullopt;
    return *it;
}

QString RightRefusalText(const QString &right) {
    return QStringLiteral("您没有%1的权限!").arg(right);
}

QString ActionRefusal(platform::Connection &conn, const AppContextRecord &ctx, const QString &action) {
    const std::optional<QString> right = RightOf(action);
    // A programming fault, told rather than let through: the row is missing from the table.
    if (!right) return QStringLiteral("操作\"%1\"没有规定所需的权限,不能执行!").arg(action);
    // An empty right passes without reading the database. Otherwise the operator's row is read
    // now; a row that cannot be read counts as no right, so the refusal is returned.
    if (right->isEmpty() || OperatorHasRight(conn, ctx, *right)) return {};
    return RightRefusalText(*right);
}

bool MayRun(const QString &action) {
    // The super operator may run everything: nothing to read (also before a data module exists).
    if (AppContext().OperatorName == kSuperOperatorCode && RightOf(action)) return true;
    const QString refusal = ActionRefusal(FDM().DBConn, AppContext(), action);
    if (refusal.isEmpty()) return true;
    // The warning is shown here, so callers only return on false: an operator without 夜审 pressing
    // TFNightAudit.BYS sees "您没有夜审的权限!".
    ShowWarning(refusal);
    return false;
}

} // namespace lumvard
