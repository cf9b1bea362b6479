// Qt's own dialogs speak Chinese once the program has loaded Qt's catalogues at start-up.
#include "shell/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

TEST(QtTranslations, StandardButtonsAndTheFileDialogAreChinese) {
    const QList<QTranslator *> before = qApp->findChildren<QTranslator *>();
    ASSERT_TRUE(lumvard::shell::installQtTranslations(*qApp)) << "qt6-translations-l10n is installed";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    const QString ok = box.button(QDialogButtonBox::Ok)->text();
    const QString cancel = box.button(QDialogButtonBox::Cancel)->text();
    // The question before overwriting a file, as the save dialog asks it.
    const QString overwrite =
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
    for (QTranslator *t : qApp->findChildren<QTranslator *>())
        if (!before.contains(t)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    EXPECT_EQ(ok, QStringLiteral("确定"));
    EXPECT_EQ(cancel, QStringLiteral("取消"));
    EXPECT_TRUE(overwrite.contains(QStringLiteral("已存在"))) << overwrite.toStdString();
    // Removed again: the other tests see Qt's own words.
    QDialogButtonBox english(QDialogButtonBox::Ok);
    EXPECT_EQ(english.button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
}

} // namespace
