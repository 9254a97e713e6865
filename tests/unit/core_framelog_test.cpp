// The frame log: record format in both styles, the hourly file name, and the file
// handling (per-record open, unwritable folder, logging off).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core_fixture.h"

namespace {

// Checks the frame log at two levels. The format tests pass fixed times and bytes straight to
// formatLogRecord and formatLogFileName and compare the text. The file tests fill a channel's
// buffer in g_state, call logFrame and read the result back from disk. For that, FrameLogTest
// points the log at a new temporary folder and at fakeClock, so a test moves time by assigning
// g_fakeNow between records.
struct RecordCase {
    const char* name;
    bool send;
    bool ascii;
    std::vector<std::uint8_t> bytes;
    const char* line;
};

// Single-digit fields on purpose: they must come out padded, as 10:02:03.004 in a record and
// 20210303 in a file name.
const PlatLocalTime kTen{2021, 3, 3, 10, 2, 3, 4};

// Binary mode keeps CR and LF as written. A file that cannot be opened gives an empty string, so a
// missing log shows up as a failed comparison.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The clock hook is given a plain function, which can carry no state, so the time it returns lives
// here. SetUp puts it back to kTen for each test.
PlatLocalTime g_fakeNow;
PlatLocalTime fakeClock() {
    return g_fakeNow;
}

class FrameLogTest : public CoreTest {
protected:
    // The base class goes first because it reloads the channel defaults. mkdtemp writes the final
    // name into tmpl, which is why that is a writable array and not a literal.
    void SetUp() override {
        CoreTest::SetUp();
        char tmpl[] = "/tmp/plcwire-log-XXXXXX";
        folder_ = mkdtemp(tmpl);
        setLogFolderForTest(folder_.c_str());
        setLogClockForTest(fakeClock);
        g_fakeNow = kTen;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + folder_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        CoreTest::TearDown();
    }
    std::string file(const char* name) const { return folder_ + "/" + name; }
    std::string folder_;
};

}  // namespace

