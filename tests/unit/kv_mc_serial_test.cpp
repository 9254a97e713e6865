// KV controllers through the MC 1C frame on a pseudo-terminal: the requests byte for byte as
// they go on the line (protocol 12 delimited as format 1, 13 with CR LF), the MC device each
// KV type becomes, what is refused without sending, and how answers are taken, among them
// one beginning with DLE, which is given up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "kv/mc_devices.h"
#include "mc_serial_peer.h"

namespace {

const SerialBytes kEnq{0x05};
const SerialBytes kStx{0x02};
const SerialBytes kEtx{0x03};
const SerialBytes kAck{0x06};
const SerialBytes kNak{0x15};
const SerialBytes kCrLf{0x0D, 0x0A};

constexpr std::int32_t kR = 0, kB = 1, kMR = 2, kLR = 3, kCR = 4, kDM = 6, kEM = 7, kFM = 8,
                       kZF = 9, kW = 10, kT = 13, kTC = 14, kC = 16, kCC = 17, kCM = 26;

std::string text(const SerialBytes& b) {
    return std::string(b.begin(), b.end());
}

// An answer with data: STX, station and PC number, the data, ETX and its sum check.
SerialBytes dataAnswer(const std::string& data, bool crlf) {
    SerialBytes a = kStx + "00FF" + data.c_str() + kEtx;
    unsigned sum = 0;
    for (std::size_t i = 1; i < a.size(); ++i) sum += a[i];
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum & 0xFF);
    a = a + digits;
    return crlf ? a + kCrLf : a;
}

class KvMcSerial : public McSerialPortTest {
protected:
    void TearDown() override {
        stopResponder();
        McSerialPortTest::TearDown();
    }
    // Opens channel 0 for PLCVender 2 and `protocol`; returns what the open wrote.
    SerialBytes openKv(int protocol, int timeoutMs = 0) {
        setPLCVender(0, VENDOR_KEYENCE);
        setProtocol(0, protocol);
        setCOMPort(0, kCom);
        setTimeout(0, timeoutMs);
        EXPECT_EQ(PLC_Open(0), RESULT_OK);
        return drain();
    }
    // The frame one operation writes when no answer is awaited (Timeout 0).
    template <typename Op>
    SerialBytes frameOf(Op op) {
        EXPECT_EQ(op(), RESULT_NO_RESPONSE);
        return drain();
    }

