// The Ethernet and serial transports on real loopback sockets and pseudo-terminals.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/receive.h"
#include "core/transport.h"
#include "core_fixture.h"
#include "platform/posix/serial_line.h"
#include "test_peers.h"

namespace {

// Opens channels over real loopback sockets and pseudo-terminals and checks results, handles and
// the shared socket start count. The fixture installs a two-row driver table, and the vendor and
// protocol set on a channel decide whether PLC_Open takes the Ethernet or the serial route. After
// that the tests look into g_state for sockets, peer addresses and buffers, and use socketSend and
// discardStaleInput directly. SerialTest builds on TransportTest and moves all channels to the
// serial row. Settings must be made while a channel is closed, so loops close it before the next
// case.
std::string dotted(std::uint32_t netAddress) {
    in_addr a;
    a.s_addr = netAddress;
    return inet_ntoa(a);
}

// User and system time of the whole process, all threads included. Only the difference between two
// calls is useful.
double cpuSeconds() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

ResultCode noop(int) {
    return RESULT_OK;
}
const DriverOps kEmptyOps = {};
const DriverHooks kNoHooks = {.afterOpen = noop};
// Test-only rows: one Ethernet pair and one serial pair.
const DriverRow kRows[] = {
    {VENDOR_YOKOGAWA, PROTOCOL_FA3_ETHERNET, Transport::Socket, &kEmptyOps, &kNoHooks},
    {VENDOR_OMRON, PROTOCOL_FINS_HOST_LINK, Transport::Serial, &kEmptyOps, nullptr}};

class TransportTest : public CoreTest {
protected:
    // The base class must run first, because its libraryLoad would put vendor, protocol and
    // address back to their defaults. IsUDP keeps its default of 1, so a test that wants TCP has
    // to switch it off.
    void SetUp() override {
        CoreTest::SetUp();
        setDriverTableForTest(kRows, 2);
        for (int ch = 0; ch < kChannelCount; ++ch) {
            setPLCVender(ch, VENDOR_YOKOGAWA);
            setProtocol(ch, PROTOCOL_FA3_ETHERNET);
            setIPAddress(ch, "127.0.0.1");
        }
    }
    // Address and port come back in network byte order, hence dotted and ntohs at the callers.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    static PlatSockAddr local(int ch) {
        PlatSockAddr a;
        EXPECT_TRUE(platSocketLocalAddress(g_state[ch].socket, a));
        return a;
    }
};

}  // namespace

TEST_F(TransportTest, TcpConnectsToAListener) {
    TcpListener listener;
    setIsUDP(0, 0);
    setPortNumber(0, listener.port());
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    EXPECT_EQ(PLC_IsOpen(0), 1);
    EXPECT_EQ(ntohs(g_state[0].peerAddress.port), listener.port());
}

TEST_F(TransportTest, TcpWithoutListenerRetriesUntilTheBudgetIsSpentWithoutSpinning) {
    setIsUDP(0, 0);
    setPortNumber(0, deadTcpPort());
    // A refused connection on loopback fails at once, so the elapsed time shows whether the open
    // kept trying. With 600 ms allowed, it must last at least 550 ms, which leaves a little slack
    // for timer rounding.
    setTimeout(0, 600);
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = cpuSeconds();
    EXPECT_EQ(PLC_Open(0), RESULT_CONNECT_TIMEOUT);
    // Taken right after the open so that the later checks do not count. Retrying without pauses
    // for 600 ms would use far more than the 0.3 seconds allowed.
    const double cpu = cpuSeconds() - cpu0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_GE(ms, 550);
    EXPECT_LT(ms, 5000);
    EXPECT_LT(cpu, 0.3) << "refused attempts must be paced, not spun";
    EXPECT_EQ(PLC_IsOpen(0), 0);
    EXPECT_EQ(g_state[0].socket, kInvalidSocket);
    // A failed open has to give back its share of the start count as well as its socket.
    EXPECT_FALSE(socketsStarted());
}

TEST_F(TransportTest, TcpWithTimeoutZeroAnswersAtOnce) {
    setIsUDP(0, 0);
    setPortNumber(0, deadTcpPort());
    setTimeout(0, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PLC_Open(0), RESULT_CONNECT_TIMEOUT);
    // One second is well below the default timeout of 5000 ms, so falling back to the default when
    // 0 is set would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(TransportTest, UdpOpensWithNothingListening) {
    // UDP has no handshake, so an open cannot notice that the peer is absent.
    setPortNumber(0, deadTcpPort());
    EXPECT_EQ(PLC_Open(0), RESULT_OK);
    EXPECT_EQ(PLC_IsOpen(0), 1);
}

