// A TCP connect that reaches its own socket (a simultaneous open with itself on a free
// loopback port) is refused rather than taken for a controller's connection.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

std::uint32_t loopback() {
    return platParseIPv4("127.0.0.1");
}

TEST(SelfConnect, SocketDialingItsOwnPortIsRefused) {
    // The socket is bound first and then dials its own address and port: the one way to
    // make the kernel's simultaneous open certain rather than a matter of luck.
    const PlatSocket s = platSocketCreate(false);
    ASSERT_NE(s, kInvalidSocket);
    ASSERT_TRUE(platSocketBind(s, PlatSockAddr{loopback(), 0}));
    PlatSockAddr own;
    ASSERT_TRUE(platSocketLocalAddress(s, own));
    const std::uint32_t started = platTickMs();
    EXPECT_FALSE(platTcpConnect(s, own, 2000));
    // Refused at once: no later attempt of this socket could reach anything else.
    EXPECT_LT(platTickMs() - started, 1500u);
    platSocketClose(s);
}

}  // namespace
