#include "core/Settings.h"

namespace core {

void LoadSettings(Program&) {}
void SaveSettings(Program&) {}

}  // namespace core
