// The tool's host pieces on Windows.
// winsock2.h must come before windows.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <io.h>
// clang-format on

#include <cerrno>
#include <cstring>

#include "cli.h"
#include "host.h"

namespace cli {

const char kHostPathSeparator = '\\';

bool hostIsLocalAddress(const std::string& text, bool& dotted) {
    in_addr address{};
    dotted = inet_pton(AF_INET, text.c_str(), &address) == 1;
    if (!dotted) return false;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return true;  // nothing to tell
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    bool bound = true;
    if (s != INVALID_SOCKET) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr = address;
        bound = bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
        closesocket(s);
    }
    WSACleanup();
    return bound;
}

std::string hostLibraryFolder() {
    HMODULE module = GetModuleHandleA("plcwire.dll");
    char path[MAX_PATH] = {0};
    if (module == nullptr || GetModuleFileNameA(module, path, sizeof path) == 0) return ".";
    std::string text = path;
    std::size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

bool hostFolderWritable(const std::string& folder, std::string& why) {
    if (_access(folder.c_str(), 2) == 0) return true;
    why = std::strerror(errno);
    return false;
}

std::tm hostLocalTime(std::time_t t) {
    std::tm local{};
    localtime_s(&local, &t);
    return local;
}

}  // namespace cli
