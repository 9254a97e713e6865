// The driver selection: which driver serves a (PLCVender, Protocol) pair. Each driver
// adds its rows here; a pair without a row has no driver.
#include "core/drivers.h"

ResultCode notSupportedReadBuffer(int, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                  std::uint16_t*, std::int32_t*) {
    return RESULT_NOT_SUPPORTED;
}
ResultCode notSupportedWriteBuffer(int, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                   const std::uint16_t*, std::int32_t*) {
    return RESULT_NOT_SUPPORTED;
}
ResultCode notSupportedCpuType(int, char*, std::uint16_t*) {
    return RESULT_NOT_SUPPORTED;
}

// Each driver's entry table and open/close steps, defined in its own folder.
extern const DriverOps kMcEthernetOps;
extern const DriverOps kMcSerialOps;
extern const DriverHooks kMcSerialHooks;
extern const DriverOps kFinsEthernetOps;
extern const DriverHooks kFinsEthernetHooks;
extern const DriverOps kFa3EthernetOps;
extern const DriverOps kKvUpperLinkOps;
extern const DriverHooks kKvUpperLinkSerialHooks;
extern const DriverOps kFinsHostLinkOps;
extern const DriverOps kKvMcEthernetOps;
extern const DriverOps kKvMcSerialOps;

namespace {

const DriverRow kBuiltInRows[] = {
    // {PLCVender, Protocol, transport, entries, open/close steps or nullptr}
    {VENDOR_MITSUBISHI, PROTOCOL_MC_1E, Transport::Socket, &kMcEthernetOps, nullptr},
    {VENDOR_MITSUBISHI, PROTOCOL_MC_3E, Transport::Socket, &kMcEthernetOps, nullptr},
    {VENDOR_MITSUBISHI, PROTOCOL_MC_4E, Transport::Socket, &kMcEthernetOps, nullptr},
    {VENDOR_MITSUBISHI, PROTOCOL_MC_1C, Transport::Serial, &kMcSerialOps, &kMcSerialHooks},
    {VENDOR_MITSUBISHI, PROTOCOL_MC_2C, Transport::Serial, &kMcSerialOps, &kMcSerialHooks},
    {VENDOR_MITSUBISHI, PROTOCOL_MC_3C, Transport::Serial, &kMcSerialOps, &kMcSerialHooks},
    {VENDOR_MITSUBISHI, PROTOCOL_MC_4C, Transport::Serial, &kMcSerialOps, &kMcSerialHooks},
    {VENDOR_OMRON, PROTOCOL_FINS_ETHERNET, Transport::Socket, &kFinsEthernetOps,
     &kFinsEthernetHooks},
    {VENDOR_YOKOGAWA, PROTOCOL_FA3_ETHERNET, Transport::Socket, &kFa3EthernetOps, nullptr},
    // The KV upper link: the same lines over a socket, and over a COM port with the link
    // start ("CR") at open and its end ("CQ") at close.
    {VENDOR_KEYENCE, PROTOCOL_KV_UPPER_LINK_ETHERNET, Transport::Socket, &kKvUpperLinkOps, nullptr},
    {VENDOR_KEYENCE, PROTOCOL_KV_UPPER_LINK_SERIAL, Transport::Serial, &kKvUpperLinkOps,
     &kKvUpperLinkSerialHooks},
    {VENDOR_OMRON, PROTOCOL_FINS_HOST_LINK, Transport::Serial, &kFinsHostLinkOps, nullptr},
    // KV controllers through 3E and 4E MC frames.
    {VENDOR_KEYENCE, PROTOCOL_MC_3E, Transport::Socket, &kKvMcEthernetOps, nullptr},
    {VENDOR_KEYENCE, PROTOCOL_MC_4E, Transport::Socket, &kKvMcEthernetOps, nullptr},
    // KV controllers through the MC 1C frame on a COM port; nothing is sent at open or close.
    {VENDOR_KEYENCE, PROTOCOL_KV_MC_SERIAL, Transport::Serial, &kKvMcSerialOps, nullptr},
    {VENDOR_KEYENCE, PROTOCOL_KV_MC_SERIAL_CRLF, Transport::Serial, &kKvMcSerialOps, nullptr},
};

const DriverRow* g_rows = kBuiltInRows;
int g_rowCount = sizeof kBuiltInRows / sizeof kBuiltInRows[0];

}  // namespace

const DriverRow* findDriver(std::int32_t vendor, std::int32_t protocol) {
    for (int i = 0; i < g_rowCount; ++i) {
        const DriverRow& row = g_rows[i];
        if (row.ops != nullptr && row.vendor == vendor && row.protocol == protocol) return &row;
    }
    return nullptr;
}

void setDriverTableForTest(const DriverRow* rows, int count) {
    if (rows == nullptr) {
        g_rows = kBuiltInRows;
        g_rowCount = sizeof kBuiltInRows / sizeof kBuiltInRows[0];
    } else {
        g_rows = rows;
        g_rowCount = count;
    }
}
