// The About box: its size and OK button in dialog units, what OK does, and
// where its painting puts the logo and the texts.
#include "ui/app/about_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

using sporavel::desktop::AboutBox;

namespace {

struct Case {
    int screenWidth;
    int screenHeight;
    int pointSize;  // of the application font, DejaVu Sans
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.screenWidth << "x" << c.screenHeight << "_" << c.pointSize << "pt";
}

const Case kCases[] = {
    {1280, 1024, 9}, {1280, 1024, 10}, {800, 800, 9}, {800, 800, 10}, {640, 480, 9}, {1920, 1080, 10},
};

QFont systemFont(int pointSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    return font;
}

// Dialog units to pixels, rounded to the nearest pixel.
int across(int units, const QFont& font) { return (units * QFontMetrics(font).averageCharWidth() + 2) / 4; }
int down(int units, const QFont& font) { return (units * QFontMetrics(font).height() + 4) / 8; }

int frac(int length, int numerator, int denominator) { return length * numerator / denominator; }

// The bounding box of the pixels in `area` that satisfy `match`.
QRect boundingBox(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match) {
    QRect box;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (match(image.pixel(x, y))) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// Text colours over white, kept apart from the logo's colours and from
// antialiasing fringes lighter than half strength.
bool isRed(QRgb c) { return qRed(c) >= 200 && qRed(c) - qGreen(c) > 128 && std::abs(qGreen(c) - qBlue(c)) < 24; }
bool isDarkBlue(QRgb c) { return qBlue(c) - qRed(c) > 64 && qGreen(c) - qRed(c) > 30 && qBlue(c) > qGreen(c); }
bool isBlack(QRgb c) {
    return qRed(c) < 128 && std::abs(qRed(c) - qGreen(c)) < 20 && std::abs(qGreen(c) - qBlue(c)) < 20;
}

// The inside of the box painted for `c`, on a background that is not white.
QImage paintInside(const Case& c, const QSize& inner) {
    QImage image(inner, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    AboutBox::paintAboutBox(p, inner, c.screenWidth, c.screenHeight, systemFont(c.pointSize));
    return image;
}

QSize innerSize(const QFont& font) { return {across(AboutBox::kWidthUnits, font), down(AboutBox::kHeightUnits, font)}; }

class AboutBoxCase : public ::testing::TestWithParam<Case> {};

TEST_P(AboutBoxCase, SizeAndOkButtonFollowTheDialogUnitsOfItsFont) {
    const Case c = GetParam();
    const QFont font = systemFont(c.pointSize);
    AboutBox box(c.screenWidth, c.screenHeight);
    box.setFont(font);

    EXPECT_EQ(box.size(), innerSize(font) + QSize(2, 2));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));

    auto* ok = box.findChild<QPushButton*>(QStringLiteral("id1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok, box.okButton());
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), QRect(1 + across(59, font), 1 + down(115, font), across(30, font), down(15, font)));
}

TEST_P(AboutBoxCase, LogoStandsAtItsPlaceWholeAndNothingIsPaintedUnderTheOkButton) {
    const Case c = GetParam();
    const QFont font = systemFont(c.pointSize);
    const QSize inner = innerSize(font);
    const QImage image = paintInside(c, inner);
    const int w = inner.width();
    const int h = inner.height();

    // The white background covers the whole inside.
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
        EXPECT_EQ(image.pixel(corner), qRgb(255, 255, 255)) << "corner " << corner.x() << "," << corner.y();
    }

