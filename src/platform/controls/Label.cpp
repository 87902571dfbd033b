#include "platform/controls/Label.h"

#include <QAccessible>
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
    if (!caption_.set(caption))
        return;
    if (autoSize_)
        fitToText();
    if (QAccessible::isActive()) {
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
}

QString Label::displayText() const {
    return parseMnemonic(caption_).first;
}

void Label::setForeColor(Colour colour) {
    foreColor_.set(colour);
}

void Label::setBackColor(Colour colour) {
    backColor_.set(colour);
}

void Label::setBackStyle(BackStyle style) {
    backStyle_.set(style);
}

void Label::setAlignment(Alignment alignment) {
    alignment_.set(alignment);
}

void Label::setAutoSize(bool on) {
    autoSize_ = on;
    if (autoSize_)
        fitToText();
}

void Label::setFontBold(bool bold) {
    setFont(qt::interfaceFont(bold));
    widths_ = nullptr;
    if (!bold_.set(bold))
        return;
    if (autoSize_)
        fitToText();
}

TextWidths& Label::widths() {
    if (!widths_)
        widths_ = &TextWidths::of(font());
    return *widths_;
}

void Label::fitToText() {
    const QString text = displayText();
    // An empty label keeps its size, so it stays where it was laid out.
    if (text.isEmpty())
        return;
    TextWidths& widths = this->widths();
    const Twips width = static_cast<Twips>(widths.advance(text)) * kTwipsPerPixel;
    const Twips height = static_cast<Twips>(widths.height()) * kTwipsPerPixel;
    if (alignment_ == RightJustify) {
        Move(Left() + Width() - width, Top(), width, height);
    } else {
        Move(Left(), Top(), width, height);
    }
}

void Label::lookChanged() {
    cacheStale_ = true;
}

void Label::paint(QPainter& painter) {
    // The text is laid out and drawn once into a pixmap; every paint only copies it.
    const qreal ratio = devicePixelRatioF();
    if (cacheStale_ || cache_.isNull() || cache_.devicePixelRatio() != ratio ||
        cache_.deviceIndependentSize().toSize() != size()) {
        renderText(ratio);
    }
    painter.drawPixmap(QPoint(0, 0), cache_);
}

QColor Label::fill() const {
    return backStyle_ == Opaque ? qt::toQColor(backColor_) : QColor(Qt::transparent);
}

int Label::textLeft(const QString& text) {
    if (alignment_ == RightJustify)
        return width() - widths().advance(text);
    if (alignment_ == Center)
        return (width() - widths().advance(text)) / 2;
    return 0;
}

void Label::drawRun(QPainter& painter, qreal left, const QGlyphRun& run) {
    painter.setPen(qt::toQColor(foreColor_));
    painter.setFont(font());
    painter.drawGlyphRun(QPointF(left, widths().metrics().ascent()), run);
}

void Label::renderText(qreal ratio) {
    // A pixmap of the same size is drawn into again (a clock's): its paint engine stays.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (cache_.size() != pixels || cache_.devicePixelRatio() != ratio) {
        cache_ = QPixmap(pixels);
        cache_.setDevicePixelRatio(ratio);
    }
    cacheStale_ = false;
    cache_.fill(fill());
    QPainter painter(&cache_);
    const auto [text, underlined] = parseMnemonic(caption_);
    const int x = textLeft(text);
    const QFontMetrics& metrics = widths().metrics();
    const int baseline = metrics.ascent();
    // A clock's glyphs are known from its pattern: drawn without laying the text out again.
    if (const QGlyphRun* run = widths().clockRun(text)) {
        drawRun(painter, x, *run);
    } else {
        painter.setPen(qt::toQColor(foreColor_));
        painter.setFont(font());
        painter.drawText(x, baseline, text);
    }
    if (underlined >= 0) {
        const int ux = x + metrics.horizontalAdvance(text.left(underlined));
        const int uw = metrics.horizontalAdvance(text.at(underlined));
        painter.drawLine(ux, baseline + 1, ux + uw - 1, baseline + 1);
    }
}

}  // namespace platform
