// The tool's host pieces on Linux and other POSIX systems.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli.h"
#include "host.h"

namespace cli {

const char kHostPathSeparator = '/';

bool hostIsLocalAddress(const std::string& text, bool& dotted) {
    in_addr address{};
    dotted = inet_pton(AF_INET, text.c_str(), &address) == 1;
    if (!dotted) return false;
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return true;  // nothing to tell: no warning
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    bool bound = bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    close(s);
    return bound;
}

std::string hostLibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PLC_Open), &info) == 0 || info.dli_fname == nullptr) {
        return ".";
    }
    std::string path = info.dli_fname;
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool hostFolderWritable(const std::string& folder, std::string& why) {
    if (access(folder.c_str(), W_OK) == 0) return true;
    why = std::strerror(errno);
    return false;
}

std::tm hostLocalTime(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

}  // namespace cli
