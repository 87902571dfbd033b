/*
 * Keeps the program's single presenter in a function-local static, which is filled on first use
 * and can be swapped.
 */
#include "platform/controls/Presenter.h"

#include "platform/controls/QtPresenter.h"
#include "platform/controls/X11Pixels.h"
#include "platform/controls/X11Presenter.h"

namespace platform {

namespace {

std::unique_ptr<Presenter>& current() {
    static std::unique_ptr<Presenter> presenter;
    return presenter;
}

}  // namespace

Presenter& Presenter::instance() {
    std::unique_ptr<Presenter>& presenter = current();
    if (!presenter) {
        if (xcb_connection_t* connection = x11::connection())
            presenter = std::make_unique<X11Presenter>(connection);
        else
            presenter = std::make_unique<QtPresenter>();
    }
    return *presenter;
}

std::unique_ptr<Presenter> Presenter::replace(std::unique_ptr<Presenter> presenter) {
    // Ownership of the previous presenter passes to the caller; after a null argument, the next
    // instance() call chooses afresh.
    return std::exchange(current(), std::move(presenter));
}

}  // namespace platform