    // The logo, at its own size, untouched by any text (cut only by the box's edge).
    const QImage logo = QImage(QStringLiteral(":/logo.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(logo.size(), QSize(144, 168));
    const QPoint origin(frac(w, 37, 59), frac(h, 5, 17));
    int differing = 0;
    const QRect shown = QRect(origin, logo.size()) & image.rect();
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        for (int x = shown.left(); x <= shown.right(); ++x) {
            differing += image.pixel(x, y) != logo.pixel(x - origin.x(), y - origin.y());
        }
    }
    EXPECT_EQ(differing, 0) << "logo at " << origin.x() << "," << origin.y();
    EXPECT_GE(shown.width(), 130);  // its picture ends well before its right edge

    // The OK and Licence buttons will cover these areas: nothing is painted there.
    for (const QRect units : {AboutBox::kOkButtonUnits, AboutBox::kLicenceButtonUnits}) {
        const QRect button(across(units.x(), font), down(units.y(), font), across(units.width(), font),
                           down(units.height(), font));
        const QRect marks = boundingBox(image, button, [](QRgb p) { return p != qRgb(255, 255, 255); });
        EXPECT_TRUE(marks.isEmpty()) << "painted at " << marks.x() << "," << marks.y();
    }
}

TEST_P(AboutBoxCase, TextsStandAtTheirPlacesInTheirColours) {
    const Case c = GetParam();
    const QFont font = systemFont(c.pointSize);
    const QSize inner = innerSize(font);
    const QImage image = paintInside(c, inner);
    const int w = inner.width();
    const int h = inner.height();
    const int line = QFontMetrics(font).height();
    const int logoX = frac(w, 37, 59);
    const int titleY = frac(h, 3, 17);
    const int versionY = frac(h, 5, 17);

    // The subject: two dark blue lines centred at the top, above the title.
    const QRect subject = boundingBox(image, QRect(0, 0, w, titleY), isDarkBlue);
    ASSERT_FALSE(subject.isEmpty());
    EXPECT_GE(subject.top(), frac(h, 1, 34));
    EXPECT_LT(subject.bottom(), frac(h, 3, 34) + line);
    EXPECT_NEAR(subject.center().x(), w / 2, 3);
    EXPECT_TRUE(boundingBox(image, QRect(0, 0, w, h), isDarkBlue).intersects(QRect(0, frac(h, 3, 34), w, line)));

    // The title: big red letters from its line down to above the version line,
    // centred and inside the box.
    const QRect title = boundingBox(image, QRect(0, 0, w, versionY), isRed);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_GE(title.top(), titleY);
    EXPECT_LT(title.top(), titleY + QFontMetrics(AboutBox::titleFont(c.screenWidth, c.screenHeight)).height() / 3);
    EXPECT_NEAR(title.center().x(), w / 2, 3);
    EXPECT_GT(title.left(), 0);
    EXPECT_LT(title.right(), w - 1);
    EXPECT_GT(title.height(), 2 * QFontMetrics(font).capHeight());
    EXPECT_GT(title.width(), w / 3);

    // The version: small red text under the title, left of the logo.
    const QRect version = boundingBox(image, QRect(0, versionY, logoX, line), isRed);
    ASSERT_FALSE(version.isEmpty());
    EXPECT_NEAR(version.center().x(), w / 2, 3);
    EXPECT_LE(version.height(), line);

    // The credits and the notice: four black lines in a column centred at
    // 75/236 of the width, each with its top at its own line.
    const QRect columnArea(0, versionY + line, logoX, h - versionY - line);
    const QRect column = boundingBox(image, columnArea, isBlack);
    ASSERT_FALSE(column.isEmpty());
    EXPECT_NEAR(column.center().x(), frac(w, 75, 236), 2);
    EXPECT_GE(column.left(), 0);
    std::vector<int> lineTops;
    bool inLine = false;
    for (int y = columnArea.top(); y <= columnArea.bottom(); ++y) {
        const bool inked = !boundingBox(image, QRect(columnArea.left(), y, columnArea.width(), 1), isBlack).isEmpty();
        if (inked && !inLine) {
            lineTops.push_back(y);
        }
        inLine = inked;
    }
    const std::vector<int> expectedTops{frac(h, 15, 34), frac(h, 9, 17), frac(h, 29, 34), frac(h, 31, 34)};
    ASSERT_EQ(lineTops.size(), expectedTops.size());
    for (std::size_t i = 0; i < lineTops.size(); ++i) {
        EXPECT_GE(lineTops[i], expectedTops[i]) << "line " << i;
        EXPECT_LE(lineTops[i], expectedTops[i] + line / 4) << "line " << i;
    }
}

TEST_P(AboutBoxCase, WindowShowsThePaintedInsideWithinAThinDarkFrame) {
    const Case c = GetParam();
    AboutBox box(c.screenWidth, c.screenHeight);
    box.setFont(systemFont(c.pointSize));
    const QImage shown = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), box.size());
    const QImage inside = paintInside(c, box.size() - QSize(2, 2));

    for (int x = 0; x < shown.width(); ++x) {
        ASSERT_LT(qGray(shown.pixel(x, 0)), 100);
        ASSERT_LT(qGray(shown.pixel(x, shown.height() - 1)), 100);
    }
    for (int y = 0; y < shown.height(); ++y) {
        ASSERT_LT(qGray(shown.pixel(0, y)), 100);
        ASSERT_LT(qGray(shown.pixel(shown.width() - 1, y)), 100);
    }
    const QRect button = box.okButton()->geometry();
    const QRect licence = box.licenceButton()->geometry();
    int differing = 0;
    for (int y = 0; y < inside.height(); ++y) {
        for (int x = 0; x < inside.width(); ++x) {
            if (!button.contains(x + 1, y + 1) && !licence.contains(x + 1, y + 1)) {
                differing += shown.pixel(x + 1, y + 1) != inside.pixel(x, y);
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(ScreensAndFonts, AboutBoxCase, ::testing::ValuesIn(kCases));

TEST(AboutBoxTitleFont, IsABoldSerifOfTheScreenDerivedSize) {
    struct Screen {
        int width;
        int height;
    };
    for (const Screen s : {Screen{640, 480}, Screen{800, 600}, Screen{1024, 768}, Screen{1280, 1024}}) {
        const QFont font = AboutBox::titleFont(s.width, s.height);
        const QFontMetrics metrics(font);
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        EXPECT_TRUE(font.bold());
        EXPECT_NEAR(metrics.height(), s.height / 16, 2);
        EXPECT_NEAR(metrics.averageCharWidth(), s.width / 40, std::max(2, s.width / 400));
    }
}

TEST(AboutBoxButtons, OkAndEnterAccept) {
    AboutBox box(1280, 1024);
    box.open();
    ASSERT_TRUE(box.isVisible());
    QTest::mouseClick(box.okButton(), Qt::LeftButton);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());

    box.setResult(QDialog::Rejected);
    box.open();
    ASSERT_TRUE(box.isVisible());
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

// The notice says "see the licence for details": the Licence button shows it.
TEST(AboutBoxButtons, LicenceShowsTheMitLicenceOfTheSporavelDevelopers) {
    AboutBox box(1280, 1024);
    box.open();
    ASSERT_TRUE(box.isVisible());
    QPushButton* licence = box.licenceButton();
    ASSERT_TRUE(licence);
    EXPECT_FALSE(licence->isDefault());
    EXPECT_FALSE(licence->geometry().intersects(box.okButton()->geometry()));
    EXPECT_TRUE(box.rect().contains(licence->geometry()));
    QTest::mouseClick(licence, Qt::LeftButton);
    auto* shown = box.findChild<QDialog*>(QStringLiteral("LicenceBox"));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    auto* text = shown->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("MIT License")));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Copyright (c) 2026 the Sporavel developers")));
    EXPECT_EQ(text->toPlainText(), AboutBox::licenceText());
    // The box stays open under it.
    shown->close();
    EXPECT_TRUE(box.isVisible());
}

}  // namespace
