// The Windows platform layer against the real system calls (run under Wine here): sockets on
// loopback, the connect loop's budget and pace, the IP Helper tables, the clocks, the module
// folder, and COM ports when a test port is bound to a pseudo-terminal.
//
// The serial cases need PLCWIRE_TEST_ECHO_COM=<n>: COM<n> is a pseudo-terminal whose other
// end echoes every byte back (tests/windows/pty_echo, linked by scripts/wine-com.sh).
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32.h"

namespace {

// The result is in network byte order, so it goes into sin_addr.s_addr and PlatSockAddr without
// another swap.
std::uint32_t loopback() {
    return platParseIPv4("127.0.0.1");
}

// CPU time of this process (user + kernel) in milliseconds.
double processCpuMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        // FILETIME holds a 64-bit count as two 32-bit halves; the union joins them into one
        // number.
        ULARGE_INTEGER v;
        v.LowPart = t.dwLowDateTime;
        v.HighPart = t.dwHighDateTime;
        // The count is in units of 100 ns, so 10000 of them make one millisecond: 25,000,000 units
        // become 2500 ms.
        return static_cast<double>(v.QuadPart) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

class Sockets : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platSocketsStart()); }
    void TearDown() override {
        for (PlatSocket s : open_) platSocketClose(s);
        platSocketsRelease();
    }
    PlatSocket make(bool udp) {
        PlatSocket s = platSocketCreate(udp);
        if (s != kInvalidSocket) open_.push_back(s);
        return s;
    }
    // A listening TCP socket on a free loopback port; the port (network order) is returned.
    std::uint16_t listenOnLoopback() {
        SOCKET l = socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_NE(l, INVALID_SOCKET);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = loopback();
        EXPECT_EQ(bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        EXPECT_EQ(listen(l, 4), 0);
        int size = sizeof sa;
        getsockname(l, reinterpret_cast<sockaddr*>(&sa), &size);
        open_.push_back(static_cast<PlatSocket>(l));
        return sa.sin_port;
    }
    // A loopback port that refuses connections: bound but never listening, and held until
    // the test ends, so that no other program on the machine can start listening on it.
    std::uint16_t refusingPort() { return boundPort(true); }
    // A loopback port that nothing listens on: bound once, then freed.
    std::uint16_t freedPort() { return boundPort(false); }
    std::uint16_t boundPort(bool hold) {
        SOCKET l = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = loopback();
        bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        int size = sizeof sa;
        getsockname(l, reinterpret_cast<sockaddr*>(&sa), &size);
        if (hold) {
            open_.push_back(static_cast<PlatSocket>(l));
        } else {
            closesocket(l);
        }
        return sa.sin_port;
    }
    std::vector<PlatSocket> open_;
};