    // A controller on the protocol 13 line: each request (ended by CR LF) is recorded and
    // answered with what `reply` gives for it.
    using Reply = std::function<SerialBytes(const std::string& request)>;
    void respond(Reply reply) {
        reply_ = std::move(reply);
        responder_ = std::thread([this] {
            std::string pending;
            while (!stop_) {
                const SerialBytes got = drain(20);
                pending += text(got);
                std::size_t end;
                while ((end = pending.find("\r\n")) != std::string::npos) {
                    const std::string request = pending.substr(0, end);
                    pending.erase(0, end + 2);
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        requests_.push_back(request);
                    }
                    answer(reply_(request));
                }
            }
        });
    }
    void stopResponder() {
        stop_ = true;
        if (responder_.joinable()) responder_.join();
    }
    void resetResponder() {
        stop_ = false;
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    Reply reply_;
    std::thread responder_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

// Every request of the protocol 13 line acknowledged; reads answered with `word` for each
// word asked.
SerialBytes ackOrWords(const std::string& request, const char* word) {
    if (request.compare(5, 2, "QR") != 0) return kAck + "00FF" + kCrLf;
    const int words = std::stoi(request.substr(15, 2), nullptr, 16);
    std::string data;
    for (int k = 0; k < words; ++k) data += word;
    return dataAnswer(data, true);
}

TEST_F(KvMcSerial, WorkedRequests) {
    const PlcDeviceEntry points[2] = {{kCM, 5, 0}, {kZF, 7, 0}};
    const std::uint16_t words[2] = {0x1234, 0xABCD};
    std::uint16_t v[3];
    const struct {
        const char* what;
        int protocol;
        std::function<ResultCode()> op;
        SerialBytes expected;
    } cases[] = {
        {"block read of 3 words of EM100", PROTOCOL_KV_MC_SERIAL,
         [&] { return PLC_ReadDeviceBlock(0, kEM, 100, 3, v, nullptr); },
         kEnq + "00FFQR0D1001000388"},
        {"the same with CR LF", PROTOCOL_KV_MC_SERIAL_CRLF,
         [&] { return PLC_ReadDeviceBlock(0, kEM, 100, 3, v, nullptr); },
         kEnq + "00FFQR0D1001000388" + kCrLf},
        {"set CR 0x12", PROTOCOL_KV_MC_SERIAL, [&] { return PLC_SetBitDevice(0, kCR, 0x12, 0); },
         kEnq + "00FFJW0B010012011B5"},
        {"random write to CM5 and ZF7", PROTOCOL_KV_MC_SERIAL,
         [&] { return PLC_WriteDeviceRandom(0, points, 2, words, nullptr); },
         kEnq + "00FFQT002D0800051234R100007ABCDE2"},
        {"set MR100", PROTOCOL_KV_MC_SERIAL, [&] { return PLC_SetBitDevice(0, kMR, 100, 0); },
         kEnq + "00FFJW0M000100011BD"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(openKv(c.protocol).empty()) << "the open sends nothing";
        EXPECT_EQ(serialHex(frameOf(c.op)), serialHex(c.expected)) << c.what;
        PLC_Close(0);
        EXPECT_TRUE(drain(20).empty()) << "the close sends nothing";
    }
}

TEST_F(KvMcSerial, DeviceFieldOfEveryOfferedType) {
    const struct {
        std::int32_t type;
        std::int32_t number;
        const char* field;
    } cases[] = {
        {kR, 0x1F0, "X0001F0"}, {kB, 0x2A, "B00002A"}, {kMR, 5, "M000005"},   {kLR, 7, "L000007"},
        {kCR, 0x12, "B010012"}, {kDM, 10, "D000010"},  {kEM, 100, "D100100"}, {kFM, 12, "R000012"},
        {kZF, 7, "R100007"},    {kW, 0x1A, "W00001A"}, {kT, 5, "TS00005"},    {kTC, 6, "TN00006"},
        {kC, 8, "CS00008"},     {kCC, 9, "CN00009"},   {kCM, 5, "D080005"},
    };
    openKv(PROTOCOL_KV_MC_SERIAL);
    std::uint16_t v[1];
    for (const auto& c : cases) {
        const std::string line =
            text(frameOf([&] { return PLC_ReadDeviceBlock(0, c.type, c.number, 1, v, nullptr); }));
        EXPECT_EQ(line.substr(8, 9), std::string(c.field) + "01") << c.field;
    }
}

TEST_F(KvMcSerial, FormatCodeAndStationTypeChangeNothingOnTheLine) {
    std::uint16_t v[1];
    const auto read = [&] { return PLC_ReadDeviceBlock(0, kDM, 0, 1, v, nullptr); };
    openKv(PROTOCOL_KV_MC_SERIAL);
    const SerialBytes plain = frameOf(read);
    EXPECT_EQ(plain, kEnq + "00FFQR0D00000001" + "84");
    setMCFormat(0, 3);
    setIsAscii(0, 0);
    setAccessStnType(0, 2);
    EXPECT_EQ(frameOf(read), plain);
    // Without the sum check: protocol 12 ends with the last data character, 13 with CR LF.
    setNoSumCheckFlag(0, 1);
    EXPECT_EQ(frameOf(read), kEnq + "00FFQR0D00000001");
    PLC_Close(0);
    openKv(PROTOCOL_KV_MC_SERIAL_CRLF);
    EXPECT_EQ(frameOf(read), kEnq + "00FFQR0D00000001" + kCrLf);
}

TEST_F(KvMcSerial, RefusalsSendNothing) {
    openKv(PROTOCOL_KV_MC_SERIAL);
    std::uint16_t v[2] = {};
    for (const std::int32_t type : {5, 11, 12, 15, 18, 19, 22, 25, 27, 28, -1}) {
        const PlcDeviceEntry list[2] = {{kDM, 0, 0}, {type, 0, 0}};
        EXPECT_EQ(PLC_ReadDeviceBlock(0, type, 0, 1, v, nullptr), RESULT_BAD_DEVICE) << type;
        EXPECT_EQ(PLC_WriteDeviceBlock(0, type, 0, 1, v, nullptr), RESULT_BAD_DEVICE) << type;
        EXPECT_EQ(PLC_SetBitDevice(0, type, 0, 0), RESULT_BAD_DEVICE) << type;
        EXPECT_EQ(PLC_WriteDeviceRandom(0, list, 2, v, nullptr), RESULT_BAD_DEVICE) << type;
    }
    // Contacts are never bit-written; inverting one reads nothing first.
    for (const std::int32_t type : {kT, kC}) {
        EXPECT_EQ(PLC_SetBitDevice(0, type, 5, 0), RESULT_BAD_DEVICE);
        EXPECT_EQ(PLC_ResetBitDevice(0, type, 5, 0), RESULT_BAD_DEVICE);
        EXPECT_EQ(PLC_ReverseBitDevice(0, type, 5, 0), RESULT_BAD_DEVICE);
    }
    // EM from 900000 on would need seven digits in the field.
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kEM, 900000, 1, v, nullptr), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, -1, 1, v, nullptr), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 0, v, nullptr), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_WriteDeviceRandom(0, nullptr, 1, v, nullptr), RESULT_BAD_ARGUMENT);
    // Records in list order: type, then sign, then width.
    const PlcDeviceEntry negative[3] = {{kDM, 0, 0}, {kDM, -1, 0}, {5, 0, 0}};
    EXPECT_EQ(PLC_WriteDeviceRandom(0, negative, 3, v, nullptr), RESULT_BAD_ARGUMENT);
    const PlcDeviceEntry wide[2] = {{kEM, 900000, 0}, {kDM, -1, 0}};
    EXPECT_EQ(PLC_WriteDeviceRandom(0, wide, 2, v, nullptr), RESULT_BAD_DEVICE);
    char name[16];
    std::uint16_t code = 0;
    EXPECT_EQ(PLC_ReadBuffer(0, -1, 0, 0, 1, v, nullptr), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_WriteBuffer(0, -1, 0, 0, 1, v, nullptr), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_GetCpuType(0, name, &code), RESULT_NOT_SUPPORTED);
    EXPECT_TRUE(drain(50).empty());
}

