/*
 * Provides extra-charge entry on top of the sales window, whose list holds the open check-ins. The
 * highlighted stay (Q104) fills the stay fields and the grid of its charges (Q112, read from
 * XFRZK). The item combo comes from XFXMK (Q113). Picking an item sets its price and a default
 * quantity, and quantity times price gives the amount. BDJClick validates and adds a charge.
 * BCXClick reverses the highlighted charge with a reason. BSXClick clears the entry fields, then
 * reloads items, list and stay.
 */
#include "ledger/Xfrz.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/ledger/ExtraCharges.h"
#include "data/ledger/Ledger.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/gui/FormParts.h"
#include "sales/EntryFields.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace lumvard::ledger {

using platform::EntryField;
using platform::Named;

TFXfrz::TFXfrz(QWidget *parent)
    : SalesWindow({.objectName = QStringLiteral("TFXfrz"),
                   .title = QStringLiteral("消费入帐"),
                   .action = {QStringLiteral("入帐"), QStringLiteral("消费入帐...")},
                   .receipt = {},
                   .refreshHint = QStringLiteral("刷新..."),
                   .listTitle = QStringLiteral("入住房间清单"),
                   .list = sales::OpenCheckInList(),
                   .size = {860, 520}},
                  parent) {
    TFDM &dm = FDM();
    // Both queries use the data module's connection.
    Q112.setConnection(&dm.DBConn);
    Q113.setConnection(&dm.DBConn);
    DB11202 = addField(QStringLiteral("入住流水号:"), QStringLiteral("DB11202"), false);
    DB11203 = addField(QStringLiteral("房间号:"), QStringLiteral("DB11203"), false);
    DB10409 = addField(QStringLiteral("客人姓名:"), QStringLiteral("DB10409"), false);
    // The combo is editable, so an item not in XFXMK can be typed; its price is then whatever is
    // in the price field.
    DB11204 = Named(new QComboBox, QStringLiteral("DB11204"));
    DB11204->setEditable(true);
    addRow(QStringLiteral("消费项目:"), DB11204);
    DB11205 = addField(QStringLiteral("数量:"), QStringLiteral("DB11205"), true, true);
    DB11206 = addField(QStringLiteral("单价:"), QStringLiteral("DB11206"), true, true);
    DB11207 = addField(QStringLiteral("金额:"), QStringLiteral("DB11207"), false, true);
    XFGrid = Named(new platform::DataGrid, QStringLiteral("XFGrid"));
    QList<platform::GridColumn> columns = {{QStringLiteral("F112_01"), QStringLiteral("消费流水号"), 80},
                                           {QStringLiteral("F112_04"), QStringLiteral("消费项目"), 80},
                                           {QStringLiteral("F112_05"), QStringLiteral("数量"), 50},
                                           {QStringLiteral("F112_06"), QStringLiteral("单价"), 60},
                                           {QStringLiteral("F112_07"), QStringLiteral("金额"), 70},
                                           {QStringLiteral("F112_10"), QStringLiteral("结帐"), 40},
                                           {QStringLiteral("F112_11"), QStringLiteral("冲销原因"), 100}};
    // Indexes 3 and 4 are the price and amount columns of the list above, so reordering that list
    // means updating these.
    columns[3].decimals = 2; // money to the cent
    columns[4].decimals = 2;
    XFGrid->setColumns(columns);
    XFGrid->setKeyField(QStringLiteral("F112_01"));
    XFGrid->setQuery(&Q112);
    addRow(QStringLiteral("本房消费:"), XFGrid);
    DB11211 = EntryField(QStringLiteral("DB11211"), true);
    BCX = Named(new QToolButton, QStringLiteral("BCX"));
    BCX->setText(QStringLiteral("冲销"));
    auto *reverse = new QHBoxLayout;
    reverse->addWidget(DB11211, 1);
    reverse->addWidget(BCX);
    addRow(QStringLiteral("冲销原因:"), reverse);

    auto *keys = new platform::EntryKeys(this);
    // Leaving quantity or price recomputes the amount.
    keys->onExit(DB11205, [this] { AmountExit(); });
    keys->onExit(DB11206, [this] { AmountExit(); });
    keys->setChain({DB11204, DB11205, DB11206});
    connect(DB11204, &QComboBox::activated, this, platform::Guarded(this, &TFXfrz::DB11204Change));
    connect(BCX, &QToolButton::clicked, this, platform::Guarded(this, &TFXfrz::BCXClick));
    // The highlighted stay is the one acted on: its charges follow the highlight.
    connect(&Q104, &platform::Query::currentChanged, this, [this] { runGuarded([this] { showStay(); }); });
}

TFXfrz::~TFXfrz() {
    // The grid is detached and both queries' signals are blocked, so no change reaches the grid or
    // showStay while the window is torn down.
    XFGrid->setQuery(nullptr);
    Q112.blockSignals(true);
    Q104.blockSignals(true);
}

void TFXfrz::FormShow() {
    SalesWindow::FormShow();
    // Items are read again each time the window is shown.
    loadItems();
    showStay();
}

void TFXfrz::loadItems() {
    TFDM &dm = FDM();
    if (!dm.OpenSql(Q113, QStringLiteral("Select * from XFXMK order by F113_01")))
        throw Error(dm.lastError());
    DB11204->clear();
    for (int r = 0; r < Q113.recordCount(); ++r)
        DB11204->addItem(Q113.displayText(r, Q113.fieldIndex(QStringLiteral("F113_02"))).trimmed());
    // No item is selected and the text is empty, so a new entry starts blank.
    DB11204->setCurrentIndex(-1);
    DB11204->clearEditText();
}

