#include "ui/chart/figure.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>

#include "model/scenario.h"
#include "ui/chart/spray_markers.h"

namespace sporavel::desktop {

void paintFigure(QPainter& p, const Scenario& s, const ChartView& v, const QFont& font) {
    paintChart(p, s, v, font);
    if (!s.seasonInProgress) return;
    paintMarkers(p, s, v);
    const QRect ruler = rulerRect(v.screen);
    p.save();
    p.translate(ruler.topLeft());
    p.setClipRect(QRect(QPoint(0, 0), ruler.size()));
    paintRuler(p, ruler.width(), ruler.height(), font);
    p.restore();
}

QImage renderFigure(const Scenario& s, const ChartView& v, const QFont& font) {
    QImage image(std::max(1, v.clientWidth), std::max(1, v.clientHeight), QImage::Format_RGB32);
    QPainter p(&image);
    paintFigure(p, s, v, font);
    return image;
}

ChartView scaledView(const ChartView& window, QSize size) {
    ChartView v = window;
    if (window.clientWidth > 0 && window.clientHeight > 0) {
        v.screen.screenWidth = static_cast<int>(std::lround(double(window.screen.screenWidth) * size.width() /
                                                            window.clientWidth));
        v.screen.screenHeight = static_cast<int>(std::lround(double(window.screen.screenHeight) * size.height() /
                                                             window.clientHeight));
    }
    v.clientWidth = size.width();
    v.clientHeight = size.height();
    return v;
}

ChartView fittedView(const Scenario& s, QSize size) {
    ChartView v;
    // Wide enough for the axis of the whole season and a margin; tall enough
    // for the date line.
    const int units = std::max(3200, 200 + 140 * ((s.seasonLength + 6) / 7) + 100);
    v.screen.screenWidth = std::max(1, static_cast<int>(std::lround(double(size.width()) * 3200 / units)));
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
    if (w < 1 || h < 1 || w > 20000 || h > 20000) return false;
    size = QSize(w, h);
    return true;
}

bool writeFigure(const QString& path, const Scenario& s, const ChartView& v, const QFont& font, QString& error) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != "png" && suffix != "svg") {
        error = QString("%1: a figure is written as .png or .svg").arg(path);
        return false;
    }
    QByteArray bytes;
    if (suffix == "png") {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!renderFigure(s, v, font).save(&buffer, "PNG")) {
            error = QString("%1: the image could not be made").arg(path);
            return false;
        }
    } else {
        QBuffer buffer(&bytes);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(v.clientWidth, v.clientHeight));
        svg.setViewBox(QRect(0, 0, v.clientWidth, v.clientHeight));
        // The PNG's resolution: its text sizes, in pixels, are the SVG's.
        svg.setResolution(QImage(1, 1, QImage::Format_RGB32).logicalDpiY());
        svg.setTitle("Sporavel season chart");
        svg.setDescription(QString::fromStdString(s.documentName));
        QPainter p(&svg);
        paintFigure(p, s, v, font);
        p.end();
        // The page is declared in millimetres; in pixels it has the PNG's size.
        static const QRegularExpression page(R"(<svg width="[^"]*" height="[^"]*")");
        const QString head = QString::fromUtf8(bytes.left(1024));
        const auto m = page.match(head);
        if (m.hasMatch()) {
            const QByteArray pixels =
                QString(R"(<svg width="%1" height="%2")").arg(v.clientWidth).arg(v.clientHeight).toUtf8();
            bytes.replace(m.capturedStart(), m.capturedLength(), pixels);
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = QString("Cannot write file %1\n(%2)").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace sporavel::desktop