TEST_F(KvMcSerial, TransfersSplitAtTheOneCLimits) {
    openKv(PROTOCOL_KV_MC_SERIAL_CRLF, 2000);
    respond([](const std::string& r) { return ackOrWords(r, "0101"); });
    static std::uint16_t v[100];
    static PlcDeviceEntry points[25];
    for (int k = 0; k < 25; ++k) points[k] = {kDM, 2 * k, 0};
    std::int32_t done = 0;
    ASSERT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 100, v, &done), RESULT_OK);
    EXPECT_EQ(done, 100);
    EXPECT_EQ(v[99], 0x0101);
    ASSERT_EQ(PLC_ReadDeviceBlock(0, kMR, 0, 40, v, &done), RESULT_OK);
    ASSERT_EQ(PLC_WriteDeviceBlock(0, kMR, 0, 40, v, &done), RESULT_OK);
    EXPECT_EQ(done, 40);
    ASSERT_EQ(PLC_WriteDeviceRandom(0, points, 25, v, &done), RESULT_OK);
    EXPECT_EQ(done, 25);

    std::vector<std::string> fields;
    for (const std::string& r : requests()) fields.push_back(r.substr(5, 12));
    // DM 64 + 36; MR 32 + 8 words (a word holds 16 relays); MR writes 4 x 10; 10 + 10 + 5 points.
    const std::vector<std::string> expected = {
        "QR0D00000040", "QR0D00006424", "QR0M00000020", "QR0M00051208",
        "QW0M0000000A", "QW0M0001600A", "QW0M0003200A", "QW0M0004800A",
        "QT00AD000000", "QT00AD000020", "QT005D000040",
    };
    EXPECT_EQ(fields, expected);
}

TEST_F(KvMcSerial, BitsOfRelaysAndWords) {
    openKv(PROTOCOL_KV_MC_SERIAL_CRLF, 2000);
    respond([](const std::string& r) { return ackOrWords(r, "8001"); });
    ASSERT_EQ(PLC_SetBitDevice(0, kDM, 100, 3), RESULT_OK);
    // R1F is bit 15 of the word at R10 (0x8001: on), so it is reset.
    ASSERT_EQ(PLC_ReverseBitDevice(0, kR, 0x1F, 0), RESULT_OK);
    ASSERT_EQ(PLC_ResetBitDevice(0, kCR, 0x12, 0), RESULT_OK);
    std::vector<std::string> sent;
    for (const std::string& r : requests()) sent.push_back(r.substr(5, r.size() - 7));
    const std::vector<std::string> expected = {
        "QR0D00010001", "QW0D000100018009", "QR0X00001001", "JW0X00001F010", "JW0B010012010",
    };
    EXPECT_EQ(sent, expected);
}