TEST_F(TransportTest, UdpSendsReachThePeerAndItsAnswerComesBack) {
    UdpPeer peer;
    setPortNumber(0, peer.port());
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    for (int i = 0; i < 3; ++i) g_state[0].sendBuffer[i] = static_cast<std::uint8_t>(0x50 + i);
    ASSERT_EQ(socketSend(0, 3), RESULT_OK);
    EXPECT_EQ(peer.receive(2000), (std::vector<std::uint8_t>{0x50, 0x51, 0x52}));
    peer.reply({0xD0, 0x00});
    ASSERT_EQ(platSocketWaitReadable(g_state[0].socket, 2000), 1);
    EXPECT_EQ(platSocketRecv(g_state[0].socket, g_state[0].receiveBuffer, kBufferSize), 2);
    // A late answer waiting on the socket is read away before the next request.
    peer.reply({0x01});
    // Waits until the datagram has arrived. Discarding earlier could find the socket empty and
    // leave the late answer for the next read.
    ASSERT_EQ(platSocketWaitReadable(g_state[0].socket, 2000), 1);
    discardStaleInput(0);
    EXPECT_EQ(platSocketWaitReadable(g_state[0].socket, 0), 0);
}

// Buffers are cleared only as far as earlier frames reached, yet stay all zero past what
// the current frame holds: after a long answer, a flood read away as stale input, a request
// written without a clear, or one written and never sent.
TEST_F(TransportTest, BuffersStayZeroPastTheCurrentFrame) {
    UdpPeer peer;
    setPortNumber(0, peer.port());
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    ChannelState& s = g_state[0];
    auto zeroFrom = [](const std::uint8_t* b, int from) {
        for (int i = from; i < kBufferSize; ++i) {
            if (b[i] != 0) return i;
        }
        return -1;
    };
    auto exchangeOnce = [&](int requestLength, bool clearFirst, int answerLength) {
        if (clearFirst) clearSendBuffer(0);
        std::memset(s.sendBuffer, 0xEE, static_cast<std::size_t>(requestLength));
        ASSERT_EQ(socketSend(0, requestLength), RESULT_OK);
        ASSERT_EQ(peer.receive(2000).size(), static_cast<std::size_t>(requestLength));
        peer.reply(std::vector<std::uint8_t>(static_cast<std::size_t>(answerLength), 0xAA));
        const ReceiveResult r =
            socketReceive(0, fullOrRangeRule(answerLength, answerLength, answerLength), 2000);
        ASSERT_EQ(r.count, answerLength);
    };

    exchangeOnce(2000, true, 3000);
    exchangeOnce(10, true, 5);
    EXPECT_EQ(zeroFrom(s.sendBuffer, 10), -1);
    EXPECT_EQ(zeroFrom(s.receiveBuffer, 5), -1);

    // A flood waiting before the request is read into receiveBuffer and away.
    peer.reply(std::vector<std::uint8_t>(kBufferSize, 0xBB));
    ASSERT_EQ(platSocketWaitReadable(s.socket, 2000), 1);
    ASSERT_EQ(discardStaleInput(0), RESULT_OK);
    exchangeOnce(10, true, 5);
    EXPECT_EQ(zeroFrom(s.receiveBuffer, 5), -1);

    // A request written over what was there, without a clear, then a cleared one.
    exchangeOnce(700, false, 5);
    exchangeOnce(12, true, 5);
    EXPECT_EQ(zeroFrom(s.sendBuffer, 12), -1);

    // A request that was written in full and never sent.
    clearSendBuffer(0);
    std::memset(s.sendBuffer, 0xEE, kBufferSize);
    exchangeOnce(8, true, 5);
    EXPECT_EQ(zeroFrom(s.sendBuffer, 8), -1);
}

