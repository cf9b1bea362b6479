/*
 * Maintains the charge items of table XFXMK: a grid over Q113 above a form with the item's name
 * and price. Moving the current row refills the form through showItem. Each button first checks
 * the operator's right, then reads and checks the form in readItem and calls the data-layer add,
 * update or delete. It then reopens Q113 through reload, which finds the affected code when it has
 * one. A duplicate name arrives as a unique-violation database error and is reported to the
 * operator; any other error propagates to the caller.
 */
#include "ledger/Xfxm.h"

#include "data/DM.h"
#include "data/ledger/ExtraCharges.h"
#include "data/security/RightsTable.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"
#include "sales/EntryFields.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::ledger {

using platform::AddToolButton;
using platform::Guarded;

TFXfxm::TFXfxm(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFXfxm"));
    setWindowTitle(QStringLiteral("消费项目设置"));
    // Q113 is bound to the shared connection here, before the first show opens it through OpenSql.
    Q113.setConnection(&FDM().DBConn);

    auto *toolbar = new QHBoxLayout;
    BAdd = AddToolButton(this, toolbar, QStringLiteral("BAdd"), QStringLiteral("添加"));
    BSave = AddToolButton(this, toolbar, QStringLiteral("BSave"), QStringLiteral("修改"));
    BDel = AddToolButton(this, toolbar, QStringLiteral("BDel"), QStringLiteral("删除"));
    TeThemeSpeedButton4 =
        AddToolButton(this, toolbar, QStringLiteral("TeThemeSpeedButton4"), QStringLiteral("退出"));
    toolbar->addStretch(1);

    XMGrid = platform::Named(new platform::DataGrid, QStringLiteral("XMGrid"));
    QList<platform::GridColumn> columns = {{QStringLiteral("F113_01"), QStringLiteral("项目编号"), 80},
                                           {QStringLiteral("F113_02"), QStringLiteral("项目名称"), 140},
                                           {QStringLiteral("F113_03"), QStringLiteral("单价"), 90}};
    // The third column is the price, shown to the cent.
    columns[2].decimals = 2;
    XMGrid->setColumns(columns);
    // Rows are keyed by the item code F113_01, the same field highlightedCode reads and reload
    // locates.
    XMGrid->setKeyField(QStringLiteral("F113_01"));
    XMGrid->setQuery(&Q113);

    DB11302 = platform::EntryField(QStringLiteral("DB11302"), true);
    DB11303 = platform::EntryField(QStringLiteral("DB11303"), true, true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("项目名称:"), DB11302);
    form->addRow(QStringLiteral("单价:"), DB11303);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(XMGrid, 1);
    layout->addLayout(form);

    connect(BAdd, &QToolButton::clicked, this, Guarded(this, &TFXfxm::BAddClick));
    connect(BSave, &QToolButton::clicked, this, Guarded(this, &TFXfxm::BSaveClick));
    connect(BDel, &QToolButton::clicked, this, Guarded(this, &TFXfxm::BDelClick));
    connect(TeThemeSpeedButton4, &QToolButton::clicked, this, [this] { platform::CloseWindow(this); });
    // Any change of the current row refills the form, so "修改" always starts from the highlighted
    // item's stored values.
    connect(&Q113, &platform::Query::currentChanged, this, [this] { showItem(); });
    resize(460, 420);
    // The first load waits for the first show instead of running in the constructor.
    platform::OnFirstShow(this, [this] { runGuarded([this] { FormShow(); }); });
}

TFXfxm::~TFXfxm() {
    // Detaching the grid and blocking Q113's signals before the members go keeps currentChanged
    // from reaching showItem while the window is torn down.
    XMGrid->setQuery(nullptr);
    Q113.blockSignals(true);
}

void TFXfxm::FormShow() {
    reload();
}

void TFXfxm::reload(const QString &code) {
    TFDM &dm = FDM();
    // Every item is read, ordered by code; a failed open is raised as Error carrying the
    // connection's last error text.
    if (!dm.OpenSql(Q113, QStringLiteral("Select * from XFXMK order by F113_01")))
        throw Error(dm.lastError());
    // Without a code, as after a delete, the current row stays wherever the opening leaves it;
    // showItem is called directly so the form matches the reopened data.
    if (!code.isEmpty()) Q113.locate(QStringLiteral("F113_01"), code);
    showItem();
}

QString TFXfxm::highlightedCode() const {
    // Gives -1 when the query is closed or has no current row, which becomes the empty string that
    // the callers read as "nothing selected".
    const int row = Q113.isActive() ? Q113.currentRow() : -1;
    return row < 0 ? QString() : Q113.displayText(row, Q113.fieldIndex(QStringLiteral("F113_01"))).trimmed();
}

void TFXfxm::showItem() {
    const int row = Q113.isActive() ? Q113.currentRow() : -1;
    if (row < 0) {
        DB11302->clear();
        DB11303->clear();
        return;
    }
    DB11302->setText(Q113.displayText(row, Q113.fieldIndex(QStringLiteral("F113_02"))).trimmed());
    DB11303->setText(formatGeneral(Q113.value(row, Q113.fieldIndex(QStringLiteral("F113_03"))).toDouble()));
}

// The name is trimmed and must not be empty; the price must pass kItemPriceRule. On false the
// operator has already been told why, and for an empty name the focus is already on the name
// field.
bool TFXfxm::readItem(QString &name, double &price) {
    name = DB11302->text().trimmed();
    if (name.isEmpty()) {
        ShowInfo(QStringLiteral("项目名称不能为空!"));
        DB11302->setFocus();
        return false;
    }
    const std::optional<double> typed =
        sales::ReadMoney(DB11303, {kItemPriceRule, false, QStringLiteral("单价不正确,请重新录入!")});
    if (!typed) return false;
    price = *typed;
    return true;
}

void TFXfxm::BAddClick() {
    if (!MayRun(this, "BAdd")) return;
    ChargeItem item;
    if (!readItem(item.name, item.price)) return;
    try {
        AddChargeItem(FDM(), item);
    } catch (const platform::DbError &e) {
        // Only a duplicate is turned into a message; any other database error still reaches the
        // caller.
        if (!e.isUniqueViolation()) throw;
        ShowInfo(QStringLiteral("项目名称\"%1\"已存在!").arg(item.name));
        return;
    }
    reload(item.code);
}

void TFXfxm::BSaveClick() {
    if (!MayRun(this, "BSave")) return;
    ChargeItem item;
    item.code = highlightedCode();
    if (item.code.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择消费项目!"));
        return;
    }
    if (!readItem(item.name, item.price)) return;
    try {
        // A false return means no row had this code any more. The reload below still runs, so the
        // vanished row drops out of the grid.
        if (!UpdateChargeItem(FDM().DBConn, item)) ShowInfo(QStringLiteral("该项目已被删除!"));
    } catch (const platform::DbError &e) {
        if (!e.isUniqueViolation()) throw;
        ShowInfo(QStringLiteral("项目名称\"%1\"已存在!").arg(item.name));
        return;
    }
    reload(item.code);
}

void TFXfxm::BDelClick() {
    if (!MayRun(this, "BDel")) return;
    const QString code = highlightedCode();
    if (code.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择消费项目!"));
        return;
    }
    // Nothing is deleted unless the operator confirms. reload() then runs without a code, because
    // the deleted code can no longer be found.
    if (!AskConfirm(QStringLiteral("删除此消费项目吗?"))) return;
    DeleteChargeItem(FDM().DBConn, code);
    reload();
}

} // namespace lumvard::ledger
