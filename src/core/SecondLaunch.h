#pragma once

#include "platform/session/InstanceHandoff.h"

namespace core {

class Program;

// A later launch in the session, taken by the running player: the window comes to the
// front and its file opens as a dropped one does. The answer tells the launch at once
// whether the file is taken or why not, so it can say so in its terminal; the player shows
// its message for a file it cannot play as well.
platform::LaunchAnswer takeSecondLaunch(Program& program, const platform::LaunchRequest& launch);

}  // namespace core
