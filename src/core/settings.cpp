// The general settings exports of a channel. Setters never fail visibly: each clamps,
// masks or ignores an out-of-range value. All but setTimeout and setIsLogging do nothing
// while the channel is open.
#include <cstring>

#include "core/channel.h"
#include "core/setting_exports.h"
#include "core/settings_rules.h"

namespace {

// A rate must match one of these exactly: with 9600 stored, setting 10000 leaves 9600 in place
// rather than picking the nearest rate.
constexpr std::int32_t kBaudRates[] = {300,   600,    1200,   1800,   2400,  4800,
                                       7200,  9600,   14400,  19200,  38400, 56000,
                                       57600, 115200, 128000, 230400, 256000};

// Both ends belong to the range.
bool inRange(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v >= lo && v <= hi;
}
std::int32_t clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
bool isBaudRate(std::int32_t v) {
    for (std::int32_t rate : kBaudRates) {
        if (rate == v) return true;
    }
    return false;
}

// Copies a stored text and its terminator into the caller's buffer.
void copyText(const char* text, char* buffer) {
    // A null buffer is ignored. Otherwise the buffer must hold the longest text the field can
    // store plus its terminator, which is kIpAddressMax + 1 or kBindAdapterMax + 1 bytes.
    if (buffer != nullptr) std::memcpy(buffer, text, std::strlen(text) + 1);
}

}  // namespace

// The last argument decides what happens to an unfit value. A mask keeps the low 16 bits, so 65537
// is stored as 1 and -1 as 65535; a clamp moves to the nearest end, so MCFormat 9 becomes 5; the
// conditional form keeps the old value, so PLCVender 4 changes nothing. Flags turn any nonzero
// value into 1.
PLCWIRE_SETTING(g_config, Timeout, false, v & 0xFFFF)
PLCWIRE_SETTING(g_config, PLCVender, true, inRange(v, 0, 3) ? v : old)
PLCWIRE_SETTING(g_config, Protocol, true, inRange(v, 0, 14) ? v : old)
PLCWIRE_SETTING(g_config, MCFormat, true, clamp(v, 1, 5))
PLCWIRE_SETTING(g_config, IsUDP, true, v != 0 ? 1 : 0)
PLCWIRE_SETTING(g_config, IsAscii, true, v != 0 ? 1 : 0)
PLCWIRE_SETTING(g_config, PortNumber, true, v & 0xFFFF)
PLCWIRE_SETTING(g_config, BindPort, true, v & 0xFFFF)
PLCWIRE_SETTING(g_config, COMPort, true, clamp(v, 1, 256))
PLCWIRE_SETTING(g_config, BaudRate, true, isBaudRate(v) ? v : old)
PLCWIRE_SETTING(g_config, Parity, true, inRange(v, 0, 4) ? v : old)
PLCWIRE_SETTING(g_config, DataBit, true, inRange(v, 5, 8) ? v : old)
PLCWIRE_SETTING(g_config, StopBit, true, inRange(v, 0, 2) ? v : old)
PLCWIRE_SETTING(g_config, IsLogging, false, v != 0 ? 1 : 0)

extern "C" {

PLCWIRE_API void PLCWIRE_CALL getIPAddress(std::int32_t ch, char* buffer) {
    copyText(g_config[channelIndex(ch)].IPAddress, buffer);
}
// A null text leaves the stored address alone, and a longer text is cut to kIpAddressMax
// characters.
PLCWIRE_API void PLCWIRE_CALL setIPAddress(std::int32_t ch, const char* text) {
    const int c = channelIndex(ch);
    if (g_state[c].isOpen != 0 || text == nullptr) return;
    storeText(g_config[c].IPAddress, kIpAddressMax, text);
}

PLCWIRE_API void PLCWIRE_CALL getBindAdapter(std::int32_t ch, char* buffer) {
    copyText(g_config[channelIndex(ch)].BindAdapter, buffer);
}
// Unlike in setIPAddress, null is not ignored here: it is stored as an empty text and so replaces
// the earlier adapter.
PLCWIRE_API void PLCWIRE_CALL setBindAdapter(std::int32_t ch, const char* text) {
    const int c = channelIndex(ch);
    if (g_state[c].isOpen != 0) return;
    storeText(g_config[c].BindAdapter, kBindAdapterMax, text == nullptr ? "" : text);
}

PLCWIRE_API std::int32_t PLCWIRE_CALL GetLastProcesssingTime(std::int32_t ch) {
    return static_cast<std::int32_t>(g_state[channelIndex(ch)].lastProcessingTime);
}

// Reports the same flag that the setters test before they refuse a change.
PLCWIRE_API std::int32_t PLCWIRE_CALL PLC_IsOpen(std::int32_t ch) {
    return g_state[channelIndex(ch)].isOpen;
}

}  // extern "C"
