// Test peers on this machine for the transport and driver tests: a loopback UDP peer, a
// TCP listener (or a port where nothing listens), and a pseudo-terminal standing in for a
// COM port.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

// A UDP socket on 127.0.0.1 with a system-chosen port: receives one datagram at a time and
// answers its sender.
class UdpPeer {
public:
    UdpPeer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        socklen_t len = sizeof sa;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~UdpPeer() { ::close(fd_); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;
    int port() const { return port_; }
    // The next datagram within waitMs; empty when none came.
    std::vector<std::uint8_t> receive(int waitMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) return {};
        std::vector<std::uint8_t> data(65536);
        socklen_t len = sizeof from_;
        const ssize_t n =
            ::recvfrom(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&from_), &len);
        data.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return data;
    }
    // Answers the sender of the last datagram received.
    void reply(const std::vector<std::uint8_t>& data) {
        ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&from_),
                 sizeof from_);
    }

private:
    int fd_;
    int port_;
    sockaddr_in from_{};
};

// A TCP listener on 127.0.0.1 with a system-chosen port.
class TcpListener {
public:
    TcpListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(fd_, 16);
        socklen_t len = sizeof sa;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~TcpListener() { ::close(fd_); }
    int port() const { return port_; }
    int fd() const { return fd_; }

private:
    int fd_;
    int port_;
};

// A loopback port where nothing listens: bound once to learn a free number, then closed.
inline int deadTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// A UDP port nobody holds on any address at the time of the call: what a test binds a
// datagram socket to. A port found free for TCP may be held for UDP by another program.
inline int freeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// A pseudo-terminal pair whose slave stands in for COM port `number`.
class PtyPort {
public:
    explicit PtyPort(int number) : number_(number) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        slave_ = ::ptsname(master_);
        ::setenv(envName().c_str(), slave_.c_str(), 1);
        // Keep the slave side alive so the master does not see a hang-up between opens.
        keep_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY);
    }
    ~PtyPort() {
        ::unsetenv(envName().c_str());
        ::close(keep_);
        ::close(master_);
    }
    int master() const { return master_; }
    // Bytes in the port's input queue, as the host's side of the line would find them
    // (the slave kept open here shares that queue).
    int inputQueued() const {
        int n = 0;
        return ::ioctl(keep_, FIONREAD, &n) == 0 ? n : -1;
    }

private:
    std::string envName() const { return "PLCWIRE_COM" + std::to_string(number_); }
    int number_;
    int master_;
    int keep_;
    std::string slave_;
};
