#pragma once
// The criteria panel of the list windows: one row per criterion, a check box that switches it on and
// its input (an edit, a pair of date pickers "从"/"至", the operator drop-down of code|name items or a
// drop-down of fixed words). It turns the ticked criteria into the conditions of the window's
// statement, in the order of the rows.
#include "data/journals/JournalCriteria.h"

#include <QGroupBox>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace lumvard {
namespace platform {
class Query;
}

namespace lists {

enum class CriterionControl {
    Edit,      // a line edit; the condition is equality with the text as typed
    DateRange, // the date pickers SD and ED; the days between them, both included
    Operator,  // the drop-down CCZY of the operators; the condition uses the code before "|"
    Words,     // a drop-down list of fixed words, none chosen at first
};

struct CriterionDef {
    QString check;   // object name of the check box ("CKLS")
    QString caption; // "入住流水号:"
    CriterionControl control = CriterionControl::Edit;
    QString column;    // the column the condition applies to
    QString input;     // object name of the edit or drop-down ("ELS", "CCZY", "CJZ"); the dates are SD and ED
    QStringList words; // Words: the items
};

class CriteriaBox : public QGroupBox {
    Q_OBJECT
public:
    // `operators` is the open operator table whose rows fill the operator drop-down, in table order.
    CriteriaBox(const QList<CriterionDef> &criteria, const platform::Query &operators,
                QWidget *parent = nullptr);

    // The conditions of the ticked criteria, in order.
    QList<JournalCondition> conditions() const;

    QCheckBox *check(const QString &name) const;
    QDateEdit *SD = nullptr;
    QDateEdit *ED = nullptr;

private:
    struct Row {
        CriterionDef def;
        QCheckBox *check = nullptr;
        QLineEdit *edit = nullptr;
        QComboBox *combo = nullptr;
    };
    QList<Row> m_rows;
};

} // namespace lists
} // namespace lumvard
