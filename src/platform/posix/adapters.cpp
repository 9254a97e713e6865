// Adapters and local addresses on POSIX, from getifaddrs. An adapter's description is its
// interface name; its address is the interface's first IPv4 address.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

// False means getifaddrs failed; a system without IPv4 addresses gives true and an empty list.
bool platReadAdapters(std::vector<PlatAdapter>& out) {
    out.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        // getifaddrs lists one entry per address, and ifa_addr is null for an interface without
        // one.
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
        bool seen = false;
        for (const PlatAdapter& a : out) {
            // Compares the 131 characters that the snprintf below can keep, so a name cut there
            // still matches itself. The first entry of an interface wins and its later addresses
            // are skipped.
            if (std::strncmp(a.description, it->ifa_name, sizeof a.description - 1) == 0) {
                seen = true;
                break;
            }
        }
        if (seen) continue;
        PlatAdapter a;
        std::snprintf(a.description, sizeof a.description, "%s", it->ifa_name);
        const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if (::inet_ntop(AF_INET, &sin->sin_addr, a.address, sizeof a.address) == nullptr) {
            a.address[0] = '\0';
        }
        out.push_back(a);
    }
    ::freeifaddrs(list);
    return true;
}

// Unlike platReadAdapters, this keeps every IPv4 entry, so an interface with two addresses gives
// two rows.
bool platReadAddressTable(std::vector<PlatAddressRow>& out) {
    out.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
        PlatAddressRow row;
        row.address = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
        // An entry without a netmask gets all ones, a mask that matches only the address itself
        // and reads the same in either byte order.
        row.mask = it->ifa_netmask != nullptr
                       ? reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr
                       : 0xFFFFFFFFu;
        out.push_back(row);
    }
    ::freeifaddrs(list);
    return true;
}
