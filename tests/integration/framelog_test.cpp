// The frame log through the exports: an operation on a logging channel writes its frames to
// the channel's hourly file in the library's own folder.
#include <gtest/gtest.h>
#include <plcwire.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "support/sim_client.h"

namespace {

constexpr int kCh = 5;

// The log file of channel kCh for the local hour of `t`.
std::string logPath(const std::string& folder, std::time_t t) {
    std::tm local = *std::localtime(&t);
    char name[64];
    std::snprintf(name, sizeof name, "CN%d_%04d%02d%02d_%02d.log", kCh, local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour);
    return folder + "/" + name;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(FrameLog, AnOperationLogsItsRequestAndAnswerBesideTheLibrary) {
    // The folder of the library under test (set by the test harness).
    const char* folder = std::getenv("PLCWIRE_LIBRARY_DIR");
    if (folder == nullptr || folder[0] == '\0') GTEST_SKIP() << "PLCWIRE_LIBRARY_DIR not set";
    SimClient sim;
    ASSERT_TRUE(sim.ok()) << sim.lastError();
    const SimClient::Instance inst = sim.newMc("3e", "binary", false);
    ASSERT_TRUE(inst.valid()) << sim.lastError();
    ASSERT_TRUE(sim.memWrite(inst.id, "D", 100, {0x1234}));

    setPLCVender(kCh, VENDOR_MITSUBISHI);
    setProtocol(kCh, PROTOCOL_MC_3E);
    setIsUDP(kCh, 1);
    setIsAscii(kCh, 0);
    setIPAddress(kCh, "127.0.0.1");
    setPortNumber(kCh, inst.port);
    setTimeout(kCh, 2000);
    const std::time_t before = std::time(nullptr);
    for (std::time_t t : {before, before + 3600}) std::remove(logPath(folder, t).c_str());
    ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
    setIsLogging(kCh, 1);  // taken even on an open channel
    std::uint16_t value = 0;
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, 9, 100, 1, &value, nullptr), RESULT_OK);
    setIsLogging(kCh, 0);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, 9, 100, 1, &value, nullptr), RESULT_OK);
    PLC_Close(kCh);
    sim.close(inst.id);
    const std::time_t after = std::time(nullptr);

    std::string text = readAll(logPath(folder, before));
    if (text.empty()) text = readAll(logPath(folder, after));  // the hour turned meanwhile
    std::remove(logPath(folder, before).c_str());
    std::remove(logPath(folder, after).c_str());
    // Exactly one request and one answer: the second read ran with logging off.
    const std::string request =
        "50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 01 00 (21byte)";
    const std::string answer = "D0 00 00 FF FF 03 00 04 00 00 00 34 12 (13byte)";
    ASSERT_EQ(text.size(), 2 * 19 + request.size() + answer.size() + 2) << text;
    EXPECT_EQ(text.substr(12, 7), " Send: ");
    EXPECT_EQ(text.substr(19, request.size() + 1), request + "\n");
    const std::size_t second = 19 + request.size() + 1;
    EXPECT_EQ(text.substr(second + 12, 7), " Recv: ");
    EXPECT_EQ(text.substr(second + 19), answer + "\n");
}
