#include "ui/common/picture_file.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>

namespace sporavel::desktop {

QByteArray svgPicture(QSize size, const QString& title, const QString& description,
                      const std::function<void(QPainter&)>& paint) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // The PNG's resolution: its text sizes, in pixels, are the SVG's.
    svg.setResolution(QImage(1, 1, QImage::Format_RGB32).logicalDpiY());
    svg.setTitle(title);
    svg.setDescription(description);
    QPainter p(&svg);
    paint(p);
    p.end();
    // The generator declares the page in millimetres; in pixels it has the PNG's size.
    static const QRegularExpression page(R"(<svg width="[^"]*" height="[^"]*")");
    const auto m = page.match(QString::fromUtf8(bytes.left(1024)));
    if (m.hasMatch())
        bytes.replace(m.capturedStart(), m.capturedLength(),
                      QString(R"(<svg width="%1" height="%2")").arg(size.width()).arg(size.height()).toUtf8());
    return bytes;
}

bool writePictureFile(const QString& path, const QByteArray& bytes, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = QString("Cannot write file %1\n(%2)").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace sporavel::desktop
