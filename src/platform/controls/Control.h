#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/controls/Accessibility.h"
#include "platform/controls/MouseHandlers.h"
#include "platform/controls/Shown.h"
#include "platform/controls/Units.h"

namespace platform {

class Control;
class ScrollingStrip;
class Window;
struct Presentable;
struct PresenterState;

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
