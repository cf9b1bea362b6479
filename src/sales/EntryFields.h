#pragma once
// The entry fields the sales windows share: the guest-type and document-type drop-downs, the discount
// rate when its field is left, every money field's amount, and the check-in the entry form shows.
#include "data/ledger/Amounts.h"
#include "data/stays/FrontDesk.h"

#include <QDateTime>
#include <QString>
#include <optional>

class QComboBox;
class QLineEdit;
class QWidget;

namespace lumvard::sales {

// The guest type: "散客" or "团体" (a group is entered room by room).
QComboBox *GuestTypeBox(const QString &name);
// The document type: an editable drop-down of the usual documents, "身份证" first.
QComboBox *DocumentTypeBox(const QString &name);
// How money is paid: the configured payment methods, the first ("现金") chosen.
QComboBox *PayMethodBox(const QString &name = QStringLiteral("CBPay"));

// The discount rate field left: nullopt when it is empty or refused. A rate outside (0, 1] is told
// with "折价率录入不规范!"; a text that is no number raises lumvard::Error. Either way the focus
// goes back to the field.
std::optional<double> LeaveRateField(QLineEdit *rate);

// A money field as a window reads it: the rule of its amount (data/ledger/Amounts.h) and, where
// the window has one, its own message for a text that is no amount or one of the wrong sign.
struct MoneyField {
    AmountRule rule;
    bool emptyIsZero = false; // an empty field reads as 0
    QString wrong = {};       // empty: the rule's messages, and a text that is no number raises
};

// The amount `text` holds under `how`, to the cent. Refused, the operator is told why (ShowInfo) and
// the focus goes back to `field` (when given): nullopt. A text that is no number raises lumvard::Error
// naming it (the standard error box) unless the field has its own message. Every money field of
// every window is read here, so none takes an amount beyond the house limit.
std::optional<double> ReadMoney(const QString &text, const MoneyField &how, QWidget *field = nullptr);
std::optional<double> ReadMoney(QLineEdit *field, const MoneyField &how);

// The check-in entry form's fields, as both check-in windows lay them out.
struct CheckInFields {
    QLineEdit *number;
    QLineEdit *room;
    QLineEdit *category;
    QLineEdit *rate;
    QLineEdit *actualPrice;
    QLineEdit *deposit;
    QLineEdit *total;
    QLineEdit *guest;
    QString documentType; // a drop-down in one window, a field in the other
    QLineEdit *documentNo;
    QLineEdit *address;
    QLineEdit *companions;
    QLineEdit *operatorCode;
};

// The check-in the form shows. An empty deposit is 0 and empty companions none; a price, rate,
// deposit or total that is no number, or companions that are no whole number of at least 0, raise
// lumvard::Error naming the text, before anything is asked or written.
CheckIn ReadCheckIn(const CheckInFields &f, double standardPrice, const QDateTime &checkedInAt);

} // namespace lumvard::sales
