#include "reports/Monthfx.h"

#include "foundation/Clock.h"
#include "platform/gui/FormParts.h"

#include <QChart>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace lumvard::reports {

TFMonthfx::TFMonthfx(QWidget *parent)
    : FxWindow(QStringLiteral("TFMonthfx"), QStringLiteral("客房收入月趋势分析"), QSize(628, 457), parent) {
    styleTitle(Chart, QStringLiteral("客房收入月趋势图"));
    YFCheck = platform::Named(new QCheckBox(QStringLiteral("选择年份:")), QStringLiteral("YFCheck"));
    NFEdit = platform::Named(new QLineEdit, QStringLiteral("NFEdit"));
    NFEdit->setFixedWidth(60);
    NFEdit->setEnabled(false);
    NFSpin = platform::Named(new QSpinBox, QStringLiteral("NFSpin"));
    NFSpin->setRange(2006, 3000);
    NFSpin->setSingleStep(1);
    NFSpin->setFixedWidth(18); // the buttons only; the year shows in NFEdit
    NFSpin->setEnabled(false);
    filterBar()->addWidget(YFCheck);
    filterBar()->addWidget(NFEdit);
    filterBar()->addWidget(NFSpin);
    filterBar()->setSpacing(0);
    filterBar()->addStretch(1);
    connect(YFCheck, &QCheckBox::toggled, this, platform::Guarded(this, &TFMonthfx::YFCheckClick));
    // A typed year within the range is where the buttons step from.
    connect(NFEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const int year = text.trimmed().toInt(&ok);
        if (ok && year >= NFSpin->minimum() && year <= NFSpin->maximum()) {
            const QSignalBlocker block(NFSpin);
            NFSpin->setValue(year);
        }
    });
    connect(NFSpin, &QSpinBox::valueChanged, this,
            [this](int year) { NFEdit->setText(QString::number(year)); });
}

void TFMonthfx::FirstShow() {
    // The current year when the window first shows: ticking the box alone shows this year. A year the
    // operator chose stays through minimise and restore.
    NFSpin->setValue(Today().year());
    NFEdit->setText(QString::number(NFSpin->value()));
}

void TFMonthfx::YFCheckClick() {
    NFEdit->setEnabled(YFCheck->isChecked());
    NFSpin->setEnabled(YFCheck->isChecked());
}

QString TFMonthfx::ChosenYear() const {
    const QString typed = NFEdit->text().trimmed();
    if (YFCheck->isChecked() && !typed.isEmpty()) return typed;
    return Today().toString(QStringLiteral("yyyy"));
}

void TFMonthfx::Draw() {
    drawIncome(MonthIncomeStatement(ChosenYear()), QStringLiteral("收款月份"));
}

} // namespace lumvard::reports
