#include <cstring>

#include "core/channel.h"
#include "core/settings_rules.h"
#include "core/transport.h"

ChannelConfig g_config[kChannelCount];
ChannelState g_state[kChannelCount];
McConfig g_mc[kChannelCount];
FinsConfig g_fins[kChannelCount];
Fa3Config g_fa3[kChannelCount];
DriverOps g_ops[kChannelCount];
const DriverHooks* g_hooks[kChannelCount];
BusyFlag g_busy[kChannelCount];
char g_moduleFolder[512];

namespace {
// The controller address a new channel points at until the host sets its own.
constexpr const char* kDefaultIPAddress = "192.168.0.1";
}  // namespace

// Writes only the settings records. The socket, the isOpen flag and the driver entries stay as
// they are.
void resetChannelDefaults(int ch) {
    ChannelConfig& c = g_config[ch];
    c.Timeout = 5000;
    c.PLCVender = VENDOR_MITSUBISHI;
    c.Protocol = PROTOCOL_MC_3E;
    c.MCFormat = 4;
    c.IsUDP = 1;
    c.IsAscii = 0;
    c.PortNumber = 5000;
    storeText(c.IPAddress, kIpAddressMax, kDefaultIPAddress);
    // With no adapter, resolveBindAddress returns 0, and bind port 0 leaves the local port to the
    // system.
    c.BindAdapter[0] = '\0';
    c.BindPort = 0;
    c.IsLogging = 0;
    c.COMPort = 1;
    c.BaudRate = 115200;
    c.Parity = 0;
    c.DataBit = 8;
    c.StopBit = 0;

    g_mc[ch] = McConfig{.AccessStnType = 0,
                        .NetworkNumber = 0,
                        .PCNumber = 0xFF,
                        .RequestIONo = 0x3FF,
                        .RequestStnNo = 0,
                        .CpuWatchTimer = 20,
                        .StnNoC24 = 0,
                        .NoSumCheckFlag = 0};
    g_fins[ch] = FinsConfig{.GCT = 2,
                            .DNA = 0,
                            .DA1 = 0,
                            .DA2 = 0,
                            .SNA = 0,
                            .SA1 = 0,
                            .ActiveSA1 = 0,
                            .SA2 = 0,
                            .UnitNumber = 0,
                            .ResponseWaitTime = 0};
    g_fa3[ch] = Fa3Config{.CPUNumber = 1, .StationNo = 1, .WaitTimer = 0};
}

void libraryLoad() {
    if (!platModuleFolder(g_moduleFolder, sizeof g_moduleFolder)) g_moduleFolder[0] = '\0';
    for (int ch = 0; ch < kChannelCount; ++ch) {
        g_state[ch] = ChannelState{};
        // The release check in the socket transport counts any socket other than kInvalidSocket as
        // held, so the marker is stored explicitly.
        g_state[ch].socket = kInvalidSocket;
        g_state[ch].serialHandle = kInvalidSerial;
        resetChannelDefaults(ch);
        g_ops[ch] = DriverOps{};
        g_hooks[ch] = nullptr;
        g_busy[ch].store(0);
    }
}

void libraryUnload() {
    for (int ch = 0; ch < kChannelCount; ++ch) closeChannel(ch);
}

void clearSendBuffer(int ch) {
    ChannelState& s = g_state[ch];
    std::memset(s.sendBuffer, 0, static_cast<std::size_t>(s.sendDirty));
    // Until the request now written is sent, how far it reaches is not known.
    s.sendDirty = kBufferSize;
    s.sendCleared = true;
}

void noteRequestSent(int ch, const std::uint8_t* bytes, int length) {
    ChannelState& s = g_state[ch];
    if (bytes != s.sendBuffer || length < 0 || length > kBufferSize) return;
    // Requests are written from the first byte on and sent whole: what the request sent
    // after a clear reaches is all that is not zero. A request written without a clear
    // leaves the mark where it was, or moves it out.
    if (s.sendCleared) {
        s.sendDirty = length;
        s.sendCleared = false;
    } else if (length > s.sendDirty) {
        s.sendDirty = length;
    }
}
