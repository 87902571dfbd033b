#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/controls/Accessibility.h"
#include "platform/controls/MouseHandlers.h"
#include "platform/controls/Units.h"

namespace platform {

class Control;
class ServerPaint;
class ServerScroll;
class Window;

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
    Accessibility accessible;

protected:
    bool event(QEvent* event) override;
    // Called before what the control shows changes.
    void appearanceChanged();
    // The control only ever slides sideways inside its container, which paints itself in
    // one colour: where the window system allows, its moves are drawn without Qt.
    void scrollOnServer(QColor (*containerColour)(const QWidget& container));
    // The control changes many times a minute: where the window system allows, its changes
    // are drawn straight into the window by paint, which paints the whole control.
    void drawChangesOnServer(std::function<void(QPainter&)> paint);
    // Shows a change of the control: drawn at once on the server when it can be, else
    // repainted by Qt.
    void showChange();

private:
    friend struct WidgetAccess;
    void applyGeometry();
    bool paintedByContainer() const;

    Twips left_ = 0;
    Twips top_ = 0;
    Twips width_ = 0;
    Twips height_ = 0;
    std::unique_ptr<ServerScroll> serverScroll_;
    std::unique_ptr<ServerPaint> serverPaint_;
};

}  // namespace platform
