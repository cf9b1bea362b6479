/*
 * Builds the room-inventory window. It opens FJK, LCK and LBK into Q103, Q101 and Q102, and shows
 * them on three tab pages: a read-only room grid with five fields bound to Q103, and two lookup
 * pages built by the same code. Floors and categories are described by a Lookup from floors() or
 * categories() and are written as soon as they are saved or deleted. A room goes through BAddClick
 * (append an emptied row), the bound fields, and BOkClick (check, commit, restore defaults,
 * ApplyRoomUpdates); BCanClick drops it. m_pending and setEntering carry the entry state between
 * these calls.
 */
#include "rooms/Addroom.h"

#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/ledger/Amounts.h"
#include "data/rooms/RoomHistory.h"
#include "data/security/RightsTable.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/FieldBinding.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"
#include "rooms/RoomColumns.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumvard::rooms {

using platform::DatasetState;
using platform::FieldBinding;
using platform::Named;
using platform::PushButton;

// A lookup page (floors or categories) and everything its save and delete need.
struct TFaddroom::Lookup {
    QListWidget *list;
    QLineEdit *edit;
    // The cached dataset of the lookup table; saves append to it and deletes remove from it, each
    // written at once with applyUpdates.
    platform::Query *query;
    QString table;
    // The key column, whose next value NextSerialNo computes when a name is saved.
    QString codeField;
    QString nameField;
    // Shown when the typed name is empty.
    QString emptyText;
    QString duplicateText;
    // Floors set this true and report a duplicate with ShowWarning; categories set it false and
    // use ShowInfo.
    bool duplicateAsWarning;
    QString deleteQuestion;
};

TFaddroom::TFaddroom(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFaddroom"));
    setWindowTitle(QStringLiteral("添加客房"));

    // All three queries share the data module's connection, so a room and its lookups are read
    // from the same database.
    TFDM &dm = FDM();
    for (platform::Query *q : {&Q103, &Q101, &Q102})
        q->setConnection(&dm.DBConn);
    Q103.setSql(QStringLiteral("Select * from FJK"));
    Q101.setSql(QStringLiteral("Select * from LCK"));
    Q102.setSql(QStringLiteral("Select * from LBK"));

    // The pages are built before any connection or setEntering call, because those use the buttons
    // and FJGrid that the builders assign.
    PageControl = Named(new QTabWidget(this), QStringLiteral("PageControl"));
    buildRoomPage();
    // The builder hands the list, edit and buttons it creates back through its reference
    // parameters; this is how LBList, LBEdit, LBSave, LBDel and LBExit get set.
    TeCustomTabSheet2 = buildLookupPage(QStringLiteral("已有以下类别："), QStringLiteral("添加新类别："),
                                        QStringLiteral("类别名："), LBList, LBEdit, LBSave, LBDel, LBExit,
                                        QStringLiteral("LB"));
    TeCustomTabSheet2->setObjectName(QStringLiteral("TeCustomTabSheet2"));
    TeCustomTabSheet3 = buildLookupPage(QStringLiteral("已有以下楼层："), QStringLiteral("添加新楼层："),
                                        QStringLiteral("楼层名："), LCList, LCEdit, LCSave, LCDel, LCExit,
                                        QStringLiteral("LC"));
    TeCustomTabSheet3->setObjectName(QStringLiteral("TeCustomTabSheet3"));
    PageControl->addTab(TeCustomTabSheet1, QStringLiteral("添加客房"));
    PageControl->addTab(TeCustomTabSheet2, QStringLiteral("类别"));
    PageControl->addTab(TeCustomTabSheet3, QStringLiteral("楼层"));
    PageControl->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(PageControl);

    // Wraps a member handler so that whatever it throws (BOkClick rethrows refused writes) is
    // handled by runGuarded and does not leave the signal.
    auto guarded = [this](void (TFaddroom::*handler)()) {
        return [this, handler] { runGuarded([&] { (this->*handler)(); }); };
    };
    connect(BAdd, &QPushButton::clicked, this, guarded(&TFaddroom::BAddClick));
    connect(BOk, &QPushButton::clicked, this, guarded(&TFaddroom::BOkClick));
    connect(BCan, &QPushButton::clicked, this, guarded(&TFaddroom::BCanClick));
    connect(LCSave, &QPushButton::clicked, this, guarded(&TFaddroom::LCSaveClick));
    connect(LBSave, &QPushButton::clicked, this, guarded(&TFaddroom::LBSaveClick));
    connect(LCDel, &QPushButton::clicked, this, guarded(&TFaddroom::LCDelClick));
    connect(LBDel, &QPushButton::clicked, this, guarded(&TFaddroom::LBDelClick));
    // All three exit buttons close the whole window, whichever page they are on.
    for (QPushButton *b : {FJExit, LBExit, LCExit})
        connect(b, &QPushButton::clicked, this, guarded(&TFaddroom::LCExitClick));
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        // Returning to the room page refreshes the floor and category choices.
        if (index == 0) runGuarded([this] { TeCustomTabSheet1Show(); });
    });

    // Starts in browse mode: the fields, 保存 and 取消 are disabled and the grid is enabled.
    setEntering(false);

    // FormCreate
    runGuarded([this] {
        // A failed open goes through runGuarded and the window is still built; namesOf then gives
        // empty lists for a query that is not active.
        Q103.open();
        Q101.open();
        Q102.open();
    });
    resize(660, 430);
    // FormShow waits for the first show, so the lists are filled after the queries have opened.
    platform::OnFirstShow(this, [this] { runGuarded([this] { FormShow(); }); });
}

