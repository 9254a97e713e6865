// The socket transport: open, bind, connect, send and close, and the library-wide count
// of the socket library's start and release.
#include <cstring>
#include <vector>

#include "core/framelog.h"
#include "core/transport.h"

namespace {

bool g_socketsStarted = false;  // the socket library was started by this library

// Whether any channel holds a socket.
bool anyChannelHoldsSocket() {
    for (const ChannelState& s : g_state) {
        if (s.socket != kInvalidSocket) return true;
    }
    return false;
}

// Starts the socket library once; callers hold no lock.
bool startSockets() {
    platLibraryLock();
    bool ok = true;
    if (!g_socketsStarted) {
        ok = platSocketsStart();
        g_socketsStarted = ok;
    }
    platLibraryUnlock();
    return ok;
}

void releaseSocketsIfUnused() {
    platLibraryLock();
    if (g_socketsStarted && !anyChannelHoldsSocket()) {
        platSocketsRelease();
        g_socketsStarted = false;
    }
    platLibraryUnlock();
}

std::uint16_t toNetworkPort(std::int32_t port) {
    const auto p = static_cast<std::uint16_t>(port);
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(p >> 8),
                                   static_cast<std::uint8_t>(p & 0xFF)};
    std::uint16_t net;
    std::memcpy(&net, bytes, sizeof net);
    return net;
}

}  // namespace

bool socketsStarted() {
    platLibraryLock();
    const bool started = g_socketsStarted;
    platLibraryUnlock();
    return started;
}

std::uint32_t resolveBindAddress(int ch) {
    const char* adapter = g_config[ch].BindAdapter;
    if (adapter[0] == '\0') return 0;
    const std::uint32_t dotted = platParseIPv4(adapter);
    if (dotted != 0xFFFFFFFFu) return dotted;
    std::vector<PlatAdapter> adapters;
    if (!platReadAdapters(adapters)) return 0;
    for (const PlatAdapter& a : adapters) {
        if (std::strcmp(a.description, adapter) == 0) {
            const std::uint32_t address = platParseIPv4(a.address);
            return address == 0xFFFFFFFFu ? 0 : address;
        }
    }
    return 0;
}

ResultCode openEthernet(int ch) {
    ChannelConfig& c = g_config[ch];
    ChannelState& s = g_state[ch];
    if (!startSockets()) return RESULT_SOCKET_ERROR;

    const bool udp = c.IsUDP != 0;
    // The socket is stored under the library lock so that a release of the socket library
    // by another channel's close never sees this channel without it.
    platLibraryLock();
    s.socket = platSocketCreate(udp);
    s.socketWaitSet = -1;
    platLibraryUnlock();
    if (s.socket == kInvalidSocket) return RESULT_SOCKET_ERROR;

    s.peerAddress.address = platParseIPv4(c.IPAddress);
    s.peerAddress.port = toNetworkPort(c.PortNumber);
    PlatSockAddr local;
    local.address = resolveBindAddress(ch);
    local.port = udp ? toNetworkPort(c.BindPort) : 0;
    // A failed bind is not an error: the system then chooses the local address and port.
    (void)platSocketBind(s.socket, local);

    if (udp) {
        platUdpConnect(s.socket, s.peerAddress);
    } else if (!platTcpConnect(s.socket, s.peerAddress, c.Timeout)) {
        closeEthernet(ch);
        return RESULT_CONNECT_TIMEOUT;
    }
    s.isOpen = 1;
    return runOpenHook(ch);
}

ResultCode socketSend(int ch, int length) {
    if (length > kBufferSize) length = kBufferSize;
    return socketSendFrom(ch, g_state[ch].sendBuffer, length);
}

ResultCode socketSendFrom(int ch, const std::uint8_t* bytes, int length) {
    const int sent = platSocketSend(g_state[ch].socket, bytes, length);
    noteRequestSent(ch, bytes, length);
    logFrameFrom(ch, true, bytes, length);
    return sent > 0 ? RESULT_OK : RESULT_SEND_ERROR;
}

void closeEthernet(int ch) {
    ChannelState& s = g_state[ch];
    platLibraryLock();
    if (s.socket != kInvalidSocket) platSocketClose(s.socket);
    s.socket = kInvalidSocket;
    platLibraryUnlock();
    releaseSocketsIfUnused();
}