TEST_F(TransportTest, BindAdapterChoosesTheLocalAddress) {
    TcpListener listener;
    struct Case {
        const char* adapter;
        bool udp;
        int bindPort;
        const char* expectAddress;  // null: anything but the refused address
    };
    const int freePort = freeUdpPort();
    const Case cases[] = {
        {"", true, freePort, "127.0.0.1"},  // any address, connected towards 127.0.0.1
        {"127.0.0.1", true, 0, "127.0.0.1"},
        {"127.0.0.1", false, 0, "127.0.0.1"},
        {"lo", true, 0, "127.0.0.1"},
        {"LO", true, 0, nullptr},              // no case-insensitive match: bound to any
        {"10.255.255.254", true, 0, nullptr},  // not local: bind fails, open goes on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        setBindAdapter(0, c.adapter);
        setIsUDP(0, c.udp ? 1 : 0);
        setBindPort(0, c.bindPort);
        setPortNumber(0, c.udp ? freePort : listener.port());
        ASSERT_EQ(PLC_Open(0), RESULT_OK);
        const PlatSockAddr a = local(0);
        if (c.expectAddress != nullptr) {
            EXPECT_EQ(dotted(a.address), c.expectAddress);
        }
        EXPECT_NE(dotted(a.address), "10.255.255.254");
        if (c.bindPort != 0) {
            EXPECT_EQ(ntohs(a.port), c.bindPort);
        }
        PLC_Close(0);
    }
    // resolveBindAddress itself: empty is any, a description in another case is any.
    setBindAdapter(1, "");
    EXPECT_EQ(resolveBindAddress(1), 0u);
    setBindAdapter(1, "LO");
    EXPECT_EQ(resolveBindAddress(1), 0u);
    setBindAdapter(1, "lo");
    EXPECT_EQ(dotted(resolveBindAddress(1)), "127.0.0.1");
    // 132 arbitrary bytes are compared, never parsed past the terminator.
    std::string junk(132, '\xC3');
    setBindAdapter(1, junk.c_str());
    EXPECT_EQ(resolveBindAddress(1), 0u);
}

TEST_F(TransportTest, BindPortIsUsedForUdpOnly) {
    TcpListener listener;
    const int port = deadTcpPort();
    setIsUDP(0, 0);
    setBindPort(0, port);
    setPortNumber(0, listener.port());
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    // The local port is the one the system picked; the configured one was not applied to TCP.
    EXPECT_NE(ntohs(local(0).port), port);
}

TEST_F(TransportTest, UnparsableAddressIsBroadcastAndDoesNotCrash) {
    setIPAddress(0, "not.an.address");
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    // All bits set is 255.255.255.255. The system may turn down a send to that address, so both
    // outcomes are accepted below and the test mainly asks that nothing crashes.
    EXPECT_EQ(g_state[0].peerAddress.address, 0xFFFFFFFFu);
    g_state[0].sendBuffer[0] = 1;
    const ResultCode r = socketSend(0, 1);
    EXPECT_TRUE(r == RESULT_OK || r == RESULT_SEND_ERROR);
}

TEST_F(TransportTest, SocketStartCountFollowsTheLastSocket) {
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    ASSERT_EQ(PLC_Open(1), RESULT_OK);
    EXPECT_TRUE(socketsStarted());
    // Two open channels share one started socket layer. The count goes 2, 1, 0, and the layer may
    // stop only at 0. The second round shows that it can start again afterwards.
    PLC_Close(0);
    EXPECT_TRUE(socketsStarted());
    PLC_Close(1);
    EXPECT_FALSE(socketsStarted());
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    EXPECT_TRUE(socketsStarted());
    PLC_Close(0);
    EXPECT_FALSE(socketsStarted());
}

