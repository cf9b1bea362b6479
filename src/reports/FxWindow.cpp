/*
 * Base for the chart windows: the constructor builds a four-button toolbar over a chart view, and
 * subclasses add filter widgets through filterBar and supply Draw. "查询" calls Draw. The day
 * window's Draw hands a statement to drawIncome, which reloads QF105 and rebuilds the series and
 * axes. "保存图片" and "打印" render whatever the view shows at that moment. The save-file and print
 * hooks are process-wide statics shared by every window.
 */
#include "reports/FxWindow.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "foundation/Errors.h"
#include "foundation/XDias.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"
#include "platform/gui/SaveFolder.h"
#include "reports/AxisScale.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

namespace lumvard::reports {

namespace {

// A function-local static shared by every FxWindow; while it is empty, the platform dialog is
// used.
FxWindow::SaveFileChooser &saveChooser() {
    static FxWindow::SaveFileChooser chooser;
    return chooser;
}

FxWindow::PrintPreview &printPreview() {
    static FxWindow::PrintPreview preview;
    return preview;
}

} // namespace

void FxWindow::setSaveFileChooser(SaveFileChooser chooser) {
    saveChooser() = std::move(chooser);
}

void FxWindow::setPrintPreview(PrintPreview preview) {
    printPreview() = std::move(preview);
}

FxWindow::FxWindow(const QString &name, const QString &caption, const QSize &clientSize, QWidget *parent)
    : QWidget(parent) {
    setObjectName(name);
    setWindowTitle(caption);
    resize(clientSize);

    auto *toolbar = new QHBoxLayout;
    using platform::AddToolButton;
    TeThemeButton1 = AddToolButton(this, toolbar, QStringLiteral("TeThemeButton1"), QStringLiteral("查询"));
    BSave = AddToolButton(this, toolbar, QStringLiteral("BSave"), QStringLiteral("保存图片"));
    Bprint = AddToolButton(this, toolbar, QStringLiteral("Bprint"), QStringLiteral("打印"));
    Bexit = AddToolButton(this, toolbar, QStringLiteral("Bexit"), QStringLiteral("退出"));
    toolbar->addStretch(1);

    Chart = new QChart;
    Chart->setObjectName(QStringLiteral("Chart"));
    Chart->setAnimationOptions(QChart::NoAnimation);
    ChartView = platform::Named(new QChartView(Chart), QStringLiteral("DBChart1"));
    ChartView->setRenderHint(QPainter::Antialiasing);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(toolbar);
    layout->addWidget(ChartView, 1);

    platform::OnFirstShow(this, [this] { runGuarded([this] { FirstShow(); }); });

    connect(TeThemeButton1, &QToolButton::clicked, this,
            platform::Guarded(this, &FxWindow::TeThemeButton1Click));
    connect(BSave, &QToolButton::clicked, this, platform::Guarded(this, &FxWindow::BSaveClick));
    connect(Bprint, &QToolButton::clicked, this, platform::Guarded(this, &FxWindow::BprintClick));
    connect(Bexit, &QToolButton::clicked, this, platform::Guarded(this, &FxWindow::BexitClick));
}

QHBoxLayout *FxWindow::filterBar() {
    if (!m_filterBar) {
        m_filterBar = new QHBoxLayout;
        m_filterBar->setContentsMargins(6, 2, 6, 2);
        // Index 1 places the bar between the toolbar (index 0) and the chart view. This relies on
        // layout() being the QVBoxLayout built in the constructor.
        static_cast<QVBoxLayout *>(layout())->insertLayout(1, m_filterBar);
    }
    return m_filterBar;
}

void FxWindow::styleTitle(QChart *chart, const QString &title) {
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    chart->setTitle(title);
    chart->setTitleBrush(QBrush(Qt::blue));
    chart->setTitleFont(font);
}

void FxWindow::drawIncome(const BoundStatement &statement, const QString &bottomTitle) {
    // The chart is cleared before the statement opens, so if OpenReport raises, the window shows
    // an empty chart rather than the previous one. removeAllSeries deletes the series, but
    // removeAxis only detaches, so each axis is deleted here.
    Chart->removeAllSeries();
    for (QAbstractAxis *axis : Chart->axes())
        Chart->removeAxis(axis), delete axis;
    // Set on every draw, so QF105 always runs on the data module's connection.
    QF105.setConnection(&FDM().DBConn);
    OpenReport(FDM(), QF105, statement);
    const QList<IncomePoint> points = IncomePoints(QF105);

    auto *line = new QLineSeries;
    line->setObjectName(QStringLiteral("Series1"));
    line->setColor(Qt::red);
    line->setPointLabelsVisible(false);
    QStringList labels;
    double highest = 0;
    // X is the row's index, not its date, and the category axis labels position i with
    // points[i].label, so points appear evenly spaced in row order. highest starts at 0, so with
    // no rows or only negative amounts the scale is built for 0.
    for (int i = 0; i < points.size(); ++i) {
        line->append(i, points[i].amount());
        labels << points[i].label;
        highest = qMax(highest, points[i].amount());
    }
    Chart->addSeries(line);
    Chart->legend()->setVisible(false);

    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    auto *bottom = new QBarCategoryAxis;
    bottom->append(labels);
    bottom->setTitleText(bottomTitle);
    bottom->setLabelsAngle(-90); // whole dates stay readable side by side
    auto *left = new QValueAxis;
    left->setTitleText(QStringLiteral("金额"));
    ApplyScale(left, NiceScale(highest, false));
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(bottom), static_cast<QAbstractAxis *>(left)}) {
        axis->setTitleFont(font);
        axis->setTitleBrush(QBrush(Qt::black));
        axis->setLabelsFont(font);
    }
    Chart->addAxis(bottom, Qt::AlignBottom);
    Chart->addAxis(left, Qt::AlignLeft);
    // The series and both axes are already in the chart here, which attachAxis needs.
    line->attachAxis(bottom);
    line->attachAxis(left);
}