TEST(FrameLogFormat, RecordLinesAreByteExact) {
    // Hex style puts a space after each byte, the last included, so the count reads "FF (3byte)".
    // ASCII style has no separators: 0x05 becomes [ENQ], 0x30 becomes 0, and the count follows
    // directly. Bytes from 0x7F up pass through raw.
    const RecordCase cases[] = {
        {"hex send", true, false, {0x50, 0x00, 0xFF}, "10:02:03.004 Send: 50 00 FF (3byte)\n"},
        {"ascii recv",
         false,
         true,
         {0x05, 0x30, 0x30, 0x46, 0x46, 0x0D, 0x0A},
         "10:02:03.004 Recv: [ENQ]00FF[CR][LF](7byte)\n"},
        {"ascii raw high bytes",
         true,
         true,
         {0x7F, 0x80, 0xFF, 0x1A},
         "10:02:03.004 Send: \x7F\x80\xFF[SUB](4byte)\n"},
        {"hex ends after trailing space",
         false,
         false,
         {0x0D, 0x0A},
         "10:02:03.004 Recv: 0D 0A (2byte)\n"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        char line[256];
        formatLogRecord(line, sizeof line, kTen, c.send, c.bytes.data(),
                        static_cast<int>(c.bytes.size()), c.ascii);
        EXPECT_EQ(std::string(line), c.line);
    }
}

TEST(FrameLogFormat, EveryControlCodeHasItsBracketedName) {
    const char* names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                             "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                             "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                             "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    // The byte value is also the index into names, so 0x1A must print as [SUB]. Value 0 matters
    // most: it has to appear as [NUL] and not end the line early.
    for (int b = 0; b < 32; ++b) {
        const std::uint8_t byte = static_cast<std::uint8_t>(b);
        char line[64];
        formatLogRecord(line, sizeof line, kTen, true, &byte, 1, true);
        EXPECT_EQ(std::string(line), std::string("10:02:03.004 Send: [") + names[b] + "](1byte)\n");
    }
}

TEST(FrameLogFormat, FileNameFollowsChannelAndLocalHour) {
    char name[64];
    formatLogFileName(name, sizeof name, 0, PlatLocalTime{2021, 3, 3, 6, 15, 0, 0});
    EXPECT_STREQ(name, "CN0_20210303_06.log");
    // The last millisecond before midnight still belongs to hour 23 of the same day; minutes and
    // seconds play no part in the name.
    formatLogFileName(name, sizeof name, 7, PlatLocalTime{2026, 12, 22, 23, 59, 59, 999});
    EXPECT_STREQ(name, "CN7_20261222_23.log");
}

TEST_F(FrameLogTest, RecordsAppendToTheHourlyFileOfTheChannel) {
    setIsLogging(0, 1);
    setIsLogging(3, 1);
    g_state[0].sendBuffer[0] = 0x50;
    g_state[0].sendBuffer[1] = 0x00;
    g_state[0].sendBuffer[2] = 0xFF;
    logFrame(0, true, 3);
    g_state[3].receiveBuffer[0] = 0x41;
    logFrame(3, false, 1);
    // One millisecond before the hour changes, so this record joins the 10 o'clock file and the
    // next one, at 11:00:00.000, starts a new file.
    g_fakeNow = PlatLocalTime{2021, 3, 3, 10, 59, 59, 999};
    logFrame(0, true, 3);
    g_fakeNow = PlatLocalTime{2021, 3, 3, 11, 0, 0, 0};
    logFrame(0, true, 3);

    EXPECT_EQ(readFile(file("CN0_20210303_10.log")),
              "10:02:03.004 Send: 50 00 FF (3byte)\n10:59:59.999 Send: 50 00 FF (3byte)\n");
    EXPECT_EQ(readFile(file("CN0_20210303_11.log")), "11:00:00.000 Send: 50 00 FF (3byte)\n");
    EXPECT_EQ(readFile(file("CN3_20210303_10.log")), "10:02:03.004 Recv: 41 (1byte)\n");
}

TEST_F(FrameLogTest, NothingIsTouchedWhenLoggingIsOffOrTheCountIsZero) {
    logFrame(0, true, 3);
    setIsLogging(0, 1);
    logFrame(0, true, 0);
    logFrame(0, true, -5);
    struct stat st;
    // The folder exists, so a failing stat means that none of the three calls above created the
    // file.
    EXPECT_NE(stat(file("CN0_20210303_10.log").c_str(), &st), 0);
    // Switching it on takes effect from the next record, and the style follows IsAscii.
    setIsAscii(0, 1);
    g_state[0].sendBuffer[0] = 'A';
    logFrame(0, true, 1);
    EXPECT_EQ(readFile(file("CN0_20210303_10.log")), "10:02:03.004 Send: A(1byte)\n");
}

TEST_F(FrameLogTest, AnUnwritableFolderLosesTheRecordSilently) {
    setLogFolderForTest("/nonexistent/plcwire/folder");
    setIsLogging(0, 1);
    logFrame(0, true, 4096);
    logFrame(0, false, 99999);  // a count beyond the buffer is held to its size
    SUCCEED();
}

TEST_F(FrameLogTest, TheWholeBufferCanBeLoggedInAsciiStyle) {
    setIsLogging(1, 1);
    setIsAscii(1, 1);
    // 0x1B prints as [ESC], five characters for one byte; no control code has a longer name, so
    // this is the largest expansion a full buffer can need.
    for (int i = 0; i < kBufferSize; ++i) g_state[1].receiveBuffer[i] = 0x1B;
    logFrame(1, false, kBufferSize);
    const std::string text = readFile(file("CN1_20210303_10.log"));
    // The prefix "10:02:03.004 Recv: " has 19 characters. With 4096 bytes the sum is 19 + 20480 +
    // 11 = 20510.
    EXPECT_EQ(text.size(), 19u + 5u * kBufferSize + std::string("(4096byte)\n").size());
}
