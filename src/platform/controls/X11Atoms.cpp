/*
 * Looks up an atom by name in one blocking round trip; the reply is freed here, and free() accepts
 * the null of a failed request.
 */
#include "platform/controls/X11Atoms.h"

#include <cstdlib>
#include <cstring>

namespace platform {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

}  // namespace platform
