#pragma once

#include <QString>

namespace core {
class Program;
}

namespace menu {

// The about box's text and caption, and the box itself.
QString aboutText();
QString aboutCaption();
void showAbout(core::Program& program);

}  // namespace menu
