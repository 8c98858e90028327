/*
 * Paints the chart, and while a season is in progress its spray markers and ruler, as one figure,
 * wrapped as a Picture that renderFigure turns into an image and writeFigure into a PNG or SVG
 * file. scaledView keeps the window's part of the chart at a new size, and fittedView takes in the
 * whole season.
 */
#include "ui/chart/figure.h"

#include <QPainter>
#include <QRegularExpression>
#include "model/document.h"

#include "model/chart_units.h"
#include "model/scenario.h"
#include "ui/chart/spray_markers.h"
#include "ui/common/picture_file.h"

namespace sporavel::desktop {

void paintFigure(QPainter& p, const Scenario& s, const ChartView& v, const QFont& font) {
    paintChart(p, s, v, font);
    if (!s.seasonInProgress) return;
    paintMarkers(p, s, v);
    const QRect ruler = rulerRect(v.screen);
    p.save();
    // The ruler paints from its own origin, so the painter moves to the ruler's corner and clips
    // to its size.
    p.translate(ruler.topLeft());
    p.setClipRect(QRect(QPoint(0, 0), ruler.size()));
    paintRuler(p, ruler.width(), ruler.height(), font);
    p.restore();
}

Picture figurePicture(const Scenario& s, const ChartView& v, const QFont& font, const QString& name) {
    // The scenario is captured by reference and must outlive the picture; the view and font are
    // copied into it.
    return Picture{QSize(v.clientWidth, v.clientHeight), "Sporavel season chart", name,
                   [&s, v, font](QPainter& p) { paintFigure(p, s, v, font); }};
}

QImage renderFigure(const Scenario& s, const ChartView& v, const QFont& font) {
    return renderPicture(figurePicture(s, v, font));
}

ChartView scaledView(const ChartView& window, QSize size) {
    ChartView v = window;
    // Screen sizes scale by new size over client size: screen width 1600 with an 800-pixel client,
    // drawn 1600 wide, gives 3200.
    if (window.clientWidth > 0 && window.clientHeight > 0) {
        v.screen.screenWidth =
            static_cast<int>(std::lround(double(window.screen.screenWidth) * size.width() / window.clientWidth));
        v.screen.screenHeight =
            static_cast<int>(std::lround(double(window.screen.screenHeight) * size.height() / window.clientHeight));
    }
    v.clientWidth = size.width();
    v.clientHeight = size.height();
    return v;
}

ChartView fittedView(const Scenario& s, QSize size, const Comparison* comparison) {
    ChartView v;
    v.comparison = comparison;
    // Wide enough for the axis of the whole season and a margin; tall enough
    // for the date line.
    const int days = chartDays(s, v);
    // For 100 days: chartX(0), 15 weeks of units and a margin, but at least 3200; the screen width
    // then scales by 3200 / across.
    const int across = std::max(3200, units::chartX(0) + units::kWeekUnits * ((days + 6) / 7) + 100);
    v.screen.screenWidth = std::max(1, static_cast<int>(std::lround(double(size.width()) * 3200 / across)));
    v.screen.screenHeight = std::max(1, size.height() * 5 / 4);
    v.clientWidth = size.width();
    v.clientHeight = size.height();
    return v;
}

bool parseFigureSize(const QString& text, QSize& size) {
    static const QRegularExpression form("^([0-9]{1,5})[xX]([0-9]{1,5})$");
    const auto m = form.match(text);
    if (!m.hasMatch()) return false;
    const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
    // Five digits allow up to 99999, so the range is checked apart; `size` is written only on
    // success.
    if (w < 1 || h < 1 || w > 20000 || h > 20000) return false;
    size = QSize(w, h);
    return true;
}

bool writeFigure(const QString& path, const Document& doc, const ChartView& v, const QFont& font, QString& error) {
    return writePicture(path, figurePicture(doc.scenario, v, font, QString::fromStdString(doc.documentName)), error);
}

}  // namespace sporavel::desktop
