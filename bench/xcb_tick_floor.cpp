// The least a program can pay for the display tick on this machine: no toolkit, one X
// window, a strip kept as a pixmap on the server and, every 100 ms, one copy of it 2 pixels
// further along into a 164 x 15 box, sent in one write. With --no-draw it only wakes up
// every 100 ms and sends nothing, which is the cost of the timer alone.
#include <poll.h>
#include <time.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBoxWidth = 164;
constexpr int kBoxHeight = 15;
constexpr int kStripWidth = 400;
constexpr std::int64_t kTickNs = 100'000'000;

std::int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    const bool draw = !(argc > 1 && std::strcmp(argv[1], "--no-draw") == 0);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "xcb_tick_floor: cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;

    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t windowValues[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 337, 336, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, windowValues);
    static const char title[] = "xcb tick floor";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, sizeof title - 1, title);

    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const std::uint32_t gcValues[] = {screen->black_pixel, 0};
    xcb_create_gc(connection, gc, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);

    // A strip of bars, so that every copy changes what is shown.
    const xcb_pixmap_t strip = xcb_generate_id(connection);
    xcb_create_pixmap(connection, screen->root_depth, strip, window, kStripWidth, kBoxHeight);
    const std::uint32_t white[] = {screen->white_pixel};
    xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, white);
    const xcb_rectangle_t whole{0, 0, kStripWidth, kBoxHeight};
    xcb_poly_fill_rectangle(connection, strip, gc, 1, &whole);
    const std::uint32_t black[] = {screen->black_pixel};
    xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, black);
    for (int x = 0; x < kStripWidth; x += 7) {
        const xcb_rectangle_t bar{static_cast<std::int16_t>(x), 3, 3, 9};
        xcb_poly_fill_rectangle(connection, strip, gc, 1, &bar);
    }

    xcb_map_window(connection, window);
    xcb_flush(connection);

    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    std::int64_t next = nowNs() + kTickNs;
    int offset = 0;
    for (;;) {
        const std::int64_t wait = next - nowNs();
        if (wait > 0 && poll(&fd, 1, static_cast<int>((wait + 999'999) / 1'000'000)) < 0)
            return 1;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            std::free(event);
        if (xcb_connection_has_error(connection))
            return 0;
        if (nowNs() < next)
            continue;
        next += kTickNs;
        if (!draw)
            continue;
        offset = (offset + 2) % (kStripWidth - kBoxWidth);
        xcb_copy_area(connection, strip, window, gc, static_cast<std::int16_t>(offset), 0, 86, 57,
                      kBoxWidth, kBoxHeight);
        xcb_flush(connection);
    }
}
