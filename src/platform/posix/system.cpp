// Clocks, sleeping, the module's folder and the library lock on POSIX.
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// The monotonic clock does not jump when the wall clock is set. The sum is made in 64 bits and
// then cut to 32, so the tick wraps about every 49.7 days; compare ticks by unsigned subtraction.
std::uint32_t platTickMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

PlatLocalTime platLocalTime() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    return PlatLocalTime{local.tm_year + 1900,
                         local.tm_mon + 1,
                         local.tm_mday,
                         local.tm_hour,
                         local.tm_min,
                         local.tm_sec,
                         static_cast<int>(ts.tv_nsec / 1000000)};
}

void platSleepMs(int ms) {
    if (ms <= 0) return;
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep writes the remaining time back into ts, so the loop sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

char platPathSeparator() {
    return '/';
}

bool platModuleFolder(char* out, std::size_t size) {
    Dl_info info;
    // Looking up an address inside this library yields the library's own file, not the host
    // program's.
    if (dladdr(reinterpret_cast<void*>(&platModuleFolder), &info) == 0 ||
        info.dli_fname == nullptr) {
        return false;
    }
    char full[PATH_MAX];
    const char* path = realpath(info.dli_fname, full) != nullptr ? full : info.dli_fname;
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return false;
    // For /opt/x/lib.so n is 6, which gives /opt/x without the trailing slash.
    std::size_t n = static_cast<std::size_t>(slash - path);
    if (n == 0) n = 1;  // the root folder keeps its slash
    if (n + 1 > size) return false;
    std::memcpy(out, path, n);
    out[n] = '\0';
    return true;
}

namespace {
// Not recursive: a thread that already holds the lock must not take it again.
pthread_mutex_t g_libraryMutex = PTHREAD_MUTEX_INITIALIZER;
}  // namespace

void platLibraryLock() {
    pthread_mutex_lock(&g_libraryMutex);
}
void platLibraryUnlock() {
    pthread_mutex_unlock(&g_libraryMutex);
}
