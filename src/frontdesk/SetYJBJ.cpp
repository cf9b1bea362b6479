/*
 * Takes a further deposit for an open check-in. Selecting a row of the open check-in list copies
 * its particulars into read-only fields and remembers the deposit as read (m_depositSoFar). "补交"
 * passes that remembered value to SupplementDeposit, which writes only while the row still holds
 * it. On success the row is reread into Q1041, and the previous deposit is kept in m_receiptBase,
 * so the deposit receipt shows just the amount added. "刷新" clears the form and re-enables "补交".
 */
#include "frontdesk/SetYJBJ.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/registration/DocumentMask.h"
#include "data/security/RightsTable.h"
#include "data/stays/DepositSupplement.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "platform/gui/FormParts.h"
#include "sales/Rzdjrep.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace lumvard::frontdesk {

using platform::EntryField;
using platform::Named;

TFBJYJ::TFBJYJ(QWidget *parent)
    : SalesWindow({.objectName = QStringLiteral("TFBJYJ"),
                   .title = QStringLiteral("补交押金"),
                   .action = {QStringLiteral("补交"), QStringLiteral("补交押金...")},
                   .receipt = {QStringLiteral("押金单"), QStringLiteral("打印押金单...")},
                   .refreshHint = QStringLiteral("刷新..."),
                   .listTitle = QStringLiteral("入住房间清单"),
                   .list = sales::OpenCheckInList(),
                   .size = {760, 460}},
                  parent) {
    // Q1041 is opened only after a successful supplement and feeds both the "已交押金" label and the
    // receipt.
    Q1041.setConnection(&FDM().DBConn);
    DB10601 = addField(QStringLiteral("入住流水号:"), QStringLiteral("DB10601"), false);
    DB10603 = addField(QStringLiteral("房间号:"), QStringLiteral("DB10603"), false);
    DB10614 = addField(QStringLiteral("类别:"), QStringLiteral("DB10614"), false);
    DB10615 = addField(QStringLiteral("标准价:"), QStringLiteral("DB10615"), false, true);
    // The amount to add is the only entry field here; the bold label beside it shows the deposit
    // already paid.
    DB10608 = EntryField(QStringLiteral("DB10608"), true, true);
    YJYJ = Named(new QLabel, QStringLiteral("YJYJ"));
    QFont bold = YJYJ->font();
    bold.setBold(true);
    YJYJ->setFont(bold);
    auto *amount = new QHBoxLayout;
    amount->addWidget(DB10608, 1);
    amount->addWidget(Named(new QLabel(QStringLiteral("已交押金:")), QStringLiteral("Label1")));
    amount->addWidget(YJYJ);
    addRow(QStringLiteral("押金:"), amount);
    addPayMethod();
    DB10604 = addField(QStringLiteral("客人姓名:"), QStringLiteral("DB10604"), false);
    DB10605 = addField(QStringLiteral("证件名称:"), QStringLiteral("DB10605"), false);
    DB10606 = addField(QStringLiteral("证件号码:"), QStringLiteral("DB10606"), false);
    DB10607 = addField(QStringLiteral("证件地址:"), QStringLiteral("DB10607"), false);
    DB10611 = addField(QStringLiteral("入住时间:"), QStringLiteral("DB10611"), false);
    DB10610 = addField(QStringLiteral("操作员:"), QStringLiteral("DB10610"), false);
}

// Every line edit of the form, so it can be cleared in one loop on an empty list or on refresh.
QList<QLineEdit *> TFBJYJ::fields() const {
    return {DB10601, DB10603, DB10607, DB10604, DB10606, DB10608,
            DB10610, DB10611, DB10614, DB10615, DB10605};
}

// Selecting at once fills the form without a double-click; with an empty list the same call just
// clears it.
void TFBJYJ::FormShow() {
    SalesWindow::FormShow();
    FJGridDblClick(); // the first check-in is selected at once
}

