/*
 * Shows a value as a bar by painting parts of two prerendered images, so a change of value only
 * moves the split between them. The setters keep min_ <= value_ <= max_ and then refresh filled_,
 * the pixel count that paint reads. setValue also reports to assistive technology, with
 * announceLater_ and sinceAnnounced_ together limiting the rate.
 */
#include "platform/controls/ProgressBar.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "platform/controls/Picture.h"

namespace platform {

namespace {

QCursor handCursor() {
    const Picture hand = Picture::fromResource(QStringLiteral(":/assets/hand.svg"));
    if (hand.isNull())
        return QCursor(Qt::PointingHandCursor);
    // The fingertip of the drawing is the hot spot.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return QCursor(hand.pixmap(screen ? screen->devicePixelRatio() : 1.0), 12, 1);
}

constexpr qint64 kAnnounceEveryMs = 1000;

}  // namespace

ProgressBar::ProgressBar(ControlContainer container) : Control(container) {
    announceLater_.setSingleShot(true);
    connect(&announceLater_, &QTimer::timeout, this, [this] { announceValue(); });
    setCursor(handCursor());
    // The bar paints every pixel of itself: nothing beneath it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool ProgressBar::setMin(float min) {
    // Written as a negation so that NaN is refused too: every ordered comparison with NaN is
    // false.
    if (!(min <= max_))
        return false;
    min_ = min;
    if (value_ < min_)
        value_ = min_;
    filled_.set(filledPixels());
    return true;
}

bool ProgressBar::setMax(float max) {
    if (!(max >= min_))
        return false;
    max_ = max;
    if (value_ > max_)
        value_ = max_;
    filled_.set(filledPixels());
    return true;
}

bool ProgressBar::setValue(float value) {
    if (!(value >= min_ && value <= max_))
        return false;
    if (value == value_)
        return true;
    value_ = value;
    filled_.set(filledPixels());
    // A timer already running reads value_ when it fires, so it will report this newer value
    // without being restarted.
    if (!QAccessible::isActive() || announceLater_.isActive())
        return true;
    // Before the first report the full interval counts as elapsed, so that one goes out at once.
    // 300 ms after a report, the timer is set for the remaining 700 ms.
    const qint64 since = sinceAnnounced_.isValid() ? sinceAnnounced_.elapsed() : kAnnounceEveryMs;
    if (since >= kAnnounceEveryMs)
        announceValue();
    else
        announceLater_.start(int(kAnnounceEveryMs - since));
    return true;
}

void ProgressBar::announceValueNow() {
    if (QAccessible::isActive())
        announceValue();
}

void ProgressBar::announceValue() {
    announceLater_.stop();
    // The validity check lets the first report through even when the value equals the initial
    // announced_ of 0.
    if (value_ == announced_ && sinceAnnounced_.isValid())
        return;
    announced_ = value_;
    sinceAnnounced_.start();
    QAccessibleValueChangeEvent changed(this, double(value_));
    QAccessible::updateAccessibility(&changed);
}

int ProgressBar::filledPixels() const {
    const float span = max_ - min_;
    // With Min equal to Max there is no range to divide by, and the bar stays empty.
    if (!(span > 0))
        return 0;
    // The border takes one pixel at each end: at width 102 and range 0 to 100, a value of 25 fills
    // 25 pixels.
    return static_cast<int>(std::lround((value_ - min_) / span * static_cast<float>(width() - 2)));
}

void ProgressBar::resizeEvent(QResizeEvent*) {
    filled_.set(filledPixels());
}

void ProgressBar::paint(QPainter& painter) {
    const qreal ratio = painter.device()->devicePixelRatioF();
    renderLooks(ratio);
    // The added 1 is the left border, so 25 filled pixels split at 26. Source rectangles are in
    // image pixels, hence the factor ratio.
    const qreal split = 1 + filled_.get();
    const qreal h = height();
    painter.drawImage(QRectF(0, 0, split, h), looks_[Full], QRectF(0, 0, split * ratio, h * ratio));
    painter.drawImage(QRectF(split, 0, width() - split, h), looks_[Empty],
                      QRectF(split * ratio, 0, (width() - split) * ratio, h * ratio));
}

void ProgressBar::renderLooks(qreal ratio) {
    // Checking the empty look is enough, because both are always redrawn together.
    if (looks_[Empty].devicePixelRatio() == ratio &&
        looks_[Empty].size() == (QSizeF(size()) * ratio).toSize()) {
        return;
    }
    const QRect track = rect();
    for (const Look look : {Empty, Full}) {
        QImage& image = looks_[look];
        image = QImage((QSizeF(track.size()) * ratio).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        painter.fillRect(track, QColor(10, 22, 28));
        painter.setPen(QColor(70, 96, 104));
        painter.drawRect(track.adjusted(0, 0, -1, -1));
        if (look == Full) {
            QLinearGradient glow(0, 1, 0, track.height() - 1);
            glow.setColorAt(0, QColor(120, 236, 255));
            glow.setColorAt(1, QColor(0, 140, 176));
            painter.fillRect(QRect(1, 1, track.width() - 2, track.height() - 2), glow);
        }
    }
}

}  // namespace platform
