#pragma once
// The people a check-in registers, as every check-in window ("入住登记", "预定转入住", a booking's
// arrival) shows them: the main guest's registration fields under the check-in's own guest fields
// (name DB10409, document kind DB10410, number DB10411, address DB10412) and the companions grid
// "同住人", whose rows the companion count DB10413 follows. A 居民身份证 number is checked when it is
// left and gives sex and birth date; a number seen before fills the person's details from their last
// stay and shows how many times they stayed. The rules are data/registration's; this box only reads,
// fills and asks.
#include "data/registration/Registration.h"

#include <QGroupBox>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

namespace lumvard::sales {

// The document kinds of the registration, by name ("居民身份证" first); the item's data is its code.
QComboBox *RegistrationDocumentBox(const QString &name);

class GuestRegistration : public QGroupBox {
    Q_OBJECT
public:
    // The check-in's own guest fields, which the main guest is read from and filled into.
    struct MainFields {
        QLineEdit *name;
        QComboBox *kind; // a RegistrationDocumentBox
        QLineEdit *number;
        QLineEdit *address;
        QLineEdit *companions; // shows the rows of the grid
    };
    GuestRegistration(const MainFields &main, QWidget *parent = nullptr);

    QComboBox *DB11705 = nullptr;    // 性别
    QComboBox *DB11706 = nullptr;    // 民族
    QLineEdit *DB11707 = nullptr;    // 出生日期 (yyyy-MM-dd)
    QComboBox *DB11711 = nullptr;    // 国籍
    QLineEdit *DB11712 = nullptr;    // 外文姓名
    QLineEdit *DB11713 = nullptr;    // 签证种类
    QLineEdit *DB11714 = nullptr;    // 签证号码
    QLineEdit *DB11715 = nullptr;    // 停留有效期至
    QLabel *LBStays = nullptr;       // how many times the main guest stayed before
    QTableWidget *TZRGrid = nullptr; // 同住人
    QToolButton *BTZRAdd = nullptr;
    QToolButton *BTZRDel = nullptr;

    // The grid's columns.
    enum Column {
        Name,
        Kind,
        Number,
        Sex,
        Ethnicity,
        BirthDate,
        Address,
        Nationality,
        LatinName,
        VisaKind,
        VisaNo,
        VisaUntil,
        Stays,
        ColumnCount
    };

    // The main guest's number was left: a 居民身份证 number is checked (a wrong one is told, the focus
    // back in the field) and gives sex and birth date; a number seen before fills the person.
    void mainNumberLeft();
    // The same fill for a number a reservation or booking brought, without a word when it is wrong
    // (the registration tells it when the operator registers).
    void fillMainQuietly();
    // A companion row's cell changed: its number checked and filled alike.
    void companionEdited(int row, int column);

    // The kind of the main guest from a reservation's or booking's word ("身份证", "护照", ...).
    void setMainKindFromWord(const QString &word);
    // A companion row, empty but for its kind (居民身份证) and nationality (中国); returns its row.
    int addCompanion();
    void removeCompanion(int row);
    // Empties the main guest's registration fields (not the check-in's own) and, with them, the grid.
    void clear();
    void clearCompanions();

    // The people to register, the main guest first, each checked as the registration will check it
    // (PrepareGuest: numbers in their checked form, sex and birth date from a 居民身份证). A person
    // refused is told, naming the companion's row, with the focus on the field: nullopt.
    std::optional<QList<registration::Guest>> peopleToRegister(const QDate &today);

private:
    registration::Guest mainGuest() const;
    registration::Guest companion(int row) const;
    // Fills a person from their document: the check of a 居民身份证, then their last stay. Returns the
    // refusal of a number that is no valid 居民身份证 (empty when none), `person` filled otherwise.
    QString fillFromDocument(registration::Guest &person, int &stays) const;
    void showMain(const registration::Guest &g, int stays);
    void showCompanion(int row, const registration::Guest &g, int stays);
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    void countCompanions();

    MainFields m_main;
    bool m_filling = false; // the grid is being filled: its changes are not the operator's
};

} // namespace lumvard::sales
