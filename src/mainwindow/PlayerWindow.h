#pragma once

#include <array>

#include "mainwindow/Buttons.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/ImageControl.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/Label.h"
#include "platform/controls/PictureBox.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/Window.h"
#include "platform/filedialog/FileOpenDialog.h"

namespace mainwindow {

// The main window: the skinned face of the player and every control on it, as loaded.
class PlayerWindow : public platform::Window {
    Q_OBJECT
public:
    static constexpr platform::Twips kWidth = 5055;
    static constexpr platform::Twips kHeight = 5040;

    PlayerWindow();
    ~PlayerWindow() override;

    // The pictures the window shows when it is first shown, in the order it takes them, so
    // that they can be read beforehand (Picture::startParsing).
    static QStringList picturesAtStart();

    // The window's controls. The window's own folder, the wiring and the tests reach them
    // here; everything else uses the operations below.
    struct Controls {
        platform::PictureBox* picBGround;
        platform::PictureBox* picDisplay;
        platform::Label* lbl_Info_SH;
        platform::Label* lbl_Info;
        platform::Label* lblStatus;
        platform::ImageControl* imgVolume;
        platform::ImageControl* imgDisplay_Mark;
        platform::ImageControl* imgLogo;
        std::array<platform::ImageControl*, kButtonCount> imgButtons;
        std::array<platform::Label*, 2> lblTime;
        platform::ProgressBar* PB;

        platform::ImageControl& button(Button which) const {
            return *imgButtons[static_cast<size_t>(which)];
        }
        platform::Label& positionTime() const { return *lblTime[0]; }
        platform::Label& lengthTime() const { return *lblTime[1]; }
    };
    const Controls& controls() const { return controls_; }

    platform::FileOpenDialog CD;
    platform::ImageList imgList;

    void showButton(Button which, ButtonLook look);
    // The five transport buttons in their file-loaded look and clickable, or in their
    // no-file look and not.
    void showTransportButtons(bool fileLoaded);
    // The display mark shows a transport button's symbol, its tooltip the button's name.
    void showDisplayMark(Button transport);
    // Puts the display strip just beyond the right edge of the display, where it starts
    // scrolling in from.
    void restartStrip();
    // Moves the strip left by a step; once it has left the display it restarts.
    void scrollStrip(platform::Twips step);
    // The same for many steps at once, ending where as many single steps would.
    void scrollStripBy(qint64 steps, platform::Twips step);
    // The display line and its shadow; the strip takes the width of the text.
    void setInfoText(const QString& caption);
    void fitStripToInfo();
    // The position time, and the bar's value in seconds.
    void showPositionTime(const QString& time);
    void showPositionValue(float seconds);
    // Assistive technology hears of a jump of the position (a seek) at once, of the steady
    // advance while playing at most once a second.
    void announcePositionJump();
    // The play and pause buttons tell assistive technology whether they are in effect.
    void announcePlayState();
    // The length time and the bar's maximum, in seconds.
    void showLength(const QString& time, float seconds);
    void setTimesVisible(platform::Flag visible);
    // Without a file the bar stays in view, but takes no pointer input.
    void setPositionBarEnabled(bool enabled);
    // The status line shows the volume.
    void showVolumeLevel(int percent);
    // Another short note in the status line, until the volume shows there again.
    void showStatus(const QString& text);

private:
    void buildDisplay();
    void buildImages();
    void buildButtons();
    void buildTimeLine();
    void describeControls();

    Controls controls_;
};

}  // namespace mainwindow
