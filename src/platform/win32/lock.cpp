// The one library-wide lock. The critical section is made on first use, through a one-time
// initialisation, so no load order of static objects can find it unready.
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace {

INIT_ONCE g_lockOnce = INIT_ONCE_STATIC_INIT;
CRITICAL_SECTION g_lock;

BOOL CALLBACK makeLock(PINIT_ONCE, PVOID, PVOID*) {
    InitializeCriticalSection(&g_lock);
    return TRUE;
}

}  // namespace

void platLibraryLock() {
    InitOnceExecuteOnce(&g_lockOnce, makeLock, nullptr, nullptr);
    EnterCriticalSection(&g_lock);
}

void platLibraryUnlock() {
    LeaveCriticalSection(&g_lock);
}
