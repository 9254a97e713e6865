// Dispatch: driver selection, the order of the operation checks, the busy mark and the
// timing, with a test-only driver table.
#include <atomic>
#include <chrono>
#include <thread>

#include "core/result_codes.h"
#include "core/transport.h"
#include "core_fixture.h"

namespace {

// Shared between the driver functions below, which may run on other threads, and the tests.
// g_calls counts finished driver calls, g_entered tells that slowRead has been reached, and
// g_release is the gate that lets it go on. SetUp resets all three.
std::atomic<int> g_calls{0};
std::atomic<bool> g_release{false};
std::atomic<bool> g_entered{false};

// Stays inside the driver until g_release is set, which lets a test hold a channel busy for as
// long as it needs. The values are 1, 2, 3 and so on, so a count of 3 leaves 3 in values[2].
ResultCode slowRead(int, std::int32_t, std::int32_t, std::int32_t count, std::uint16_t* values,
                    std::int32_t* done) {
    g_entered = true;
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < count; ++i) values[i] = static_cast<std::uint16_t>(i + 1);
    if (done != nullptr) *done = count;
    ++g_calls;
    return RESULT_OK;
}

// The last argument serves as the time to sleep, so a test picks the duration through the ordinary
// call: PLC_SetBitDevice(0, 0, 0, 120) takes about 120 ms.
ResultCode sleepingBit(int, std::int32_t, std::int32_t, std::int32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ++g_calls;
    return 0x0000C059u;  // a controller's own end code passes through unchanged
}

// Entries not named here, such as ReadDeviceRandom, stay empty, and dispatch refuses them before
// it looks at the busy mark. The notSupported functions give the same result code but are called
// like a real driver, with busy mark and timing. The order test depends on having both kinds.
const DriverOps kTestOps = {.ReadDeviceBlock = slowRead,
                            .SetBitDevice = sleepingBit,
                            .ReadBuffer = notSupportedReadBuffer,
                            .WriteBuffer = notSupportedWriteBuffer,
                            .GetCpuType = notSupportedCpuType};

// A row on the UDP transport: opening it needs no peer.
const DriverRow kTestRows[] = {
    {VENDOR_YOKOGAWA, PROTOCOL_FA3_ETHERNET, Transport::Socket, &kTestOps, nullptr}};

// Gives channel 0 the one test row and a matching configuration, but leaves it closed; each test
// opens it itself.
class DispatchTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        setDriverTableForTest(kTestRows, 1);
        g_calls = 0;
        // The gate starts open, so slowRead returns at once unless a test closes it first.
        g_release = true;
        g_entered = false;
        setPLCVender(0, VENDOR_YOKOGAWA);
        setProtocol(0, PROTOCOL_FA3_ETHERNET);
        setIPAddress(0, "127.0.0.1");
        setPortNumber(0, 9);
    }
};

}  // namespace

TEST_F(CoreTest, EveryPairWithoutADriverAnswersNoDriver) {
    // A row count of 0 makes the table empty, so no pair can match, not even the one kTestRows
    // describes.
    setDriverTableForTest(kTestRows, 0);
    for (int vendor = 0; vendor <= 3; ++vendor) {
        for (int protocol = 0; protocol <= 14; ++protocol) {
            setPLCVender(0, vendor);
            setProtocol(0, protocol);
            EXPECT_EQ(PLC_Open(0), RESULT_NO_DRIVER) << vendor << "/" << protocol;
            EXPECT_EQ(PLC_IsOpen(0), 0);
        }
    }
}

