#include "mainwindow/PlayerWindow.h"

#include "platform/controls/KeyboardFocus.h"
#include "platform/desktop/AppIcon.h"
#include "player/AppTitle.h"

namespace mainwindow {

using platform::Label;
using platform::Picture;

namespace {

constexpr platform::Colour kDisplayColour = 0x00C0A000;
// The strip restarts this far beyond the display's right edge.
constexpr platform::Twips kStripRestartGap = 100;
// The strip is this much wider than its text.
constexpr platform::Twips kStripMargin = 20;
// The volume level the status line shows before the settings are read.
constexpr int kDesignVolume = 50;

QString volumeStatusText(const QString& level) {
    return level + QStringLiteral("% hlasitost");
}

QString assetName(const char* name) {
    return QStringLiteral(":/assets/%1.svg").arg(QLatin1String(name));
}

Picture asset(const char* name) {
    return Picture::fromResource(assetName(name));
}

struct ButtonLayout {
    platform::Twips left, top, size;
    const char* tooltip;
};

// In the order of the Button names.
constexpr std::array<ButtonLayout, kButtonCount> kButtons{{
    {885, 2160, 465, "Přetočit dozadu"},
    {1590, 2640, 465, "Pozastavit"},
    {2295, 3120, 465, "Přehrát"},
    {3000, 2640, 465, "Zastavit"},
    {3705, 2160, 465, "Přetočit dopředu"},
    {4140, 510, 210, "Minimalizovat"},
    {4380, 510, 210, "Zavřít"},
}};

}  // namespace

PlayerWindow::PlayerWindow() : Window(MainWindow), CD(this) {
    setCaption(player::kAppTitle);
    setIconWhenShown(platform::renderedAppIconSizes);
    setBackColor(0x00000000);
    setClientSize(kWidth, kHeight);
    // The display first: its labels load the fonts as they measure their texts, which is
    // long enough for the pictures to be read meanwhile (see main).
    buildDisplay();
    setPicture(asset("skin"));
    buildImages();
    buildButtons();
    buildTimeLine();
    describeControls();
}

PlayerWindow::~PlayerWindow() = default;

QStringList PlayerWindow::picturesAtStart() {
    QStringList names{assetName("skin"), assetName("speaker"),
                      platform::ImageList::resourceName(displayMarkPicture(Button::Stop)),
                      assetName("badge")};
    // The buttons' looks of a player with no file, as start-up shows them.
    for (Button button : kTransportButtons)
        names << platform::ImageList::resourceName(buttonPicture(button, ButtonLook::NoFile));
    for (Button button : {Button::Minimize, Button::Close})
        names << platform::ImageList::resourceName(buttonPicture(button, ButtonLook::Normal));
    return names;
}

// What assistive technology is told; the wiring adds what pressing a control does.
void PlayerWindow::describeControls() {
    using platform::Accessibility;
    Controls& c = controls_;
    // The buttons and the logo are named by their tooltips.
    for (platform::ImageControl* button : c.imgButtons)
        button->accessible.role = Accessibility::Button;
    c.imgLogo->accessible.role = Accessibility::Button;
    c.imgVolume->accessible.role = Accessibility::Button;
    c.imgVolume->accessible.name = [] { return QStringLiteral("Hlasitost"); };
    c.imgVolume->accessible.description = [&c] { return c.lblStatus->displayText(); };
    c.PB->accessible.role = Accessibility::Slider;
    c.PB->accessible.name = [] { return QStringLiteral("Pozice přehrávání"); };
    // The display line is read whole, not as the part scrolled into view; its shadow is
    // only drawn.
    c.lbl_Info->accessible.role = Accessibility::Label;
    c.lbl_Info_SH->accessible.role = Accessibility::Hidden;
    // Tab goes from the logo over the transport buttons as the skin shows them, left to
    // right, then the window's two buttons, the speaker and the seek bar.
    std::vector<platform::Control*> order{c.imgLogo};
    for (Button button : {Button::Rewind, Button::Pause, Button::Play, Button::Stop,
                          Button::FastForward, Button::Minimize, Button::Close}) {
        order.push_back(&c.button(button));
    }
    order.push_back(c.imgVolume);
    order.push_back(c.PB);
    platform::setTabOrder(order);
}

void PlayerWindow::buildDisplay() {
    Controls& c = controls_;
    c.picBGround = new platform::PictureBox(this);
    c.picBGround->Move(1290, 860, 2455, 220);
    c.picBGround->setBackColor(kDisplayColour);

    c.picDisplay = new platform::PictureBox(c.picBGround);
    c.picDisplay->Move(0, 0, 2455, 220);
    c.picDisplay->setBackColor(kDisplayColour);
    c.picDisplay->setScrolling();

    // The shadow is created first so that it is drawn beneath the text.
    const QString welcome = player::welcomeText();
    c.lbl_Info_SH = new Label(c.picDisplay);
    c.lbl_Info = new Label(c.picDisplay);
    c.lbl_Info_SH->Move(15, 15, 3855, 195);
    c.lbl_Info->Move(0, 0, 3855, 195);
    for (auto [label, colour] :
         {std::pair{c.lbl_Info_SH, 0x00E0E0E0u}, {c.lbl_Info, 0x0000FFFFu}}) {
        label->setFontBold(true);
        label->setBackStyle(Label::Transparent);
        label->setForeColor(colour);
        label->setCaption(welcome);
        label->setAutoSize(true);
    }

    c.lblStatus = new Label(this);
    c.lblStatus->Move(1665, 1110, 915, 195);
    c.lblStatus->setBackStyle(Label::Transparent);
    c.lblStatus->setForeColor(0x0080FFFF);
    c.lblStatus->setCaption(volumeStatusText(QString::number(kDesignVolume)));
    c.lblStatus->setAutoSize(true);
}

void PlayerWindow::buildImages() {
    Controls& c = controls_;
    c.imgVolume = new platform::ImageControl(this);
    c.imgVolume->Move(1440, 1155, 150, 120);
    c.imgVolume->setPicture(asset("speaker"));

    c.imgDisplay_Mark = new platform::ImageControl(this);
    c.imgDisplay_Mark->Move(3480, 1155, 120, 120);
    showDisplayMark(Button::Stop);

    c.imgLogo = new platform::ImageControl(this);
    c.imgLogo->Move(2295, 1845, 480, 480);
    c.imgLogo->setPicture(asset("badge"));
    c.imgLogo->setToolTipText(QStringLiteral("Otevřít soubor MP3"));
}

void PlayerWindow::buildButtons() {
    for (size_t i = 0; i < kButtons.size(); ++i) {
        const ButtonLayout& layout = kButtons[i];
        auto* button = new platform::ImageControl(this);
        button->Move(layout.left, layout.top, layout.size, layout.size);
        button->setToolTipText(QString::fromUtf8(layout.tooltip));
        button->setEnabled(!isTransport(static_cast<Button>(i)));
        controls_.imgButtons[i] = button;
    }
}

void PlayerWindow::buildTimeLine() {
    Controls& c = controls_;
    const struct {
        platform::Twips left;
        platform::Colour colour;
        Label::Alignment alignment;
        const char* tooltip;
    } times[2] = {{600, 0x00C0FFC0, Label::LeftJustify, "Aktuální pozice přehrávání"},
                  {4425, 0x00C0FFFF, Label::RightJustify, "Délka skladby"}};
    for (size_t i = 0; i < 2; ++i) {
        auto* label = new Label(this);
        label->Move(times[i].left, 3960, 45, 195);
        label->setBackStyle(Label::Transparent);
        label->setForeColor(times[i].colour);
        label->setAlignment(times[i].alignment);
        label->setAutoSize(true);
        label->setToolTipText(QString::fromUtf8(times[i].tooltip));
        c.lblTime[i] = label;
    }

    c.PB = new platform::ProgressBar(this);
    c.PB->Move(600, 4320, 3855, 150);
}

void PlayerWindow::showButton(Button which, ButtonLook look) {
    controls_.button(which).setPicture(imgList.ListImages(buttonPicture(which, look)));
}

void PlayerWindow::showTransportButtons(bool fileLoaded) {
    for (Button transport : kTransportButtons) {
        showButton(transport, fileLoaded ? ButtonLook::Normal : ButtonLook::NoFile);
        controls_.button(transport).setEnabled(fileLoaded);
    }
}

void PlayerWindow::showDisplayMark(Button transport) {
    controls_.imgDisplay_Mark->setPicture(imgList.ListImages(displayMarkPicture(transport)));
    controls_.imgDisplay_Mark->setToolTipText(
        QString::fromUtf8(kButtons[static_cast<size_t>(transport)].tooltip));
}

void PlayerWindow::restartStrip() {
    controls_.picDisplay->setLeft(controls_.picBGround->Width() + kStripRestartGap);
}

void PlayerWindow::scrollStrip(platform::Twips step) {
    auto* strip = controls_.picDisplay;
    strip->setLeft(strip->Left() - step);
    const float rightEdge = strip->Left() + strip->Width();
    if (rightEdge < 0)
        restartStrip();
}

void PlayerWindow::scrollStripBy(qint64 steps, platform::Twips step) {
    // The strip's way is a loop: from its restart place back there takes one pass, so the
    // steps beyond a pass and one more (to reach the loop from wherever it stands) repeat it.
    const auto* strip = controls_.picDisplay;
    const double way = double(controls_.picBGround->Width()) + kStripRestartGap + strip->Width();
    const qint64 pass = static_cast<qint64>(way / step) + 1;
    if (steps > 2 * pass)
        steps = pass + (steps - pass) % pass;
    for (qint64 i = 0; i < steps; ++i)
        scrollStrip(step);
}

void PlayerWindow::setInfoText(const QString& caption) {
    Controls& c = controls_;
    c.lbl_Info->setCaption(caption);
    c.lbl_Info_SH->setCaption(c.lbl_Info->Caption());
    fitStripToInfo();
}

void PlayerWindow::fitStripToInfo() {
    controls_.picDisplay->setWidth(controls_.lbl_Info->Width() + kStripMargin);
}

void PlayerWindow::showPositionValue(float seconds) {
    controls_.PB->setValue(seconds);
}

void PlayerWindow::announcePositionJump() {
    controls_.PB->announceValueNow();
}

void PlayerWindow::announcePlayState() {
    platform::announce(controls_.button(Button::Play), platform::Change::Pressed);
    platform::announce(controls_.button(Button::Pause), platform::Change::Pressed);
}

void PlayerWindow::showPositionTime(const QString& time) {
    controls_.positionTime().setCaption(time);
}

void PlayerWindow::showLength(const QString& time, float seconds) {
    controls_.lengthTime().setCaption(time);
    controls_.PB->setMax(seconds);
}

void PlayerWindow::setTimesVisible(platform::Flag visible) {
    for (platform::Label* time : controls_.lblTime)
        time->setVisibleFlag(visible);
}

void PlayerWindow::setPositionBarEnabled(bool enabled) {
    controls_.PB->setEnabled(enabled);
}

void PlayerWindow::showStatus(const QString& text) {
    controls_.lblStatus->setCaption(text);
}

void PlayerWindow::showVolumeLevel(int percent) {
    Controls& c = controls_;
    c.imgVolume->setTag(QString::number(percent));
    c.lblStatus->setCaption(volumeStatusText(c.imgVolume->Tag()));
}

}  // namespace mainwindow
