#include "ui/app/about_box.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/common/commands.h"
#include "ui/common/key_hook.h"

namespace sporavel::desktop {

namespace {

// A position as a fraction of the inner width or height, rounded toward zero.
int at(int length, int numerator, int denominator) {
    return static_cast<int>(static_cast<long long>(length) * numerator / denominator);
}

// Dialog units to pixels, rounded to the nearest pixel.
int unitsAcross(int units, int averageCharWidth) { return (units * averageCharWidth + 2) / 4; }
int unitsDown(int units, int charHeight) { return (units * charHeight + 4) / 8; }

// Draws `text` centred horizontally on x with the top of its line at y.
void drawCentred(QPainter& p, int x, int y, const QString& text) {
    const QFontMetrics metrics(p.font());
    const int width = metrics.horizontalAdvance(text);
    p.drawText(x - width / 2, y + metrics.ascent(), text);
}

// The title font made smaller, if need be, so that the title's baseline lies
// at most `room` pixels below its top (the title has no descenders) and the
// title is no wider than 15/16 of the box. On today's screens the box, which
// grows with the application font, is often much smaller than a font derived
// from the screen size: unfitted, the title would cover the version line and
// the logo, and on wide screens be cut off at both sides.
QFont fittedTitleFont(QFont font, const QString& title, int width, int room) {
    const int maxWidth = width * 15 / 16;
    for (int step = 0; step < 64; ++step) {
        const QFontMetrics metrics(font);
        const int ascent = metrics.ascent();
        const int advance = metrics.horizontalAdvance(title);
        if ((ascent <= room && advance <= maxWidth) || font.pixelSize() <= 6) {
            break;
        }
        const double scale = std::min(ascent > room ? double(room) / ascent : 1.0,
                                      advance > maxWidth ? double(maxWidth) / advance : 1.0);
        font.setPixelSize(std::max(6, std::min(font.pixelSize() - 1, int(font.pixelSize() * scale))));
    }
    return font;
}

const QString kTitle = QStringLiteral("SPORAVEL");
const QColor kRed(255, 0, 0);
const QColor kDarkBlue(0, 64, 128);
const QColor kBlack(0, 0, 0);
const QColor kFrameColour(64, 64, 64);

}  // namespace

AboutBox::AboutBox(int screenWidth, int screenHeight, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      okButton_(new QPushButton(tr("OK"), this)),
      licenceButton_(new QPushButton(tr("&Licence..."), this)) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Sporavel"));
    okButton_->setObjectName(QStringLiteral("id1"));
    KeyHook::setHelpTopic(this, cmd::About);
    okButton_->setDefault(true);
    okButton_->setAutoDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    licenceButton_->setObjectName(QStringLiteral("licence"));
    licenceButton_->setAutoDefault(false);
    connect(licenceButton_, &QPushButton::clicked, this, &AboutBox::showLicence);
    layOut();
    okButton_->setFocus();
}

QRect AboutBox::unitsToPixels(const QRect& units, const QFont& font) {
    const QFontMetrics metrics(font);
    const int across = metrics.averageCharWidth();
    const int down = metrics.height();
    return QRect(unitsAcross(units.x(), across), unitsDown(units.y(), down), unitsAcross(units.width(), across),
                 unitsDown(units.height(), down));
}

void AboutBox::layOut() {
    const QRect inner = unitsToPixels(QRect(0, 0, kWidthUnits, kHeightUnits), font());
    setFixedSize(inner.width() + 2 * kFrameWidth, inner.height() + 2 * kFrameWidth);
    okButton_->setGeometry(unitsToPixels(kOkButtonUnits, font()).translated(kFrameWidth, kFrameWidth));
    licenceButton_->setGeometry(unitsToPixels(kLicenceButtonUnits, font()).translated(kFrameWidth, kFrameWidth));
}

QString AboutBox::licenceText() {
    QFile file(QStringLiteral(":/LICENSE"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

void AboutBox::showLicence() {
    auto* box = new QDialog(this);
    box->setObjectName(QStringLiteral("LicenceBox"));
    box->setWindowTitle(QStringLiteral("Sporavel - Licence"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(box);
    auto* text = new QPlainTextEdit(licenceText(), box);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFontMetrics fm(text->font());
    text->setMinimumSize(fm.horizontalAdvance(QString(86, QLatin1Char('x'))), 24 * fm.height());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, box);
    connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    layout->addWidget(text);
    layout->addWidget(buttons);
    box->open();
}

void AboutBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        layOut();
        update();
    }
    QDialog::changeEvent(event);
}

QFont AboutBox::titleFont(int screenWidth, int screenHeight) {
    const int cellHeight = std::max(1, screenHeight / 16);
    const int averageWidth = std::max(1, screenWidth / 40);

    QFont font(QStringLiteral("DejaVu Serif"));
    font.setStyleHint(QFont::Serif);
    font.setWeight(QFont::Bold);
    font.setKerning(false);

    // The height asked for is the height of the whole character cell: find
    // the pixel size whose line height comes to it.
    font.setPixelSize(cellHeight);
    const int measuredHeight = QFontMetrics(font).height();
    if (measuredHeight > 0 && measuredHeight != cellHeight) {
        font.setPixelSize(std::max(1, (cellHeight * cellHeight + measuredHeight / 2) / measuredHeight));
    }

    // Widen or narrow the glyphs to the average character width asked for.
    const int measuredWidth = QFontMetrics(font).averageCharWidth();
    if (measuredWidth > 0 && measuredWidth != averageWidth) {
        const int stretch = (100 * averageWidth + measuredWidth / 2) / measuredWidth;
        font.setStretch(std::clamp(stretch, 1, 4000));
    }
    return font;
}

void AboutBox::paintAboutBox(QPainter& p, const QSize& inner, int screenWidth, int screenHeight,
                             const QFont& systemFont) {
    const int w = inner.width();
    const int h = inner.height();

    p.save();
    p.setClipRect(QRect(QPoint(0, 0), inner), Qt::IntersectClip);
    p.fillRect(QRect(QPoint(0, 0), inner), Qt::white);

    // The logo at its own size.
    const QImage logo(QStringLiteral(":/logo.png"));
    if (!logo.isNull()) {
        p.drawImage(QPoint(at(w, 37, 59), at(h, 5, 17)), logo);
    }

    // The title and the version.
    p.setFont(fittedTitleFont(titleFont(screenWidth, screenHeight), kTitle, w, at(h, 5, 17) - at(h, 3, 17) - 2));
    p.setPen(kRed);
    drawCentred(p, at(w, 1, 2), at(h, 3, 17), kTitle);
    p.setFont(systemFont);
    drawCentred(p, at(w, 1, 2), at(h, 5, 17), QStringLiteral("Version 6.2"));

    // The subject.
    p.setPen(kDarkBlue);
    drawCentred(p, at(w, 1, 2), at(h, 1, 34), QStringLiteral("Selection of a Fungicide Resistant Plant Pathogen"));
    drawCentred(p, at(w, 1, 2), at(h, 3, 34), QStringLiteral("in Response to the Application of Fungicides"));

    // The credits and the notice, in a column over the OK button.
    p.setPen(kBlack);
    const int column = at(w, 75, 236);
    drawCentred(p, column, at(h, 15, 34), QStringLiteral("Model: the Sporavel developers"));
    drawCentred(p, column, at(h, 9, 17), QStringLiteral("Program: the Sporavel developers"));
    drawCentred(p, column, at(h, 29, 34), QStringLiteral("This program is free software;"));
    drawCentred(p, column, at(h, 31, 34), QStringLiteral("see the licence for details."));
    p.restore();
}

void AboutBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setPen(kFrameColour);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.translate(kFrameWidth, kFrameWidth);
    paintAboutBox(p, size() - QSize(2 * kFrameWidth, 2 * kFrameWidth), screenWidth_, screenHeight_, font());
}

}  // namespace sporavel::desktop