TEST_F(KvMcSerial, Answers) {
    std::uint16_t v[2] = {};
    const struct {
        const char* what;
        SerialBytes answer;
        ResultCode result;
    } cases[] = {
        {"data with sum check", dataAnswer("12340005", true), RESULT_OK},
        {"too few data", dataAnswer("1234", true), RESULT_SHORT_RESPONSE},
        {"wrong sum check", kStx + "00FF12340005" + kEtx + "00" + kCrLf, RESULT_SHORT_RESPONSE},
        {"NAK with end code 0F", kNak + "00FF0F" + kCrLf, 0x0000000Fu},
        {"NAK whose end code reads as 0", kNak + "00FF00" + kCrLf, RESULT_BAD_RESPONSE},
    };
    for (const auto& c : cases) {
        openKv(PROTOCOL_KV_MC_SERIAL_CRLF, 1000);
        respond([&](const std::string&) { return c.answer; });
        EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 2, v, nullptr), c.result) << c.what;
        stopResponder();
        PLC_Close(0);
        resetResponder();
    }
    EXPECT_EQ(v[0], 0x1234);
    EXPECT_EQ(v[1], 0x0005);
}

TEST_F(KvMcSerial, EndRulesOfTheReducedLine) {
    const SerialBytes data = kStx + "00FF1234" + kEtx;
    const struct {
        const char* what;
        int protocol;
        int noSum;
        SerialBytes bytes;
        EndVerdict verdict;
        int sumAt;
    } cases[] = {
        {"ACK at its length", PROTOCOL_KV_MC_SERIAL, 0, kAck + "00FF", EndVerdict::Complete, -1},
        {"ACK past its length", PROTOCOL_KV_MC_SERIAL, 0, kAck + "00FF0", EndVerdict::More, -1},
        {"ACK with CR LF", PROTOCOL_KV_MC_SERIAL_CRLF, 0, kAck + "00FF" + kCrLf,
         EndVerdict::Complete, -1},
        {"NAK at its length", PROTOCOL_KV_MC_SERIAL, 0, kNak + "00FF0F", EndVerdict::Complete, -1},
        {"NAK with CR LF", PROTOCOL_KV_MC_SERIAL_CRLF, 0, kNak + "00FF0F" + kCrLf,
         EndVerdict::Complete, -1},
        // No "GG" answer on this line: its ETX may still be followed by a sum check.
        {"STX GG ETX", PROTOCOL_KV_MC_SERIAL, 0, kStx + "0GG" + kEtx, EndVerdict::Plausible, -1},
        {"data, ETX last", PROTOCOL_KV_MC_SERIAL, 0, data, EndVerdict::Plausible, -1},
        {"data, ETX last, no sum check", PROTOCOL_KV_MC_SERIAL, 1, data, EndVerdict::Complete, -1},
        {"data and sum check", PROTOCOL_KV_MC_SERIAL, 0, data + "B9", EndVerdict::Complete, 10},
        {"data, sum check, CR LF", PROTOCOL_KV_MC_SERIAL_CRLF, 0, data + "B9" + kCrLf,
         EndVerdict::Complete, 10},
        {"data, CR LF, no sum check", PROTOCOL_KV_MC_SERIAL_CRLF, 1, data + kCrLf,
         EndVerdict::Complete, -1},
        {"data, ETX, no CR LF yet", PROTOCOL_KV_MC_SERIAL_CRLF, 0, data + "B9", EndVerdict::More,
         -1},
        // No DLE ETX trailer on this line.
        {"binary frame", PROTOCOL_KV_MC_SERIAL, 0,
         SerialBytes{0x10, 0x02, 0x12, 0x00, 0xF8, 0x00, 0x00, 0xFF, 0xFF, 0x03,
                     0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x64, 0x00, 0x10, 0x03},
         EndVerdict::More, -1},
    };
    for (const auto& c : cases) {
        g_config[0].Protocol = c.protocol;
        g_mc[0].NoSumCheckFlag = c.noSum;
        McSerialLine line;
        ASSERT_TRUE(kvMcSerialLine(0, &line));
        const McSerialEnd end = mcSerialEnd(line, c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(end.verdict, c.verdict) << c.what;
        EXPECT_EQ(end.sumAt, c.sumAt) << c.what;
    }
    g_config[0].Protocol = PROTOCOL_MC_3E;
    McSerialLine line;
    EXPECT_FALSE(kvMcSerialLine(0, &line));
}

TEST_F(KvMcSerial, AnswerBeginningWithDleIsGivenUpAfter100Ms) {
    openKv(PROTOCOL_KV_MC_SERIAL_CRLF, 3000);
    respond([](const std::string&) { return SerialBytes{0x10, 0x02, 0x12, 0x00, 0xF8, 0x00}; });
    std::uint16_t v[1];
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 1, v, nullptr), RESULT_SHORT_RESPONSE);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
    EXPECT_GE(ms, 90);
    EXPECT_LT(ms, 2000);  // well before the 3000 ms time-out
}

}  // namespace
