// Millisecond tick of the multimedia timer, local wall-clock time and sleeping.
#include "platform/platform.h"
#include "platform/win32/win32.h"
// clang-format off
#include <mmsystem.h>
// clang-format on

std::uint32_t platTickMs() {
    return timeGetTime();
}

PlatLocalTime platLocalTime() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return PlatLocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

void platSleepMs(int ms) {
    Sleep(static_cast<DWORD>(ms < 0 ? 0 : ms));
}
