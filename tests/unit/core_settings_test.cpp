// The settings exports: defaults after load, the storage rules of every setter, the
// refusal while open, and the channel-index rule.
#include <cstring>
#include <functional>
#include <string>

#include "core_fixture.h"

namespace {

using Getter = std::int32_t(PLCWIRE_CALL*)(std::int32_t);
using Setter = void(PLCWIRE_CALL*)(std::int32_t, std::int32_t);

// Checks the settings exports of a channel, mostly from one table. Each row names a getter and
// setter pair, a value to write and the value expected back, and the table is run twice: on a
// closed channel and on one that markOpen flags as open. The remaining tests cover the defaults
// that the table builds on, the mapping of bad channel numbers, and the text settings with their
// buffer limits. All of them rely on libraryLoad to bring the channels back to their defaults.
struct Rule {
    const char* name;
    Getter get;
    Setter set;
    std::int32_t value;
    std::int32_t stored;  // what the getter returns afterwards (from the defaults)
    // True means that an open channel keeps its old value. False means that the stored value above
    // applies whether the channel is open or not.
    bool refusedWhileOpen;
};

// Out-of-range values meet one of three rules. Masking keeps the low bits, so 70000 becomes 70000
// - 65536 = 4464 and -1 becomes 65535. Clamping moves to the nearest limit, so COMPort 300 becomes
// 256. Ignoring leaves the default, so BaudRate 9601 still reads 115200. Flags turn a nonzero
// value into 1.
const Rule kRules[] = {
    {"Timeout mask", getTimeout, setTimeout, 70000, 4464, false},
    {"Timeout -1", getTimeout, setTimeout, -1, 65535, false},
    {"Timeout 0", getTimeout, setTimeout, 0, 0, false},
    {"PLCVender 3", getPLCVender, setPLCVender, 3, 3, true},
    {"PLCVender 4 ignored", getPLCVender, setPLCVender, 4, 0, true},
    {"PLCVender -1 ignored", getPLCVender, setPLCVender, -1, 0, true},
    {"Protocol 14", getProtocol, setProtocol, 14, 14, true},
    {"Protocol 15 ignored", getProtocol, setProtocol, 15, 1, true},
    {"Protocol -1 ignored", getProtocol, setProtocol, -1, 1, true},
    {"MCFormat 0 clamps", getMCFormat, setMCFormat, 0, 1, true},
    {"MCFormat 9 clamps", getMCFormat, setMCFormat, 9, 5, true},
    {"MCFormat 2", getMCFormat, setMCFormat, 2, 2, true},
    {"IsUDP 7", getIsUDP, setIsUDP, 7, 1, true},
    {"IsUDP 0", getIsUDP, setIsUDP, 0, 0, true},
    {"IsAscii -5", getIsAscii, setIsAscii, -5, 1, true},
    {"PortNumber mask", getPortNumber, setPortNumber, 70000, 4464, true},
    {"BindPort mask", getBindPort, setBindPort, 0x12345, 0x2345, true},
    {"COMPort 0 clamps", getCOMPort, setCOMPort, 0, 1, true},
    {"COMPort 300 clamps", getCOMPort, setCOMPort, 300, 256, true},
    {"BaudRate 9600", getBaudRate, setBaudRate, 9600, 9600, true},
    {"BaudRate 256000", getBaudRate, setBaudRate, 256000, 256000, true},
    {"BaudRate 110 ignored", getBaudRate, setBaudRate, 110, 115200, true},
    {"BaudRate 9601 ignored", getBaudRate, setBaudRate, 9601, 115200, true},
    {"Parity 4", getParity, setParity, 4, 4, true},
    {"Parity 5 ignored", getParity, setParity, 5, 0, true},
    {"DataBit 7", getDataBit, setDataBit, 7, 7, true},
    {"DataBit 4 ignored", getDataBit, setDataBit, 4, 8, true},
    {"DataBit 9 ignored", getDataBit, setDataBit, 9, 8, true},
    {"StopBit 2", getStopBit, setStopBit, 2, 2, true},
    {"StopBit 3 ignored", getStopBit, setStopBit, 3, 0, true},
    {"IsLogging 9", getIsLogging, setIsLogging, 9, 1, false},
    // Protocol records: masked or ignored, never refused while open.
    {"AccessStnType 2", getAccessStnType, setAccessStnType, 2, 2, false},
    {"AccessStnType 3 ignored", getAccessStnType, setAccessStnType, 3, 0, false},
    {"AccessStnType -1 ignored", getAccessStnType, setAccessStnType, -1, 0, false},
    {"NetworkNumber mask", getNetworkNumber, setNetworkNumber, 0x1FF, 0xFF, false},
    {"PCNumber mask", getPCNumber, setPCNumber, 0x1FF, 0xFF, false},
    {"RequestIONo mask", getRequestIONo, setRequestIONo, 0x400, 0, false},
    {"RequestStnNo mask", getRequestStnNo, setRequestStnNo, 33, 1, false},
    {"CpuWatchTimer mask", getCpuWatchTimer, setCpuWatchTimer, 0x12345, 0x2345, false},
    {"StnNoC24 mask", getStnNoC24, setStnNoC24, 0x25, 5, false},
    {"NoSumCheckFlag 5", getNoSumCheckFlag, setNoSumCheckFlag, 5, 1, false},
    {"GCT 7", getGCT, setGCT, 7, 7, false},
    {"GCT 3 ignored", getGCT, setGCT, 3, 2, false},
    {"DNA mask", getDNA, setDNA, 0x85, 5, false},
    {"DA1 mask", getDA1, setDA1, 0x1FE, 0xFE, false},
    {"DA2 mask", getDA2, setDA2, 0x101, 1, false},
    {"SNA mask", getSNA, setSNA, 0x80, 0, false},
    {"SA1 mask", getSA1, setSA1, 0x1AB, 0xAB, false},
    {"SA2 mask", getSA2, setSA2, 0x1CD, 0xCD, false},
    {"UnitNumber mask", getUnitNumber, setUnitNumber, 33, 1, false},
    {"ResponseWaitTime mask", getResponseWaitTime, setResponseWaitTime, 0x1A, 0x0A, false},
    {"CPUNumber 4", getCPUNumber, setCPUNumber, 4, 4, false},
    {"CPUNumber 5 ignored", getCPUNumber, setCPUNumber, 5, 1, false},
    {"CPUNumber 0 ignored", getCPUNumber, setCPUNumber, 0, 1, false},
    {"StationNo any", getStationNo, setStationNo, -77, -77, false},
    {"WaitTimer mask", getWaitTimer, setWaitTimer, 0x1F, 0x0F, false},
};

}  // namespace

