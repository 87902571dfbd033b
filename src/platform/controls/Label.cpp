#include "platform/controls/Label.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>

#include "platform/controls/QtTerms.h"

namespace platform {

namespace {

// Applies the mnemonic rule; returns the shown text and the index of the underlined character.
std::pair<QString, int> parseMnemonic(const QString& caption) {
    QString text;
    text.reserve(caption.size());
    int underlined = -1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != u'&' && underlined < 0) {
                underlined = static_cast<int>(text.size());
            }
        } else if (caption[i] == u'&') {
            continue;  // a lone "&" at the end shows nothing
        }
        text.append(caption[i]);
    }
    return {text, underlined};
}

}  // namespace

Label::Label(ControlContainer container) : Control(container) {
    setFont(qt::interfaceFont(false));
    setAttribute(Qt::WA_TranslucentBackground, false);
}

void Label::setCaption(const QString& caption) {
    // The clock sets the same position text several times a second: nothing to redo then.
    if (caption == caption_ && !cache_.isNull())
        return;
    caption_ = caption;
    if (autoSize_)
        fitToText();
    changed();
    if (QAccessible::isActive()) {
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
}

QString Label::displayText() const {
    return parseMnemonic(caption_).first;
}

void Label::setForeColor(Colour colour) {
    foreColor_ = colour;
    changed();
}

void Label::setBackColor(Colour colour) {
    backColor_ = colour;
    changed();
}

void Label::setBackStyle(BackStyle style) {
    backStyle_ = style;
    changed();
}

void Label::setAlignment(Alignment alignment) {
    alignment_ = alignment;
    changed();
}

void Label::setAutoSize(bool on) {
    autoSize_ = on;
    if (autoSize_)
        fitToText();
}

void Label::setFontBold(bool bold) {
    appearanceChanged();
    setFont(qt::interfaceFont(bold));
    if (autoSize_)
        fitToText();
}

void Label::fitToText() {
    const QFontMetrics metrics(font());
    const QString text = displayText();
    // An empty label keeps its size, so it stays where it was laid out.
    if (text.isEmpty())
        return;
    const Twips width = static_cast<Twips>(metrics.horizontalAdvance(text)) * kTwipsPerPixel;
    const Twips height = static_cast<Twips>(metrics.height()) * kTwipsPerPixel;
    if (alignment_ == RightJustify) {
        Move(Left() + Width() - width, Top(), width, height);
    } else {
        Move(Left(), Top(), width, height);
    }
}

void Label::setChangingOften() {
    drawChangesOnServer([this](QPainter& painter) { paintText(painter, rect()); });
}

void Label::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintText(painter, event->rect());
}

void Label::paintText(QPainter& painter, const QRect& area) {
    // The text is laid out and drawn once into a pixmap; scrolling and repaints only blit it.
    const qreal ratio = devicePixelRatioF();
    if (cache_.isNull() || cache_.devicePixelRatio() != ratio ||
        cache_.deviceIndependentSize().toSize() != size()) {
        renderText(ratio);
    }
    painter.drawPixmap(area, cache_,
                       QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}

void Label::renderText(qreal ratio) {
    cache_ = QPixmap((QSizeF(size()) * ratio).toSize());
    cache_.setDevicePixelRatio(ratio);
    cache_.fill(backStyle_ == Opaque ? qt::toQColor(backColor_) : QColor(Qt::transparent));
    QPainter painter(&cache_);
    const auto [text, underlined] = parseMnemonic(caption_);
    painter.setPen(qt::toQColor(foreColor_));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    int x = 0;
    if (alignment_ == RightJustify) {
        x = width() - metrics.horizontalAdvance(text);
    } else if (alignment_ == Center) {
        x = (width() - metrics.horizontalAdvance(text)) / 2;
    }
    const int baseline = metrics.ascent();
    painter.drawText(x, baseline, text);
    if (underlined >= 0) {
        const int ux = x + metrics.horizontalAdvance(text.left(underlined));
        const int uw = metrics.horizontalAdvance(text.at(underlined));
        painter.drawLine(ux, baseline + 1, ux + uw - 1, baseline + 1);
    }
}

void Label::changed() {
    appearanceChanged();
    cache_ = QPixmap();
    showChange();
}

}  // namespace platform
