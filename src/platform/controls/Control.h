#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/controls/Accessibility.h"
#include "platform/controls/MouseHandlers.h"
#include "platform/controls/Shown.h"
#include "platform/controls/TextWidths.h"
#include "platform/controls/Units.h"

namespace platform {

class Control;
class ScrollingStrip;
class Window;
struct Presentable;
struct PresenterState;

// A control's picture made of two looks side by side: the first up to a column, the second
// beyond it (a bar, full up to its value). A change of the column alone shows in the columns
// between its old and its new place.
struct SplitLooks {
    const QImage* first = nullptr;
    const QImage* second = nullptr;
    int split = 0;  // in the looks' pixels
};

// A control's text drawn in cells of fixed place and width, one for each character (a
// clock). Where a character's glyph keeps all of its ink within its cell (fits), the cell
// shows that ink over what lies beneath and nothing else, so the picture of a text whose
// glyphs all fit is made of the cells of its characters, each cut from any picture of a text
// whose glyphs all fit with the same character at the same place. look is the same number
// for as long as everything else the control shows stays the same.
struct TextCells {
    QString text;
    // The columns that part the picture into cells, one more than the text's characters, in
    // the picture's pixels from 0 to its width.
    const QList<int>* edges = nullptr;
    // For each place, a bit for each character whose glyph fits there (its bit is its
    // TextWidths::clockCharacterIndex).
    const QList<quint16>* fits = nullptr;
    quint64 look = 0;

    // Whether every glyph of the text fits in its cell.
    bool allFit() const {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const int character = TextWidths::clockCharacterIndex(text[i]);
            if (character < 0 || !((*fits)[i] & (1U << character)))
                return false;
        }
        return true;
    }
};

// What a control is placed on: a window or another control.
class ControlContainer {
public:
    ControlContainer(Window* window);    // NOLINT: converts implicitly on purpose
    ControlContainer(Control* control);  // NOLINT: converts implicitly on purpose

private:
    friend class Control;
    QWidget* widget_;
};

// A child control placed in twips on its container. The geometry is kept exactly as set
// (single precision) and shown at the nearest pixel, so the logic reads back what it wrote.
// The Qt widget it is stays hidden from the application layers (see WidgetAccess.h).
//
// What a control shows is held in Shown fields and its geometry; every change of either
// reaches the program's Presenter through changed(), and only while the window is seen.
class Control : protected QWidget {
    Q_OBJECT
public:
    explicit Control(ControlContainer container);
    ~Control() override;

    Twips Left() const { return left_; }
    Twips Top() const { return top_; }
    Twips Width() const { return width_; }
    Twips Height() const { return height_; }
    void setLeft(Twips left);
    void setTop(Twips top);
    void setWidth(Twips width);
    void setHeight(Twips height);
    void Move(Twips left, Twips top, Twips width, Twips height);

    bool Visible() const { return !isHidden(); }
    void setVisibleFlag(Flag visible);
    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool enabled) { QWidget::setEnabled(enabled); }

    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& text);

    MouseHandlers handlers;
    // Turns of the mouse wheel over the control, in notches: positive away from the user.
    // Without it the turn goes to the container.
    std::function<void(int notches)> MouseWheel;
    Accessibility accessible;

protected:
    bool event(QEvent* event) override;
    // Paints the whole control in its own coordinates: for Qt, and for a picture of it.
    virtual void paint(QPainter& painter) = 0;
    // Something the control shows changed; what it keeps drawn from it is old now.
    virtual void lookChanged() {}
    // The control's picture as two looks at a device pixel ratio, where it is one; by default
    // it is not (first is nullptr).
    virtual SplitLooks splitLooks(qreal ratio) {
        (void)ratio;
        return {};
    }
    // The control's text as cells at a device pixel ratio, where it is drawn so; by default
    // it is not (edges is nullptr).
    virtual TextCells textCells(qreal ratio) {
        (void)ratio;
        return {};
    }
    // The control changes many times a minute: its changes are drawn as cheaply as the
    // window system allows.
    void setChangingOften() { changesOften_ = true; }
    // Makes the control a strip that slides sideways inside its container, shown as one
    // control over the whole container (see ScrollingStrip).
    void becomeStrip(std::function<QColor()> ownColour, std::function<QColor()> containerColour);

private:
    template <typename T>
    friend class Shown;
    friend class ControlContainer;
    friend struct Presentable;
    friend struct WidgetAccess;
    void changed();
    void paintEvent(QPaintEvent* event) final;
    void applyGeometry();

    Twips left_ = 0;
    Twips top_ = 0;
    Twips width_ = 0;
    int wheelRemainder_ = 0;  // a touchpad turns the wheel by parts of a notch
    Twips height_ = 0;
    bool changesOften_ = false;
    std::unique_ptr<ScrollingStrip> strip_;
    std::unique_ptr<PresenterState> presented_;
};

template <typename T>
bool Shown<T>::set(T value) {
    if (value_ == value)
        return false;
    value_ = std::move(value);
    owner_.changed();
    return true;
}

}  // namespace platform
