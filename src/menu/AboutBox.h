#pragma once

#include <QString>

namespace menu {

class MenuView;

// The about box's text and caption, and the box itself.
QString aboutText();
QString aboutCaption();
void showAbout(MenuView& view);

}  // namespace menu
