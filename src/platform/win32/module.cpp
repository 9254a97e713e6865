// The folder of the module that holds this code: plcwire.dll itself, or a test program
// the library is linked into.
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace {
constexpr DWORD kPathBuffer = 512;
}

bool platModuleFolder(char* out, std::size_t size) {
    if (out == nullptr || size == 0) return false;
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&platModuleFolder), &module)) {
        return false;
    }
    char path[kPathBuffer];
    const DWORD n = GetModuleFileNameA(module, path, kPathBuffer);
    if (n == 0 || n >= kPathBuffer) return false;
    path[n] = '\0';
    char* cut = std::strrchr(path, '\\');
    if (cut == nullptr) return false;
    *cut = '\0';
    const std::size_t length = static_cast<std::size_t>(cut - path);
    if (length + 1 > size) return false;
    std::memcpy(out, path, length + 1);
    return true;
}

char platPathSeparator() {
    return '\\';
}
