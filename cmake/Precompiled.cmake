# Precompiled headers: about two thirds of a window's compile time is spent reading the same Qt headers.
# The libraries, the tests' helpers and the window tests each make their own precompiled header (GCC
# refuses one built with other flags, and the build treats that warning as an error), listing only
# headers that nearly every file of the target reads. The smaller targets compiled with the same flags use one of those instead of
# reading the headers again (lumvard_reuse_precompiled): the tools and the corpus replay that of the core
# library, the program that of the window library, the data tests that of the tests' helpers.
# LUMVARD_PCH=OFF builds without them, which also shows a file that forgot an include.
option(LUMVARD_PCH "Precompile the common Qt and test headers" ON)

set(LUMVARD_PCH_CORE
  <QString> <QStringList> <QList> <QHash> <QVariant> <QVariantMap> <QDateTime> <QByteArray>
  <QFile> <QFileInfo> <QDir> <QRegularExpression> <QSqlQuery> <QSqlDatabase> <QSqlError>
  <algorithm> <functional> <memory> <optional> <vector>)
set(LUMVARD_PCH_WIDGETS
  <QWidget> <QApplication> <QBoxLayout> <QFormLayout> <QGridLayout> <QLabel> <QLineEdit>
  <QComboBox> <QCheckBox> <QPushButton> <QToolButton> <QGroupBox> <QDialog> <QMdiArea>
  <QMdiSubWindow> <QTableView> <QHeaderView> <QPainter> <QTimer> <QPointer> <QEvent>)
set(LUMVARD_PCH_TESTS <gtest/gtest.h> <QTest> <QSignalSpy> <QTemporaryDir>)

# lumvard_precompile(target CORE|WIDGETS|TESTS ...): the named header sets, for that target alone.
function(lumvard_precompile target)
  if(NOT LUMVARD_PCH)
    return()
  endif()
  set(headers)
  foreach(set_name ${ARGN})
    list(APPEND headers ${LUMVARD_PCH_${set_name}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# lumvard_reuse_precompiled(target from): the precompiled header of `from`, which is compiled with the
# same flags and definitions as `target`.
function(lumvard_reuse_precompiled target from)
  if(NOT LUMVARD_PCH)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${from})
endfunction()
