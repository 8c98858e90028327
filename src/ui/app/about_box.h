// The About box: the program's title, version and subject, the logo, the
// credit lines and a short notice, all painted by the dialog itself, the
// default "OK" button and a "Licence..." button that shows the licence the
// notice speaks of.
#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QSize>

class QPainter;
class QPushButton;

namespace sporavel::desktop {

class AboutBox : public QDialog {
    Q_OBJECT

public:
    // The box's inner size in dialog units, and the thin frame painted around
    // it (in pixels, on each side).
    static constexpr int kWidthUnits = 235;
    static constexpr int kHeightUnits = 170;
    static constexpr int kFrameWidth = 1;

    // The OK button's place and size in dialog units, inside the frame, and
    // the Licence button's beside it.
    static constexpr QRect kOkButtonUnits{59, 115, 30, 15};
    static constexpr QRect kLicenceButtonUnits{95, 115, 46, 15};

    AboutBox(int screenWidth, int screenHeight, QWidget* parent = nullptr);

    QPushButton* okButton() const { return okButton_; }
    QPushButton* licenceButton() const { return licenceButton_; }

    // The licence's text, compiled into the program (the LICENSE file).
    static QString licenceText();
    // Shows the licence in a window of its own over the box ("LicenceBox").
    void showLicence();

    // Paints the inside of the box (without the frame) into a rectangle of
    // size `inner` whose top-left corner is the painter's origin. The title
    // is in titleFont(), made smaller where the box is too small for it to
    // end above the version line or to fit across; every other text is in
    // `systemFont`.
    static void paintAboutBox(QPainter& p, const QSize& inner, int screenWidth, int screenHeight,
                              const QFont& systemFont);

    // The big bold serif font of the title: a cell height of screenHeight / 16
    // pixels and an average character width of about screenWidth / 40 pixels.
    static QFont titleFont(int screenWidth, int screenHeight);

    // Dialog units of `font` to pixels: a unit is a quarter of the average
    // character width across and an eighth of the character height down.
    static QRect unitsToPixels(const QRect& units, const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layOut();

    int screenWidth_;
    int screenHeight_;
    QPushButton* okButton_;
    QPushButton* licenceButton_;
};

}  // namespace sporavel::desktop
