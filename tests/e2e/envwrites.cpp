// Preloaded into the player: every change of the process's environment is written to the
// file named by MELODECK_ENV_WRITES_LOG as "function name single|threaded", where threaded
// means that the process had started another thread by then. setenv() frees the array that
// getenv() on another thread may be walking, so a change after the first thread can crash.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/single_threaded.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int logFile = -1;

__attribute__((constructor)) void openLog() {
    // Read before main(), while the process has one thread.
    if (const char* path = std::getenv("MELODECK_ENV_WRITES_LOG"))
        logFile = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void note(const char* function, const char* name) {
    if (logFile < 0)
        return;
    std::string line = function;
    line += ' ';
    line.append(name ? name : "", name ? std::strcspn(name, "=") : 0);
    line += __libc_single_threaded ? " single\n" : " threaded\n";
    [[maybe_unused]] const ssize_t n = ::write(logFile, line.data(), line.size());
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int setenv(const char* name, const char* value, int replace) {
    note("setenv", name);
    static const auto next = real<int (*)(const char*, const char*, int)>("setenv");
    return next(name, value, replace);
}

int unsetenv(const char* name) {
    note("unsetenv", name);
    static const auto next = real<int (*)(const char*)>("unsetenv");
    return next(name);
}

int putenv(char* text) {
    note("putenv", text);
    static const auto next = real<int (*)(char*)>("putenv");
    return next(text);
}

int clearenv() {
    note("clearenv", nullptr);
    static const auto next = real<int (*)()>("clearenv");
    return next();
}

}  // extern "C"