TEST_F(Sockets, TcpConnectsToAListenerWellWithinTheBudget) {
    const PlatSockAddr peer{loopback(), listenOnLoopback()};
    PlatSocket s = make(false);
    ASSERT_NE(s, kInvalidSocket);
    const std::uint32_t start = platTickMs();
    EXPECT_TRUE(platTcpConnect(s, peer, 3000));
    // The difference is taken in unsigned arithmetic, so it stays right if the tick counter wraps
    // in between: from 0xFFFFFFF0 to 0x10 is 32 ms.
    EXPECT_LT(platTickMs() - start, 2000u);
    // Still non-blocking after the connect loop: a receive with nothing there returns at once.
    char byte;
    EXPECT_EQ(platSocketRecv(s, &byte, 1), -1);
    // The error code must be read straight after the failed receive, since a later Winsock call on
    // this thread can replace it.
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

// A refused attempt returns at once on loopback: attempts repeat, paced, until the budget
// is spent, and the loop does not spin a core meanwhile.
TEST_F(Sockets, RefusedTcpRetriesUntilTheBudgetIsSpentWithoutSpinning) {
    const PlatSockAddr peer{loopback(), refusingPort()};
    PlatSocket s = make(false);
    ASSERT_NE(s, kInvalidSocket);
    const double cpuBefore = processCpuMs();
    const std::uint32_t start = platTickMs();
    EXPECT_FALSE(platTcpConnect(s, peer, 800));
    const std::uint32_t elapsed = platTickMs() - start;
    const double cpu = processCpuMs() - cpuBefore;
    // The lower bound sits 50 ms under the budget to allow for coarse ticks; the upper one leaves
    // room for a loaded machine.
    EXPECT_GE(elapsed, 750u);
    EXPECT_LT(elapsed, 4000u);
    // A loop that polled without sleeping would use about as much CPU time as wall time. At 800 ms
    // elapsed, the limit is 400 ms. The figure covers the whole process, not just this thread.
    EXPECT_LT(cpu, 0.5 * elapsed) << "connect loop used " << cpu << " ms CPU in " << elapsed
                                  << " ms";
}

// Each attempt after a refusal is a fresh connect on the same socket: a controller that
// starts listening while the budget lasts is reached. The freed port can be taken by another
// program's connect before the listener binds it (a busy host makes hundreds a second); the
// case is then tried again on a fresh port.
TEST_F(Sockets, RefusedAttemptsRepeatUntilAListenerAppears) {
    for (int round = 0; round < 5; ++round) {
        const std::uint16_t port = freedPort();
        std::atomic<bool> listening{false};
        SOCKET late = INVALID_SOCKET;
        std::thread starter([&] {
            Sleep(300);
            late = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = loopback();
            sa.sin_port = port;
            if (bind(late, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
                listen(late, 4) == 0) {
                listening = true;
            }
        });
        PlatSocket s = make(false);
        const std::uint32_t start = platTickMs();
        const bool connected = platTcpConnect(s, PlatSockAddr{loopback(), port}, 4000);
        const std::uint32_t elapsed = platTickMs() - start;
        starter.join();
        if (late != INVALID_SOCKET) open_.push_back(static_cast<PlatSocket>(late));
        if (!listening.load()) continue;  // the port was taken meanwhile
        EXPECT_TRUE(connected);
        EXPECT_GE(elapsed, 250u);
        EXPECT_LT(elapsed, 3500u);
        return;
    }
    FAIL() << "every freed port was taken before the listener could bind it";
}

TEST_F(Sockets, ZeroBudgetGivesUpAtOnce) {
    const PlatSockAddr peer{loopback(), refusingPort()};
    PlatSocket s = make(false);
    const std::uint32_t start = platTickMs();
    EXPECT_FALSE(platTcpConnect(s, peer, 0));
    EXPECT_LT(platTickMs() - start, 500u);
}

// Bound first, then dialing its own address and port: the simultaneous open with itself
// that a connect to a free port of the ephemeral range can meet by chance.
TEST_F(Sockets, SocketDialingItsOwnPortIsRefused) {
    PlatSocket s = make(false);
    ASSERT_NE(s, kInvalidSocket);
    ASSERT_TRUE(platSocketBind(s, PlatSockAddr{loopback(), 0}));
    PlatSockAddr own;
    ASSERT_TRUE(platSocketLocalAddress(s, own));
    const std::uint32_t start = platTickMs();
    EXPECT_FALSE(platTcpConnect(s, own, 1000));
    EXPECT_LT(platTickMs() - start, 3500u);
}

TEST_F(Sockets, BindsTheGivenLocalAddressAndRefusesAForeignOne) {
    PlatSocket udp = make(true);
    ASSERT_NE(udp, kInvalidSocket);
    ASSERT_TRUE(platSocketBind(udp, PlatSockAddr{loopback(), 0}));
    PlatSockAddr local;
    ASSERT_TRUE(platSocketLocalAddress(udp, local));
    EXPECT_EQ(local.address, loopback());
    EXPECT_NE(local.port, 0);

    // A TCP socket is refused an address of no local interface. (Wine lets a UDP socket
    // take one, which Windows refuses as well.)
    PlatSocket foreign = make(false);
    // The address comes from a block reserved for documentation, so no local interface is expected
    // to carry it.
    EXPECT_FALSE(platSocketBind(foreign, PlatSockAddr{platParseIPv4("192.0.2.77"), 0}));
}

TEST_F(Sockets, UdpExchangeWithWaitAndReceive) {
    PlatSocket a = make(true), b = make(true);
    // Both sockets are bound before either is connected, since each needs the port the system gave
    // the other.
    ASSERT_TRUE(platSocketBind(a, PlatSockAddr{loopback(), 0}));
    ASSERT_TRUE(platSocketBind(b, PlatSockAddr{loopback(), 0}));
    PlatSockAddr addrA, addrB;
    ASSERT_TRUE(platSocketLocalAddress(a, addrA));
    ASSERT_TRUE(platSocketLocalAddress(b, addrB));
    platUdpConnect(a, addrB);
    platUdpConnect(b, addrA);

    char buffer[64];
    const std::uint32_t start = platTickMs();
    // The wait returns 0 when time runs out and 1 when data is ready; the receive that follows
    // must then fail at once instead of blocking.
    EXPECT_EQ(platSocketWaitReadable(b, 150), 0);
    EXPECT_GE(platTickMs() - start, 100u);
    EXPECT_EQ(platSocketRecv(b, buffer, sizeof buffer), -1);

    EXPECT_EQ(platSocketSend(a, "ping", 4), 4);
    EXPECT_EQ(platSocketWaitReadable(b, 2000), 1);
    ASSERT_EQ(platSocketRecv(b, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::memcmp(buffer, "ping", 4), 0);
}

TEST(Parse, DottedTextAndItsFailures) {
    EXPECT_EQ(platParseIPv4("127.0.0.1"), htonl(0x7F000001));
    EXPECT_EQ(platParseIPv4("192.168.0.1"), htonl(0xC0A80001));
    // Failures are reported as all bits set, not as 0; malformed text, an octet above 255 and a
    // null pointer all give the same value.
    EXPECT_EQ(platParseIPv4("not an address"), 0xFFFFFFFFu);
    EXPECT_EQ(platParseIPv4("300.1.1.1"), 0xFFFFFFFFu);
    EXPECT_EQ(platParseIPv4(nullptr), 0xFFFFFFFFu);
}

TEST(Tables, AddressTableHoldsLoopbackAndAdaptersAreTerminated) {
    std::vector<PlatAddressRow> rows;
    ASSERT_TRUE(platReadAddressTable(rows));
    bool loop = false;
    for (const PlatAddressRow& r : rows) {
        // Address and mask are both in network order, hence the htonl around the /8 mask
        // 255.0.0.0.
        if (r.address == loopback()) loop = (r.mask == htonl(0xFF000000));
    }
    EXPECT_TRUE(loop) << "no 127.0.0.1/8 among " << rows.size() << " rows";

    std::vector<PlatAdapter> adapters;
    ASSERT_TRUE(platReadAdapters(adapters));
    for (const PlatAdapter& a : adapters) {
        // The search is bounded by the array size, so a missing terminator is reported without
        // reading past the field.
        EXPECT_NE(std::memchr(a.description, '\0', sizeof a.description), nullptr);
        EXPECT_NE(std::memchr(a.address, '\0', sizeof a.address), nullptr);
    }
}

TEST(Clock, TickFollowsSleepAndLocalTimeIsPlausible) {
    const std::uint32_t start = platTickMs();
    platSleepMs(120);
    const std::uint32_t elapsed = platTickMs() - start;
    EXPECT_GE(elapsed, 100u);
    EXPECT_LT(elapsed, 3000u);
    const PlatLocalTime t = platLocalTime();
    // The year is the full number and the month counts from 1; a year counted from 1900 or a
    // January of 0 would fail.
    EXPECT_GE(t.year, 2000);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60);
    EXPECT_TRUE(t.millisecond >= 0 && t.millisecond < 1000);
}

TEST(Module, FolderIsThatOfTheModuleWithoutTrailingSeparator) {
    char program[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    ASSERT_GT(n, 0u);
    std::string expected(program, n);
    // Cuts at the last backslash and drops it too: C:\t\a.exe becomes C:\t.
    expected.resize(expected.rfind('\\'));

    char folder[512];
    ASSERT_TRUE(platModuleFolder(folder, sizeof folder));
    EXPECT_EQ(std::string(folder), expected);
    EXPECT_EQ(platPathSeparator(), '\\');
    char tiny[2];
    // Even the shortest folder, a drive such as C:, needs three bytes with its terminator, so two
    // must be refused.
    EXPECT_FALSE(platModuleFolder(tiny, sizeof tiny));
}

TEST(Lock, SerialisesThreads) {
    int counter = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            platLibraryLock();
            // fetch_add returns the earlier value: 0 when this thread is alone between lock and
            // unlock, 1 when the other is there too. The plain counter relies on the lock alone,
            // so lost increments would leave it below 4000.
            if (inside.fetch_add(1) != 0) overlap = true;
            ++counter;
            inside.fetch_sub(1);
            platLibraryUnlock();
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(counter, 4000);
}

TEST(Serial, PortNumbersOutsideTheRangeTouchNothing) {
    EXPECT_FALSE(platSerialAvailable(0));
    EXPECT_FALSE(platSerialAvailable(257));
    EXPECT_EQ(platSerialOpen(0), kInvalidSerial);
    EXPECT_EQ(platSerialOpen(-4), kInvalidSerial);
    EXPECT_EQ(platSerialOpen(250), kInvalidSerial);  // no such port in the test prefix
}

class EchoPort : public ::testing::Test {
protected:
    void SetUp() override {
        const char* n = std::getenv("PLCWIRE_TEST_ECHO_COM");
        // Skipping in SetUp keeps the test body from running, and the macro returns here, so atoi
        // never sees a null pointer.
        if (n == nullptr || *n == '\0') GTEST_SKIP() << "PLCWIRE_TEST_ECHO_COM not set";
        number_ = std::atoi(n);
    }
    int number_ = 0;
};

TEST_F(EchoPort, HeldExclusivelyUntilClosed) {
    ASSERT_TRUE(platSerialAvailable(number_));
    PlatSerial h = platSerialOpen(number_);
    ASSERT_NE(h, kInvalidSerial);
    EXPECT_FALSE(platSerialAvailable(number_));
    // While the first handle is open, a second open must fail even within the same process.
    EXPECT_EQ(platSerialOpen(number_), kInvalidSerial);
    platSerialClose(h);
    EXPECT_TRUE(platSerialAvailable(number_));
}

TEST_F(EchoPort, AcceptsEveryLineSetting) {
    PlatSerial h = platSerialOpen(number_);
    ASSERT_NE(h, kInvalidSerial);
    for (int parity = 0; parity <= 4; ++parity) {
        // EXPECT lets the loop go on after a rejected setting, so one run names each of them and
        // still reaches the close.
        EXPECT_TRUE(platSerialConfigure(h, 9600, parity, 8, 0)) << "parity " << parity;
    }
    // Character sizes other than 8 are not tried here: a pseudo-terminal always carries
    // 8-bit characters, and Wine's answer to another size depends on the earlier state.
    EXPECT_TRUE(platSerialConfigure(h, 9600, 0, 8, 2));
    for (int baud : {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400}) {
        EXPECT_TRUE(platSerialConfigure(h, baud, 0, 8, 0)) << "speed " << baud;
    }
    platSerialClose(h);
}

TEST_F(EchoPort, BytesWrittenComeBackAndAreCountedBeforeTheRead) {
    PlatSerial h = platSerialOpen(number_);
    ASSERT_NE(h, kInvalidSerial);
    ASSERT_TRUE(platSerialConfigure(h, 115200, 2, 8, 0));
    // Drops whatever an earlier test left in the port, so the counts below start from zero.
    platSerialPurge(h);
    EXPECT_EQ(platSerialBytesWaiting(h), 0);

    // The literal is split because a hex escape takes in every hex digit that follows; joined, the
    // zeros and letters would become part of \x05.
    const char frame[] =
        "\x05"
        "00FF0401";
    // One control byte and eight characters make 9; the array's closing zero is not sent.
    const int length = static_cast<int>(sizeof frame - 1);
    ASSERT_EQ(platSerialWrite(h, frame, length), length);
    const std::uint32_t start = platTickMs();
    int waiting = 0;
    // The echo may arrive in pieces and a wait may end after the first, so the count is read again
    // until all 9 bytes are there or 3 seconds have passed.
    while (waiting < length && platTickMs() - start < 3000) {
        platSerialWaitInput(h, 100);
        waiting = platSerialBytesWaiting(h);
    }
    ASSERT_EQ(waiting, length);
    char back[32] = {};
    ASSERT_EQ(platSerialRead(h, back, waiting), length);
    EXPECT_EQ(std::memcmp(back, frame, length), 0);
    EXPECT_EQ(platSerialBytesWaiting(h), 0);

    // Input dropped by the purge is gone.
    ASSERT_EQ(platSerialWrite(h, "xyz", 3), 3);
    // Gives the echo time to come back first; bytes arriving after the purge would be counted
    // again.
    platSleepMs(200);
    platSerialPurge(h);
    EXPECT_EQ(platSerialBytesWaiting(h), 0);
    platSerialClose(h);
}

TEST_F(EchoPort, WaitingForSilenceSleepsAndReturnsOnTime) {
    PlatSerial h = platSerialOpen(number_);
    ASSERT_NE(h, kInvalidSerial);
    ASSERT_TRUE(platSerialConfigure(h, 115200, 0, 8, 0));
    platSerialPurge(h);
    const double cpuBefore = processCpuMs();
    const std::uint32_t start = platTickMs();
    platSerialWaitInput(h, 600);
    const std::uint32_t elapsed = platTickMs() - start;
    const double cpu = processCpuMs() - cpuBefore;
    // With nothing pending after the purge, the wait has to last its full 600 ms; the bound allows
    // 50 ms for coarse ticks.
    EXPECT_GE(elapsed, 550u);
    EXPECT_LT(elapsed, 4000u);
    EXPECT_LT(cpu, 0.5 * elapsed) << "waiting used " << cpu << " ms CPU in " << elapsed << " ms";
    platSerialClose(h);
}

}  // namespace