// The ignored rows of kRules expect these same values, for example 115200 for BaudRate and 2 for
// GCT. A changed default has to be changed in both places.
TEST_F(CoreTest, DefaultsOfEveryChannelAfterLoad) {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(getTimeout(ch), 5000);
        EXPECT_EQ(getPLCVender(ch), 0);
        EXPECT_EQ(getProtocol(ch), 1);
        EXPECT_EQ(getMCFormat(ch), 4);
        EXPECT_EQ(getIsUDP(ch), 1);
        EXPECT_EQ(getIsAscii(ch), 0);
        EXPECT_EQ(getPortNumber(ch), 5000);
        EXPECT_EQ(getBindPort(ch), 0);
        EXPECT_EQ(getCOMPort(ch), 1);
        EXPECT_EQ(getBaudRate(ch), 115200);
        EXPECT_EQ(getParity(ch), 0);
        EXPECT_EQ(getDataBit(ch), 8);
        EXPECT_EQ(getStopBit(ch), 0);
        EXPECT_EQ(getIsLogging(ch), 0);
        EXPECT_EQ(GetLastProcesssingTime(ch), 0);
        EXPECT_EQ(PLC_IsOpen(ch), 0);
        // Room for 20 characters and the terminator, the most that getIPAddress writes.
        char ip[21];
        getIPAddress(ch, ip);
        // The default address is not pinned to a value, it just has to parse: 0xFFFFFFFF is what
        // unparsable text yields.
        EXPECT_NE(platParseIPv4(ip), 0xFFFFFFFFu) << ip;
        // Starts as "x" so that a getter which wrote nothing would fail the comparison with the
        // empty string.
        char bind[133] = "x";
        getBindAdapter(ch, bind);
        EXPECT_STREQ(bind, "");
        EXPECT_EQ(getAccessStnType(ch), 0);
        EXPECT_EQ(getNetworkNumber(ch), 0);
        EXPECT_EQ(getPCNumber(ch), 255);
        EXPECT_EQ(getRequestIONo(ch), 1023);
        EXPECT_EQ(getRequestStnNo(ch), 0);
        EXPECT_EQ(getCpuWatchTimer(ch), 20);
        EXPECT_EQ(getStnNoC24(ch), 0);
        EXPECT_EQ(getNoSumCheckFlag(ch), 0);
        EXPECT_EQ(getGCT(ch), 2);
        // These settings share the default 0 and the same getter signature, so one loop covers
        // them.
        for (Getter g :
             {getDNA, getDA1, getDA2, getSNA, getSA1, getSA2, getUnitNumber, getResponseWaitTime}) {
            EXPECT_EQ(g(ch), 0);
        }
        EXPECT_EQ(getCPUNumber(ch), 1);
        EXPECT_EQ(getStationNo(ch), 1);
        EXPECT_EQ(getWaitTimer(ch), 0);
        // A zero isOpen says nothing about the handles, so both are checked for their invalid
        // markers as well.
        EXPECT_EQ(g_state[ch].socket, kInvalidSocket);
        EXPECT_EQ(g_state[ch].serialHandle, kInvalidSerial);
    }
}

