// Records, through the X server's RECORD extension, the drawing requests of the client that
// owns a window: one line per request on standard output (its name and major opcode), after a
// first line "recording" once the server records. What a program draws into a window that
// nobody sees leaves no trace on the screen; its requests still reach the server.
//
//     melodeck_xrequests WINDOW-ID      (on $DISPLAY; runs until it is ended)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <xcb/record.h>
#include <xcb/xcb.h>

namespace {

// The categories of the server's replies (the extension's protocol; xcb names none).
constexpr uint8_t kFromClient = 1;
constexpr uint8_t kStartOfData = 4;

constexpr uint8_t kClearArea = 61;
constexpr uint8_t kCopyArea = 62;
constexpr uint8_t kPolyFillRectangle = 70;
constexpr uint8_t kPutImage = 72;

uint8_t extensionOpcode(xcb_connection_t* connection, const char* name) {
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const uint8_t opcode = reply && reply->present ? reply->major_opcode : 0;
    std::free(reply);
    return opcode;
}

const char* nameOf(uint8_t major, uint8_t shm) {
    switch (major) {
        case kClearArea:
            return "ClearArea";
        case kCopyArea:
            return "CopyArea";
        case kPolyFillRectangle:
            return "PolyFillRectangle";
        case kPutImage:
            return "PutImage";
        default:
            return major == shm ? "MIT-SHM" : nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW-ID\n", argv[0]);
        return 2;
    }
    const auto window = static_cast<uint32_t>(std::stoul(argv[1], nullptr, 0));
    xcb_connection_t* control = xcb_connect(nullptr, nullptr);
    xcb_connection_t* data = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(control) || xcb_connection_has_error(data)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    if (!extensionOpcode(control, "RECORD")) {
        std::fprintf(stderr, "the X server has no RECORD extension\n");
        return 1;
    }
    const uint8_t shm = extensionOpcode(control, "MIT-SHM");

    xcb_record_range_t core{};
    core.core_requests.first = kClearArea;
    core.core_requests.last = kPutImage;
    xcb_record_range_t extension{};
    extension.ext_requests.major.first = shm;
    extension.ext_requests.major.last = shm;
    extension.ext_requests.minor.first = 0;
    extension.ext_requests.minor.last = 0xFFFF;
    const xcb_record_range_t ranges[] = {core, extension};
    const xcb_record_client_spec_t client = window;
    const xcb_record_context_t context = xcb_generate_id(control);
    xcb_generic_error_t* error = xcb_request_check(
        control,
        xcb_record_create_context_checked(control, context, 0, 1, shm ? 2 : 1, &client, ranges));
    if (error) {
        std::fprintf(stderr, "cannot record the client of window %s (error %d)\n", argv[1],
                     error->error_code);
        return 1;
    }

    // The server keeps what it records until it next writes to any client: a round trip now
    // and then makes it write.
    std::thread([control] {
        for (;;) {
            std::free(xcb_get_input_focus_reply(control, xcb_get_input_focus(control), nullptr));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }).detach();

    const xcb_record_enable_context_cookie_t cookie = xcb_record_enable_context(data, context);
    while (xcb_record_enable_context_reply_t* reply =
               xcb_record_enable_context_reply(data, cookie, nullptr)) {
        if (reply->category == kStartOfData) {
            std::printf("recording\n");
        } else if (reply->category == kFromClient) {
            // One or more requests, each with its length in 4-byte units (0: a big request,
            // whose length follows).
            const uint8_t* at = xcb_record_enable_context_data(reply);
            const uint8_t* end = at + xcb_record_enable_context_data_length(reply);
            while (at + 4 <= end) {
                uint32_t words = static_cast<uint32_t>(at[2] | (at[3] << 8));
                if (words == 0 && at + 8 <= end)
                    std::memcpy(&words, at + 4, 4);
                if (const char* name = nameOf(at[0], shm))
                    std::printf("%s %d\n", name, at[0]);
                if (words == 0)
                    break;
                at += static_cast<size_t>(words) * 4;
            }
        }
        std::fflush(stdout);
        std::free(reply);
    }
    return 0;
}
