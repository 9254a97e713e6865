// The general settings exports of a channel. Setters never fail visibly: each clamps,
// masks or ignores an out-of-range value. All but setTimeout and setIsLogging do nothing
// while the channel is open.
#include <cstring>

#include "core/channel.h"
#include "core/settings_rules.h"

namespace {

ChannelConfig& config(std::int32_t ch) {
    return g_config[channelIndex(ch)];
}
bool isOpen(std::int32_t ch) {
    return g_state[channelIndex(ch)].isOpen != 0;
}

constexpr std::int32_t kBaudRates[] = {300,   600,    1200,   1800,   2400,  4800,
                                       7200,  9600,   14400,  19200,  38400, 56000,
                                       57600, 115200, 128000, 230400, 256000};

bool inRange(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v >= lo && v <= hi;
}
std::int32_t clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

extern "C" {

PLCWIRE_API std::int32_t PLCWIRE_CALL getTimeout(std::int32_t ch) {
    return config(ch).Timeout;
}
PLCWIRE_API void PLCWIRE_CALL setTimeout(std::int32_t ch, std::int32_t ms) {
    config(ch).Timeout = ms & 0xFFFF;
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getPLCVender(std::int32_t ch) {
    return config(ch).PLCVender;
}
PLCWIRE_API void PLCWIRE_CALL setPLCVender(std::int32_t ch, std::int32_t v) {
    if (!isOpen(ch) && inRange(v, 0, 3)) config(ch).PLCVender = v;
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getProtocol(std::int32_t ch) {
    return config(ch).Protocol;
}
PLCWIRE_API void PLCWIRE_CALL setProtocol(std::int32_t ch, std::int32_t v) {
    if (!isOpen(ch) && inRange(v, 0, 14)) config(ch).Protocol = v;
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getMCFormat(std::int32_t ch) {
    return config(ch).MCFormat;
}
PLCWIRE_API void PLCWIRE_CALL setMCFormat(std::int32_t ch, std::int32_t v) {
    if (!isOpen(ch)) config(ch).MCFormat = clamp(v, 1, 5);
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getIsUDP(std::int32_t ch) {
    return config(ch).IsUDP;
}
PLCWIRE_API void PLCWIRE_CALL setIsUDP(std::int32_t ch, std::int32_t v) {
    if (!isOpen(ch)) config(ch).IsUDP = v != 0;
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getIsAscii(std::int32_t ch) {
    return config(ch).IsAscii;
}
PLCWIRE_API void PLCWIRE_CALL setIsAscii(std::int32_t ch, std::int32_t v) {
    if (!isOpen(ch)) config(ch).IsAscii = v != 0;
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getPortNumber(std::int32_t ch) {
    return config(ch).PortNumber;
}
PLCWIRE_API void PLCWIRE_CALL setPortNumber(std::int32_t ch, std::int32_t v) {
    if (!isOpen(ch)) config(ch).PortNumber = v & 0xFFFF;
}

PLCWIRE_API void PLCWIRE_CALL getIPAddress(std::int32_t ch, char* buffer) {
    if (buffer == nullptr) return;
    const char* text = config(ch).IPAddress;
    std::memcpy(buffer, text, std::strlen(text) + 1);
}
PLCWIRE_API void PLCWIRE_CALL setIPAddress(std::int32_t ch, const char* text) {
    if (isOpen(ch) || text == nullptr) return;
    storeText(config(ch).IPAddress, kIpAddressMax, text);
}

PLCWIRE_API void PLCWIRE_CALL getBindAdapter(std::int32_t ch, char* buffer) {
    if (buffer == nullptr) return;
    const char* text = config(ch).BindAdapter;
    std::memcpy(buffer, text, std::strlen(text) + 1);
}
PLCWIRE_API void PLCWIRE_CALL setBindAdapter(std::int32_t ch, const char* text) {
    if (isOpen(ch)) return;
    storeText(config(ch).BindAdapter, kBindAdapterMax, text == nullptr ? "" : text);
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getBindPort(std::int32_t ch) {
    return config(ch).BindPort;
}
PLCWIRE_API void PLCWIRE_CALL setBindPort(std::int32_t ch, std::int32_t v) {
    if (!isOpen(ch)) config(ch).BindPort = v & 0xFFFF;
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getCOMPort(std::int32_t ch) {
    return config(ch).COMPort;
}
PLCWIRE_API void PLCWIRE_CALL setCOMPort(std::int32_t ch, std::int32_t v) {
    if (!isOpen(ch)) config(ch).COMPort = clamp(v, 1, 256);
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getBaudRate(std::int32_t ch) {
    return config(ch).BaudRate;
}
PLCWIRE_API void PLCWIRE_CALL setBaudRate(std::int32_t ch, std::int32_t v) {
    if (isOpen(ch)) return;
    for (std::int32_t rate : kBaudRates) {
        if (rate == v) {
            config(ch).BaudRate = v;
            return;
        }
    }
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getParity(std::int32_t ch) {
    return config(ch).Parity;
}
PLCWIRE_API void PLCWIRE_CALL setParity(std::int32_t ch, std::int32_t v) {
    if (!isOpen(ch) && inRange(v, 0, 4)) config(ch).Parity = v;
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getDataBit(std::int32_t ch) {
    return config(ch).DataBit;
}
PLCWIRE_API void PLCWIRE_CALL setDataBit(std::int32_t ch, std::int32_t v) {
    if (!isOpen(ch) && inRange(v, 5, 8)) config(ch).DataBit = v;
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getStopBit(std::int32_t ch) {
    return config(ch).StopBit;
}
PLCWIRE_API void PLCWIRE_CALL setStopBit(std::int32_t ch, std::int32_t v) {
    if (!isOpen(ch) && inRange(v, 0, 2)) config(ch).StopBit = v;
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getIsLogging(std::int32_t ch) {
    return config(ch).IsLogging;
}
PLCWIRE_API void PLCWIRE_CALL setIsLogging(std::int32_t ch, std::int32_t v) {
    config(ch).IsLogging = v != 0;
}

PLCWIRE_API std::int32_t PLCWIRE_CALL GetLastProcesssingTime(std::int32_t ch) {
    return static_cast<std::int32_t>(g_state[channelIndex(ch)].lastProcessingTime);
}

PLCWIRE_API std::int32_t PLCWIRE_CALL PLC_IsOpen(std::int32_t ch) {
    return g_state[channelIndex(ch)].isOpen;
}

}  // extern "C"