TEST_F(CoreTest, SetterRulesOnAClosedChannel) {
    for (const Rule& r : kRules) {
        SCOPED_TRACE(r.name);
        // Reloading for each row keeps rows independent. Without it "PLCVender 4 ignored" would
        // find the 3 left by the row before it and not the default 0.
        libraryLoad();
        r.set(3, r.value);
        EXPECT_EQ(r.get(3), r.stored);
        // Channels 0 and 1 were not written and start out equal, so a setter that strayed into one
        // of them makes them differ.
        EXPECT_EQ(r.get(0), r.get(1)) << "another channel changed";
    }
}

TEST_F(CoreTest, GeneralSettersAreRefusedWhileOpenExceptTimeoutAndLogging) {
    for (const Rule& r : kRules) {
        SCOPED_TRACE(r.name);
        libraryLoad();
        // Has to be read before the channel is marked open and written, since it is the value a
        // refused setter must leave behind.
        const std::int32_t before = r.get(2);
        markOpen(2, true);
        r.set(2, r.value);
        // Rows that store something other than the default carry the proof: "PLCVender 3" must
        // still read 0 here, while "Timeout mask" must read 4464.
        EXPECT_EQ(r.get(2), r.refusedWhileOpen ? before : r.stored);
        // Clears the flag again, so that neither the next row nor the closing of channels in
        // TearDown meets an open channel that has no transport behind it.
        markOpen(2, false);
    }
}

TEST_F(CoreTest, ChannelIndexOutsideRangeIsChannelZero) {
    // Bad indexes are not wrapped around: 9 has to land on channel 0, where a remainder by eight
    // would give channel 1. Setters and getters apply the same rule, so a value written through 9
    // can be read through -1 or 8.
    setTimeout(9, 1234);
    EXPECT_EQ(getTimeout(0), 1234);
    EXPECT_EQ(getTimeout(-1), 1234);
    EXPECT_EQ(getTimeout(8), 1234);
    setIsAscii(-7, 1);
    EXPECT_EQ(getIsAscii(0), 1);
    EXPECT_EQ(getIsAscii(100), 1);
    setPCNumber(8, 7);
    EXPECT_EQ(getPCNumber(0), 7);
    EXPECT_EQ(getPCNumber(-1), 7);
    setGCT(8, 7);
    EXPECT_EQ(getGCT(0), 7);
    EXPECT_EQ(GetLastProcesssingTime(12), GetLastProcesssingTime(0));
    EXPECT_EQ(PLC_IsOpen(-3), PLC_IsOpen(0));
}

TEST_F(CoreTest, TextSettingsAreCutAndCopiedWithinTheirSizes) {
    const std::string ip25 = "1234567890123456789012345";
    setIPAddress(1, ip25.c_str());
    char out[64];
    // The filler shows how far the getter wrote. Bytes 0 to 20 belong to it, and index 21 is the
    // first that must keep its '#'.
    std::memset(out, '#', sizeof out);
    getIPAddress(1, out);
    EXPECT_EQ(std::string(out), ip25.substr(0, 20));
    EXPECT_EQ(out[21], '#') << "getIPAddress wrote past 21 bytes";

    setIPAddress(1, nullptr);
    getIPAddress(1, out);
    EXPECT_EQ(std::string(out), ip25.substr(0, 20)) << "a null pointer must be ignored";

    const std::string long200(200, 'a');
    setBindAdapter(1, long200.c_str());
    char bind[200];
    std::memset(bind, '#', sizeof bind);
    getBindAdapter(1, bind);
    EXPECT_EQ(std::string(bind), long200.substr(0, 132));
    EXPECT_EQ(bind[133], '#') << "getBindAdapter wrote past 133 bytes";
    // Null means something different here than for the IP address: it clears the adapter text,
    // where setIPAddress keeps the old one.
    setBindAdapter(1, nullptr);
    getBindAdapter(1, bind);
    EXPECT_STREQ(bind, "");

    // Refused while open.
    setIPAddress(1, "10.0.0.1");
    markOpen(1, true);
    setIPAddress(1, "10.0.0.2");
    setBindAdapter(1, "eth0");
    markOpen(1, false);
    getIPAddress(1, out);
    EXPECT_STREQ(out, "10.0.0.1");
    // Still empty from the null call above, which shows that "eth0" was refused.
    getBindAdapter(1, bind);
    EXPECT_STREQ(bind, "");
}

TEST_F(CoreTest, NullBuffersOfTheTextGettersAreIgnored) {
    // There is no value to compare. The test passes if the three calls return without writing
    // through the null pointer.
    getIPAddress(0, nullptr);
    getBindAdapter(0, nullptr);
    getAdapterNameList(nullptr);
    SUCCEED();
}
