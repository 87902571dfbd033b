#pragma once

class QWidget;

namespace platform {

// Whether anything of its own window hides part of widget: a widget stacked above it, or
// above one of its containers, that overlaps it, or a container that clips it. Pixels drawn
// straight into the window at the widget's place would then paint over what covers it.
bool coveredInWindow(const QWidget& widget);

// Counts the changes of the program's widgets that can change an answer of coveredInWindow():
// a widget shown or hidden, a shown one moved or resized, a change of stacking or of
// containers. An answer holds while the count stays the same; the count never is 0.
unsigned stackingGeneration();

}  // namespace platform
