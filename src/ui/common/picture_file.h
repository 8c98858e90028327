// Pictures as files: one painting routine drawn into an SVG of the window's
// size and text size, and any bytes written so that an existing file is
// replaced only by a complete one. The chart, the season history and the
// strategy plot write their figures through these.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace sporavel::desktop {

// The SVG of a picture of `size` pixels painted by `paint`: its page is
// declared in pixels and drawn at the PNG's resolution, so that the SVG has
// the PNG's size and text sizes.
QByteArray svgPicture(QSize size, const QString& title, const QString& description,
                      const std::function<void(QPainter&)>& paint);

// Writes `bytes` to `path` through a temporary file: false with "Cannot
// write file PATH\n(reason)" when it cannot, the old file left as it was.
bool writePictureFile(const QString& path, const QByteArray& bytes, QString& error);

}  // namespace sporavel::desktop