// Resetting m_saved here means a receipt can only follow a supplement made for the check-in now
// shown.
void TFBJYJ::FJGridDblClick() {
    m_saved = false;
    m_depositSoFar = 0;
    DB10608->setFocus();
    const int row = Q104.isActive() ? Q104.currentRow() : -1;
    if (row < 0) {
        // An empty list: nothing to add a deposit to.
        for (QLineEdit *e : fields())
            e->clear();
        YJYJ->clear();
        return;
    }
    auto text = [&](const char *name) {
        return Q104.displayText(row, Q104.fieldIndex(QLatin1String(name))).trimmed();
    };
    auto value = [&](const char *name) { return Q104.value(row, Q104.fieldIndex(QLatin1String(name))); };
    // This is the value SupplementDeposit compares against, so it must be read at the moment of
    // selection and never refreshed before saving.
    m_depositSoFar = value("F104_07").toDouble();
    DB10601->setText(text("F104_01"));
    DB10603->setText(text("F104_02"));
    DB10604->setText(text("F104_09"));
    DB10605->setText(text("F104_10"));
    // As the 押金单 prints it: masked for an operator without "查看证件号码".
    DB10606->setText(
        registration::ShownDocumentNo(text("F104_11"), registration::MayViewDocumentNumbers(FDM().DBConn)));
    DB10607->setText(text("F104_12"));
    // The amount to add starts at 0 for each selected check-in.
    DB10608->setText(QStringLiteral("0"));
    YJYJ->setText(formatGeneral(m_depositSoFar));
    DB10610->setText(text("F104_14"));
    DB10611->setText(formatDateTime(value("F104_15").toDateTime()));
    DB10614->setText(text("F104_03"));
    DB10615->setText(formatGeneral(value("F104_06").toDouble()));
}

// The steps go in order: the right to run "BDJ", then a valid amount, then a selected check-in,
// then the operator's confirmation, and only then a write to the database.
void TFBJYJ::BDJClick() {
    if (!MayRun(this, "BDJ")) return;
    const SupplementAmount amount = ReadSupplementAmount(DB10608->text());
    if (!amount.accepted()) {
        ShowInfo(amount.refusal);
        DB10608->setFocus();
        return;
    }
    const QString number = DB10601->text().trimmed();
    if (number.isEmpty()) {
        // No check-in selected (an empty list): there is no row to add the deposit to.
        ShowWarning(kSupplementFailedMessage);
        return;
    }
    if (!AskConfirm(QStringLiteral("押金录入正确吗?"))) return;

    // A database error and a refused write both leave m_saved false, so "押金单" stays refused.
    bool written = false;
    try {
        written = SupplementDeposit(FDM().DBConn, number, m_depositSoFar, amount.value, CBPay->currentText(),
                                    AppContext().OperatorCode);
    } catch (const platform::DbError &e) {
        m_saved = false;
        ShowWarning(kSupplementFailedMessage + QLatin1Char('\n') + e.message());
        return;
    }
    if (!written) {
        // Another workstation changed the deposit or settled the check-in since it was selected.
        m_saved = false;
        ShowWarning(kSupplementFailedMessage);
        return;
    }
    m_saved = true;
    // The receipt subtracts this base from the row's new deposit, for example 500 before and 800
    // after prints 300.
    m_receiptBase = m_depositSoFar;
    ShowInfo(QStringLiteral("补交成功!"));
    // Disabled so the same supplement cannot be taken twice; BSXClick enables it again.
    BDJ->setEnabled(false);
    // The row is reread by its number so that Q1041 holds the deposit as the database now has it.
    FDM().OpenSql(Q1041, QStringLiteral("Select * From RZK Where F104_01=:no"),
                  {{QStringLiteral("no"), number}});
    // "已交押金" now counts what was just taken, as the row holds it.
    if (Q1041.isActive() && Q1041.recordCount() == 1)
        YJYJ->setText(formatGeneral(Q1041.value(0, Q1041.fieldIndex(QStringLiteral("F104_07"))).toDouble()));
}

// Prints only after a successful supplement, and only while Q1041 holds exactly that one check-in
// row.
void TFBJYJ::BRZDClick() {
    if (m_saved && Q1041.isActive() && Q1041.recordCount() == 1) {
        sales::TYJRep report(Q1041, m_receiptBase); // "押金:" shows only the amount just paid
        report.preview(this);
        return;
    }
    ShowInfo(QStringLiteral("操作无效,请先补交押金!"));
}

// The list is reloaded through LBComboxChange, which keeps the chosen category, and the fields are
// cleared until the next selection.
void TFBJYJ::BSXClick() {
    FJGrid->setFocus();
    LBComboxChange(); // the category filter stays
    BDJ->setEnabled(true);
    for (QLineEdit *e : fields())
        e->clear();
}

} // namespace lumvard::frontdesk
