#pragma once
// The shape the manager's chart windows share: a toolbar ("查询" draws the chart, "保存图片" writes it
// as a PNG file, "打印" prints it through a preview, "退出" closes the window), an optional filter
// bar, and the chart filling the rest. A window says how to draw its chart in Draw(); the chart is
// empty until "查询" is pressed.
#include "data/ledger/CashReports.h"
#include "platform/Query.h"

#include <QWidget>
#include <functional>

class QChart;
class QChartView;
class QHBoxLayout;
class QPrinter;
class QToolButton;

namespace lumvard::reports {

class FxWindow : public QWidget {
    Q_OBJECT
public:
    // Where "保存图片" asks for the file name: (parent, suggested path) → chosen path, empty when
    // cancelled. Tests replace it; the default is the platform's save dialog.
    using SaveFileChooser = std::function<QString(QWidget *parent, const QString &suggested)>;
    static void setSaveFileChooser(SaveFileChooser chooser);
    // Where "打印" sends the chart: by default a modal print preview that paints through `paint`.
    // Tests replace it (an empty function restores the preview).
    using PrintPreview = std::function<void(QWidget *parent, const std::function<void(QPrinter *)> &paint)>;
    static void setPrintPreview(PrintPreview preview);

    QToolButton *TeThemeButton1 = nullptr; // "查询"
    QToolButton *BSave = nullptr;          // "保存图片"
    QToolButton *Bprint = nullptr;         // "打印"
    QToolButton *Bexit = nullptr;          // "退出"
    QChartView *ChartView = nullptr;
    QChart *Chart = nullptr;

    void TeThemeButton1Click();
    void BSaveClick();
    void BprintClick();
    void BexitClick();

    // Draws the chart on the page of a printer (also used by the print preview).
    void paintOn(QPrinter *printer);

protected:
    // `name` and `caption` as the design has them; `clientSize` is the designed client area.
    FxWindow(const QString &name, const QString &caption, const QSize &clientSize, QWidget *parent);
    // The filter bar under the toolbar, for windows that have one (created on the first call).
    QHBoxLayout *filterBar();
    // Reads the data and draws the chart (errors propagate to the button's handler).
    virtual void Draw() = 0;
    // Work for the first show only (not again on restore, maximise or activation).
    virtual void FirstShow() {}
    // The chart title and axis-title look of these windows.
    static void styleTitle(QChart *chart, const QString &title);
    // Opens the income statement in QF105 and draws its points as one red line, labelled on the
    // bottom axis, in the order of the rows. A failing statement leaves the chart empty and raises.
    void drawIncome(const BoundStatement &statement, const QString &bottomTitle);

public:
    platform::Query QF105; // the income chart's rows (Sj, xj)

private:
    QHBoxLayout *m_filterBar = nullptr;
};

} // namespace lumvard::reports
