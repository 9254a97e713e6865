// Loads plcwire.dll the way a Windows host does (LoadLibraryA, GetProcAddress by name) and
// checks, through stdcall calls only, that every export is there, that every channel has
// its defaults after load, and a table of settings rules.
//
// Prints one line per failed check and a closing "N passed, M failed"; exits nonzero on
// any failure.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "plcwire.h"

namespace {

// Every export of plcwire.dll, as the public header declares it.
// clang-format off
#define PLCWIRE_EXPORTS(X) \
    X(getTimeout) \
    X(setTimeout) \
    X(getPLCVender) \
    X(setPLCVender) \
    X(getProtocol) \
    X(setProtocol) \
    X(getMCFormat) \
    X(setMCFormat) \
    X(getIsUDP) \
    X(setIsUDP) \
    X(getIsAscii) \
    X(setIsAscii) \
    X(getPortNumber) \
    X(setPortNumber) \
    X(getIPAddress) \
    X(setIPAddress) \
    X(getBindAdapter) \
    X(setBindAdapter) \
    X(getBindPort) \
    X(setBindPort) \
    X(getCOMPort) \
    X(setCOMPort) \
    X(getBaudRate) \
    X(setBaudRate) \
    X(getParity) \
    X(setParity) \
    X(getDataBit) \
    X(setDataBit) \
    X(getStopBit) \
    X(setStopBit) \
    X(getIsLogging) \
    X(setIsLogging) \
    X(getAdapterNumber) \
    X(getAdapterNameList) \
    X(getIsAvailableCOM) \
    X(GetLastProcesssingTime) \
    X(PLC_IsOpen) \
    X(PLC_Open) \
    X(PLC_Close) \
    X(PLC_ReadDeviceBlock) \
    X(PLC_WriteDeviceBlock) \
    X(PLC_SetBitDevice) \
    X(PLC_ResetBitDevice) \
    X(PLC_ReverseBitDevice) \
    X(PLC_ReadDeviceRandom) \
    X(PLC_WriteDeviceRandom) \
    X(PLC_ReadBuffer) \
    X(PLC_WriteBuffer) \
    X(PLC_GetCpuType) \
    X(getAccessStnType) \
    X(setAccessStnType) \
    X(getNetworkNumber) \
    X(setNetworkNumber) \
    X(getPCNumber) \
    X(setPCNumber) \
    X(getRequestIONo) \
    X(setRequestIONo) \
    X(getRequestStnNo) \
    X(setRequestStnNo) \
    X(getCpuWatchTimer) \
    X(setCpuWatchTimer) \
    X(getStnNoC24) \
    X(setStnNoC24) \
    X(getNoSumCheckFlag) \
    X(setNoSumCheckFlag) \
    X(getGCT) \
    X(setGCT) \
    X(getDNA) \
    X(setDNA) \
    X(getDA1) \
    X(setDA1) \
    X(getDA2) \
    X(setDA2) \
    X(getSNA) \
    X(setSNA) \
    X(getSA1) \
    X(setSA1) \
    X(getSA2) \
    X(setSA2) \
    X(getUnitNumber) \
    X(setUnitNumber) \
    X(getResponseWaitTime) \
    X(setResponseWaitTime) \
    X(getCPUNumber) \
    X(setCPUNumber) \
    X(getStationNo) \
    X(setStationNo) \
    X(getWaitTimer) \
    X(setWaitTimer)
// clang-format on

#define COUNT_ONE(name) +1
// The macro turns each listed name into +1, so the constant becomes 0 +1 +1 and so on. A new
// export needs a line in the list and a higher number in the assertion.
constexpr int kExportCount = 0 PLCWIRE_EXPORTS(COUNT_ONE);
static_assert(kExportCount == 89, "the export list names every export of the header");

// One typed pointer per export; decltype takes the header's own signature, stdcall included.
struct Exports {
// The leading :: makes decltype look at the header's function and not at the member of the same
// name being declared. decltype does not evaluate its operand, so nothing here links against the
// DLL.
#define DECLARE_POINTER(name) decltype(&::name) name = nullptr;
    PLCWIRE_EXPORTS(DECLARE_POINTER)
};
// Holds null pointers until resolveAll has filled it; the checks call through it without testing.
Exports dll;

int g_passed = 0;
int g_failed = 0;

// Declared apart from its definition because GCC does not accept the attribute on a definition in
// this position. It lets the compiler compare the format with the arguments.
void check(bool ok, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A failed check is printed and counted but stops nothing, so callers return by themselves when
// later steps depend on the result.
void check(bool ok, const char* format, ...) {
    if (ok) {
        ++g_passed;
        return;
    }
    ++g_failed;
    std::printf("FAIL: ");
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
}

// The search goes on after a missing name, so one run reports all missing exports. The result
// false keeps main from calling through a null pointer.
bool resolveAll(HMODULE module) {
    bool all = true;
// The name is looked up as the header spells it, without stdcall decoration, so an export under a
// decorated name counts as missing. The step through void* avoids a warning about casting between
// unrelated function types.
#define RESOLVE(name)                                            \
    dll.name = reinterpret_cast<decltype(&::name)>(              \
        reinterpret_cast<void*>(GetProcAddress(module, #name))); \
    check(dll.name != nullptr, "export %s not found", #name);    \
    all = all && dll.name != nullptr;
    PLCWIRE_EXPORTS(RESOLVE)
    return all;
}

using Getter = std::int32_t(PLCWIRE_CALL*)(std::int32_t);
using Setter = void(PLCWIRE_CALL*)(std::int32_t, std::int32_t);

// Ties a getter and setter pair to the name that the rules use to find it.
struct IntSetting {
    const char* name;
    Getter get;
    Setter set;
    std::int32_t defaultValue;
};

// Every integer setting with its default after load, general and per protocol family.
std::size_t intSettings(IntSetting* out) {
    // Built anew on each call and not as a static table, because the pointers in dll have values
    // only after resolveAll.
    const IntSetting all[] = {
        {"Timeout", dll.getTimeout, dll.setTimeout, 5000},
        {"PLCVender", dll.getPLCVender, dll.setPLCVender, 0},
        {"Protocol", dll.getProtocol, dll.setProtocol, 1},
        {"MCFormat", dll.getMCFormat, dll.setMCFormat, 4},
        {"IsUDP", dll.getIsUDP, dll.setIsUDP, 1},
        {"IsAscii", dll.getIsAscii, dll.setIsAscii, 0},
        {"PortNumber", dll.getPortNumber, dll.setPortNumber, 5000},
        {"BindPort", dll.getBindPort, dll.setBindPort, 0},
        {"COMPort", dll.getCOMPort, dll.setCOMPort, 1},
        {"BaudRate", dll.getBaudRate, dll.setBaudRate, 115200},
        {"Parity", dll.getParity, dll.setParity, 0},
        {"DataBit", dll.getDataBit, dll.setDataBit, 8},
        {"StopBit", dll.getStopBit, dll.setStopBit, 0},
        {"IsLogging", dll.getIsLogging, dll.setIsLogging, 0},
        {"AccessStnType", dll.getAccessStnType, dll.setAccessStnType, 0},
        {"NetworkNumber", dll.getNetworkNumber, dll.setNetworkNumber, 0},
        {"PCNumber", dll.getPCNumber, dll.setPCNumber, 255},
        {"RequestIONo", dll.getRequestIONo, dll.setRequestIONo, 1023},
        {"RequestStnNo", dll.getRequestStnNo, dll.setRequestStnNo, 0},
        {"CpuWatchTimer", dll.getCpuWatchTimer, dll.setCpuWatchTimer, 20},
        {"StnNoC24", dll.getStnNoC24, dll.setStnNoC24, 0},
        {"NoSumCheckFlag", dll.getNoSumCheckFlag, dll.setNoSumCheckFlag, 0},
        {"GCT", dll.getGCT, dll.setGCT, 2},
        {"DNA", dll.getDNA, dll.setDNA, 0},
        {"DA1", dll.getDA1, dll.setDA1, 0},
        {"DA2", dll.getDA2, dll.setDA2, 0},
        {"SNA", dll.getSNA, dll.setSNA, 0},
        {"SA1", dll.getSA1, dll.setSA1, 0},
        {"SA2", dll.getSA2, dll.setSA2, 0},
        {"UnitNumber", dll.getUnitNumber, dll.setUnitNumber, 0},
        {"ResponseWaitTime", dll.getResponseWaitTime, dll.setResponseWaitTime, 0},
        {"CPUNumber", dll.getCPUNumber, dll.setCPUNumber, 1},
        {"StationNo", dll.getStationNo, dll.setStationNo, 1},
        {"WaitTimer", dll.getWaitTimer, dll.setWaitTimer, 0},
    };
    // The copy does not know the size of the target, so the caller's array has to hold the whole
    // table; the callers provide 64 places for its 34 entries.
    std::memcpy(out, all, sizeof all);
    return sizeof all / sizeof all[0];
}

// Judges the form and not the values: three dots with digits before, between and after them.
// "1..2.3" fails at the second dot because digits is 0 there, and "1.2.3" fails at the end with
// two dots.
bool isDottedAddress(const char* text) {
    int dots = 0, digits = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '.') {
            if (digits == 0) return false;
            ++dots;
            digits = 0;
        } else if (*p >= '0' && *p <= '9') {
            ++digits;
        } else {
            return false;
        }
    }
    return dots == 3 && digits > 0;
}

// Has to run before any function that calls a setter, since it expects all eight channels as they
// are right after loading.
void checkDefaults() {
    IntSetting settings[64];
    const std::size_t n = intSettings(settings);
    for (int ch = 0; ch < 8; ++ch) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t got = settings[i].get(ch);
            check(got == settings[i].defaultValue, "channel %d: %s after load is %ld, expected %ld",
                  ch, settings[i].name, static_cast<long>(got),
                  static_cast<long>(settings[i].defaultValue));
        }
        char address[21];
        // With the buffer filled with x, a terminator found in it was written by the getter. The
        // memchr test stands first so that isDottedAddress does not run past an unterminated
        // buffer.
        std::memset(address, 'x', sizeof address);
        dll.getIPAddress(ch, address);
        check(std::memchr(address, '\0', sizeof address) != nullptr && isDottedAddress(address),
              "channel %d: default IPAddress is not a dotted IPv4 address", ch);
        // Room for the 132 characters that the setting can hold plus the terminator.
        char adapter[133];
        std::memset(adapter, 'x', sizeof adapter);
        dll.getBindAdapter(ch, adapter);
        check(adapter[0] == '\0', "channel %d: BindAdapter after load is not empty", ch);
        check(dll.GetLastProcesssingTime(ch) == 0, "channel %d: last processing time is not 0", ch);
        check(dll.PLC_IsOpen(ch) == 0, "channel %d: open right after load", ch);
    }
}

// A setter given `value` after the setting held `before` must leave `expected` stored.
struct Rule {
    // Has to match a name in intSettings; an unknown one is reported as a failed check.
    const char* setting;
    std::int32_t before;
    std::int32_t value;
    std::int32_t expected;
};

// Masked values keep their low bits: 70000 - 65536 = 4464, and -1 in 16 bits is 65535. Rows for
// ignored values start from something other than the default, so keeping the old value can be told
// from falling back. The flag rows with 256 and 0x10000 have a zero low byte or low word, so a
// flag cut to fewer bits before the test would give 0.
constexpr Rule kRules[] = {
    // masked
    {"Timeout", 5000, 70000, 4464},
    {"Timeout", 5000, -1, 65535},
    {"Timeout", 5000, 0, 0},
    {"PortNumber", 5000, 70000, 4464},
    {"PortNumber", 5000, -1, 65535},
    {"BindPort", 0, 65536 + 7, 7},
    // clamped
    {"MCFormat", 4, 0, 1},
    {"MCFormat", 4, 9, 5},
    {"MCFormat", 4, -5, 1},
    {"MCFormat", 1, 3, 3},
    {"COMPort", 1, 0, 1},
    {"COMPort", 1, 300, 256},
    {"COMPort", 1, 256, 256},
    {"COMPort", 1, -2, 1},
    // ignored outside their range
    {"Protocol", 2, 15, 2},
    {"Protocol", 2, -1, 2},
    {"Protocol", 2, 14, 14},
    {"PLCVender", 1, 4, 1},
    {"PLCVender", 1, -1, 1},
    {"PLCVender", 1, 3, 3},
    {"BaudRate", 9600, 110, 9600},
    {"BaudRate", 9600, 256000, 256000},
    {"BaudRate", 9600, 300, 300},
    {"BaudRate", 9600, 19201, 9600},
    {"Parity", 2, 5, 2},
    {"Parity", 2, -1, 2},
    {"Parity", 2, 4, 4},
    {"DataBit", 7, 4, 7},
    {"DataBit", 7, 9, 7},
    {"DataBit", 7, 5, 5},
    {"StopBit", 1, 3, 1},
    {"StopBit", 1, -1, 1},
    {"StopBit", 1, 2, 2},
    // flags: nonzero stores 1
    {"IsUDP", 0, 7, 1},
    {"IsUDP", 1, 0, 0},
    {"IsUDP", 0, -1, 1},
    {"IsAscii", 0, 256, 1},
    {"IsLogging", 0, 0x10000, 1},
    // MC settings
    {"AccessStnType", 1, 3, 1},
    {"AccessStnType", 1, -1, 1},
    {"AccessStnType", 1, 2, 2},
    {"NetworkNumber", 0, 0x1FF, 0xFF},
    {"PCNumber", 0, 0x1FE, 0xFE},
    {"RequestIONo", 0, 0x7FF, 0x3FF},
    {"RequestIONo", 0, 0x400, 0},
    {"RequestStnNo", 0, 0x3F, 0x1F},
    {"CpuWatchTimer", 0, 0x12345, 0x2345},
    {"StnNoC24", 0, 0x25, 0x05},
    {"NoSumCheckFlag", 0, 5, 1},
    {"NoSumCheckFlag", 1, 0, 0},
    // FINS settings
    {"GCT", 2, 3, 2},
    {"GCT", 2, 7, 7},
    {"GCT", 7, 2, 2},
    {"DNA", 0, 0xFF, 0x7F},
    {"DA1", 0, 0x1AB, 0xAB},
    {"DA2", 0, 0x1CD, 0xCD},
    {"SNA", 0, 0x80, 0},
    {"SA1", 0, 0x123, 0x23},
    {"SA2", 0, -1, 0xFF},
    {"UnitNumber", 0, 0x3F, 0x1F},
    {"ResponseWaitTime", 0, 0x1F, 0x0F},
    // FA-M3 settings
    {"CPUNumber", 2, 5, 2},
    {"CPUNumber", 2, 0, 2},
    {"CPUNumber", 2, 4, 4},
    {"StationNo", 1, -7, -7},
    {"WaitTimer", 0, 0x13, 3},
};

// The result points into the caller's array and is valid as long as that array; null means that no
// entry has the name.
const IntSetting* findSetting(const IntSetting* settings, std::size_t n, const char* name) {
    for (std::size_t i = 0; i < n; ++i) {
        if (std::strcmp(settings[i].name, name) == 0) return &settings[i];
    }
    return nullptr;
}

void checkRules() {
    IntSetting settings[64];
    const std::size_t n = intSettings(settings);
    for (const Rule& rule : kRules) {
        const IntSetting* s = findSetting(settings, n, rule.setting);
        if (s == nullptr) {
            check(false, "rule names unknown setting %s", rule.setting);
            continue;
        }
        s->set(0, rule.before);
        // Read back first, because a setter that had dropped the starting value would make the
        // result after the second call meaningless.
        const std::int32_t before = s->get(0);
        s->set(0, rule.value);
        const std::int32_t got = s->get(0);
        check(before == rule.before && got == rule.expected,
              "set%s(0, %ld) after %ld stored %ld (held %ld before), expected %ld", rule.setting,
              static_cast<long>(rule.value), static_cast<long>(rule.before), static_cast<long>(got),
              static_cast<long>(before), static_cast<long>(rule.expected));
        // Puts the default back so that rules do not depend on their order and the later checks
        // find channel 0 as after loading.
        s->set(0, s->defaultValue);
    }
}

// Indexes outside 0..7 reach channel 0, for setters and getters alike; other channels keep
// their own values.
void checkChannelIndex() {
    IntSetting settings[64];
    const std::size_t n = intSettings(settings);
    // One setting from the general group and one from the FINS group stand for the rest.
    const IntSetting* timeout = findSetting(settings, n, "Timeout");
    const IntSetting* gct = findSetting(settings, n, "GCT");
    // 8 is the first index past the end and -1 the last before the start; the two extremes would
    // expose arithmetic on the index that overflows.
    const std::int32_t outside[] = {9, -1, 8, INT32_MIN, INT32_MAX};
    for (std::int32_t index : outside) {
        timeout->set(index, 1234);
        check(timeout->get(0) == 1234 && timeout->get(index) == 1234 && timeout->get(1) == 5000,
              "setTimeout(%ld, 1234) did not reach channel 0 alone", static_cast<long>(index));
        // Back to the default, so that the next index has to bring about the change itself and
        // cannot pass on the value left by this one.
        timeout->set(0, 5000);
        gct->set(index, 7);
        check(gct->get(0) == 7 && gct->get(index) == 7 && gct->get(3) == 2,
              "setGCT(%ld, 7) did not reach channel 0 alone", static_cast<long>(index));
        gct->set(0, 2);
    }
    // The opposite case: a valid index must not fall back to channel 0.
    dll.setTimeout(5, 777);
    check(dll.getTimeout(5) == 777 && dll.getTimeout(0) == 5000,
          "setTimeout(5, 777) touched another channel");
    dll.setTimeout(5, 5000);
}

void checkTexts() {
    // IPAddress: a longer text keeps its first 20 characters; the copy is 21 bytes at most.
    const char* longAddress = "123.123.123.123.45678";  // 21 characters
    const char* address25 = "1234567890123456789012345";
    dll.setIPAddress(0, address25);
    char buffer[64];
    // The # filling shows how far the getter writes: the terminator sits at index 20 and index 21
    // still holds #, so 21 bytes were written at most.
    std::memset(buffer, '#', sizeof buffer);
    dll.getIPAddress(0, buffer);
    check(std::memcmp(buffer, address25, 20) == 0 && buffer[20] == '\0' && buffer[21] == '#',
          "setIPAddress of 25 characters did not store the first 20");
    dll.setIPAddress(0, longAddress);
    std::memset(buffer, '#', sizeof buffer);
    dll.getIPAddress(0, buffer);
    check(std::string(buffer) == "123.123.123.123.4567", "21-character address not cut to 20");

    dll.setIPAddress(0, "10.1.2.3");
    // Null leaves this setting alone, unlike setBindAdapter below, where null clears it.
    dll.setIPAddress(0, nullptr);
    std::memset(buffer, '#', sizeof buffer);
    dll.getIPAddress(0, buffer);
    check(std::string(buffer) == "10.1.2.3", "setIPAddress(null) changed the address");
    // Channel 0 keeps this address afterwards. That disturbs nothing later, since the network open
    // in checkOpenChannel uses channel 6 with an address of its own.
    dll.setIPAddress(9, "10.9.9.9");
    dll.getIPAddress(0, buffer);
    check(std::string(buffer) == "10.9.9.9", "setIPAddress(9, ...) did not reach channel 0");

    // BindAdapter: a longer text keeps its first 132 characters; null empties it.
    char adapterText[200];
    // The repeating alphabet makes a shifted copy visible, which a single repeated letter would
    // hide.
    for (int i = 0; i < 199; ++i) adapterText[i] = static_cast<char>('A' + i % 26);
    adapterText[199] = '\0';
    dll.setBindAdapter(0, adapterText);
    char adapter[256];
    std::memset(adapter, '#', sizeof adapter);
    dll.getBindAdapter(0, adapter);
    check(
        std::memcmp(adapter, adapterText, 132) == 0 && adapter[132] == '\0' && adapter[133] == '#',
        "setBindAdapter of 199 characters did not store the first 132");
    dll.setBindAdapter(0, nullptr);
    std::memset(adapter, '#', sizeof adapter);
    dll.getBindAdapter(0, adapter);
    check(adapter[0] == '\0', "setBindAdapter(null) did not empty the setting");
}

void checkQueries() {
    // COM ports run from 1 to 256, so these three numbers lie just outside or below that range.
    check(dll.getIsAvailableCOM(0) == 0, "getIsAvailableCOM(0) is not 0");
    check(dll.getIsAvailableCOM(257) == 0, "getIsAvailableCOM(257) is not 0");
    check(dll.getIsAvailableCOM(-1) == 0, "getIsAvailableCOM(-1) is not 0");

    const std::int32_t adapters = dll.getAdapterNumber();
    check(adapters >= 0, "getAdapterNumber is negative");
    if (adapters > 0) {
        // The 16 extra bytes lie beyond the permitted 132 per adapter. Since the string is filled
        // with #, the first null byte found is one that the DLL wrote, and it has to lie within
        // the permitted part.
        std::string buffer(static_cast<std::size_t>(adapters) * 132 + 16, '#');
        dll.getAdapterNameList(&buffer[0]);
        const std::size_t end = buffer.find('\0');
        check(end != std::string::npos && end < static_cast<std::size_t>(adapters) * 132,
              "getAdapterNameList wrote no terminated list within 132 bytes per adapter");
    }

    // A closed channel refuses every operation before any driver is asked.
    std::uint16_t values[4] = {};
    std::int32_t done = 0;
    check(dll.PLC_ReadDeviceBlock(0, 0, 0, 1, values, &done) == RESULT_NOT_OPEN,
          "PLC_ReadDeviceBlock on a closed channel is not RESULT_NOT_OPEN");
    // Index -3 here and 12 below both fall back to channel 0, which is closed at this point.
    check(dll.PLC_SetBitDevice(-3, 0, 0, 0) == RESULT_NOT_OPEN,
          "PLC_SetBitDevice on a closed channel is not RESULT_NOT_OPEN");
    char name[16];
    std::uint16_t code = 0;
    check(dll.PLC_GetCpuType(12, name, &code) == RESULT_NOT_OPEN,
          "PLC_GetCpuType on a closed channel is not RESULT_NOT_OPEN");
    // Closing is harmless to repeat: a channel that is not open answers with success.
    check(dll.PLC_Close(4) == RESULT_OK, "PLC_Close on a closed channel is not RESULT_OK");

    // A serial open of a COM port that does not exist fails and leaves the channel closed.
    dll.setProtocol(0, PROTOCOL_MC_1C);
    dll.setCOMPort(0, 256);
    const std::uint32_t open = dll.PLC_Open(0);
    check(open != RESULT_OK && dll.PLC_IsOpen(0) == 0,
          "PLC_Open on COM256 answered 0x%08lX and left the channel %s",
          static_cast<unsigned long>(open), dll.PLC_IsOpen(0) ? "open" : "closed");
    dll.setProtocol(0, PROTOCOL_MC_3E);
    dll.setCOMPort(0, 1);
}

// An open channel (UDP to a loopback port where nothing answers): the general setters are
// refused except setTimeout and setIsLogging, and a logged frame lands in the DLL's folder.
void checkOpenChannel(HMODULE module) {
    char folder[MAX_PATH];
    // The path comes from the loaded module and not from the command line, which may hold a bare
    // file name. Cutting it at the last backslash leaves the folder where the log is expected.
    const DWORD n = GetModuleFileNameA(module, folder, sizeof folder);
    char* cut = n > 0 ? std::strrchr(folder, '\\') : nullptr;
    check(cut != nullptr, "no path for the loaded DLL");
    if (cut == nullptr) return;
    *cut = '\0';
    const std::string pattern = std::string(folder) + "\\CN6_*.log";
    // Deletes the matching logs and returns how many it found. It serves twice: first to clear the
    // folder, later to count what this run produced.
    auto removeLogs = [&] {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA(pattern.c_str(), &found);
        int count = 0;
        // An invalid handle means that nothing matched; it must not reach FindClose.
        if (h == INVALID_HANDLE_VALUE) return 0;
        do {
            DeleteFileA((std::string(folder) + "\\" + found.cFileName).c_str());
            ++count;
        } while (FindNextFileA(h, &found));
        FindClose(h);
        return count;
    };
    // A log left from an earlier run would otherwise be counted at the end, hiding a missing one
    // or turning the expected 1 into 2.
    removeLogs();

    const int ch = 6;
    dll.setPLCVender(ch, VENDOR_MITSUBISHI);
    dll.setProtocol(ch, PROTOCOL_MC_3E);
    dll.setIsUDP(ch, 1);
    dll.setIPAddress(ch, "127.0.0.1");
    dll.setPortNumber(ch, 9);
    // A short timeout, because the read below has to wait it out when no answer comes.
    dll.setTimeout(ch, 300);
    const std::uint32_t open = dll.PLC_Open(ch);
    // UDP has no handshake, so the open succeeds although nothing listens on the port.
    check(open == RESULT_OK && dll.PLC_IsOpen(ch) == 1, "UDP open on loopback answered 0x%08lX",
          static_cast<unsigned long>(open));
    if (open != RESULT_OK) return;

    // These three calls are meant to have no effect; the check below expects the values set before
    // the open.
    dll.setPortNumber(ch, 1234);
    dll.setProtocol(ch, PROTOCOL_MC_4E);
    dll.setIPAddress(ch, "10.0.0.1");
    char address[21];
    dll.getIPAddress(ch, address);
    check(dll.getPortNumber(ch) == 9 && dll.getProtocol(ch) == PROTOCOL_MC_3E &&
              std::string(address) == "127.0.0.1",
          "general setters changed an open channel");
    // The accepted value is still masked to 16 bits, 70000 - 65536 = 4464. It is set back to 300
    // before the read.
    dll.setTimeout(ch, 70000);
    check(dll.getTimeout(ch) == 4464, "setTimeout refused on an open channel");
    dll.setTimeout(ch, 300);
    // Has to come before the read, whose request is what produces the log file.
    dll.setIsLogging(ch, 1);
    check(dll.getIsLogging(ch) == 1, "setIsLogging refused on an open channel");

    std::uint16_t values[2] = {};
    // Starts at -1, so the 0 checked below was written by the failing call.
    std::int32_t done = -1;
    const std::uint32_t read = dll.PLC_ReadDeviceBlock(ch, 9, 100, 2, values, &done);
    check(read != RESULT_OK && done == 0, "read with nothing answering gave 0x%08lX, done %ld",
          static_cast<unsigned long>(read), static_cast<long>(done));
    // The channel is closed before the logs are removed, since Windows refuses to delete a file
    // that is open without delete sharing.
    check(dll.PLC_Close(ch) == RESULT_OK && dll.PLC_IsOpen(ch) == 0, "close left channel open");
    check(removeLogs() == 1, "no frame log CN6_*.log beside the DLL in %s", folder);

    // Restored after the close, because the port and address setters would be ignored on an open
    // channel.
    dll.setIsLogging(ch, 0);
    dll.setPortNumber(ch, 5000);
    dll.setIPAddress(ch, "192.168.0.1");
    dll.setTimeout(ch, 5000);
}

// The version resource carries the project's version as file and product version.
void checkVersionResource(const char* path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    check(size > 0, "plcwire.dll has no version resource");
    if (size == 0) return;
    // VerQueryValueA hands out a pointer into this buffer, so the buffer has to outlive the use of
    // fixed.
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(path, 0, size, &block[0])) {
        check(false, "GetFileVersionInfoA failed");
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The path "\\" asks for the root block, which is the fixed file information. The && fixed
    // also rules out a call that succeeds without giving a pointer.
    const bool found =
        VerQueryValueA(&block[0], "\\", reinterpret_cast<void**>(&fixed), &length) && fixed;
    check(found, "version resource has no fixed file information");
    if (!found) return;
    char text[64];
    // The version is packed into 16-bit halves: 1.2.3 has 0x00010002 in the MS part and 3 in the
    // high half of the LS part. The fourth number, in the low half, is left out of the text.
    std::snprintf(text, sizeof text, "%lu.%lu.%lu",
                  static_cast<unsigned long>(HIWORD(fixed->dwFileVersionMS)),
                  static_cast<unsigned long>(LOWORD(fixed->dwFileVersionMS)),
                  static_cast<unsigned long>(HIWORD(fixed->dwFileVersionLS)));
    check(std::string(text) == PLCWIRE_EXPECTED_VERSION, "file version %s, expected %s", text,
          PLCWIRE_EXPECTED_VERSION);
    // Compares the full 64 bits, so the fourth number has to agree as well.
    check(fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
              fixed->dwProductVersionLS == fixed->dwFileVersionLS,
          "product version differs from file version");
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "plcwire.dll";
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) {
        // Prints the same closing line as a full run, so a reader of the output finds a count in
        // this case too.
        std::printf("FAIL: LoadLibraryA(\"%s\") failed, error %lu\n0 passed, 1 failed\n", path,
                    static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    // checkDefaults goes first because the others change settings. With an export missing, none of
    // these run.
    if (resolveAll(module)) {
        checkDefaults();
        checkRules();
        checkChannelIndex();
        checkTexts();
        checkQueries();
        checkOpenChannel(module);
    }
    // Reads the file and not the loaded functions, so it runs even when exports are missing.
    checkVersionResource(path);
    // Comes last among the checks: once the module is unloaded, the pointers in dll must not be
    // called.
    check(FreeLibrary(module) != 0, "FreeLibrary failed");
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
