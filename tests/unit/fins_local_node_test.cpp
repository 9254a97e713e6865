// The FINS/UDP source node from the local address table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fins/ethernet.h"

namespace {

// An IPv4 address in network byte order, as the platform layer gives it.
std::uint32_t ip(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    // Copying the bytes keeps a at the lowest memory address on any host, whereas shifting them
    // together would depend on its byte order.
    const std::uint8_t bytes[4] = {a, b, c, d};
    std::uint32_t v = 0;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

TEST(FinsLocalNode, FromTheRowOnTheControllersSubnet) {
    const std::uint32_t controller = ip(10, 0, 0, 20);
    struct Case {
        const char* name;
        std::vector<PlatAddressRow> rows;
        std::uint8_t node;
    };
    const Case cases[] = {
        {"loopback and subnet",
         {{ip(127, 0, 0, 1), ip(255, 0, 0, 0)}, {ip(10, 0, 0, 7), ip(255, 255, 255, 0)}},
         7},
        {"no row on the subnet",
         {{ip(127, 0, 0, 1), ip(255, 0, 0, 0)}, {ip(192, 168, 1, 9), ip(255, 255, 255, 0)}},
         254},
        {"empty table", {}, 254},
        {"first match wins",
         {{ip(10, 0, 0, 30), ip(255, 0, 0, 0)}, {ip(10, 0, 0, 7), ip(255, 255, 255, 0)}},
         30},
        {"neighbouring subnet does not match",
         {{ip(10, 0, 1, 7), ip(255, 255, 255, 0)}, {ip(10, 0, 0, 130), ip(255, 255, 255, 128)}},
         254},
    };
    for (const Case& k : cases) EXPECT_EQ(finsLocalNode(controller, k.rows), k.node) << k.name;
}

}  // namespace
