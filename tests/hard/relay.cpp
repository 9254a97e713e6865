#include "relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    return sa;
}

void nonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

int connectTo(int type, int port) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const sockaddr_in sa = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    if (type == SOCK_STREAM) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

void closeWithReset(int fd) {
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

}  // namespace

Relay::Relay(bool tcp, int simPort) : tcp_(tcp), simPort_(simPort) {
    listen_ = ::socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    sockaddr_in sa = loopback(0);
    ::bind(listen_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    if (tcp) ::listen(listen_, 16);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = pipeFds[0];
        wakeWrite_ = pipeFds[1];
    }
    thread_ = std::thread([this] { tcp_ ? serveTcp() : serveUdp(); });
}

// A terminal in raw mode: no echo, no line editing, no translation of CR and LF.
void makeRaw(int fd) {
    termios t;
    if (::tcgetattr(fd, &t) != 0) return;
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
}

Relay::Relay(const std::string& simPath, int comPort) : tcp_(false), serial_(true), simPort_(0) {
    serialMaster_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::grantpt(serialMaster_);
    ::unlockpt(serialMaster_);
    const std::string slave = ::ptsname(serialMaster_);
    ::setenv(("PLCWIRE_COM" + std::to_string(comPort)).c_str(), slave.c_str(), 1);
    // Held open so that the master never sees a hang-up while the library's port is closed.
    serialKeep_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    makeRaw(serialKeep_);
    nonBlocking(serialMaster_);
    serialSim_ = ::open(simPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    makeRaw(serialSim_);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = pipeFds[0];
        wakeWrite_ = pipeFds[1];
    }
    thread_ = std::thread([this] { serveStream(serialMaster_, serialSim_); });
}

Relay::~Relay() {
    stopFlood();
    const char stop = 'q';
    (void)!::write(wakeWrite_, &stop, 1);
    thread_.join();
    if (listen_ >= 0) ::close(listen_);
    for (int fd : {serialMaster_, serialKeep_, serialSim_}) {
        if (fd >= 0) ::close(fd);
    }
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void Relay::inject(const Bytes& bytes, int times) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (tcp_ || serial_) {
        for (int k = 0; k < times; ++k)
            toLibrary_.insert(toLibrary_.end(), bytes.begin(), bytes.end());
        const char wake = 'w';
        (void)!::write(wakeWrite_, &wake, 1);
        return;
    }
    if (!libraryKnown_) return;
    sockaddr_in to = loopback(0);
    to.sin_addr.s_addr = libraryAddress_;
    to.sin_port = libraryPort_;
    for (int k = 0; k < times; ++k) {
        (void)::sendto(listen_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to);
    }
}

bool Relay::injectedAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    return toLibrary_.empty();
}

void Relay::flood(const Bytes& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    flood_ = bytes;
    const char wake = 'w';
    (void)!::write(wakeWrite_, &wake, 1);
}

void Relay::stopFlood() {
    std::lock_guard<std::mutex> lock(mutex_);
    flood_.clear();
}

void Relay::onNextAnswer(Next what, int at, std::uint8_t mask) {
    std::lock_guard<std::mutex> lock(mutex_);
    next_ = what;
    nextAt_ = at;
    nextMask_ = mask;
}

Bytes Relay::lastAnswer() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastAnswer_;
}

int Relay::requestChunks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requestChunks_;
}

Bytes Relay::applyNext(Bytes answer, bool& hangUp, bool& reset) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastAnswer_ = answer;
    hangUp = next_ == Next::HangUp;
    reset = next_ == Next::Reset;
    if (next_ == Next::SpoilHeader && nextAt_ < static_cast<int>(answer.size())) {
        answer[static_cast<std::size_t>(nextAt_)] ^= nextMask_;
    }
    next_ = Next::Pass;
    return answer;
}

