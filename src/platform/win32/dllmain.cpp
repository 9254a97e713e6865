// Entry point of plcwire.dll: the channels get their defaults when a process loads the
// library and are closed when it unloads it.
#include "core/channel.h"
#include "platform/win32/win32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            libraryLoad();
            break;
        case DLL_PROCESS_DETACH:
            libraryUnload();
            break;
        default:  // thread attach and detach: nothing per thread
            break;
    }
    return TRUE;
}
