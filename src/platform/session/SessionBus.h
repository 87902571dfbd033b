#pragma once

namespace platform {

// Whether the session has a bus to connect to. Without an address libdbus would try to
// start a bus of its own; a session without one is left as it is. An address that names
// only the "disabled:" transport is no bus.
bool sessionHasBus();

}  // namespace platform
