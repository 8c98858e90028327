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

// A number for people: at most 6 significant digits ("\u2013" for none).
// The CSV keeps every digit.
QString readableNumber(double v);
// A varied value for people: a pair of fungicides as written, a number readable.
QString shownValue(const sweep::Value& v);
// "1 combination", "6 combinations".
QString countText(std::uint64_t n, const QString& thing);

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
// The colour scale's ticks: round values between low and high.
std::vector<double> scaleTicks(const DoseMapGeometry& g, int lineHeight);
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
// readable titles and numbers, sorted numerically by any column (no value
// last). Unsorted, the rows stand in the combinations' order. In the
// effective life's column a run that went out of control first reads "out
// of control in year N" on red and sorts as the shortest life; a life not
// reached reads "not reached" and sorts last.
class SweepTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SweepTableModel(const sweep::Result& results, QObject* parent = nullptr);

    // The CSV's own text of a field (the display role shows it readable).
    static constexpr int kCsvTextRole = Qt::UserRole + 1;
    // Qt::UserRole gives the number a column sorts by; a life cut short is
    // this much below its out-of-control year.
    static constexpr double kCutShortKey = -1e9;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // The results changed: all of them (a new sweep) or rows added at the end.
    void reset();
    void rowsAdded();
    // Around Result::sortRows: the rows keep their places in the view.
    void rowsAboutToMove();
    void rowsMoved();
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // The result row shown at table row `row`.
    const sweep::Row* rowAt(int row) const;

private:
    int lifeColumn() const;
    double sortKey(const sweep::Row& row, int column) const;
    bool before(std::size_t a, std::size_t b) const;
    // Sorts the rows from `sortedUpTo` on and merges them with those before.
    void reorder(std::size_t sortedUpTo);
    std::vector<std::uint64_t> m_movedFrom;  // results row -> combination, before sortRows
    const sweep::Result& m_r;
    std::vector<std::size_t> m_order;  // table row -> results row
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

}  // namespace sporavel::desktop