void Relay::serveUdp() {
    const int sim = connectTo(SOCK_DGRAM, simPort_);
    std::vector<std::uint8_t> buffer(65536);
    for (;;) {
        bool flooding;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            flooding = !flood_.empty() && libraryKnown_;
        }
        pollfd fds[3] = {{wakeRead_, POLLIN, 0}, {listen_, POLLIN, 0}, {sim, POLLIN, 0}};
        if (::poll(fds, 3, flooding ? 1 : -1) < 0 && errno != EINTR) break;
        if ((fds[0].revents & POLLIN) != 0) {
            char c[64];
            const ssize_t n = ::read(wakeRead_, c, sizeof c);
            if (n > 0 && std::find(c, c + n, 'q') != c + n) break;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(listen_, buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    libraryKnown_ = true;
                    libraryAddress_ = from.sin_addr.s_addr;
                    libraryPort_ = from.sin_port;
                    ++requestChunks_;
                }
                (void)::send(sim, buffer.data(), static_cast<std::size_t>(n), 0);
            }
        }
        if ((fds[2].revents & POLLIN) != 0) {
            const ssize_t n = ::recv(sim, buffer.data(), buffer.size(), 0);
            if (n > 0) {
                bool hangUp = false, reset = false;
                const Bytes answer =
                    applyNext(Bytes(buffer.begin(), buffer.begin() + n), hangUp, reset);
                if (!hangUp && !reset) inject(answer);
            }
        }
        Bytes flood;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            flood = flood_;
        }
        if (!flood.empty()) inject(flood);
    }
    ::close(sim);
}

void Relay::serveTcp() {
    serveStream(-1, -1);
}

void Relay::serveStream(int library, int sim) {
    // A socket whose peer has gone must not raise SIGPIPE in the test program.
    auto put = [this](int fd, const std::uint8_t* data, std::size_t n) {
        return serial_ ? ::write(fd, data, n) : ::send(fd, data, n, MSG_NOSIGNAL);
    };
    std::vector<std::uint8_t> buffer(65536);
    auto hangUpBoth = [&](bool reset) {
        if (serial_) return;  // the line stays; its ends belong to the relay
        if (library >= 0) reset ? closeWithReset(library) : (void)::close(library);
        if (sim >= 0) ::close(sim);
        library = sim = -1;
        std::lock_guard<std::mutex> lock(mutex_);
        toLibrary_.clear();
    };
    for (;;) {
        bool writing, flooding;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            writing = !toLibrary_.empty();
            flooding = !flood_.empty() && library >= 0;
            if (flooding && toLibrary_.size() < 65536) {
                for (int k = 0; k < 4096; ++k) toLibrary_.push_back(flood_[k % flood_.size()]);
                writing = true;
            }
        }
        pollfd fds[4] = {{wakeRead_, POLLIN, 0},
                         {listen_, static_cast<short>(library < 0 && !serial_ ? POLLIN : 0), 0},
                         {library, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0},
                         {sim, POLLIN, 0}};
        if (::poll(fds, 4, flooding ? 1 : -1) < 0 && errno != EINTR) break;
        if ((fds[0].revents & POLLIN) != 0) {
            char c[64];
            const ssize_t n = ::read(wakeRead_, c, sizeof c);
            if (n > 0 && std::find(c, c + n, 'q') != c + n) break;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            library = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (library >= 0) {
                nonBlocking(library);
                int one = 1;
                ::setsockopt(library, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                sim = connectTo(SOCK_STREAM, simPort_);
                if (sim < 0) hangUpBoth(false);
            }
            continue;
        }
        if (library < 0) continue;
        if ((fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = ::read(library, buffer.data(), buffer.size());
            if (serial_ && n < 0 && errno == EIO) continue;  // no slave open for a moment
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                hangUpBoth(false);
                continue;
            }
            if (n > 0) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    ++requestChunks_;
                }
                (void)put(sim, buffer.data(), static_cast<std::size_t>(n));
            }
        }
        if ((fds[3].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = ::read(sim, buffer.data(), buffer.size());
            if (serial_ && n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) {
                hangUpBoth(false);
                continue;
            }
            bool hangUp = false, reset = false;
            const Bytes answer =
                applyNext(Bytes(buffer.begin(), buffer.begin() + n), hangUp, reset);
            if (hangUp || reset) {
                hangUpBoth(reset);
                continue;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            toLibrary_.insert(toLibrary_.end(), answer.begin(), answer.end());
        }
        if ((fds[2].revents & POLLOUT) != 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            while (!toLibrary_.empty()) {
                const std::size_t n = std::min<std::size_t>(toLibrary_.size(), buffer.size());
                std::copy(toLibrary_.begin(), toLibrary_.begin() + static_cast<std::ptrdiff_t>(n),
                          buffer.begin());
                const ssize_t sent = put(library, buffer.data(), n);
                if (sent <= 0) break;
                toLibrary_.erase(toLibrary_.begin(), toLibrary_.begin() + sent);
            }
        }
    }
    hangUpBoth(false);
}
