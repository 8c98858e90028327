/*
 * Turns a Picture's paint routine into PNG or SVG bytes in memory and hands them, like CSV text,
 * to the core's writer. writePicture picks the format, renderPicture and svgPicture make the
 * bytes, and writeBytes carries the writer's reason back as a QString error.
 */
#include "ui/common/picture_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <algorithm>
#include <string>

#include "storage/text_output.h"
#include "ui/common/prompts.h"

namespace sporavel::desktop {

namespace {

bool writeBytes(const QString& path, std::string_view bytes, QString& error, int standardOutput) {
    std::string reason;
    // On failure `error` becomes the writer's own reason text, unchanged.
    if (storage::writeOutput(path.toStdString(), bytes, reason, standardOutput)) return true;
    error = QString::fromStdString(reason);
    return false;
}

}  // namespace

QImage renderPicture(const Picture& picture) {
    // A zero or negative size still gives a 1×1 image; the white fill is the ground, since RGB32
    // has no transparency.
    QImage image(std::max(1, picture.size.width()), std::max(1, picture.size.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    picture.paint(p);
    p.end();
    return image;
}

QByteArray svgPicture(const Picture& picture) {
    const QSize size = picture.size;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // The PNG's resolution: its text sizes, in pixels, are the SVG's.
    svg.setResolution(QImage(1, 1, QImage::Format_RGB32).logicalDpiY());
    svg.setTitle(picture.title);
    svg.setDescription(picture.description);
    QPainter p(&svg);
    picture.paint(p);
    p.end();
    // The generator declares the page in millimetres; in pixels it has the PNG's size.
    static const QRegularExpression page(R"(<svg width="[^"]*" height="[^"]*")");
    // The root tag is looked for in the first 1024 bytes only. A picture of 800×600 gets `<svg
    // width="800" height="600"`; bytes without a match are returned unchanged.
    const auto m = page.match(QString::fromUtf8(bytes.left(1024)));
    if (m.hasMatch())
        bytes.replace(m.capturedStart(), m.capturedLength(),
                      QString(R"(<svg width="%1" height="%2")").arg(size.width()).arg(size.height()).toUtf8());
    return bytes;
}

bool isPictureName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "png" || suffix == "svg";
}

bool writePicture(const QString& path, const Picture& picture, QString& error, PictureFormat format,
                  int standardOutput) {
    if (format == PictureFormat::ByName) {
        if (!isPictureName(path)) {
            error = QString("%1: a figure is written as .png or .svg").arg(path);
            return false;
        }
        // Example: "Chart.PNG" gives Png, "chart.svg" gives Svg.
        format = QFileInfo(path).suffix().toLower() == "png" ? PictureFormat::Png : PictureFormat::Svg;
    }
    QByteArray bytes;
    if (format == PictureFormat::Png) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The PNG is encoded into memory first, so a failed encoding leaves the file on disk
        // untouched.
        if (!renderPicture(picture).save(&buffer, "PNG")) {
            error = QString("%1: the image could not be made").arg(path);
            return false;
        }
    } else {
        bytes = svgPicture(picture);
    }
    return writeBytes(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error,
                      standardOutput);
}

bool writeTextFile(const QString& path, std::string_view text, QString& error, int standardOutput) {
    return writeBytes(path, text, error, standardOutput);
}

void showWriteError(Prompts& prompts, QWidget* owner, const QString& error) {
    // Stop shows as the critical icon, with "Sporavel" as the caption.
    prompts.message(owner, error, "Sporavel", MessageIcon::Stop);
}

}  // namespace sporavel::desktop
