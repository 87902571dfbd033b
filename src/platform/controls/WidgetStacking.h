#pragma once

class QWidget;

namespace platform {

// Whether anything of its own window hides part of widget: a widget stacked above it, or
// above one of its containers, that overlaps it, or a container that clips it. Pixels drawn
// straight into the window at the widget's place would then paint over what covers it.
bool coveredInWindow(const QWidget& widget);

}  // namespace platform
