#include "maintenance/SetCZY.h"

#include "data/DM.h"
#include "data/security/OperatorPasswords.h"
#include "data/security/PasswordHash.h"
#include "data/security/RightsTable.h"
#include "foundation/XDias.h"
#include "maintenance/RightsTree.h"
#include "platform/TextWidths.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridServices.h"
#include "platform/gui/GridSummary.h"
#include "shell/Main.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

namespace lumvard::maintenance {

using platform::DatasetState;
using platform::GridButton;

namespace {

const QString KeyField = QStringLiteral("F107_01");
const QString PasswordField = kPasswordHashColumn;      // what the window writes: the hash
const QString AsTypedField = QStringLiteral("F107_03"); // what older versions wrote, cleared
constexpr int PasswordWidth = 12;                       // GBK bytes, as the column older versions read
const QString RightsField = QStringLiteral("F107_04");
const QString Title = QStringLiteral("操作员信息表");

// A password is what the column of older versions holds: at most 12 GBK bytes, every character with
// a GBK form. Longer input is not taken, as a full field takes no more keys.
class PasswordValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override {
        const qsizetype width = platform::gbkWidth(input);
        return width >= 0 && width <= PasswordWidth ? Acceptable : Invalid;
    }
};

// The password cell: a new password is typed into an empty masked editor; the old one is never put
// into it, and leaving the editor untouched keeps the old one. What is typed goes to the row as its
// hash (an emptied editor: no password), and any password an older version kept as typed is cleared.
class PasswordDelegate : public QStyledItemDelegate {
public:
    PasswordDelegate(int asTypedColumn, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_asTypedColumn(asTypedColumn) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("PasswordEditor"));
        e->setEchoMode(QLineEdit::Password);
        e->setValidator(new PasswordValidator(e));
        return e;
    }
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        auto *e = static_cast<QLineEdit *>(editor);
        if (!e->isModified()) return;
        runGuarded([&] {
            model->setData(index, e->text().isEmpty() ? QVariant() : QVariant(HashPassword(e->text())),
                           Qt::EditRole);
            model->setData(index.siblingAtColumn(m_asTypedColumn), QVariant(), Qt::EditRole);
        });
    }

private:
    int m_asTypedColumn;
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
    // Never the password nor its length; an operator without one is named, to be given one. A
    // password an older workstation wrote as typed is a password too.
    const auto hidden = [](const platform::Query &rows, int record) {
        return HasPassword(rows.value(record, rows.fieldIndex(AsTypedField)),
                           rows.value(record, rows.fieldIndex(PasswordField)))
                   ? QStringLiteral("******")
                   : QStringLiteral("未设口令");
    };
    const auto stars = [](const QVariant &, const QString &text) {
        return QString(text.size(), QLatin1Char('*'));
    };
    DBG->setColumns({{KeyField, QStringLiteral("操作员编号"), 90},
                     {QStringLiteral("F107_02"), QStringLiteral("操作员姓名"), 110},
                     {PasswordField, QStringLiteral("口令"), 90, {}, {}, true, -1, {}, hidden},
                     {RightsField, QString(), 0, {}, {}, false},
                     {AsTypedField, QString(), 0, stars, {}, false}});
    DBG->setKeyField(KeyField);
    DBG->setMultiSelect(true);
    DBG->setFooterSummaries({{KeyField, platform::SummaryKind::Count, QStringLiteral("小计0个")}});
    DBG->setItemDelegateForColumn(DBG->columnOfField(PasswordField),
                                  new PasswordDelegate(DBG->columnOfField(AsTypedField), DBG));

    // Table files never carry passwords nor their hashes: an administrator sets them by typing.
    Toolbar = new platform::GridToolbar(this, DBG,
                                        {Title, Title, Title, KeyField, &QP, {PasswordField, AsTypedField}});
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
    connect(DBT, &RightsTree::rightsEdited, this, [this] { runGuarded([this] { DBTRightsEdited(); }); });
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
    m_editing = on;
    platform::SetGridEditing(DBG, on);
    platform::EnablePair(BOk, BCan, on);
}

void TFczy::QPAfterScroll() {
    if (m_writingRights) return; // the row now holds what the tree shows
    // Errors are ignored: the tree then keeps what it showed.
    try {
        QString rights;
        if (QP.isActive() && QP.currentRow() >= 0) rights = QP.fieldByName(RightsField).asString();
        DBT->loadRights(rights);
    } catch (const std::exception &) {
    }
}

bool TFczy::DBTStateChanging() const {
    return m_editing && QP.isActive() && QP.currentRow() >= 0;
}

void TFczy::DBTRightsEdited() {
    // Each operator's ticks go to their row in the batch at once: choosing another operator before
    // "确认" keeps them, and "确认" sends them all ("取消" drops them all).
    const QScopedValueRollback writing(m_writingRights, true);
    platform::SetFieldValue(&QP, RightsField, DBT->rightsString());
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
    if (!MayRun(this, "BOk")) return;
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
    // An operator without a password (one an import brought in, or added without one) gets no
    // rights until a password is set: nobody could log in as them without one, and nobody should
    // get their rights by the empty password of an older workstation.
    QStringList withoutPassword;
    try {
        withoutPassword = dropRightsOfOperatorsWithoutPassword();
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
    QPAfterScroll(); // the tree shows what was saved
    if (!withoutPassword.isEmpty())
        ShowInfo(QStringLiteral(
                     "以下操作员尚未设置口令,其权限未保存:\r\n%1\r\n请先在“口令”栏设置口令,再给予权限。")
                     .arg(withoutPassword.join(QStringLiteral("\r\n"))));
}

QStringList TFczy::dropRightsOfOperatorsWithoutPassword() {
    const int key = QP.fieldIndex(KeyField);
    const int name = QP.fieldIndex(QStringLiteral("F107_02"));
    const int hash = QP.fieldIndex(PasswordField);
    const int asTyped = QP.fieldIndex(AsTypedField);
    const int rights = QP.fieldIndex(RightsField);
    if (hash < 0 || asTyped < 0 || rights < 0) return {};
    QStringList named;
    const int current = QP.currentRow();
    for (int r = 0; r < QP.recordCount(); ++r) {
        if (HasPassword(QP.value(r, asTyped), QP.value(r, hash)) || QP.value(r, rights).toString().isEmpty())
            continue;
        QP.setRecNo(r + 1);
        platform::SetFieldValue(&QP, RightsField, QString());
        named << QP.value(r, key).toString() + QLatin1Char('|') + QP.value(r, name).toString();
    }
    if (current >= 0 && QP.currentRow() != current) QP.setRecNo(current + 1);
    return named;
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
    if (!MayRun(this, "BDel")) return;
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
