#pragma once

#include <utility>

namespace platform {

class Control;

// A part of what a control shows. It is changed only through set(), which tells the control,
// so no change of a control's look can go unshown.
template <typename T>
class Shown {
public:
    explicit Shown(Control& owner, T value = T()) : owner_(owner), value_(std::move(value)) {}
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;

    const T& get() const { return value_; }
    operator const T&() const { return value_; }  // NOLINT: reads as the value on purpose

    // Returns whether the value changed; an equal value changes nothing and shows nothing.
    bool set(T value);

private:
    Control& owner_;
    T value_;
};

}  // namespace platform
