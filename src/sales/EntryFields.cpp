/*
 * Builds the sales windows' shared drop-downs and reads their entry fields: the discount rate,
 * money amounts and a whole check-in. A reader either returns a value or tells the operator, puts
 * the focus back on the field and returns nullopt. A text that is no number raises lumvard::Error
 * instead, unless a money field brings its own message.
 */
#include "sales/EntryFields.h"

#include "data/ledger/Ledger.h"

#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/gui/FormParts.h"

#include <QComboBox>
#include <QLineEdit>

namespace lumvard::sales {

using platform::NumberOf;
using platform::Refocus;

QComboBox *GuestTypeBox(const QString &name) {
    auto *box = platform::Named(new QComboBox, name);
    box->addItems({QStringLiteral("散客"), QStringLiteral("团体")});
    return box;
}

QComboBox *PayMethodBox(const QString &name) {
    auto *box = platform::Named(new QComboBox, name);
    box->addItems(PaymentMethods());
    box->setCurrentIndex(0);
    return box;
}

QComboBox *DocumentTypeBox(const QString &name) {
    auto *box = platform::Named(new QComboBox, name);
    // Editable, so a document kind outside the nine listed can still be typed.
    box->setEditable(true);
    box->addItems({QStringLiteral("身份证"), QStringLiteral("工作证"), QStringLiteral("军官证"),
                   QStringLiteral("警官证"), QStringLiteral("士兵证"), QStringLiteral("护照"),
                   QStringLiteral("户口簿"), QStringLiteral("驾驶证"), QStringLiteral("其他证件")});
    return box;
}

std::optional<double> LeaveRateField(QLineEdit *rateField) {
    const QString text = rateField->text().trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double rate = parseNumber(text, &ok);
    if (!ok) {
        Refocus(rateField);
        throw Error(QStringLiteral("\"%1\"不是有效的数字!").arg(text));
    }
    // A rate that parses but is refused is told and not raised, so the caller only has to keep the
    // focus where it was put back.
    if (!IsValidRate(rate)) {
        ShowInfo(QStringLiteral("折价率录入不规范!"));
        Refocus(rateField);
        return std::nullopt;
    }
    return rate;
}

std::optional<double> ReadMoney(const QString &text, const MoneyField &how, QWidget *field) {
    const TypedAmount a = ReadAmount(text, how.rule, how.emptyIsZero);
    if (a.accepted()) return a.value;
    if (field) Refocus(field);
    // Only NoNumber and Sign are covered by a window's own message; any other problem always shows
    // the rule's refusal. Example: with no own message, "abc" raises, while a refused sign is
    // shown and returns nullopt.
    const bool wrongEntry = a.problem == AmountProblem::NoNumber || a.problem == AmountProblem::Sign;
    if (wrongEntry && !how.wrong.isEmpty()) {
        ShowInfo(how.wrong);
        return std::nullopt;
    }
    if (a.problem == AmountProblem::NoNumber) throw Error(a.refusal);
    ShowInfo(a.refusal);
    return std::nullopt;
}

std::optional<double> ReadMoney(QLineEdit *field, const MoneyField &how) {
    return ReadMoney(field->text(), how, field);
}

CheckIn ReadCheckIn(const CheckInFields &f, double standardPrice, const QDateTime &checkedInAt) {
    CheckIn c;
    c.number = f.number->text().trimmed();
    c.room = f.room->text();
    c.category = f.category->text();
    c.standardPrice = standardPrice;
    c.rate = NumberOf(f.rate->text());
    c.actualPrice = NumberOf(f.actualPrice->text());
    // An empty deposit reads as 0; the other money fields go to NumberOf as typed.
    c.deposit = NumberOf(f.deposit->text().trimmed().isEmpty() ? QStringLiteral("0") : f.deposit->text());
    c.total = NumberOf(f.total->text());
    c.guest = f.guest->text();
    c.documentType = f.documentType;
    c.documentNo = f.documentNo->text();
    c.address = f.address->text();
    const QString companions = f.companions->text().trimmed();
    if (!companions.isEmpty()) {
        bool ok = false;
        // Companions must be a whole number of at least 0: "2" gives 2, while "-1" or "2.5" raises
        // naming the text.
        c.companions = companions.toInt(&ok);
        if (!ok || c.companions < 0)
            throw Error(QStringLiteral("随行人数\"%1\"不是有效的整数!").arg(companions));
    }
    c.operatorCode = f.operatorCode->text();
    c.checkedInAt = checkedInAt;
    return c;
}

} // namespace lumvard::sales
