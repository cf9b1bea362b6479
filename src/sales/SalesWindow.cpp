/*
 * A sales window is a toolbar above a scrolled body. The toolbar holds the action button, an
 * optional receipt button, "刷新" and "退出". The body holds the room list on the left and the "登记信息"
 * form on the right. Fields, rows, the pay method, extra toolbar buttons and parts below are added
 * through the add* methods. Changing the category reopens the list. Double-clicking a row, or
 * moving the highlight to another row, loads it through FJGridDblClick. m_loadedKey remembers the
 * loaded row, and m_reopening silences the row changes that reopening itself causes.
 */
#include "sales/SalesWindow.h"

#include "data/DM.h"
#include "foundation/XDias.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"
#include "sales/EntryFields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::sales {

using platform::AddToolButton;
using platform::Guarded;
using platform::Named;

SalesWindow::SalesWindow(const Shape &shape, QWidget *parent)
    : QWidget(parent)
    , m_list(shape.list) {
    setObjectName(shape.objectName);
    setWindowTitle(shape.title);

    TFDM &dm = FDM();
    // The room rows and the category query both use the data module's connection.
    for (platform::Query *q : {&m_rows, &Q102})
        q->setConnection(&dm.DBConn);
    Q102.setSql(QStringLiteral("Select * from LBK"));

    auto *toolbar = new QHBoxLayout;
    BDJ = AddToolButton(this, toolbar, QStringLiteral("BDJ"), shape.action.text, shape.action.hint);
    // Without receipt text BRZD stays null, and no click handler is connected for it below.
    if (!shape.receipt.text.isEmpty())
        BRZD = AddToolButton(this, toolbar, QStringLiteral("BRZD"), shape.receipt.text, shape.receipt.hint);
    BSX = AddToolButton(this, toolbar, QStringLiteral("BSX"), QStringLiteral("刷新"), shape.refreshHint);
    TeThemeSpeedButton4 =
        AddToolButton(this, toolbar, QStringLiteral("TeThemeSpeedButton4"), QStringLiteral("退出"));
    toolbar->addStretch(1);
    // Kept so addToolButton can place later buttons before "刷新".
    m_toolbar = toolbar;

    auto *listBox = AddRoomListBox(shape.listTitle, m_rows, m_list, LBCombox, FJGrid);
    auto *entryBox = Named(new QGroupBox(QStringLiteral("登记信息")), QStringLiteral("TeGroupBox2"));
    m_form = new QFormLayout(entryBox);

    auto *body = new QHBoxLayout;
    body->addWidget(listBox, 1);
    body->addWidget(entryBox, 1);
    // Below the toolbar the window scrolls once it is taller or wider than the room it is given (the
    // check-in's registration on a 1366x768 screen): every field stays within reach, the buttons stay
    // in view.
    auto *content = Named(new QWidget, QStringLiteral("Content"));
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addLayout(body, 1);
    auto *scroll = Named(new QScrollArea, QStringLiteral("ContentScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(scroll, 1);
    // addBelow adds to this inner layout, so added parts scroll with the list and the form.
    m_layout = inner;

    connect(BDJ, &QToolButton::clicked, this, Guarded(this, &SalesWindow::BDJClick));
    if (BRZD) connect(BRZD, &QToolButton::clicked, this, Guarded(this, &SalesWindow::BRZDClick));
    connect(BSX, &QToolButton::clicked, this, Guarded(this, &SalesWindow::BSXClick));
    connect(TeThemeSpeedButton4, &QToolButton::clicked, this,
            Guarded(this, &SalesWindow::TeThemeSpeedButton4Click));
    connect(LBCombox, &QComboBox::currentIndexChanged, this, Guarded(this, &SalesWindow::LBComboxChange));
    FJGrid->setDoubleClickHandler([this] { loadHighlighted(); });
    connect(&m_rows, &platform::Query::currentChanged, this,
            [this](int row) { runGuarded([this, row] { highlightMoved(row); }); });

    // FormCreate
    dm.OpenSql(Q102, Q102.sql());
    resize(shape.size);
    platform::OnFirstShow(this, [this] { runGuarded([this] { FormShow(); }); });
}

QLineEdit *SalesWindow::addField(const QString &label, const QString &name, bool editable, bool right) {
    QLineEdit *field = platform::EntryField(name, editable, right);
    m_form->addRow(label, field);
    return field;
}

void SalesWindow::addRowAfter(QWidget *field, const QString &label, QWidget *widget) {
    int row = -1;
    QFormLayout::ItemRole role;
    m_form->getWidgetPosition(field, &row, &role);
    // A field that is not in the form (row -1) appends the new row at the end. Otherwise the new
    // row goes directly below the field.
    m_form->insertRow(row < 0 ? m_form->rowCount() : row + 1, label, widget);
}

void SalesWindow::addPayMethod() {
    CBPay = PayMethodBox();
    m_form->addRow(QStringLiteral("付款方式:"), CBPay);
}

QToolButton *SalesWindow::addToolButton(const QString &name, const QString &text, const QString &hint) {
    QToolButton *button = AddToolButton(this, m_toolbar, name, text, hint);
    // Before "刷新" and "退出", as the window's own buttons come first.
    m_toolbar->removeWidget(button);
    // Each added button goes just before "刷新", so added buttons keep their order after the action
    // and receipt buttons.
    m_toolbar->insertWidget(m_toolbar->indexOf(BSX), button);
    return button;
}

void SalesWindow::addBelow(QWidget *part) {
    m_layout->addWidget(part);
}

void SalesWindow::addRow(const QString &label, QWidget *widget) {
    m_form->addRow(label, widget);
}

void SalesWindow::addRow(const QString &label, QLayout *row) {
    m_form->addRow(label, row);
}

SalesWindow::~SalesWindow() {
    // The grid is detached before the query is destroyed. Signals are blocked so that closing the
    // queries sends no currentChanged into the window being torn down.
    FJGrid->setQuery(nullptr);
    for (platform::Query *q : {&m_rows, &Q102})
        q->blockSignals(true);
}

void SalesWindow::FormShow() {
    ReloadCategoryFilter(LBCombox, Q102, m_list.firstItem);
    LBComboxChange();
}

void SalesWindow::LBComboxChange() {
    // While reopening, highlightMoved ignores every row change. The reopened list has no loaded
    // row yet.
    const QScopedValueRollback reopening(m_reopening, true);
    m_loadedKey.clear();
    OpenRoomList(m_rows, LBCombox, m_list, nightsToBeFree());
}

void SalesWindow::relistKeepingPick() {
    // Copied first, because LBComboxChange clears m_loadedKey.
    const QVariant picked = m_loadedKey;
    LBComboxChange();
    if (picked.isNull()) return;
    const QScopedValueRollback reopening(m_reopening, true);
    // If the row is no longer listed, m_loadedKey stays empty. If it is found, it is marked loaded
    // without loading it again.
    if (m_rows.locate(m_list.keyField, picked)) m_loadedKey = picked;
}

bool SalesWindow::pickRow(const QVariant &key) {
    {
        const QSignalBlocker quiet(LBCombox);
        // The index is set quietly, so the list is reopened just once, by the call below.
        LBCombox->setCurrentIndex(0);
    }
    LBComboxChange();
    {
        const QScopedValueRollback reopening(m_reopening, true); // loaded once, below
        // Not found: false, with every category listed and nothing loaded.
        if (!m_rows.locate(m_list.keyField, key)) return false;
    }
    loadHighlighted();
    return true;
}

QVariant SalesWindow::keyOf(int row) const {
    // A closed query or an out-of-range row gives a null key, which highlightMoved treats as
    // nothing to load.
    if (row < 0 || !m_rows.isActive() || row >= m_rows.recordCount()) return {};
    return m_rows.value(row, m_rows.fieldIndex(m_list.keyField));
}

void SalesWindow::loadHighlighted() {
    // Remembered first: a load that fails half-way still leaves the form on this row.
    m_loadedKey = keyOf(m_rows.isActive() ? m_rows.currentRow() : -1);
    FJGridDblClick();
}

void SalesWindow::highlightMoved(int row) {
    // A row below 0 means no current row.
    if (m_reopening || row < 0) return;
    const QVariant key = keyOf(row);
    // A highlight returning to the loaded row, as after relistKeepingPick, does not load it again.
    if (key.isNull() || key == m_loadedKey) return;
    loadHighlighted();
}

void SalesWindow::TeThemeSpeedButton4Click() {
    platform::CloseWindow(this);
}

} // namespace lumvard::sales
