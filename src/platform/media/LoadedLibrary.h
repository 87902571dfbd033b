#pragma once

#include <dlfcn.h>

namespace platform {

// A library loaded by name when it is first needed. Its runtime name must be listed in the
// package's dependencies: a library loaded by name is not found by the tools that read the
// program's links. Null when it cannot be loaded; it stays loaded for the process's life.
inline void* openLibrary(const char* name) {
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

// Sets `function` to the library's symbol `name`; false when it has none.
template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace platform
