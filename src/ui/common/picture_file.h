// Pictures and tables as files: the one writer of the chart figure, the
// season history and the strategy plot (PNG or SVG by the name's extension),
// the one writer of the windows' CSV exports, and the one message a window
// shows when a file could not be written. The bytes reach the disk through
// the core's writer (storage/text_output.h): an existing file is replaced
// only by a complete one.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <string_view>

class QPainter;
class QWidget;

namespace sporavel::desktop {

class Prompts;

// A picture: its size in pixels, the title and description its SVG file
// carries, and the one routine that paints it on a white ground.
struct Picture {
    QSize size;
    QString title;
    QString description;
    std::function<void(QPainter&)> paint;
};

// The picture as an image (at least one pixel each way), for PNG files and
// the clipboard.
QImage renderPicture(const Picture& picture);

// The SVG of the picture: its page is declared in pixels and drawn at the
// PNG's resolution, so that the SVG has the PNG's size and text sizes.
QByteArray svgPicture(const Picture& picture);

// Whether the name ends in .png or .svg (any case).
bool isPictureName(const QString& path);

// How a picture is written: by the extension of its file's name, or as named.
enum class PictureFormat { ByName, Png, Svg };

// A `standardOutput` descriptor for the writers below: a path of "-" then
// names it (the command line's exports); without one "-" is a file name.
constexpr int kNoStandardOutput = -1;

// Writes the picture as PNG or SVG by `format`, or by the extension of `path`
// (any case) when it is ByName. False with `error` when the extension is
// neither ("PATH: a figure is written as .png or .svg"), the image cannot be
// made or the file cannot be written ("Cannot write file PATH\n(REASON)"; the
// old file stays as it was).
bool writePicture(const QString& path, const Picture& picture, QString& error,
                  PictureFormat format = PictureFormat::ByName, int standardOutput = kNoStandardOutput);

// Writes text (a CSV table) as the whole new content of `path`; false with
// "Cannot write file PATH\n(REASON)" when it cannot, the old file left as it was.
bool writeTextFile(const QString& path, std::string_view text, QString& error, int standardOutput = kNoStandardOutput);

// The one way a window says that a file was not written.
void showWriteError(Prompts& prompts, QWidget* owner, const QString& error);

}  // namespace sporavel::desktop