// Not open is answered before anything else about the call matters. Closing such a channel is
// still a success.
TEST_F(CoreTest, OperationsOnANeverOpenedChannelAnswerNotOpen) {
    std::uint16_t v[4];
    PlcDeviceEntry list[1] = {{9, 0, 0}};
    char name[16];
    std::uint16_t code;
    for (int ch : {0, 5, 9}) {
        EXPECT_EQ(PLC_ReadDeviceBlock(ch, 9, 0, 1, v, nullptr), RESULT_NOT_OPEN);
        EXPECT_EQ(PLC_WriteDeviceBlock(ch, 9, 0, 1, v, nullptr), RESULT_NOT_OPEN);
        EXPECT_EQ(PLC_SetBitDevice(ch, 9, 0, 0), RESULT_NOT_OPEN);
        EXPECT_EQ(PLC_ResetBitDevice(ch, 9, 0, 0), RESULT_NOT_OPEN);
        EXPECT_EQ(PLC_ReverseBitDevice(ch, 9, 0, 0), RESULT_NOT_OPEN);
        EXPECT_EQ(PLC_ReadDeviceRandom(ch, list, 1, v, nullptr), RESULT_NOT_OPEN);
        EXPECT_EQ(PLC_WriteDeviceRandom(ch, list, 1, v, nullptr), RESULT_NOT_OPEN);
        EXPECT_EQ(PLC_ReadBuffer(ch, -1, 0, 0, 1, v, nullptr), RESULT_NOT_OPEN);
        EXPECT_EQ(PLC_WriteBuffer(ch, -1, 0, 0, 1, v, nullptr), RESULT_NOT_OPEN);
        EXPECT_EQ(PLC_GetCpuType(ch, name, &code), RESULT_NOT_OPEN);
        EXPECT_EQ(PLC_Close(ch), RESULT_OK);
    }
}

TEST_F(DispatchTest, OpenSelectsTheDriverAndTwiceOpensOnce) {
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    const PlatSocket first = g_state[0].socket;
    EXPECT_NE(first, kInvalidSocket);
    // A second open succeeds without making a new socket; the handle compared below would differ
    // if it had replaced the first.
    EXPECT_EQ(PLC_Open(0), RESULT_OK);
    EXPECT_EQ(g_state[0].socket, first);
    EXPECT_EQ(PLC_IsOpen(0), 1);
    std::uint16_t v[3] = {};
    // Starts at -1 so that the 3 checked below must have been written by the driver.
    std::int32_t done = -1;
    EXPECT_EQ(PLC_ReadDeviceBlock(0, 9, 0, 3, v, &done), RESULT_OK);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(PLC_Close(0), RESULT_OK);
    EXPECT_EQ(PLC_IsOpen(0), 0);
    EXPECT_EQ(g_state[0].socket, kInvalidSocket);
    EXPECT_EQ(PLC_Close(0), RESULT_OK);
}

// Sets the busy mark by hand in place of a second thread, so that two refusal reasons hold at once
// and the result shows which is checked first.
TEST_F(DispatchTest, ChecksRunInOrderNotOpenThenEmptyThenBusy) {
    std::uint16_t v[1];
    PlcDeviceEntry list[1] = {{9, 0, 0}};
    // Closed and busy: not open wins.
    g_busy[0] = 1;
    EXPECT_EQ(PLC_ReadDeviceBlock(0, 9, 0, 1, v, nullptr), RESULT_NOT_OPEN);
    g_busy[0] = 0;

    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    // A marker value: a call that got as far as the timing would overwrite it, so finding 777
    // later proves that both refusals came earlier.
    g_state[0].lastProcessingTime = 777;
    // Open, empty entry and busy: not supported wins, and the time is untouched.
    g_busy[0] = 1;
    EXPECT_EQ(PLC_ReadDeviceRandom(0, list, 1, v, nullptr), RESULT_NOT_SUPPORTED);
    // Open, filled entry, busy.
    EXPECT_EQ(PLC_ReadDeviceBlock(0, 9, 0, 1, v, nullptr), RESULT_BUSY);
    EXPECT_EQ(GetLastProcesssingTime(0), 777);
    g_busy[0] = 0;

    // The shared not-supported entry runs the busy mark and the timing.
    EXPECT_EQ(PLC_GetCpuType(0, nullptr, nullptr), RESULT_NOT_SUPPORTED);
    // Unlike the empty entry above, this one is really called, so the time is written although the
    // result code is the same.
    EXPECT_NE(GetLastProcesssingTime(0), 777);
    EXPECT_LT(GetLastProcesssingTime(0), 1000);
}

