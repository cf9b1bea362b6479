/*
 * Registers the people of a check-in: the main guest, whose name, document and address live in the
 * window's own fields (MainFields) and whose other particulars are edited here, and the
 * companions, one per grid row. Leaving a document number looks the document up: an ID-card number
 * is checked and gives sex and birth date, and a guest seen before takes whatever is still empty
 * from the last stay. The window's companion count follows the grid's row count after every add,
 * remove or clear. peopleToRegister checks everyone, main guest first, and stops at the first
 * refusal.
 */
#include "sales/GuestRegistration.h"

#include "data/DM.h"
#include "data/registration/IdNumber.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/gui/FormParts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::sales {

using namespace registration;
using platform::Named;

namespace {

// Names of a code table in table order; blankFirst puts an empty entry first so that "not given"
// can be chosen.
QStringList namesOf(const QList<CodeEntry> &table, bool blankFirst) {
    QStringList names;
    if (blankFirst) names << QString();
    for (const CodeEntry &e : table)
        names << e.name;
    return names;
}

QStringList documentNames() {
    QStringList names;
    for (const DocumentKind &k : DocumentKinds())
        names << k.name;
    return names;
}

// Reverse lookup from a shown document name to its code; an unknown name gives an empty code.
QString documentCodeOfName(const QString &name) {
    for (const DocumentKind &k : DocumentKinds())
        if (k.name == name) return k.code;
    return {};
}

QString documentName(const QString &code) {
    const DocumentKind *k = FindDocumentKind(code);
    return k ? k->name : QString();
}

QString chinaName() {
    return NameOf(Nationalities(), kChina);
}

// A date as typed: empty is none; a text that is no yyyy-MM-dd date is invalid and not empty.
QDate typedDate(const QString &text) {
    // Qt::ISODate parses yyyy-MM-dd; an empty text gives a null QDate, which callers tell apart
    // from a typed but invalid date by also checking the text.
    return QDate::fromString(text.trimmed(), Qt::ISODate);
}

// The coded columns of the grid are edited by picking a name from their table.
class NameListDelegate : public QStyledItemDelegate {
public:
    NameListDelegate(QHash<int, QStringList> lists, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_lists(std::move(lists)) {}

    // Only the columns keyed in m_lists get a combo box of names; every other column keeps the
    // default editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        const auto it = m_lists.constFind(index.column());
        if (it == m_lists.cend()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->addItems(*it);
        return box;
    }
    // Selects the cell's current name; a name not in the list leaves the box on its first item.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // Writes the chosen name, not a code, into the cell; codes are looked up again when the row is
    // read.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    QHash<int, QStringList> m_lists;
};

QComboBox *nameBox(const QString &name, const QStringList &items) {
    auto *box = Named(new QComboBox, name);
    box->addItems(items);
    return box;
}

} // namespace

// Each item carries the document code as its data, which mainGuest reads back through currentData.
QComboBox *RegistrationDocumentBox(const QString &name) {
    auto *box = Named(new QComboBox, name);
    for (const DocumentKind &k : DocumentKinds())
        box->addItem(k.name, k.code);
    return box;
}

GuestRegistration::GuestRegistration(const MainFields &main, QWidget *parent)
    : QGroupBox(QStringLiteral("旅客登记"), parent)
    , m_main(main) {
    setObjectName(QStringLiteral("GBLKDJ"));
    DB11705 = nameBox(QStringLiteral("DB11705"), namesOf(Sexes(), true));
    DB11706 = nameBox(QStringLiteral("DB11706"), namesOf(Ethnicities(), true));
    DB11707 = platform::EntryField(QStringLiteral("DB11707"), true);
    DB11707->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    // Nationality has no blank entry and starts on China's name, which clear() restores.
    DB11711 = nameBox(QStringLiteral("DB11711"), namesOf(Nationalities(), false));
    DB11711->setCurrentText(chinaName());
    DB11712 = platform::EntryField(QStringLiteral("DB11712"), true);
    DB11713 = platform::EntryField(QStringLiteral("DB11713"), true);
    DB11714 = platform::EntryField(QStringLiteral("DB11714"), true);
    DB11715 = platform::EntryField(QStringLiteral("DB11715"), true);
    DB11715->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    LBStays = Named(new QLabel, QStringLiteral("LBStays"));

    auto *fields = new QGridLayout;
    const QList<QPair<const char *, QWidget *>> cells = {
        {"性别:", DB11705},     {"民族:", DB11706},     {"出生日期:", DB11707}, {"国籍:", DB11711},
        {"外文姓名:", DB11712}, {"签证种类:", DB11713}, {"签证号码:", DB11714}, {"停留有效期至:", DB11715},
    };
    // Four label-field pairs per row: item i goes to row i/4, its label to column (i%4)*2 and its
    // field next to it. Example: i=5 (签证种类) lands in row 1, columns 2 and 3.
    for (int i = 0; i < cells.size(); ++i) {
        fields->addWidget(new QLabel(QString::fromUtf8(cells[i].first)), i / 4, (i % 4) * 2);
        fields->addWidget(cells[i].second, i / 4, (i % 4) * 2 + 1);
    }
    fields->addWidget(LBStays, 2, 0, 1, 8);

    TZRGrid = Named(new QTableWidget(0, ColumnCount), QStringLiteral("TZRGrid"));
    TZRGrid->setHorizontalHeaderLabels(
        {QStringLiteral("姓名"), QStringLiteral("证件类型"), QStringLiteral("证件号码"),
         QStringLiteral("性别"), QStringLiteral("民族"), QStringLiteral("出生日期"), QStringLiteral("住址"),
         QStringLiteral("国籍"), QStringLiteral("外文姓名"), QStringLiteral("签证种类"),
         QStringLiteral("签证号码"), QStringLiteral("停留有效期至"), QStringLiteral("入住次数")});
    // Parented to the grid; the kind, sex, ethnicity and nationality columns are edited by picking
    // a name.
    TZRGrid->setItemDelegate(new NameListDelegate({{Kind, documentNames()},
                                                   {Sex, namesOf(Sexes(), true)},
                                                   {Ethnicity, namesOf(Ethnicities(), true)},
                                                   {Nationality, namesOf(Nationalities(), false)}},
                                                  TZRGrid));
    TZRGrid->verticalHeader()->setDefaultSectionSize(22);
    TZRGrid->setMinimumHeight(90);
    BTZRAdd = Named(new QToolButton, QStringLiteral("BTZRAdd"));
    BTZRAdd->setText(QStringLiteral("增加同住人"));
    BTZRDel = Named(new QToolButton, QStringLiteral("BTZRDel"));
    BTZRDel->setText(QStringLiteral("删除同住人"));
    auto *gridBar = new QHBoxLayout;
    gridBar->addWidget(new QLabel(QStringLiteral("同住人:")));
    gridBar->addWidget(BTZRAdd);
    gridBar->addWidget(BTZRDel);
    gridBar->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(gridBar);
    layout->addWidget(TZRGrid, 1);

    // A new companion row gets the focus on its name cell so that typing starts there.
    connect(BTZRAdd, &QToolButton::clicked, this, [this] {
        runGuarded([this] {
            const int row = addCompanion();
            TZRGrid->setCurrentCell(row, Name);
            TZRGrid->setFocus();
        });
    });
    connect(BTZRDel, &QToolButton::clicked, this,
            [this] { runGuarded([this] { removeCompanion(TZRGrid->currentRow()); }); });
    // Fires on the operator's edits; programmatic fills block the grid's signals so they do not
    // re-enter companionEdited.
    connect(TZRGrid, &QTableWidget::cellChanged, this,
            [this](int row, int column) { runGuarded([&] { companionEdited(row, column); }); });
    countCompanions();
}

QString GuestRegistration::cell(int row, int column) const {
    const QTableWidgetItem *item = TZRGrid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// Creates the item on first use and makes the stays column read-only then, since it only shows
// looked-up counts.
void GuestRegistration::setCell(int row, int column, const QString &text) {
    QTableWidgetItem *item = TZRGrid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        if (column == Stays) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        TZRGrid->setItem(row, column, item);
    }
    item->setText(text);
}

void GuestRegistration::countCompanions() {
    m_main.companions->setText(QString::number(TZRGrid->rowCount()));
}

// The new row is filled with signals blocked so its default cells do not reach companionEdited;
// the count is updated once the block ends.
int GuestRegistration::addCompanion() {
    const int row = TZRGrid->rowCount();
    {
        const QSignalBlocker quiet(TZRGrid);
        TZRGrid->insertRow(row);
        for (int c = 0; c < ColumnCount; ++c)
            setCell(row, c, QString());
        // New companions default to an ID card and China's nationality, like the main guest's
        // fields.
        setCell(row, Kind, documentName(DocumentCode::IdCard));
        setCell(row, Nationality, chinaName());
    }
    countCompanions();
    return row;
}

void GuestRegistration::removeCompanion(int row) {
    if (row < 0 || row >= TZRGrid->rowCount()) return;
    TZRGrid->removeRow(row);
    countCompanions();
}

void GuestRegistration::clearCompanions() {
    TZRGrid->setRowCount(0);
    countCompanions();
}

void GuestRegistration::clear() {
    for (QComboBox *box : {DB11705, DB11706})
        box->setCurrentIndex(0);
    DB11711->setCurrentText(chinaName());
    for (QLineEdit *e : {DB11707, DB11712, DB11713, DB11714, DB11715})
        e->clear();
    LBStays->clear();
    clearCompanions();
}

void GuestRegistration::setMainKindFromWord(const QString &word) {
    m_main.kind->setCurrentText(documentName(DocumentCodeOfWord(word)));
}

// Reads the main guest from the window's fields and this box; coded fields turn their shown names
// back into codes, and an empty or unparsable date stays invalid.
Guest GuestRegistration::mainGuest() const {
    Guest g;
    g.name = m_main.name->text().trimmed();
    g.documentKind = m_main.kind->currentData().toString();
    g.documentNo = m_main.number->text().trimmed();
    g.address = m_main.address->text().trimmed();
    g.sex = CodeOf(Sexes(), DB11705->currentText());
    g.ethnicity = CodeOf(Ethnicities(), DB11706->currentText());
    g.birthDate = typedDate(DB11707->text());
    g.nationality = CodeOf(Nationalities(), DB11711->currentText());
    g.latinName = DB11712->text().trimmed();
    g.visaKind = DB11713->text().trimmed();
    g.visaNo = DB11714->text().trimmed();
    g.visaValidUntil = typedDate(DB11715->text());
    return g;
}

Guest GuestRegistration::companion(int row) const {
    Guest g;
    g.name = cell(row, Name);
    // The grid holds document names, so the code is found by name.
    g.documentKind = documentCodeOfName(cell(row, Kind));
    g.documentNo = cell(row, Number);
    g.sex = CodeOf(Sexes(), cell(row, Sex));
    g.ethnicity = CodeOf(Ethnicities(), cell(row, Ethnicity));
    g.birthDate = typedDate(cell(row, BirthDate));
    g.address = cell(row, Address);
    g.nationality = CodeOf(Nationalities(), cell(row, Nationality));
    g.latinName = cell(row, LatinName);
    g.visaKind = cell(row, VisaKind);
    g.visaNo = cell(row, VisaNo);
    g.visaValidUntil = typedDate(cell(row, VisaUntil));
    return g;
}

// Normalizes the document number and fills in what the lookup knows. Returns a refusal only for an
// ID number that fails its check, otherwise empty, with `stays` set to the earlier stays found (0
// when none).
QString GuestRegistration::fillFromDocument(Guest &g, int &stays) const {
    stays = 0;
    if (g.documentKind == DocumentCode::IdCard) {
        // Checked against today; the check's result overrides the typed number, sex and birth
        // date.
        const IdNumberInfo id = CheckIdNumber(g.documentNo, Today());
        if (id.result != IdCheck::Valid) return IdCheckMessage(id);
        g.documentNo = id.number;
        g.sex = id.sex;
        g.birthDate = id.birthDate;
    } else {
        g.documentNo = g.documentNo.toUpper(); // as the registration keeps it
    }
    // Looked up by number alone; the document kind is not part of the key.
    const std::optional<ReturningGuest> seen = FindReturningGuest(FDM().DBConn, g.documentNo);
    if (!seen) return {};
    stays = seen->stays;
    // What was typed stays; what is missing comes from the last stay.
    const Guest &last = seen->last;
    const auto take = [](QString &now, const QString &before) {
        if (now.isEmpty()) now = before;
    };
    take(g.name, last.name);
    take(g.sex, last.sex);
    take(g.ethnicity, last.ethnicity);
    take(g.address, last.address);
    take(g.latinName, last.latinName);
    take(g.visaKind, last.visaKind);
    take(g.visaNo, last.visaNo);
    if (!g.birthDate.isValid()) g.birthDate = last.birthDate;
    if (!g.visaValidUntil.isValid()) g.visaValidUntil = last.visaValidUntil;
    // Nationality also counts as missing while it is China, the default. Example: a companion row
    // still on China, whose passport was last registered with another nationality, takes that
    // nationality.
    if (g.nationality.isEmpty() || g.nationality == kChina) g.nationality = last.nationality;
    return {};
}

// Writes the filled guest back to the window's fields and this box; the document kind is left as
// chosen.
void GuestRegistration::showMain(const Guest &g, int stays) {
    m_main.name->setText(g.name);
    m_main.number->setText(g.documentNo);
    m_main.address->setText(g.address);
    DB11705->setCurrentText(NameOf(Sexes(), g.sex));
    DB11706->setCurrentText(NameOf(Ethnicities(), g.ethnicity));
    DB11707->setText(formatDate(g.birthDate));
    DB11711->setCurrentText(NameOf(Nationalities(), g.nationality));
    DB11712->setText(g.latinName);
    DB11713->setText(g.visaKind);
    DB11714->setText(g.visaNo);
    DB11715->setText(formatDate(g.visaValidUntil));
    LBStays->setText(stays > 0 ? QStringLiteral("回头客:已入住%1次").arg(stays) : QString());
}

void GuestRegistration::showCompanion(int row, const Guest &g, int stays) {
    // Blocked so that writing the filled cells does not call companionEdited again for the number
    // column.
    const QSignalBlocker quiet(TZRGrid);
    setCell(row, Name, g.name);
    setCell(row, Number, g.documentNo);
    setCell(row, Sex, NameOf(Sexes(), g.sex));
    setCell(row, Ethnicity, NameOf(Ethnicities(), g.ethnicity));
    setCell(row, BirthDate, formatDate(g.birthDate));
    setCell(row, Address, g.address);
    setCell(row, Nationality, NameOf(Nationalities(), g.nationality));
    setCell(row, LatinName, g.latinName);
    setCell(row, VisaKind, g.visaKind);
    setCell(row, VisaNo, g.visaNo);
    setCell(row, VisaUntil, formatDate(g.visaValidUntil));
    setCell(row, Stays, stays > 0 ? QString::number(stays) : QString());
    TZRGrid->viewport()->update();
}

// Run when the main document number is left: a refused ID number is told and the focus returns to
// the number, and an empty number only clears the returning-guest note.
void GuestRegistration::mainNumberLeft() {
    Guest g = mainGuest();
    LBStays->clear();
    if (g.documentNo.isEmpty()) return;
    int stays = 0;
    if (const QString refusal = fillFromDocument(g, stays); !refusal.isEmpty()) {
        ShowInfo(refusal);
        platform::Refocus(m_main.number);
        return;
    }
    showMain(g, stays);
}

// The same fill as mainNumberLeft, but silent: a refused number leaves the fields as they are and
// nothing is told.
void GuestRegistration::fillMainQuietly() {
    Guest g = mainGuest();
    LBStays->clear();
    int stays = 0;
    if (!g.documentNo.isEmpty() && fillFromDocument(g, stays).isEmpty()) showMain(g, stays);
}

void GuestRegistration::companionEdited(int row, int column) {
    // Only a change of number or kind can change the lookup; edits of other columns are left
    // alone.
    if (column != Number && column != Kind) return;
    Guest g = companion(row);
    if (g.documentNo.isEmpty()) return;
    int stays = 0;
    if (const QString refusal = fillFromDocument(g, stays); !refusal.isEmpty()) {
        // Rows are told 1-based: row index 2 shows as 同住人第3行.
        ShowInfo(QStringLiteral("同住人第%1行:%2").arg(row + 1).arg(refusal));
        TZRGrid->setCurrentCell(row, Number);
        return;
    }
    showCompanion(row, g, stays);
}

// Main guest first, then companions in row order; the first refusal ends the check with nullopt
// and the list is dropped.
std::optional<QList<Guest>> GuestRegistration::peopleToRegister(const QDate &today) {
    QList<Guest> people;
    QSet<QString> documents;
    // Checks one person; told with the focus on `focus` (the main fields) or the companion's row.
    const auto accept = [&](Guest g, const QString &typedBirth, const QString &typedUntil, int row) {
        const QString who = row < 0 ? QString() : QStringLiteral("同住人第%1行:").arg(row + 1);
        QString refusal;
        // A date that was typed but did not parse is refused here, where the typed text is still
        // at hand to name in the message.
        if (!typedBirth.trimmed().isEmpty() && !g.birthDate.isValid())
            refusal = QStringLiteral("出生日期\"%1\"不是有效的日期!").arg(typedBirth.trimmed());
        else if (!typedUntil.trimmed().isEmpty() && !g.visaValidUntil.isValid())
            refusal = QStringLiteral("停留有效期\"%1\"不是有效的日期!").arg(typedUntil.trimmed());
        else
            try {
                // An Error raised here becomes the refusal shown to the operator.
                PrepareGuest(g, today);
                // Duplicates are keyed on kind plus number, so one number under two document kinds
                // passes; a key is added only once its person is accepted.
                if (documents.contains(g.documentKind + g.documentNo))
                    refusal = QStringLiteral("证件号码%1重复登记,请核对!").arg(g.documentNo);
            } catch (const Error &e) {
                refusal = e.message();
            }
        if (refusal.isEmpty()) {
            documents << g.documentKind + g.documentNo;
            people << g;
            return true;
        }
        ShowInfo(who + refusal);
        // The focus goes to the name when it is empty, otherwise to the document number; row -1
        // means the main fields.
        if (row < 0)
            platform::Refocus(g.name.isEmpty() ? m_main.name : m_main.number);
        else {
            TZRGrid->setCurrentCell(row, g.name.isEmpty() ? Name : Number);
            TZRGrid->setFocus();
        }
        return false;
    };
    if (!accept(mainGuest(), DB11707->text(), DB11715->text(), -1)) return std::nullopt;
    for (int row = 0; row < TZRGrid->rowCount(); ++row)
        if (!accept(companion(row), cell(row, BirthDate), cell(row, VisaUntil), row)) return std::nullopt;
    return people;
}

} // namespace lumvard::sales
