// The Host Link driver through the exports against the Host Link controller on a
// pseudo-terminal: every answer fault gives its code and the next operation reads correct
// data; unit numbers and a zero time-out.
#include <gtest/gtest.h>
#include <plcwire.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostlink_port.h"
#include "support/sim_client.h"

namespace {

using Words = std::vector<std::uint16_t>;

constexpr int kChannel = 3;
constexpr int kTimeoutMs = 300;
constexpr int kUnit = 7;

class HostLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.ok()) << sim_.lastError();
        std::string error;
        id_ = newHostLinkOnPty(sim_, kUnit, error);
        ASSERT_GE(id_, 0) << error;
        setPLCVender(kChannel, VENDOR_OMRON);
        setProtocol(kChannel, PROTOCOL_FINS_HOST_LINK);
        setCOMPort(kChannel, kHostLinkCom);
        setBaudRate(kChannel, 9600);
        setTimeout(kChannel, kTimeoutMs);
        setUnitNumber(kChannel, kUnit);
        setResponseWaitTime(kChannel, 3);
        setDNA(kChannel, 0);
        setDA1(kChannel, 0);
        ASSERT_EQ(PLC_Open(kChannel), RESULT_OK);
        ASSERT_TRUE(sim_.memWrite(id_, "D", 10, {0x1111, 0x2222, 0x3333}));
    }

    void TearDown() override {
        PLC_Close(kChannel);
        if (id_ >= 0) sim_.close(id_);
    }

    void set(const std::string& words) { ASSERT_TRUE(sim_.set(id_, words)) << sim_.lastError(); }
    std::string engineFaults() { return sim_.command("set " + std::to_string(id_) + " faults"); }
    std::string transportFaults() { return sim_.command("faults " + std::to_string(id_)); }

    // The operation that follows every fault: it must read what the controller holds.
    void expectCorrectRead() {
        Words values(3, 0);
        std::int32_t done = -1;
        EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 10, 3, values.data(), &done), RESULT_OK);
        EXPECT_EQ(values, (Words{0x1111, 0x2222, 0x3333}));
        EXPECT_EQ(done, 3);
    }

    SimClient sim_;
    int id_ = -1;
};

TEST_F(HostLink, EveryAnswerFaultGivesItsCodeAndTheNextReadIsCorrect) {
    struct Case {
        const char* command;  // "set" words of the engine, or "fault" words of the transport
        bool transport;
        bool multipleRead;  // the operation hit is a random read rather than a block read
        std::uint32_t result;
        const char* fired;  // what the simulator's record shows once the fault fired
    };
    const Case cases[] = {
        {"fcs once", false, false, RESULT_SUM_CHECK_ERROR, "fcs=off:1"},
        {"lowerfcs once", false, false, RESULT_SUM_CHECK_ERROR, "lowerfcs=off:1"},
        {"noend once", false, false, RESULT_NO_RESPONSE, "noend=off:1"},
        {"unit once", false, false, RESULT_BAD_RESPONSE, "unit=off:1"},
        {"icf once", false, false, RESULT_BAD_RESPONSE, "icf=off:1"},
        {"endcode 1103 once", false, false, 0x00001103, "endcode=off:1"},
        {"fewdata once", false, false, RESULT_SHORT_RESPONSE, "fewdata=off:1"},
        {"elem4 DC once", false, true, RESULT_SHORT_RESPONSE, "elem4=off:1"},
        {"silent once", true, false, RESULT_NO_RESPONSE, "silent"},
        {"dribble 1 once", true, false, RESULT_OK, "dribble_1"},
    };
    const PlcDeviceEntry list[] = {{106, 10, 0}, {106, 11, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        set("clear");
        sim_.clear(id_);
        if (k.transport) {
            ASSERT_TRUE(sim_.fault(id_, k.command)) << sim_.lastError();
        } else {
            set(k.command);
        }
        Words values(3, 0);
        std::int32_t done = -1;
        const std::uint32_t result =
            k.multipleRead ? PLC_ReadDeviceRandom(kChannel, list, 2, values.data(), &done)
                           : PLC_ReadDeviceBlock(kChannel, 106, 10, 3, values.data(), &done);
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(done, result == RESULT_OK ? (k.multipleRead ? 2 : 3) : 0);
        const std::string record = k.transport ? transportFaults() : engineFaults();
        EXPECT_NE(record.find(k.fired), std::string::npos) << record;
        expectCorrectRead();
    }
}

TEST_F(HostLink, LongFormRoundTripsWithEveryNetworkField) {
    setDNA(kChannel, 0x12);
    setDA1(kChannel, 0x34);
    setDA2(kChannel, 0x56);
    setSNA(kChannel, 0x05);
    setSA1(kChannel, 0x0A);
    setSA2(kChannel, 0x0B);
    setGCT(kChannel, 2);
    const Words written = {0xFFFE, 0x8000, 0x0001};
    ASSERT_EQ(PLC_WriteDeviceBlock(kChannel, 106, 40, 3, written.data(), nullptr), RESULT_OK);
    Words read(3, 0);
    ASSERT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 40, 3, read.data(), nullptr), RESULT_OK);
    EXPECT_EQ(read, written);
    const auto frames = sim_.frames(id_);
    ASSERT_EQ(frames.size(), 2u);
    const std::string write(frames[0].begin(), frames[0].end());
    EXPECT_EQ(write.substr(0, 30), "@07FA3800007123456050A0B000102");
    EXPECT_EQ(write.substr(30, 12 + 12), "820028000003FFFE80000001");
}

TEST_F(HostLink, ControllerOfAnotherUnitStaysSilent) {
    setUnitNumber(kChannel, kUnit + 1);
    std::uint16_t value = 0;
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 10, 1, &value, nullptr), RESULT_NO_RESPONSE);
    setUnitNumber(kChannel, kUnit);
    expectCorrectRead();
}

TEST_F(HostLink, ZeroTimeoutSendsButNeverWaits) {
    setTimeout(kChannel, 0);
    std::uint16_t value = 0;
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 10, 1, &value, nullptr), RESULT_NO_RESPONSE);
    // The request went out; its answer, too late, waits in the port and is discarded
    // before the next request.
    for (int i = 0; i < 100 && sim_.answers(id_).empty(); ++i) platSleepMs(10);
    EXPECT_EQ(sim_.frames(id_).size(), 1u);
    // A pseudo-terminal hands bytes on after a delay that a loaded machine stretches.
    platSleepMs(250);
    setTimeout(kChannel, kTimeoutMs);
    expectCorrectRead();
}

TEST_F(HostLink, FloodWithoutTerminatorEndsAtTheFullBuffer) {
    setTimeout(kChannel, 5000);
    ASSERT_TRUE(sim_.fault(id_, "garbage 6000 once"));
    std::uint16_t value = 0;
    const std::uint32_t started = platTickMs();
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 10, 1, &value, nullptr), RESULT_NO_RESPONSE);
    // 4096 characters end the wait long before the time-out.
    EXPECT_LT(platTickMs() - started, 3000u);
    // The rest of the flood arrives and is discarded before the next request; a
    // pseudo-terminal hands on what lies beyond its first 4 KiB only as the reader makes
    // room, after a delay that a loaded machine stretches.
    platSleepMs(250);
    expectCorrectRead();
}

}  // namespace