void FxWindow::TeThemeButton1Click() {
    Draw();
}

void FxWindow::BSaveClick() {
    // The suggested name is the window title plus ".png", for example "客房收入日趋势分析.png";
    // SaveDialogStart turns it into the starting path.
    const QString suggested = platform::SaveDialogStart(windowTitle() + QStringLiteral(".png"));
    const QString path = saveChooser() ? saveChooser()(this, suggested)
                                       : QFileDialog::getSaveFileName(this, windowTitle(), suggested,
                                                                      QStringLiteral("PNG (*.png)"));
    // Cancelling gives an empty path, and nothing is written.
    if (path.isEmpty()) return;
    // grab() captures the view as it is on screen. The folder is remembered, and success shown,
    // only after the write succeeds.
    if (!ChartView->grab().save(path, "PNG"))
        throw FileError(FileError::Kind::Create, QStringLiteral("无法写入文件 ") + path);
    platform::RememberSaveFolder(path);
    ShowInfo(QStringLiteral("保存成功!\r\n") + path);
}

void FxWindow::paintOn(QPrinter *printer) {
    QPainter painter(printer);
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    // Fills the page width and keeps the view's aspect ratio: a 600×400 view on a page 3000 wide
    // prints at 3000×2000. qMax guards the division when the view has zero width.
    const QRectF target(0, 0, page.width(), page.width() * ChartView->height() / qMax(1, ChartView->width()));
    ChartView->render(&painter, target);
}

void FxWindow::BprintClick() {
    auto paint = [this](QPrinter *printer) { paintOn(printer); };
    // A test hook takes over entirely. Otherwise a landscape, high-resolution preview calls
    // paintOn on each paintRequested.
    if (printPreview()) {
        printPreview()(this, paint);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, paint);
    preview.exec();
}

void FxWindow::BexitClick() {
    platform::CloseWindow(this);
}

} // namespace lumvard::reports
