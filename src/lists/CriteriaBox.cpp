/*
 * Builds the criteria group box from a list of CriterionDef, two rows per grid line, each a check
 * box beside its input. conditions() later turns the ticked rows into JournalCondition values, in
 * row order. Each Row keeps its definition and the edit or drop-down to read. A date range instead
 * reads the shared SD and ED pickers.
 */
#include "lists/CriteriaBox.h"

#include "data/journals/OperatorColumn.h"
#include "foundation/Clock.h"
#include "platform/Query.h"
#include "platform/gui/FormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace lumvard::lists {

using platform::Named;

namespace {

QDateEdit *datePicker(const QString &name, const QDate &date) {
    auto *d = Named(new QDateEdit(date), name);
    d->setCalendarPopup(true);
    // The literal year, month and day characters are quoted so the format does not read them as
    // fields.
    d->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'")); // the long date form
    return d;
}

} // namespace

CriteriaBox::CriteriaBox(const QList<CriterionDef> &criteria, const platform::Query &operators,
                         QWidget *parent)
    : QGroupBox(parent) {
    setObjectName(QStringLiteral("CriteriaBox"));
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(8);
    // Two criteria side by side per line, as the windows are wide and short.
    int index = 0;
    for (const CriterionDef &def : criteria) {
        Row row;
        row.def = def;
        row.check = Named(new QCheckBox(def.caption, this), def.check);
        QWidget *input = nullptr;
        switch (def.control) {
        case CriterionControl::Edit:
            input = row.edit = Named(new QLineEdit(this), def.input);
            break;
        case CriterionControl::DateRange: {
            const QDate today = Today();
            // The range defaults to the first of the current month through today; for example, on
            // 17 March it runs from 1 March to 17 March.
            SD = datePicker(QStringLiteral("SD"), QDate(today.year(), today.month(), 1));
            ED = datePicker(QStringLiteral("ED"), today);
            input = new QWidget(this);
            auto *pair = new QHBoxLayout(input);
            pair->setContentsMargins(0, 0, 0, 0);
            pair->addWidget(new QLabel(QStringLiteral("从"), input));
            pair->addWidget(SD, 1);
            pair->addWidget(new QLabel(QStringLiteral("至"), input));
            pair->addWidget(ED, 1);
            break;
        }
        case CriterionControl::Operator:
            input = row.combo = Named(new QComboBox(this), def.input);
            row.combo->addItems(OperatorChoices(operators));
            // No operator is chosen at first; a ticked criterion with nothing chosen gives an
            // empty text.
            row.combo->setCurrentIndex(-1);
            break;
        case CriterionControl::Words:
            input = row.combo = Named(new QComboBox(this), def.input);
            row.combo->addItems(def.words);
            row.combo->setCurrentIndex(-1);
            break;
        }
        const int line = index / 2;
        const int col = (index % 2) * 2;
        grid->addWidget(row.check, line, col);
        grid->addWidget(input, line, col + 1);
        m_rows.append(row);
        ++index;
    }
    // Only the input columns 1 and 3 stretch, so the check boxes keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

// Gives nullptr when no row has a check box of that name.
QCheckBox *CriteriaBox::check(const QString &name) const {
    for (const Row &r : m_rows)
        if (r.def.check == name) return r.check;
    return nullptr;
}

QList<JournalCondition> CriteriaBox::conditions() const {
    QList<JournalCondition> out;
    for (const Row &r : m_rows) {
        // Unticked rows add nothing, whatever their input holds.
        if (!r.check->isChecked()) continue;
        JournalCondition c;
        c.column = r.def.column;
        switch (r.def.control) {
        case CriterionControl::Edit:
            c.kind = CriterionKind::Equals;
            c.text = r.edit->text();
            break;
        case CriterionControl::Words:
            c.kind = CriterionKind::Equals;
            // With no word chosen the condition still goes out, with an empty text.
            c.text = r.combo->currentIndex() < 0 ? QString() : r.combo->currentText();
            break;
        case CriterionControl::Operator:
            c.kind = CriterionKind::Operator;
            // The full drop-down text is passed on; picking the code out of it is left to the
            // Operator condition kind.
            c.text = r.combo->currentIndex() < 0 ? QString() : r.combo->currentText();
            break;
        case CriterionControl::DateRange:
            c.kind = CriterionKind::DayRange;
            // Both ends of the range are read as dates alone, whatever the time of day.
            c.from = SD->date();
            c.to = ED->date();
            break;
        }
        out.append(c);
    }
    return out;
}

} // namespace lumvard::lists
