/*
 * Two widgets a DataGrid places around its rows, both children of the grid and reading everything
 * from it. The group panel mirrors the grid's group fields as one tool button each, rebuilt on
 * every refresh, with the empty label shown only when nothing is grouped. A header drag carrying
 * kGridFieldMime dropped on it calls addGroup, and clicking a button calls removeGroup. The footer
 * paints the grid's footer text for each column, lined up with the horizontal header's sections,
 * and lets a wide text spill over neighbouring columns that have no text.
 */
#include "platform/gui/GridPanels.h"

#include "platform/gui/DataGrid.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>

namespace lumvard::platform {

GridGroupPanel::GridGroupPanel(DataGrid *grid)
    : QFrame(grid)
    , m_grid(grid) {
    setObjectName(QStringLiteral("GroupPanel"));
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    // The background is a lighter shade of the palette's Mid colour, so the panel stands apart
    // from the header below it.
    p.setColor(QPalette::Window, p.color(QPalette::Mid).lighter(150));
    setPalette(p);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(6, 3, 6, 3);
    m_empty = new QLabel(DataGrid::groupPanelEmptyText(), this);
    m_empty->setObjectName(QStringLiteral("GroupPanelText"));
    m_layout->addWidget(m_empty);
    // The layout starts as the empty label at index 0 followed by a stretch; refresh inserts
    // buttons between the two.
    m_layout->addStretch(1);
}

void GridGroupPanel::refresh() {
    // Later: a chip's own click ungroups and so refreshes the panel while the chip is still busy.
    for (QWidget *chip : std::as_const(m_chips)) {
        chip->hide();
        // Clearing the name at once keeps a search by object name from finding a button that is
        // only waiting for deferred deletion.
        chip->setObjectName(QString());
        chip->deleteLater();
    }
    m_chips.clear();
    const QStringList fields = m_grid->groupFields();
    m_empty->setVisible(fields.isEmpty());
    int at = 0;
    for (const QString &field : fields) {
        const int column = m_grid->columnOfField(field);
        const QString title =
            column >= 0 && column < m_grid->columns().size() ? m_grid->columns()[column].title : field;
        auto *chip = new QToolButton(this);
        chip->setObjectName(QStringLiteral("Group_") + field);
        chip->setText(title);
        chip->setToolTip(QStringLiteral("单击取消按此列分组"));
        // The field is captured by value, and the grid is the connection's context, so the
        // connection ends when the grid is destroyed.
        connect(chip, &QToolButton::clicked, m_grid, [this, field] { m_grid->removeGroup(field); });
        // Inserting at 1 + at keeps the buttons after the empty label and before the stretch, in
        // group order; for example, a second field goes to index 2.
        m_layout->insertWidget(1 + at++, chip);
        m_chips << chip;
    }
}

QString GridGroupPanel::text() const {
    if (m_chips.isEmpty()) return m_empty->text();
    QStringList titles;
    for (QWidget *chip : m_chips)
        titles << static_cast<QToolButton *>(chip)->text();
    return titles.join(QStringLiteral(" > "));
}

void GridGroupPanel::dragEnterEvent(QDragEnterEvent *event) {
    // Other drags are left unaccepted, so the panel offers no drop for them.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kGridFieldMime))) event->acceptProposedAction();
}

void GridGroupPanel::dropEvent(QDropEvent *event) {
    const QString field = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kGridFieldMime)));
    // An empty payload or a field the grid cannot map to a column is ignored, and the drop is not
    // accepted.
    if (field.isEmpty() || m_grid->columnOfField(field) < 0) return;
    m_grid->addGroup(field);
    event->acceptProposedAction();
}

GridFooter::GridFooter(DataGrid *grid)
    : QWidget(grid)
    , m_grid(grid) {
    setObjectName(QStringLiteral("Footer"));
    setAutoFillBackground(true);
}

QRect GridFooter::textRect(int column) const {
    const QHeaderView *header = m_grid->horizontalHeader();
    // Section positions are in the header's viewport; this offset moves them into the footer's
    // coordinates.
    const int offset = header->geometry().left() - geometry().left();
    int left = header->sectionViewportPosition(column);
    int right = left + header->sectionSize(column);
    // A sum wider than its column reaches into neighbours that show nothing, as a spreadsheet's does:
    // the left ones for right-aligned money, the right ones otherwise.
    const int need = fontMetrics().horizontalAdvance(m_grid->footerTextUnder(column)) + 6;
    const bool towardsLeft = m_grid->alignmentOf(column) & Qt::AlignRight;
    const int step = towardsLeft ? -1 : 1;
    // Example: a right-aligned column 60 px wide needs 100 px; the walk goes left, skips hidden
    // sections, and meets a 50 px column with no text, so left moves back 50 and the width becomes
    // 110, which ends the loop. A neighbour that has its own text stops the walk.
    for (int visual = header->visualIndex(column) + step;
         right - left < need && visual >= 0 && visual < header->count(); visual += step) {
        const int next = header->logicalIndex(visual);
        if (header->isSectionHidden(next)) continue;
        if (!m_grid->footerTextUnder(next).isEmpty()) break;
        if (towardsLeft)
            left = header->sectionViewportPosition(next);
        else
            right = header->sectionViewportPosition(next) + header->sectionSize(next);
    }
    // The top edge starts at 1 to stay below the separator line drawn at y 0.
    return {offset + left + 3, 1, right - left - 6, height() - 1};
}

void GridFooter::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(palette().color(QPalette::ButtonText));
    const QHeaderView *header = m_grid->horizontalHeader();
    // Columns are visited by logical index; textRect converts each one to on-screen positions
    // through the header.
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const QString text = m_grid->footerTextUnder(column);
        if (text.isEmpty()) continue;
        // Text is centred vertically and keeps the column's own horizontal alignment.
        painter.drawText(textRect(column), int(m_grid->alignmentOf(column) | Qt::AlignVCenter), text);
    }
}

} // namespace lumvard::platform