TFaddroom::~TFaddroom() {
    // The queries are members and go before the child controls: unbind those first.
    FJGrid->setQuery(nullptr);
    // The FieldBinding objects were created with new in buildRoomPage and are deleted here.
    for (FieldBinding *b : FieldBinding::bindingsUnder(this))
        delete b;
}

void TFaddroom::buildRoomPage() {
    TeCustomTabSheet1 = Named(new QWidget, QStringLiteral("TeCustomTabSheet1"));
    auto *page = new QHBoxLayout(TeCustomTabSheet1);

    FJGrid = Named(new platform::DataGrid(TeCustomTabSheet1), QStringLiteral("FJGrid"));
    FJGrid->setQuery(&Q103);
    FJGrid->setColumns(RoomColumns());
    FJGrid->setKeyField(QStringLiteral("F103_01"));
    // The grid starts sorted by F103_03, the column bound to the floor field.
    FJGrid->setInitialSort(QStringLiteral("F103_03"), Qt::AscendingOrder);
    // Changes in the grid would wait unseen in Q103's batch and go out with the next room: the room
    // page only enters new rooms, so the grid is read-only.
    FJGrid->setEditable(false);
    page->addWidget(FJGrid, 1);

    auto *side = new QVBoxLayout;
    auto *box = new QGroupBox(QStringLiteral("客房信息"), TeCustomTabSheet1);
    auto *form = new QFormLayout(box);
    DB10301 = Named(new QLineEdit(box), QStringLiteral("DB10301"));
    DB10302 = Named(new QComboBox(box), QStringLiteral("DB10302"));
    DB10303 = Named(new QComboBox(box), QStringLiteral("DB10303"));
    DB10304 = Named(new QComboBox(box), QStringLiteral("DB10304"));
    DB10305 = Named(new QLineEdit(box), QStringLiteral("DB10305"));
    // These five status words are the only choices the status field offers.
    DB10304->addItems({QStringLiteral("空房间"), QStringLiteral("入住房"), QStringLiteral("预定房"),
                       QStringLiteral("打扫中"), QStringLiteral("修理中")});
    form->addRow(QStringLiteral("房间号："), DB10301);
    form->addRow(QStringLiteral("类别："), DB10302);
    form->addRow(QStringLiteral("楼层："), DB10303);
    form->addRow(QStringLiteral("状态："), DB10304);
    form->addRow(QStringLiteral("单价："), DB10305);
    // Each binding ties a control to a Q103 column; typed values reach the row only when committed
    // (commitAll in BOkClick, or Enter in the room number field).
    new FieldBinding(&Q103, QStringLiteral("F103_01"), DB10301);
    new FieldBinding(&Q103, QStringLiteral("F103_02"), DB10302, true);
    new FieldBinding(&Q103, QStringLiteral("F103_03"), DB10303, true);
    new FieldBinding(&Q103, QStringLiteral("F103_04"), DB10304, true);
    new FieldBinding(&Q103, QStringLiteral("F103_05"), DB10305);
    // Only the first four fields are filtered: Enter in each moves to the next, and the price
    // field is last.
    for (QWidget *w : {static_cast<QWidget *>(DB10301), static_cast<QWidget *>(DB10302),
                       static_cast<QWidget *>(DB10303), static_cast<QWidget *>(DB10304)})
        w->installEventFilter(this);
    side->addWidget(box);

    BAdd = PushButton(QStringLiteral("BAdd"), QStringLiteral("增加"), TeCustomTabSheet1);
    BOk = PushButton(QStringLiteral("BOk"), QStringLiteral("保存"), TeCustomTabSheet1);
    BCan = PushButton(QStringLiteral("BCan"), QStringLiteral("取消"), TeCustomTabSheet1);
    FJExit = PushButton(QStringLiteral("FJExit"), QStringLiteral("退出"), TeCustomTabSheet1);
    auto *buttons = new QGridLayout;
    buttons->addWidget(BAdd, 0, 0);
    buttons->addWidget(BOk, 0, 1);
    buttons->addWidget(BCan, 1, 0);
    buttons->addWidget(FJExit, 1, 1);
    side->addLayout(buttons);
    side->addStretch(1);
    page->addLayout(side);
}

