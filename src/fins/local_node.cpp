// The source node number of a FINS/UDP client, taken from the local address that shares a
// subnet with the controller.
#include <cstring>
#include <vector>

#include "fins/ethernet.h"

namespace {

constexpr std::uint8_t kDefaultLocalNode = 254;

}  // namespace

std::uint8_t finsLocalNode(std::uint32_t controllerAddress, std::span<const PlatAddressRow> rows) {
    for (const PlatAddressRow& row : rows) {
        if ((row.address & row.mask) == (controllerAddress & row.mask)) {
            // The last number of the dotted address: its last byte in network order.
            std::uint8_t bytes[4];
            std::memcpy(bytes, &row.address, sizeof bytes);
            return bytes[3];
        }
    }
    return kDefaultLocalNode;
}

std::uint8_t finsUdpLocalNode(int ch) {
    std::vector<PlatAddressRow> rows;
    if (!platReadAddressTable(rows)) return kDefaultLocalNode;
    return finsLocalNode(platParseIPv4(g_config[ch].IPAddress), rows);
}
