// The strategy sweep's results as a table model and as a picture: a line
// over the values of one varied parameter, or a coloured dose map (one cell
// per combination) for two, the third held at a chosen value. One painting
// routine draws the window and the PNG and SVG files on any QPainter.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/sweep.h"

class QPainter;

namespace sporavel::desktop {

// The readable title of column `column` (sweep::Result::labels); empty past the end.
QString columnTitle(const sweep::Result& r, int column);

// The columns a plot may show: effective life, total profit, mean loss and
// the final resistance to each fungicide (column numbers of sweep::Row::number).
std::vector<int> plottableColumns(const sweep::Settings& settings);

// What the plot shows.
struct PlotChoice {
    int column = 0;      // the value drawn (a column number)
    int thirdValue = 0;  // with three varied parameters: the value index the third is held at
};

// The colour scale of the dose map, t from 0 (low) to 1 (high).
QColor scaleColour(double t);

// Where the dose map stands on a surface, for drawing and for tests.
struct DoseMapGeometry {
    QRect map;                     // the cells' area
    QRect scale;                   // the colour scale's bar
    int columns = 0;               // values of the second varied parameter (across)
    int rows = 0;                  // values of the first varied parameter (down, first value at the top)
    double low = 0.0, high = 1.0;  // the value range the colours span
    QRect cell(int row, int column) const;
};
// Only with two or three varied parameters.
std::optional<DoseMapGeometry> doseMapGeometry(const sweep::Result& r, const PlotChoice& c, QSize size,
                                               const QFont& font);
// The combination index drawn in cell (row, column).
std::uint64_t cellCombination(const sweep::Result& r, const PlotChoice& c, int row, int column);
// The colour of a value on the scale low..high (grey for no value).
QColor valueColour(double value, double low, double high);

// The one painting routine: white ground, title, the line or the dose map
// with its labelled colour scale.
void paintSweepPlot(QPainter& p, const sweep::Result& r, const PlotChoice& c, QSize size, const QFont& font);
QImage renderSweepPlot(const sweep::Result& r, const PlotChoice& c, QSize size, const QFont& font);
// PNG or SVG by the extension (writePicture).
bool writeSweepPlot(const QString& path, const sweep::Result& r, const PlotChoice& c, QSize size, const QFont& font,
                    QString& error);

// The table: one row per finished combination, the CSV's columns with
// readable titles, sorted numerically by any column (no value last).
class SweepTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SweepTableModel(const sweep::Result& results, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // The results changed: all of them (a new sweep) or rows added at the end.
    void reset();
    void rowsAdded();
    // The result row shown at table row `row`.
    const sweep::Row* rowAt(int row) const;

private:
    void applySort();
    const sweep::Result& m_r;
    std::vector<std::size_t> m_order;  // table row -> results row
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

}  // namespace sporavel::desktop
