// The simulators' system layer on POSIX systems (os.h).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <vector>

#include "common/os.h"

namespace sim::os {

namespace {

void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// Reads errno, so it has to run before any call that may change it: the error paths below build
// the text first and close the descriptor after.
std::string failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Zero passes through as a count. An interrupted call would come out as kFailed here, so receive
// and transmit retry on EINTR before they call this.
long result(ssize_t r) {
    if (r >= 0) return static_cast<long>(r);
    return errno == EAGAIN || errno == EWOULDBLOCK ? kAgain : kFailed;
}

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

Handle openLoopback(bool udp, std::uint16_t port, std::uint16_t& bound, std::string& error) {
    int fd = ::socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0) {
        error = failure("socket");
        return kNoHandle;
    }
    int one = 1;
    // For TCP only: lets a restarted simulator bind its port again while old connections are still
    // in TIME_WAIT.
    if (!udp) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = failure("bind 127.0.0.1:" + std::to_string(port));
        ::close(fd);
        return kNoHandle;
    }
    // A backlog as deep as the system allows: a connect that finds the queue full has its SYN
    // dropped and retried only after a second.
    if (!udp && ::listen(fd, SOMAXCONN) != 0) {
        error = failure("listen");
        ::close(fd);
        return kNoHandle;
    }
    // With port 0 the system picks the port at bind; reading the address back gives the real
    // number.
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    bound = ntohs(addr.sin_port);
    setNonBlocking(fd);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

Handle acceptConnection(Handle listener, bool nonBlocking) {
    // On Linux an accepted socket does not take over O_NONBLOCK from the listener, so the mode is
    // asked for here.
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0));
    if (fd < 0) return kNoHandle;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

void setSendLimit(Handle h, int ms) {
    // 1500 ms becomes 1 s and 500000 us; a value of 0 means no limit at all.
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    setsockopt(h, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

void closeHandle(Handle h) {
    if (h >= 0) ::close(h);
}

long receive(Handle h, void* data, std::size_t n, bool socket) {
    for (;;) {
        ssize_t r = socket ? ::recv(h, data, n, 0) : ::read(h, data, n);
        if (r < 0 && errno == EINTR) continue;
        return result(r);
    }
}

long transmit(Handle h, const void* data, std::size_t n, bool socket) {
    for (;;) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE; write has
        // no such flag and relies on beginProgram ignoring the signal. The count may be less than
        // n, and sending the rest is left to the caller.
        ssize_t r = socket ? ::send(h, data, n, MSG_NOSIGNAL) : ::write(h, data, n);
        if (r < 0 && errno == EINTR) continue;
        return result(r);
    }
}

long receiveFrom(Handle h, void* data, std::size_t n, Peer& from) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // On failure peer is still all zero, so the sender means something only when the result is not
    // negative. A result of 0 here is an empty datagram, not the end of a stream.
    ssize_t r = ::recvfrom(h, data, n, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&peer), &len);
    from.address = ntohl(peer.sin_addr.s_addr);
    from.port = ntohs(peer.sin_port);
    return result(r);
}

void sendTo(Handle h, const void* data, std::size_t n, const Peer& to) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(to.address);
    peer.sin_port = htons(to.port);
    ssize_t r = ::sendto(h, data, n, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&peer),
                         sizeof peer);
    (void)r;
}

bool poll(Watch* watches, std::size_t count, int timeoutMs) {
    std::vector<pollfd> fds(count);
    for (std::size_t i = 0; i < count; ++i) {
        fds[i].fd = watches[i].handle;
        fds[i].events = static_cast<short>((watches[i].read ? POLLIN : 0) |
                                           (watches[i].write ? POLLOUT : 0));
        // Cleared before the wait, so an interrupted poll returns true with nothing found instead
        // of the results of an earlier round.
        watches[i].readable = watches[i].writable = watches[i].hangup = false;
    }
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0) return errno == EINTR;
    for (std::size_t i = 0; i < count; ++i) {
        watches[i].readable = (fds[i].revents & POLLIN) != 0;
        watches[i].writable = (fds[i].revents & POLLOUT) != 0;
        // The system reports these whether asked for or not, and a hangup can come together with
        // readable while unread data remains.
        watches[i].hangup = (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    return true;
}

bool Wake::open(std::string& error) {
    int fds[2];
    if (::pipe(fds) != 0) {
        error = failure("pipe");
        return false;
    }
    setNonBlocking(fds[0]);
    read_ = fds[0];
    write_ = fds[1];
    return true;
}

// Nothing in this class takes the byte out of the pipe again, which is what keeps the read end
// readable for every thread that polls it.
void Wake::signal() {
    if (write_ < 0) return;
    char c = 'x';
    ssize_t r = ::write(write_, &c, 1);
    (void)r;
}

void Wake::close() {
    closeHandle(read_);
    closeHandle(write_);
    // Reset so that the destructor, which calls close again, does not close a descriptor number
    // that has since been reused.
    read_ = write_ = kNoHandle;
}

Handle openPty(std::string& slavePath, std::string& error) {
    int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) {
        error = failure("posix_openpt");
        return kNoHandle;
    }
    char name[PATH_MAX];
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        error = failure("pseudo-terminal");
        ::close(fd);
        return kNoHandle;
    }
    // The line settings of the pair are the slave's; raw mode keeps the line discipline from
    // echoing or translating a byte of a frame before the host has set its own.
    termios raw{};
    if (::tcgetattr(fd, &raw) != 0) {
        error = failure("tcgetattr");
        ::close(fd);
        return kNoHandle;
    }
    ::cfmakeraw(&raw);
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
        error = failure("tcsetattr");
        ::close(fd);
        return kNoHandle;
    }
    setNonBlocking(fd);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    slavePath = name;
    return fd;
}

bool makeLink(const std::string& link, const std::string& target, std::string& error) {
    struct stat st {};
    // lstat looks at the link itself, so a link whose target is gone is still found and replaced;
    // stat would miss it and symlink would then fail because the name exists.
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = "link " + link + ": exists and is no symbolic link";
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        error = failure("link " + link);
        return false;
    }
    return true;
}

void removeLink(const std::string& link, const std::string& target) {
    char points[PATH_MAX];
    ssize_t n = ::readlink(link.c_str(), points, sizeof points - 1);
    // readlink adds no terminator, so n gives the length. A link that has since been pointed at
    // another target stays.
    if (n >= 0 && std::string(points, static_cast<std::size_t>(n)) == target) {
        ::unlink(link.c_str());
    }
}

void beginProgram() {
    // The stop signals are blocked in every thread (the threads started later inherit the
    // mask), so that waitForStop takes them with sigwait.
    sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool watchParent() {
    pid_t parent = getppid();
    // The SIGTERM sent when the parent ends is one of the blocked stop signals, so waitForStop
    // takes it like any other stop. If the parent ended just before this call, the process already
    // has a new parent and the two ids differ.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    return getppid() == parent;  // else the parent ended before the watch was set
}

void waitForStop() {
    sigset_t set = stopSignals();
    int sig = 0;
    // Relies on the mask set by beginProgram: a stop signal that came earlier is held pending and
    // ends the wait at once. A nonzero return is an error and not a signal, so the wait goes on.
    while (sigwait(&set, &sig) != 0) {
    }
}

const char* usageNote() {
    return "";
}

}  // namespace sim::os
