#include "maintenance/SetCZY.h"

#include "data/DM.h"
#include "foundation/XDias.h"
#include "maintenance/RightsTree.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridServices.h"
#include "platform/gui/GridSummary.h"
#include "shell/Main.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::maintenance {

using platform::DatasetState;
using platform::GridButton;

namespace {

const QString KeyField = QStringLiteral("F107_01");
const QString PasswordField = QStringLiteral("F107_03");
const QString RightsField = QStringLiteral("F107_04");
const QString Title = QStringLiteral("操作员信息表");

// The password cell: a new password is typed into an empty masked editor; the old one is never put
// into it, and leaving the editor untouched keeps the old one.
class PasswordDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("PasswordEditor"));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(12);
        return e;
    }
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        auto *e = static_cast<QLineEdit *>(editor);
        if (e->isModified()) model->setData(index, e->text(), Qt::EditRole);
    }
};

} // namespace

TFczy::TFczy(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFczy"));
    setWindowTitle(QStringLiteral("操作员管理"));

    QP.setConnection(&FDM().DBConn);
    QP.setSql(QStringLiteral("Select * from CZYK order by F107_01"));

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    DBT = new RightsTree(Splitter);
    DBT->setObjectName(QStringLiteral("DBT"));
    DBG = new platform::DataGrid(Splitter);
    DBG->setObjectName(QStringLiteral("DBG"));
    Splitter->addWidget(DBT);
    Splitter->addWidget(DBG);
    Splitter->setStretchFactor(0, 39);
    Splitter->setStretchFactor(1, 61);

    DBG->setQuery(&QP);
    const auto stars = [](const QVariant &, const QString &text) {
        return QString(text.size(), QLatin1Char('*'));
    };
    DBG->setColumns({{KeyField, QStringLiteral("操作员编号"), 90},
                     {QStringLiteral("F107_02"), QStringLiteral("操作员姓名"), 110},
                     {PasswordField, QStringLiteral("口令"), 90, stars},
                     {RightsField, QString(), 0, {}, {}, false}});
    DBG->setKeyField(KeyField);
    DBG->setMultiSelect(true);
    DBG->setFooterSummaries({{KeyField, platform::SummaryKind::Count, QStringLiteral("小计0个")}});
    DBG->setItemDelegateForColumn(DBG->columnOfField(PasswordField), new PasswordDelegate(DBG));

    // Table files never carry passwords: an administrator sets them by typing, never reads them.
    Toolbar = new platform::GridToolbar(this, DBG, {Title, Title, Title, KeyField, &QP, {PasswordField}});
    BAdd = Toolbar->add(GridButton::Add);
    BEdit = Toolbar->add(GridButton::Edit);
    BOk = Toolbar->add(GridButton::Ok);
    BCan = Toolbar->add(GridButton::Cancel);
    BDel = Toolbar->add(GridButton::Delete);
    Bgroup = Toolbar->add(GridButton::Group);
    Bfilter = Toolbar->add(GridButton::Filter);
    Bfield = Toolbar->add(GridButton::Field);
    BExcel = Toolbar->add(GridButton::Excel);
    BPrint = Toolbar->add(GridButton::Print, QStringLiteral("BPrint"));
    BPrint->hide();
    BImport = Toolbar->add(GridButton::Import);
    BExport = Toolbar->add(GridButton::Export);
    Bexit = Toolbar->add(GridButton::Exit);
    Toolbar->beforeImport = [this] { BImportClick(); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(Toolbar->row());
    layout->addWidget(Splitter, 1);

    auto guarded = [this](void (TFczy::*handler)()) {
        return [this, handler] { runGuarded([&] { (this->*handler)(); }); };
    };
    connect(BAdd, &QToolButton::clicked, this, guarded(&TFczy::BAddClick));
    connect(BEdit, &QToolButton::clicked, this, guarded(&TFczy::BEditClick));
    connect(BOk, &QToolButton::clicked, this, guarded(&TFczy::BOKClick));
    connect(BCan, &QToolButton::clicked, this, guarded(&TFczy::BCanClick));
    connect(BDel, &QToolButton::clicked, this, guarded(&TFczy::BDelClick));
    DBT->setChangeAllowed([this] { return DBTStateChanging(); });
    connect(&QP, &platform::Query::currentChanged, this, [this] { QPAfterScroll(); });

    // FormCreate
    setEditing(false);
    runGuarded([this] { QP.open(); });
    const shell::TMainForm *main = shell::TMainForm::instance();
    DBT->buildFrom(main ? main->MM : nullptr);
    QPAfterScroll();
    resize(760, 480);
    // The tree takes 39 % of the width once the window has its size.
    QTimer::singleShot(0, this, [this] {
        const int w = Splitter->width();
        Splitter->setSizes({w * 39 / 100, w - w * 39 / 100});
    });
}

TFczy::~TFczy() {
    // QP is a member and goes before the grid: unbind it first.
    DBG->setQuery(nullptr);
}

void TFczy::setEditing(bool on) {
    platform::SetGridEditing(DBG, on);
    platform::EnablePair(BOk, BCan, on);
}

void TFczy::QPAfterScroll() {
    // Errors are ignored: the tree then keeps what it showed.
    try {
        QString rights;
        if (QP.isActive() && QP.currentRow() >= 0) rights = QP.fieldByName(RightsField).asString();
        DBT->loadRights(rights);
    } catch (const std::exception &) {
    }
}

bool TFczy::DBTStateChanging() const {
    return QP.state() == DatasetState::Edit || QP.state() == DatasetState::Insert;
}

void TFczy::BAddClick() {
    const int code = platform::NextCode(&QP, KeyField, 1001);
    QP.append();
    QP.fieldByName(KeyField).setAsInteger(code);
    setEditing(true);
}

void TFczy::BEditClick() {
    QP.edit();
    setEditing(true);
}

bool TFczy::keepsOwnRow(const QString &treeRights) const {
    const AppContextRecord &ctx = AppContext();
    if (ctx.OperatorName == QLatin1String("SuperOper") || ctx.OperatorCode.isEmpty() || !QP.isActive())
        return true;
    // Every route counts (the tree, an import, a typed code, a deletion): the row is found by the
    // code it was read with, and judged as the batch would write it.
    const int key = QP.fieldIndex(KeyField);
    const int rightsColumn = QP.fieldIndex(RightsField);
    for (int r = 0; r < QP.recordCount(); ++r) {
        if (QP.originalValue(r, key).toString() != ctx.OperatorCode) continue;
        const QString rights = r == QP.currentRow() ? treeRights : QP.value(r, rightsColumn).toString();
        return QP.value(r, key).toString() == ctx.OperatorCode && rights.contains(maintenanceRight());
    }
    for (const QVariant &deleted : QP.deletedValues(key))
        if (deleted.toString() == ctx.OperatorCode) return false;
    return true; // not in the table: nothing to keep
}

bool TFczy::ownRowSelected() const {
    const AppContextRecord &ctx = AppContext();
    if (ctx.OperatorName == QLatin1String("SuperOper") || ctx.OperatorCode.isEmpty()) return false;
    for (const QVariant &key : DBG->selectedKeyValues())
        if (key.toString() == ctx.OperatorCode) return true;
    return false;
}

void TFczy::BOKClick() {
    const QString rights = DBT->rightsString();
    if (!keepsOwnRow(rights)) {
        // Nothing is sent: the entry stays pending to be put right or cancelled.
        ShowWarning(QStringLiteral("不能取消自己的“操作员设置”权限!"));
        return;
    }
    // 1. The rights of the tree go to the row under the cursor; an error here is ignored.
    try {
        platform::SetFieldValue(&QP, RightsField, rights);
    } catch (const std::exception &) {
    }
    // 2. Everything of the window goes out in one batch.
    try {
        QP.applyUpdates();
    } catch (const std::exception &) {
        // 3. A refused send drops every unsent change.
        if (QP.state() != DatasetState::Browse) QP.cancel();
        QP.cancelUpdates();
        setEditing(false);
        QPAfterScroll();
        ShowWarning(QStringLiteral("更新数据失败"));
        return;
    }
    setEditing(false);
}

void TFczy::BCanClick() {
    if (QP.state() != DatasetState::Browse || QP.hasPendingUpdates()) {
        if (QP.state() != DatasetState::Browse) QP.cancel();
        QP.cancelUpdates();
    }
    setEditing(false);
    QPAfterScroll();
}

void TFczy::BDelClick() {
    if (DBG->gridRowCount() == 0) return;
    if (ownRowSelected()) {
        ShowWarning(QStringLiteral("不能删除自己的操作员记录!"));
        return;
    }
    if (platform::ConfirmDeleteSelected(DBG, &QP, KeyField) == 0) return;
    try {
        QP.applyUpdates();
    } catch (...) {
        QP.cancelUpdates();
        throw;
    }
}

void TFczy::BImportClick() {
    // Before the file is read: editing on and the pair enabled, so that "确认" sends what comes in.
    setEditing(true);
}

} // namespace lumvard::maintenance