TEST_F(TransportTest, SocketStartCountStaysBalancedUnderThreads) {
    std::vector<std::thread> threads;
    // Each thread works on its own channel, so what they contend for is the shared start count. A
    // lost update would leave it above zero after the last close, or stop the sockets too early.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        threads.emplace_back([ch] {
            for (int i = 0; i < 200; ++i) {
                if (PLC_Open(ch) != RESULT_OK) return;
                PLC_Close(ch);
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int ch = 0; ch < kChannelCount; ++ch) EXPECT_EQ(PLC_IsOpen(ch), 0);
    EXPECT_FALSE(socketsStarted());
    // One held socket keeps them started while the others churn.
    ASSERT_EQ(PLC_Open(7), RESULT_OK);
    // The joined thread objects are removed before the vector is filled again, since joining one
    // twice is an error.
    threads.clear();
    // Stops before channel 7, which stays open and must keep the layer started however often the
    // others drop to their last close.
    for (int ch = 0; ch < 7; ++ch) {
        threads.emplace_back([ch] {
            for (int i = 0; i < 100; ++i) {
                PLC_Open(ch);
                PLC_Close(ch);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(socketsStarted());
    PLC_Close(7);
    EXPECT_FALSE(socketsStarted());
}

TEST_F(TransportTest, SocketSendLogsTheFullLengthEvenWhenTheSendFails) {
    char tmpl[] = "/tmp/plcwire-send-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    setLogFolderForTest(folder.c_str());
    // Static because the lambda below captures nothing; it is handed over as a plain function.
    static PlatLocalTime fixed{2024, 1, 2, 3, 4, 5, 6};
    setLogClockForTest([] { return fixed; });
    setIsLogging(0, 1);
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    const PlatSocket real = g_state[0].socket;
    // Duplicating and closing at once gives a descriptor number that was valid a moment ago and is
    // now unused, so the send fails without harming the real socket.
    const int dead = ::dup(static_cast<int>(real));
    ::close(dead);
    g_state[0].socket = static_cast<PlatSocket>(dead);  // a descriptor that is not open
    for (int i = 0; i < 5; ++i) g_state[0].sendBuffer[i] = static_cast<std::uint8_t>(0xA0 + i);
    EXPECT_EQ(socketSend(0, 5), RESULT_SEND_ERROR);
    // Puts the open socket back so that TearDown closes it and not the dead number.
    g_state[0].socket = real;
    std::ifstream in(folder + "/CN0_20240102_03.log");
    std::stringstream text;
    text << in.rdbuf();
    // All five bytes and the count 5 are expected although nothing went out: the record shows the
    // frame that was to be sent.
    EXPECT_EQ(text.str(), "03:04:05.006 Send: A0 A1 A2 A3 A4 (5byte)\n");
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST_F(TransportTest, ModuleFolderIsTheFolderOfTheLoadedFile) {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    // readlink adds no terminator, which is why one byte of the array was held back above.
    exe[n] = '\0';
    *std::strrchr(exe, '/') = '\0';
    EXPECT_STREQ(g_moduleFolder, exe);
}

TEST(AdapterQueries, TheLoopbackAdapterIsListed) {
    const int count = getAdapterNumber();
    ASSERT_GE(count, 1);
    // Allows 132 bytes for each adapter plus one for the terminator.
    std::vector<char> buffer(static_cast<std::size_t>(count) * 132 + 1, '#');
    getAdapterNameList(buffer.data());
    const std::string text(buffer.data());
    // The added newlines let the search match "lo" as a whole line, including at either end of the
    // list, and not as part of a longer name.
    EXPECT_NE(("\n" + text + "\n").find("\nlo\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '\n');
    // Newlines stand between names and not after the last, so the number of lines is one more than
    // the number of newlines.
    int lines = 1;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, count);
}

// ---- serial ----

namespace {

// Reuses the driver table from TransportTest but selects its serial row on all channels. A test
// that needs Ethernet sets the pair back for one channel.
class SerialTest : public TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        for (int ch = 0; ch < kChannelCount; ++ch) {
            setPLCVender(ch, VENDOR_OMRON);
            setProtocol(ch, PROTOCOL_FINS_HOST_LINK);
        }
    }
};

}  // namespace

TEST_F(SerialTest, OpensWithEveryLineSetting) {
    PtyPort port(5);
    setCOMPort(0, 5);
    struct Line {
        int baud, parity, dataBits, stopBits;
    };
    // Mixes the parities 0 to 4, 5 to 8 data bits and stop bit values 0 to 2 with low and high
    // speeds. The check is that setup is accepted, not which flags the device ends up with.
    const Line lines[] = {{9600, 0, 8, 0},   {19200, 1, 7, 2},  {38400, 2, 7, 0},
                          {115200, 3, 8, 0}, {57600, 4, 8, 0},  {300, 2, 5, 1},
                          {14400, 0, 6, 0},  {256000, 0, 8, 0}, {230400, 1, 8, 2}};
    for (const Line& l : lines) {
        SCOPED_TRACE(l.baud);
        setBaudRate(0, l.baud);
        setParity(0, l.parity);
        setDataBit(0, l.dataBits);
        setStopBit(0, l.stopBits);
        ASSERT_EQ(PLC_Open(0), RESULT_OK);
        // Line settings cannot change while open, and the port has to be free for the next open.
        PLC_Close(0);
        EXPECT_EQ(g_state[0].serialHandle, kInvalidSerial);
    }
}

// A pseudo-terminal keeps 8 data bits and no parity whatever it is told, so the mapping of
// the character settings is checked on its own.
TEST(SerialLine, CharacterSettingsMapOntoTermios) {
    struct Case {
        int parity, dataBits, stopBits;
        tcflag_t expect;
    };
    // PARENB turns parity on, and PARODD makes it odd. Together with CMSPAR the same bits mean a
    // fixed parity bit: mark with PARODD, space without. So parity 3 with 8 data bits gives CS8,
    // PARENB, CMSPAR and PARODD.
    const Case cases[] = {
        {0, 8, 0, CS8},
        {1, 7, 0, CS7 | PARENB | PARODD},
        {2, 7, 2, CS7 | PARENB | CSTOPB},
        {3, 8, 0, CS8 | PARENB | CMSPAR | PARODD},
        {4, 6, 1, CS6 | PARENB | CMSPAR | CSTOPB},
        {0, 5, 0, CS5},
    };
    for (const Case& c : cases) {
        tcflag_t got = 0;
        ASSERT_TRUE(serialLineFlags(c.parity, c.dataBits, c.stopBits, got));
        EXPECT_EQ(got, c.expect) << c.parity << " " << c.dataBits << " " << c.stopBits;
    }
    tcflag_t unused;
    // One step beyond the accepted range in each argument: parity 5, 9 data bits and stop bit
    // value 3 are refused, not rounded.
    EXPECT_FALSE(serialLineFlags(5, 8, 0, unused));
    EXPECT_FALSE(serialLineFlags(0, 9, 0, unused));
    EXPECT_FALSE(serialLineFlags(0, 8, 3, unused));
}

TEST_F(SerialTest, AHeldPortIsUnavailableUntilClosed) {
    PtyPort port(6);
    // The query has to let go of the device again, or the open of channel 0 below would fail.
    EXPECT_EQ(getIsAvailableCOM(6), 1);
    setCOMPort(0, 6);
    setCOMPort(1, 6);
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    EXPECT_EQ(getIsAvailableCOM(6), 0);
    // A second channel on the same port gets an error and stays closed, while the first keeps the
    // device.
    EXPECT_EQ(PLC_Open(1), RESULT_COM_OPEN_ERROR);
    EXPECT_EQ(PLC_IsOpen(1), 0);
    PLC_Close(0);
    EXPECT_EQ(getIsAvailableCOM(6), 1);
    EXPECT_EQ(PLC_Open(1), RESULT_OK);
}

TEST_F(SerialTest, PortNumbersOutsideTheRangeTouchNoDevice) {
    PtyPort port(257);  // a device that would answer if it were tried
    // setCOMPort would clamp such numbers into 1 to 256, but this query answers 0 for them.
    EXPECT_EQ(getIsAvailableCOM(257), 0);
    EXPECT_EQ(getIsAvailableCOM(0), 0);
    EXPECT_EQ(getIsAvailableCOM(-1), 0);
}

TEST_F(SerialTest, MissingDeviceAndRejectedSettings) {
    ::setenv("PLCWIRE_COM8", "/nonexistent/tty", 1);
    setCOMPort(0, 8);
    EXPECT_EQ(PLC_Open(0), RESULT_COM_OPEN_ERROR);
    EXPECT_EQ(PLC_IsOpen(0), 0);
    EXPECT_EQ(getIsAvailableCOM(8), 0);
    // A device that takes no line settings at all.
    ::setenv("PLCWIRE_COM8", "/dev/null", 1);
    // /dev/null can be opened but is no terminal, so the failure moves from opening to line setup.
    // The same port number now leads to another device, so the variable has to be read anew for
    // each open.
    EXPECT_EQ(PLC_Open(0), RESULT_COM_SETUP_ERROR);
    EXPECT_EQ(PLC_IsOpen(0), 0);
    EXPECT_EQ(g_state[0].serialHandle, kInvalidSerial);
    EXPECT_EQ(getIsAvailableCOM(8), 1) << "the port must be free again after a setup failure";
    ::unsetenv("PLCWIRE_COM8");
}

TEST_F(SerialTest, SerialCloseNeverReleasesSockets) {
    PtyPort port(4);
    setPLCVender(1, VENDOR_YOKOGAWA);
    setProtocol(1, PROTOCOL_FA3_ETHERNET);
    ASSERT_EQ(PLC_Open(1), RESULT_OK);
    setCOMPort(0, 4);
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    // If a serial close lowered the socket count, it would drop from 1 to 0 here and stop the
    // sockets under channel 1.
    PLC_Close(0);
    EXPECT_TRUE(socketsStarted());
    PLC_Close(1);
    EXPECT_FALSE(socketsStarted());
}

TEST_F(SerialTest, StaleInputIsDiscardedBeforeARequest) {
    PtyPort port(3);
    setCOMPort(0, 3);
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    ASSERT_EQ(::write(port.master(), "late", 4), 4);
    // The pseudo-terminal hands the bytes on after a delay that a loaded machine stretches.
    for (int i = 0; i < 500 && platSerialBytesWaiting(g_state[0].serialHandle) < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(platSerialBytesWaiting(g_state[0].serialHandle), 4);
    discardStaleInput(0);
    EXPECT_EQ(platSerialBytesWaiting(g_state[0].serialHandle), 0);
}
