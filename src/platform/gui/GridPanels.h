#pragma once
// The pieces a DataGrid draws around its rows: the grouping panel above the header (drop a column
// header here to group by it; each grouped column shows as a button that ungroups it when clicked)
// and the footer row of column summaries under the rows.
#include <QFrame>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace lumvard::platform {

class DataGrid;

// The drag of a column header carries its field under this type.
inline constexpr char kGridFieldMime[] = "application/x-lumvard-grid-field";

class GridGroupPanel : public QFrame {
    Q_OBJECT
public:
    explicit GridGroupPanel(DataGrid *grid);
    void refresh();       // the grouped columns, or the empty text
    QString text() const; // what it reads: the empty text, or the grouped titles joined by " > "

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    DataGrid *m_grid;
    QHBoxLayout *m_layout;
    QLabel *m_empty;
    QList<QWidget *> m_chips;
};

class GridFooter : public QWidget {
    Q_OBJECT
public:
    explicit GridFooter(DataGrid *grid);
    // Where the footer text under a column is drawn, in the footer's coordinates: the column's cell,
    // widened over neighbouring columns that show nothing when the text is wider than the column.
    QRect textRect(int column) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DataGrid *m_grid;
};

} // namespace lumvard::platform
