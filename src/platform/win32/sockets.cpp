// Sockets on Winsock 2.2: non-blocking IPv4 sockets, the paced TCP connect loop and
// the select-based wait for input.
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace {

// A refused connect comes back at once on loopback; attempts closer together than this
// would only spin a core until the budget is spent.
constexpr std::uint32_t kConnectPaceMs = 50;

SOCKET toSocket(PlatSocket s) {
    return static_cast<SOCKET>(s);
}

sockaddr_in toSockaddr(const PlatSockAddr& a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = a.port;
    sa.sin_addr.s_addr = a.address;
    return sa;
}

// Milliseconds of the budget left at `now`; never below 0.
int remainingMs(int budgetMs, std::uint32_t start, std::uint32_t now) {
    const std::uint32_t spent = now - start;
    if (spent >= static_cast<std::uint32_t>(budgetMs)) return 0;
    return budgetMs - static_cast<int>(spent);
}

}  // namespace

bool platSocketsStart() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void platSocketsRelease() {
    WSACleanup();
}

PlatSocket platSocketCreate(bool udp) {
    const SOCKET s = socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return kInvalidSocket;
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        closesocket(s);
        return kInvalidSocket;
    }
    return static_cast<PlatSocket>(s);
}

bool platSocketBind(PlatSocket s, const PlatSockAddr& local) {
    const sockaddr_in sa = toSockaddr(local);
    return bind(toSocket(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

void platUdpConnect(PlatSocket s, const PlatSockAddr& peer) {
    const sockaddr_in sa = toSockaddr(peer);
    connect(toSocket(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}

namespace {

// Outcome of waiting for one connect attempt.
enum class Attempt { connected, failed, pending };

// Starts one attempt. A socket whose previous attempt failed answers the first connect
// with "aborted" on some Winsock implementations, which only clears that attempt; the
// call after it is the real one.
Attempt startAttempt(SOCKET sock, const sockaddr_in& sa) {
    const sockaddr* peer = reinterpret_cast<const sockaddr*>(&sa);
    int r = connect(sock, peer, sizeof sa);
    if (r != 0 && WSAGetLastError() == WSAECONNABORTED) r = connect(sock, peer, sizeof sa);
    if (r == 0) return Attempt::connected;
    switch (WSAGetLastError()) {
        case WSAEISCONN:
            return Attempt::connected;
        case WSAEWOULDBLOCK:
        case WSAEALREADY:
        case WSAEINVAL:  // older stacks' answer while an attempt is still under way
            return Attempt::pending;
        default:
            return Attempt::failed;
    }
}

// Waits up to waitMs for a pending attempt: the socket turns writable when connected and
// shows an exception when the attempt failed (refused, unreachable).
Attempt awaitAttempt(SOCKET sock, int waitMs) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(sock, &writable);
    FD_SET(sock, &failed);
    timeval tv;
    tv.tv_sec = waitMs / 1000;
    tv.tv_usec = (waitMs % 1000) * 1000;
    const int n = select(0, nullptr, &writable, &failed, &tv);
    if (n == SOCKET_ERROR) return Attempt::failed;
    if (n == 0) return Attempt::pending;
    if (FD_ISSET(sock, &failed)) return Attempt::failed;
    int error = 0;
    int size = sizeof error;
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
        return Attempt::failed;
    }
    return error == 0 ? Attempt::connected : Attempt::failed;
}

// A connect to a free port of the own host's ephemeral range can meet its own SYN (a
// simultaneous open with itself): the socket is then connected to itself, and every request
// would come back as its own answer. Such a connect counts as refused; no later attempt of
// this socket could do better (its own bound port is the one it dials), and its caller
// closes it.
bool connectedToItself(SOCKET sock) {
    sockaddr_in local{}, peer{};
    int localSize = sizeof local, peerSize = sizeof peer;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) return false;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) return false;
    return local.sin_port == peer.sin_port && local.sin_addr.s_addr == peer.sin_addr.s_addr;
}

}  // namespace

// The connect loop waits on the socket itself (writable or failed) rather than on an
// FD_CONNECT event: Winsock implementations differ in whether they signal FD_CONNECT again
// for a second attempt on a socket whose first one was refused, while select reports every
// attempt.
bool platTcpConnect(PlatSocket s, const PlatSockAddr& peer, int budgetMs) {
    if (budgetMs < 0) budgetMs = 0;
    const SOCKET sock = toSocket(s);
    const sockaddr_in sa = toSockaddr(peer);
    const std::uint32_t start = GetTickCount();
    for (;;) {
        const std::uint32_t attemptStart = GetTickCount();
        Attempt a = startAttempt(sock, sa);
        if (a == Attempt::pending) {
            a = awaitAttempt(sock, remainingMs(budgetMs, start, GetTickCount()));
        }
        if (a == Attempt::connected) return !connectedToItself(sock);
        if (remainingMs(budgetMs, start, GetTickCount()) < 1) return false;
        if (a == Attempt::pending) continue;  // the wait ended early; the attempt goes on

        // Refused or failed: the next attempt starts no sooner than the pace allows.
        const std::uint32_t sinceAttempt = GetTickCount() - attemptStart;
        if (sinceAttempt < kConnectPaceMs) {
            const int pause = static_cast<int>(kConnectPaceMs - sinceAttempt);
            const int left = remainingMs(budgetMs, start, GetTickCount());
            Sleep(static_cast<DWORD>(pause < left ? pause : left));
            if (remainingMs(budgetMs, start, GetTickCount()) < 1) return false;
        }
    }
}

int platSocketWaitReadable(PlatSocket s, int waitMs) {
    if (waitMs < 0) waitMs = 0;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(toSocket(s), &readable);
    timeval tv;
    tv.tv_sec = waitMs / 1000;
    tv.tv_usec = (waitMs % 1000) * 1000;
    const int n = select(0, &readable, nullptr, nullptr, &tv);
    if (n == SOCKET_ERROR) return -1;
    return n > 0 ? 1 : 0;
}

int platSocketRecv(PlatSocket s, void* buffer, int length) {
    const int n = recv(toSocket(s), static_cast<char*>(buffer), length, 0);
    // A datagram larger than the buffer fails with WSAEMSGSIZE, yet the buffer holds its
    // first `length` bytes (the rest is dropped): report them as received, as POSIX does.
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE && length > 0) return length;
    return n == SOCKET_ERROR ? -1 : n;
}

// Winsock sockets stay non-blocking: the wait is a select before the receive.
int platSocketRecvWait(PlatSocket s, void* buffer, int length, int waitMs, int* waitSet) {
    *waitSet = waitMs;
    const int ready = platSocketWaitReadable(s, waitMs < 1 ? 1 : waitMs);
    if (ready <= 0) return ready;
    const int got = platSocketRecv(s, buffer, length);
    return got > 0 ? got : -2;
}

int platSocketSend(PlatSocket s, const void* data, int length) {
    return send(toSocket(s), static_cast<const char*>(data), length, 0);
}

void platSocketClose(PlatSocket s) {
    if (s != kInvalidSocket) closesocket(toSocket(s));
}

bool platSocketLocalAddress(PlatSocket s, PlatSockAddr& local) {
    sockaddr_in sa{};
    int size = sizeof sa;
    if (getsockname(toSocket(s), reinterpret_cast<sockaddr*>(&sa), &size) != 0) return false;
    local.address = sa.sin_addr.s_addr;
    local.port = sa.sin_port;
    return true;
}

std::uint32_t platParseIPv4(const char* text) {
    if (text == nullptr) return INADDR_NONE;
    return inet_addr(text);
}
