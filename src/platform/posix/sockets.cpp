// Sockets on POSIX: non-blocking IPv4 sockets waited on with poll.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"

namespace {

int fd(PlatSocket s) {
    return static_cast<int>(s);
}

// Address and port are copied without htonl or htons because PlatSockAddr already holds them in
// network byte order.
sockaddr_in toSockaddr(const PlatSockAddr& a) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = a.port;
    sa.sin_addr.s_addr = a.address;
    return sa;
}

// Refused attempts come back at once on a reachable host; pacing them keeps a refusing
// host from spinning a core for the whole budget.
constexpr int kMinAttemptSpacingMs = 50;

// A connect to a free port of the own host's ephemeral range can meet its own SYN (a
// simultaneous open with itself): the socket is then connected to itself, and every request
// would come back as its own answer. Such a connect counts as refused; no later attempt of
// this socket could do better (its own bound port is the one it dials), and its caller
// closes it.
bool connectedToItself(int s) {
    sockaddr_in local{}, peer{};
    socklen_t localLen = sizeof local, peerLen = sizeof peer;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) return false;
    if (::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) return false;
    return local.sin_port == peer.sin_port && local.sin_addr.s_addr == peer.sin_addr.s_addr;
}

}  // namespace

bool platSocketsStart() {
    return true;
}
void platSocketsRelease() {}

PlatSocket platSocketCreate(bool udp) {
    // SOCK_CLOEXEC keeps the descriptor from leaking into programs that the host process executes.
    const int s = ::socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (s < 0) return kInvalidSocket;
    const int flags = ::fcntl(s, F_GETFL, 0);
    ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
    return static_cast<PlatSocket>(s);
}

bool platSocketBind(PlatSocket s, const PlatSockAddr& local) {
    const sockaddr_in sa = toSockaddr(local);
    return ::bind(fd(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

// On a datagram socket connect sends nothing: it fixes the peer, so that platSocketSend needs no
// address and datagrams from other senders are filtered out.
void platUdpConnect(PlatSocket s, const PlatSockAddr& peer) {
    const sockaddr_in sa = toSockaddr(peer);
    (void)::connect(fd(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}

bool platTcpConnect(PlatSocket s, const PlatSockAddr& peer, int budgetMs) {
    const sockaddr_in sa = toSockaddr(peer);
    int budget = budgetMs;
    for (;;) {
        const std::uint32_t attemptStart = platTickMs();
        const int rc = ::connect(fd(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        if (rc == 0 || (rc < 0 && errno == EISCONN)) return !connectedToItself(fd(s));
        if (rc < 0 && (errno == EINPROGRESS || errno == EALREADY)) {
            pollfd p{fd(s), POLLOUT, 0};
            const int ready = ::poll(&p, 1, budget > 0 ? budget : 0);
            if (ready > 0) {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd(s), SOL_SOCKET, SO_ERROR, &err, &len);
                if (err == 0) return !connectedToItself(fd(s));
            }
        }
        int elapsed = static_cast<int>(platTickMs() - attemptStart);
        if (budget - elapsed >= 1 && elapsed < kMinAttemptSpacingMs) {
            const int pause = kMinAttemptSpacingMs - elapsed;
            platSleepMs(pause < budget - elapsed ? pause : budget - elapsed);
            elapsed = static_cast<int>(platTickMs() - attemptStart);
        }
        budget -= elapsed;
        if (budget < 1) return false;
    }
}

int platSocketWaitReadable(PlatSocket s, int waitMs) {
    pollfd p{fd(s), POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs < 0 ? 0 : waitMs);
    // A signal that interrupts the wait is reported as a time-out, so 0 can come back before
    // waitMs has passed.
    if (ready < 0) return errno == EINTR ? 0 : -1;
    return ready > 0 ? 1 : 0;
}

int platSocketRecv(PlatSocket s, void* buffer, int length) {
    if (length <= 0) return -1;
    const ssize_t n = ::recv(fd(s), buffer, static_cast<std::size_t>(length), MSG_DONTWAIT);
    if (n < 0) return -1;
    return static_cast<int>(n);
}

// The wait happens inside the receive: the socket turns blocking on its first wait (its
// connect is done by then) with the wait as its receive time-out, which is set again only
// when it changes. Every other receive and send passes MSG_DONTWAIT, so none of them ever
// blocks.
int platSocketRecvWait(PlatSocket s, void* buffer, int length, int waitMs, int* waitSet) {
    if (length <= 0) return -2;
    if (waitMs < 1) waitMs = 1;
    if (*waitSet < 0) {
        const int flags = ::fcntl(fd(s), F_GETFL, 0);
        if (flags < 0 || ::fcntl(fd(s), F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
    }
    if (*waitSet != waitMs) {
        timeval tv{waitMs / 1000, (waitMs % 1000) * 1000};
        if (::setsockopt(fd(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return -1;
        *waitSet = waitMs;
    }
    const ssize_t n = ::recv(fd(s), buffer, static_cast<std::size_t>(length), 0);
    if (n > 0) return static_cast<int>(n);
    if (n == 0) return -2;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    // Not a socket to receive on at all: the wait itself failed, as poll would say.
    if (errno == EBADF || errno == ENOTSOCK || errno == EFAULT || errno == EINVAL) return -1;
    return -2;  // a pending socket error (refused, reset): readable with nothing to give
}

int platSocketSend(PlatSocket s, const void* data, int length) {
    if (length <= 0) return 0;
    const ssize_t n =
        ::send(fd(s), data, static_cast<std::size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n < 0 ? -1 : static_cast<int>(n);
}

void platSocketClose(PlatSocket s) {
    if (s != kInvalidSocket) ::close(fd(s));
}

bool platSocketLocalAddress(PlatSocket s, PlatSockAddr& local) {
    sockaddr_in sa;
    socklen_t len = sizeof sa;
    if (::getsockname(fd(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return false;
    local.address = sa.sin_addr.s_addr;
    local.port = sa.sin_port;
    return true;
}

std::uint32_t platParseIPv4(const char* text) {
    // The same value that inet_addr returns for text it cannot parse.
    if (text == nullptr) return 0xFFFFFFFFu;
    return ::inet_addr(text);
}
