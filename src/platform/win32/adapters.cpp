// The IPv4 adapter list and the local address table from IP Helper. Both are read with
// the size-learning first call, into a temporary block freed before returning.
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/win32.h"
// clang-format off
#include <iphlpapi.h>
// clang-format on

namespace {

void copyText(char* out, std::size_t size, const char* text) {
    std::size_t n = 0;
    while (n + 1 < size && text[n] != '\0') ++n;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

bool platReadAdapters(std::vector<PlatAdapter>& out) {
    out.clear();
    ULONG size = 0;
    const ULONG first = GetAdaptersInfo(nullptr, &size);
    if (first == ERROR_NO_DATA) return true;
    if (first != ERROR_BUFFER_OVERFLOW || size == 0) return false;

    auto* list = static_cast<IP_ADAPTER_INFO*>(std::malloc(size));
    if (list == nullptr) return false;
    if (GetAdaptersInfo(list, &size) != NO_ERROR) {
        std::free(list);
        return false;
    }
    for (const IP_ADAPTER_INFO* a = list; a != nullptr; a = a->Next) {
        PlatAdapter row;
        // The system's description field is 132 bytes, not always terminated.
        char description[sizeof a->Description + 1];
        std::memcpy(description, a->Description, sizeof a->Description);
        description[sizeof a->Description] = '\0';
        copyText(row.description, sizeof row.description, description);

        char address[sizeof a->IpAddressList.IpAddress.String + 1];
        std::memcpy(address, a->IpAddressList.IpAddress.String,
                    sizeof a->IpAddressList.IpAddress.String);
        address[sizeof a->IpAddressList.IpAddress.String] = '\0';
        copyText(row.address, sizeof row.address, address);
        out.push_back(row);
    }
    std::free(list);
    return true;
}

bool platReadAddressTable(std::vector<PlatAddressRow>& out) {
    out.clear();
    ULONG size = 0;
    const DWORD first = GetIpAddrTable(nullptr, &size, FALSE);
    if (first != ERROR_INSUFFICIENT_BUFFER || size == 0) return first == NO_ERROR;

    auto* table = static_cast<MIB_IPADDRTABLE*>(std::malloc(size));
    if (table == nullptr) return false;
    if (GetIpAddrTable(table, &size, FALSE) != NO_ERROR) {
        std::free(table);
        return false;
    }
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        // Both words are already in network byte order, as the socket calls take them.
        out.push_back(PlatAddressRow{table->table[i].dwAddr, table->table[i].dwMask});
    }
    std::free(table);
    return true;
}