QWidget *TFaddroom::buildLookupPage(const QString &listTitle, const QString &addTitle,
                                    const QString &nameLabel, QListWidget *&list, QLineEdit *&edit,
                                    QPushButton *&save, QPushButton *&del, QPushButton *&exit,
                                    const QString &prefix) {
    auto *pageWidget = new QWidget;
    auto *page = new QHBoxLayout(pageWidget);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(listTitle, pageWidget));
    // Object names are the prefix plus a role, for example "LC" gives LCList, LCEdit, LCSave,
    // LCDel and LCExit.
    list = Named(new QListWidget(pageWidget), prefix + QStringLiteral("List"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(list, 1);
    page->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *box = new QGroupBox(addTitle, pageWidget);
    auto *form = new QFormLayout(box);
    edit = Named(new QLineEdit(box), prefix + QStringLiteral("Edit"));
    form->addRow(nameLabel, edit);
    right->addWidget(box);
    save = PushButton(prefix + QStringLiteral("Save"), QStringLiteral("保存"), pageWidget);
    del = PushButton(prefix + QStringLiteral("Del"), QStringLiteral("删除"), pageWidget);
    exit = PushButton(prefix + QStringLiteral("Exit"), QStringLiteral("退出"), pageWidget);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(del);
    buttons->addWidget(exit);
    right->addLayout(buttons);
    right->addStretch(1);
    page->addLayout(right, 1);
    return pageWidget;
}

// Returns one display text per record, in the query's row order; duplicates are kept, and an
// inactive query gives an empty list.
QStringList TFaddroom::namesOf(platform::Query &query, const QString &field) {
    QStringList names;
    if (!query.isActive()) return names;
    const int column = query.fieldIndex(field);
    for (int row = 0; row < query.recordCount(); ++row)
        names << query.displayText(row, column);
    return names;
}

void TFaddroom::FormShow() {
    // A first show starts with no room pending.
    m_pending = false;
    LCList->clear();
    LCList->addItems(namesOf(Q101, QStringLiteral("F101_02")));
    LBList->clear();
    LBList->addItems(namesOf(Q102, QStringLiteral("F102_02")));
    // The combo choices are refreshed here only when the room page is the current one; otherwise
    // the tab change does it.
    if (PageControl->currentIndex() == 0) TeCustomTabSheet1Show();
}

void TFaddroom::TeCustomTabSheet1Show() {
    // Floors and categories added on the other pages are offered as soon as this page shows again.
    FieldBinding::of(DB10303)->setItems(namesOf(Q101, QStringLiteral("F101_02")));
    FieldBinding::of(DB10302)->setItems(namesOf(Q102, QStringLiteral("F102_02")));
}

TFaddroom::Lookup TFaddroom::floors() {
    return {LCList,
            LCEdit,
            &Q101,
            QStringLiteral("LCK"),
            QStringLiteral("F101_01"),
            QStringLiteral("F101_02"),
            QStringLiteral("楼层名不能为空，请重新录入!"),
            QStringLiteral("该楼层已存在，请重新录入!"),
            true,
            QStringLiteral("确定删除该楼层吗?")};
}

TFaddroom::Lookup TFaddroom::categories() {
    return {LBList,
            LBEdit,
            &Q102,
            QStringLiteral("LBK"),
            QStringLiteral("F102_01"),
            QStringLiteral("F102_02"),
            QStringLiteral("类别名不能为空，请重新录入!"),
            QStringLiteral("该类别已存在，请重新录入!"),
            false,
            QStringLiteral("确定删除该类别吗?")};
}

// Each save or delete first checks the operator's right under its own name.
void TFaddroom::LCSaveClick() {
    if (!MayRun(this, "LCSave")) return;
    saveLookup(floors());
}

void TFaddroom::LBSaveClick() {
    if (!MayRun(this, "LBSave")) return;
    saveLookup(categories());
}

void TFaddroom::LCDelClick() {
    if (!MayRun(this, "LCDel")) return;
    deleteLookup(floors());
}

void TFaddroom::LBDelClick() {
    if (!MayRun(this, "LBDel")) return;
    deleteLookup(categories());
}

void TFaddroom::saveLookup(const Lookup &l) {
    // The name is used as typed, without trimming.
    const QString name = l.edit->text();
    if (name.isEmpty()) {
        ShowInfo(l.emptyText);
        l.edit->setFocus();
        return;
    }
    // Duplicates are checked against the list widget, which mirrors the query: it is filled in
    // FormShow and grows with each save. A list holding "A座" refuses "a座", because the comparison
    // ignores case.
    for (int i = 0; i < l.list->count(); ++i) {
        if (l.list->item(i)->text().compare(name, Qt::CaseInsensitive) != 0) continue;
        if (l.duplicateAsWarning)
            ShowWarning(l.duplicateText);
        else
            ShowInfo(l.duplicateText);
        l.edit->clear();
        l.edit->setFocus();
        return;
    }
    QString code;
    try {
        // The new key is the table's next three-character serial; the last argument tells
        // NextSerialNo whether the table is empty.
        code = NextSerialNo(FDM(), l.table, l.codeField, 3, l.query->isEmpty());
    } catch (const Error &e) {
        // Past "999" the three-character key has no room: refused, nothing is written.
        ShowWarning(e.message());
        l.edit->setFocus();
        return;
    }
    try {
        l.query->append();
        l.query->fieldByName(l.codeField).setAsString(code);
        l.query->fieldByName(l.nameField).setAsString(name);
        // The row is written at once; a floor or category does not wait for any other save.
        l.query->applyUpdates();
    } catch (...) {
        // The list and the dataset stay as the table is; the error is shown by the caller.
        l.query->cancelUpdates();
        throw;
    }
    // Only a written name joins the list.
    l.list->addItem(name);
}

void TFaddroom::deleteLookup(const Lookup &l) {
    // Only the first selected item is deleted; the list allows a single selection anyway.
    if (l.list->count() == 0) return;
    const QList<QListWidgetItem *> selected = l.list->selectedItems();
    if (selected.isEmpty()) return;
    QListWidgetItem *item = selected.first();
    if (!AskConfirm(l.deleteQuestion)) return;
    const QString name = item->text();
    // If the name is not found in the query, or the query is inactive or empty, nothing is
    // written, but the item still leaves the list.
    if (l.query->isActive() && !l.query->isEmpty()) {
        l.query->first();
        if (l.query->locate(l.nameField, name)) {
            try {
                l.query->deleteRecord();
                l.query->applyUpdates();
            } catch (...) {
                l.query->cancelUpdates();
                throw;
            }
        }
    }
    // takeItem detaches the item and delete frees it.
    delete l.list->takeItem(l.list->row(item));
    l.list->update();
}

// The bound controls and 保存/取消 are enabled together, and the grid is enabled only when they are
// not.
void TFaddroom::setEntering(bool entering) {
    FieldBinding::setBoundControlsEnabled(this, entering);
    BOk->setEnabled(entering);
    BCan->setEnabled(entering);
    // Moving the grid's cursor would post the new row unchecked: the grid waits while a room is entered.
    FJGrid->setEnabled(!entering);
}

void TFaddroom::BAddClick() {
    setEntering(true);
    update();
    // Marks a room as pending so that BOkClick asks before saving and cancels otherwise.
    m_pending = true;
    DB10301->setFocus();
    // A second "增加" keeps the row being entered instead of posting it unchecked.
    if (Q103.state() != DatasetState::Insert && Q103.state() != DatasetState::Edit) {
        Q103.append();
        // Only a freshly appended row is emptied; an existing edit keeps what was typed.
        startNewRowEmpty();
    }
}

// Each field's current value is recorded as the default and then cleared; applyDefaultsToUntouched
// puts them back later.
void TFaddroom::startNewRowEmpty() {
    // A new row shows empty, so that a forgotten field is told rather than saved as the column's
    // default ("0000" as a room number); the defaults are kept for the fields left untouched.
    m_defaults.clear();
    for (int c = 0; c < Q103.fieldCount(); ++c) {
        platform::Field f = Q103.field(c);
        m_defaults.append({f.name(), f.value()});
        if (!f.isNull()) f.clear();
    }
}

// Only a field still null at the save gets its default back; for example, a column whose default
// was 1 and that no field set is written as 1. A value the operator entered is kept.
void TFaddroom::applyDefaultsToUntouched() {
    for (const auto &[name, value] : std::as_const(m_defaults)) {
        platform::Field f = Q103.fieldByName(name);
        if (f.isNull() && !value.isNull()) f.setValue(value);
    }
}

void TFaddroom::BOkClick() {
    if (!MayRun(this, "BOk")) return;
    // The checks run only while a row is being inserted or edited; with none open, 保存 just closes
    // the entry below.
    const bool entering = Q103.state() == DatasetState::Insert || Q103.state() == DatasetState::Edit;
    if (entering) {
        struct Check {
            QWidget *control;
            QString text;
            const char *message;
        };
        const Check checks[] = {
            {DB10301, DB10301->text(), "房间号不能为空!"},
            {DB10302, DB10302->currentText(), "房间类别不能为空!"},
            {DB10303, DB10303->currentText(), "楼层不能为空!"},
            {DB10304, DB10304->currentText(), "房间状态不能为空!"},
        };
        // Fields are checked in form order; the first empty one is reported and focused, and
        // nothing is written.
        for (const Check &c : checks) {
            if (!c.text.isEmpty()) continue;
            ShowWarning(QString::fromUtf8(c.message));
            c.control->setFocus();
            return;
        }
        bool ok = true;
        const QString priceText = DB10305->text().trimmed();
        // An empty price reads as 0 and is refused as zero below; text such as "12a" fails the
        // parse and throws an Error that runGuarded shows.
        const double price = priceText.isEmpty() ? 0 : parseNumber(priceText, &ok);
        if (!ok) throw Error(QStringLiteral("'%1' 不是有效的浮点数").arg(DB10305->text()));
        if (price == 0) {
            ShowWarning(QStringLiteral("单价不能为零!"));
            DB10305->setFocus();
            return;
        }
        if (const TypedAmount a = JudgeAmount(price, kRoomPriceRule); !a.accepted()) {
            ShowWarning(a.refusal); // beyond the house limit: no stay could be charged for it
            DB10305->setFocus();
            return;
        }
    }
    if (m_pending) {
        // Declining the question, or saving with no row open, drops every cached change in Q103,
        // including the appended row.
        if (AskConfirm(QStringLiteral("确定保存此房间信息吗?")) && entering) {
            FieldBinding::commitAll(this, &Q103);
            // Defaults are restored only for a new row, after the typed values are committed, so
            // they never overwrite what was entered.
            if (Q103.state() == DatasetState::Insert) applyDefaultsToUntouched();
            try {
                // The new room enters the rooms' history with it, in one transaction.
                ApplyRoomUpdates(Q103, Today());
            } catch (...) {
                // Refused (a room number that exists already): the entry stays open on the new row,
                // so that it can be corrected or dropped with "取消".
                if (Q103.state() == DatasetState::Browse) Q103.edit();
                // The rethrow skips the m_pending reset and setEntering(false): the room stays
                // pending and the fields stay enabled.
                throw;
            }
        } else {
            Q103.cancelUpdates();
        }
        m_pending = false;
    }
    setEntering(false);
}

void TFaddroom::BCanClick() {
    // Drops every cached change in Q103, the appended row among them; an inactive query has
    // nothing to drop.
    if (Q103.isActive()) Q103.cancelUpdates();
    m_pending = false;
    setEntering(false);
}

void TFaddroom::LCExitClick() {
    // Inside the MDI frame the sub-window is what closes (and frees this window with it).
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

bool TFaddroom::eventFilter(QObject *watched, QEvent *event) {
    // Enter moves the focus through the fields in form order. Returning true consumes the key, so
    // the field does not also act on it. Other keys and watched objects go on to QWidget.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QWidget *next = nullptr;
            if (watched == DB10301)
                next = DB10302;
            else if (watched == DB10302)
                next = DB10303;
            else if (watched == DB10303)
                next = DB10304;
            else if (watched == DB10304)
                next = DB10305;
            if (next) {
                // Only the room number is committed on Enter; the other fields reach the row with
                // commitAll at the save.
                if (watched == DB10301) runGuarded([this] { FieldBinding::of(DB10301)->commit(); });
                next->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumvard::rooms