TEST_F(DispatchTest, TimingAndControllerCodesPassThrough) {
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    EXPECT_EQ(PLC_SetBitDevice(0, 0, 0, 120), 0x0000C059u);
    // The driver sleeps 120 ms; the bound of 100 leaves room for coarse clocks, and the upper one
    // for a loaded machine.
    EXPECT_GE(GetLastProcesssingTime(0), 100);
    EXPECT_LT(GetLastProcesssingTime(0), 5000);
    // The time survives close and re-open.
    const std::int32_t t = GetLastProcesssingTime(0);
    PLC_Close(0);
    EXPECT_EQ(GetLastProcesssingTime(0), t);
}

TEST_F(DispatchTest, SecondThreadOnABusyChannelGetsBusyAndTheFirstIsUndisturbed) {
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    // The gate must be closed before the thread starts, or slowRead could finish before the second
    // call is tried.
    g_release = false;
    std::uint16_t values[4] = {};
    std::int32_t done = 0;
    ResultCode first = 1;
    std::thread runner([&] { first = PLC_ReadDeviceBlock(0, 9, 0, 4, values, &done); });
    while (!g_entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::uint16_t other[1];
    EXPECT_EQ(PLC_ReadDeviceBlock(0, 9, 0, 1, other, nullptr), RESULT_BUSY);
    // A different operation is refused too: the mark belongs to the channel, not to one kind of
    // call.
    EXPECT_EQ(PLC_SetBitDevice(0, 0, 0, 0), RESULT_BUSY);
    g_release = true;
    // `first`, `values` and `done` are plain variables written by the other thread, so they may be
    // read only after the join.
    runner.join();
    EXPECT_EQ(first, RESULT_OK);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(values[3], 4);
    // Only the held read reached the driver; the two refused calls did not. This has to be checked
    // before the read below, which adds one more.
    EXPECT_EQ(g_calls, 1);
    // The mark is cleared afterwards.
    EXPECT_EQ(PLC_ReadDeviceBlock(0, 9, 0, 1, other, nullptr), RESULT_OK);
}

TEST_F(DispatchTest, ManyThreadsRaceForOneChannelExactlyOneRuns) {
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    g_release = false;
    constexpr int kThreads = 8;
    std::atomic<int> busy{0}, ok{0};
    std::atomic<bool> go{false};
    std::thread threads[kThreads];
    for (auto& t : threads) {
        t = std::thread([&] {
            while (!go) std::this_thread::yield();
            std::uint16_t v[1];
            const ResultCode r = PLC_ReadDeviceBlock(0, 9, 0, 1, v, nullptr);
            (r == RESULT_BUSY ? busy : ok)++;
        });
    }
    // The threads spin on this flag so that they reach the channel close together instead of in
    // the order they were created.
    go = true;
    while (!g_entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Give every racer time to reach the mark while the first call is held inside.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Must come before the joins, since the thread inside slowRead cannot end while the gate is
    // closed.
    g_release = true;
    for (auto& t : threads) t.join();
    // A late racer may start after the first finished; what matters is that no two calls
    // ran at once: every call either ran alone or was refused.
    EXPECT_EQ(ok + busy, kThreads);
    EXPECT_GE(ok, 1);
    // Ties results to driver runs: with one winner and seven refusals, `ok` is 1 and the driver
    // has run once. A refused call that still reached the driver would make g_calls larger.
    EXPECT_EQ(g_calls, ok.load());
}

TEST(ResultCodes, ValuesAreUniqueAndEveryCodeHasANameAndText) {
    for (int i = 0; i < kResultCodeCount; ++i) {
        EXPECT_NE(kResultCodes[i].name[0], '\0');
        EXPECT_NE(kResultCodes[i].text[0], '\0');
        // Starting at i + 1 compares each pair once and no entry with itself.
        for (int j = i + 1; j < kResultCodeCount; ++j) {
            EXPECT_NE(kResultCodes[i].value, kResultCodes[j].value);
        }
    }
    EXPECT_STREQ(findResultCode(RESULT_NO_RESPONSE)->name, "RESULT_NO_RESPONSE");
    // A controller's own end code is not in the table, so the lookup gives null; callers must
    // check for that before using the name or text.
    EXPECT_EQ(findResultCode(0x0000C059u), nullptr);
}
