/*
 * Turns a pointer position on the position bar into playing time, as tooltip text while the
 * pointer moves and as a seek when a button is released. Both scale the offset pointer position by
 * the bar's Width and Max, but with different offsets, so the tooltip and the seek can differ for
 * the same X. The handlers read the bar's current range and pass the result to the bar or the
 * model.
 */
#include "mainwindow/PositionBar.h"

#include <algorithm>
#include <cmath>

#include "mainwindow/PlayerView.h"
#include "mainwindow/PlayerWindow.h"
#include "player/PlayerModel.h"

namespace mainwindow {

namespace {

// The pointer's offset into the bar differs between the tooltip and the seek.
constexpr float kTooltipOffset = 40;
constexpr float kSeekOffset = 50;

// Half to the even neighbour, whatever the floating-point rounding mode is.
float roundHalfEven(float value) {
    const float down = std::floor(value);
    const float fraction = value - down;
    if (fraction > 0.5f)
        return down + 1;
    if (fraction < 0.5f)
        return down;
    // An exact half: 2.5 gives 2, and 3.5 gives 4.
    return std::fmod(down, 2.0f) == 0 ? down : down + 1;
}

// At least two digits; a negative number keeps its sign in front ("-03").
QString twoDigits(float whole) {
    const long long value = std::llround(whole);
    const QString digits = QString::number(std::llabs(value)).rightJustified(2, QLatin1Char('0'));
    return value < 0 ? QStringLiteral("-") + digits : digits;
}

}  // namespace

QString positionTooltipText(float Max, float Width, float X) {
    const float M = Max / 100.0f;
    const float P = X + kTooltipOffset;
    // With Max 200, Width 4000 and X 1960, P is 2000 and T is 2000 / 40 * 2 = 100, shown as
    // "01:40".
    const float T = P / (Width / 100.0f) * M;
    const float S = roundHalfEven(T);
    // S is rounded before it is split, so 59.6 becomes 60 and reads "01:00", not "00:60".
    if (S / 60.0f < 1.0f)
        return QStringLiteral("00:") + twoDigits(S);
    const float minutes = std::floor(S / 60.0f);
    const float seconds = roundHalfEven(S - minutes * 60.0f);
    return twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

double seekPosition(float Max, float Width, float X) {
    const float M = Max / 100.0f;
    const float P = X + kSeekOffset;
    return static_cast<double>(P) / (static_cast<double>(Width) / 100.0) * static_cast<double>(M);
}

void PB_MouseMove(PlayerView& view, std::int16_t, std::int16_t, float X, float) {
    if (!view.model.fileLoaded())
        return;
    auto* bar = view.frmPlayer.controls().PB;
    bar->setToolTipText(positionTooltipText(bar->Max(), bar->Width(), X));
}

void PB_MouseUp(PlayerView& view, std::int16_t, std::int16_t, float X, float) {
    const auto* bar = view.frmPlayer.controls().PB;
    view.model.seekTo(seekPosition(bar->Max(), bar->Width(), X));
}

}  // namespace mainwindow