void TFXfrz::showStay() {
    // With no active query or no current row the stay fields come out empty, and the charge query
    // is still opened with that empty stay number.
    const int row = Q104.isActive() ? Q104.currentRow() : -1;
    auto text = [&](const char *name) {
        return row < 0 ? QString() : Q104.displayText(row, Q104.fieldIndex(QLatin1String(name))).trimmed();
    };
    DB11202->setText(text("F104_01"));
    DB11203->setText(text("F104_02"));
    DB10409->setText(text("F104_09"));
    TFDM &dm = FDM();
    if (!dm.OpenSql(Q112, QStringLiteral("Select * from XFRZK Where F112_02=:stay order by F112_01"),
                    {{QStringLiteral("stay"), DB11202->text()}}))
        throw Error(dm.lastError());
}

void TFXfrz::FJGridDblClick() {
    showStay();
    DB11204->setFocus();
}

void TFXfrz::DB11204Change() {
    const int i = DB11204->currentIndex();
    // Combo index i is Q113 row i, because loadItems adds one item per row in order. An index
    // outside the rows changes nothing.
    if (i < 0 || i >= Q113.recordCount()) return;
    DB11206->setText(formatGeneral(Q113.value(i, Q113.fieldIndex(QStringLiteral("F113_03"))).toDouble()));
    // The quantity defaults to 1 only when empty. For example, a price of 25 then gives an amount
    // of 25.00.
    if (DB11205->text().trimmed().isEmpty()) DB11205->setText(QStringLiteral("1"));
    AmountExit();
}

void TFXfrz::AmountExit() {
    bool qtyOk = false, priceOk = false;
    const double qty = parseNumber(DB11205->text(), &qtyOk);
    const double price = parseNumber(DB11206->text(), &priceOk);
    // Both fields must parse. The product is rounded to money (3 × 12.5 gives 37.50); otherwise
    // the amount field is cleared.
    if (qtyOk && priceOk)
        DB11207->setText(formatPattern(QStringLiteral("0.00"), roundMoney(qty * price)));
    else
        DB11207->clear();
}

void TFXfrz::BDJClick() {
    // The highlighted stay, whatever the fields showed before.
    showStay();
    if (DB11202->text().isEmpty()) {
        ShowInfo(QStringLiteral("请先选择入住房间!"));
        FJGrid->setFocus();
        return;
    }
    const QString item = DB11204->currentText().trimmed();
    if (item.isEmpty()) {
        ShowInfo(QStringLiteral("消费项目不能为空!"));
        DB11204->setFocus();
        return;
    }
    bool ok = false;
    const double qty = parseNumber(DB11205->text(), &ok);
    // A zero or negative quantity is refused before QuantityRefusal is asked.
    if (!ok || qty <= 0) {
        ShowInfo(QStringLiteral("数量不正确,请重新录入!"));
        DB11205->setFocus();
        return;
    }
    if (const QString refusal = QuantityRefusal(qty); !refusal.isEmpty()) {
        ShowInfo(refusal);
        DB11205->setFocus();
        return;
    }
    const std::optional<double> price =
        sales::ReadMoney(DB11206, {kChargePriceRule, false, QStringLiteral("单价不正确,请重新录入!")});
    if (!price) return;
    // The product is judged as well, so a quantity and a price each accepted can still be refused
    // together; focus returns to the quantity.
    if (const TypedAmount amount = JudgeAmount(qty * *price, kChargeAmountRule); !amount.accepted()) {
        ShowInfo(amount.refusal);
        DB11205->setFocus();
        return;
    }
    // Refreshes the amount field to the checked values before asking.
    AmountExit();
    if (!AskConfirm(QStringLiteral("消费入帐信息正确吗?"))) return;
    ExtraCharge c;
    c.checkInNo = DB11202->text();
    c.room = DB11203->text();
    c.item = item;
    c.quantity = qty;
    c.price = *price;
    c.operatorCode = AppContext().OperatorCode;
    // When AddCharge returns false the fields are kept and the stay is not reread; the message
    // asks for a refresh.
    if (!AddCharge(FDM(), c)) {
        ShowInfo(QStringLiteral("该房间已结帐,请刷新后重新选择!"));
        return;
    }
    ShowInfo(QStringLiteral("入帐成功!"));
    showStay();
}

void TFXfrz::BCXClick() {
    // Acts on Q112's current row, the charge highlighted in the grid.
    const int row = Q112.isActive() ? Q112.currentRow() : -1;
    if (row < 0) {
        ShowInfo(QStringLiteral("请先选择要冲销的消费!"));
        return;
    }
    if (DB11211->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请输入冲销原因!"));
        DB11211->setFocus();
        return;
    }
    const QString number = Q112.displayText(row, Q112.fieldIndex(QStringLiteral("F112_01"))).trimmed();
    if (!AskConfirm(QStringLiteral("冲销此消费吗?"))) return;
    try {
        // False means the charge is already settled or reversed. An Error thrown is shown as a
        // warning instead, and in both cases the reason stays typed.
        if (!ReverseCharge(FDM().DBConn, number, DB11211->text(), AppContext().OperatorCode)) {
            ShowInfo(QStringLiteral("该消费已结帐或已冲销,不能冲销!"));
            return;
        }
    } catch (const Error &e) { // a room charge, settled only by the checkout
        ShowWarning(e.message());
        return;
    }
    ShowInfo(QStringLiteral("冲销成功!"));
    DB11211->clear();
    showStay();
}

void TFXfrz::BSXClick() {
    // The item combo and stay fields are not cleared here; loadItems and showStay below refill
    // them.
    for (QLineEdit *e : {DB11205, DB11206, DB11207, DB11211})
        e->clear();
    loadItems();
    LBComboxChange(); // a stay settled meanwhile leaves the list; the filter stays
    showStay();
}

} // namespace lumvard::ledger
