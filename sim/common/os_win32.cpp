// The simulators' system layer on Windows (os.h): Winsock sockets polled with WSAPoll, a
// datagram socket talking to itself as the wake-up, and console control events as the
// stop. Windows has no pseudo-terminals, so serial instances are refused.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <tlhelp32.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "common/os.h"

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace sim::os {

namespace {

HANDLE stopEvent = nullptr;

bool startWinsock(std::string& error) {
    static const int status = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (status != 0) error = "WSAStartup: error " + std::to_string(status);
    return status == 0;
}

std::string failure(const std::string& what) {
    int code = WSAGetLastError();
    char text[256] = {0};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
    std::string reason = n > 0 ? std::string(text, n) : "error";
    return what + ": " + reason + " (" + std::to_string(code) + ")";
}

long result(int r) {
    if (r != SOCKET_ERROR) return r;
    return WSAGetLastError() == WSAEWOULDBLOCK ? kAgain : kFailed;
}

void setNonBlocking(SOCKET s, bool on) {
    u_long mode = on ? 1 : 0;
    ioctlsocket(s, FIONBIO, &mode);
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    SetEvent(stopEvent);
    // Closing the console ends the process once this returns: a moment for the clean stop.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        Sleep(2000);
    }
    return TRUE;
}

}  // namespace

Handle openLoopback(bool udp, std::uint16_t port, std::uint16_t& bound, std::string& error) {
    if (!startWinsock(error)) return kNoHandle;
    SOCKET s = ::socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, udp ? IPPROTO_UDP : IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        error = failure("socket");
        return kNoHandle;
    }
    // No SO_REUSEADDR: on Windows it lets a second socket take a port already bound.
    sockaddr_in addr = loopback(port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = failure("bind 127.0.0.1:" + std::to_string(port));
        ::closesocket(s);
        return kNoHandle;
    }
    if (!udp && ::listen(s, SOMAXCONN) != 0) {
        error = failure("listen");
        ::closesocket(s);
        return kNoHandle;
    }
    if (udp) {
        // A datagram answered to a host that has gone would make the next receive fail
        // with a connection reset; a simulator just goes on serving.
        BOOL report = FALSE;
        DWORD returned = 0;
        WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr,
                 nullptr);
    }
    int len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    bound = ntohs(addr.sin_port);
    setNonBlocking(s, true);
    return s;
}

Handle acceptConnection(Handle listener, bool nonBlocking) {
    SOCKET s = ::accept(listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) return kNoHandle;
    // A socket accepted from a non-blocking listener is non-blocking too; set it as asked.
    setNonBlocking(s, nonBlocking);
    BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return s;
}

void setSendLimit(Handle h, int ms) {
    DWORD limit = static_cast<DWORD>(ms);
    setsockopt(h, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
}

void closeHandle(Handle h) {
    if (h != kNoHandle) ::closesocket(h);
}

long receive(Handle h, void* data, std::size_t n, bool socket) {
    if (!socket) return kFailed;
    return result(::recv(h, static_cast<char*>(data), static_cast<int>(n), 0));
}

long transmit(Handle h, const void* data, std::size_t n, bool socket) {
    if (!socket) return kFailed;
    return result(::send(h, static_cast<const char*>(data), static_cast<int>(n), 0));
}

long receiveFrom(Handle h, void* data, std::size_t n, Peer& from) {
    sockaddr_in peer{};
    int len = sizeof peer;
    int r = ::recvfrom(h, static_cast<char*>(data), static_cast<int>(n), 0,
                       reinterpret_cast<sockaddr*>(&peer), &len);
    from.address = ntohl(peer.sin_addr.s_addr);
    from.port = ntohs(peer.sin_port);
    return result(r);
}

void sendTo(Handle h, const void* data, std::size_t n, const Peer& to) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(to.address);
    peer.sin_port = htons(to.port);
    ::sendto(h, static_cast<const char*>(data), static_cast<int>(n), 0,
             reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}

bool poll(Watch* watches, std::size_t count, int timeoutMs) {
    std::vector<WSAPOLLFD> fds(count);
    for (std::size_t i = 0; i < count; ++i) {
        fds[i].fd = watches[i].handle;
        fds[i].events = static_cast<SHORT>((watches[i].read ? POLLRDNORM : 0) |
                                           (watches[i].write ? POLLWRNORM : 0));
        watches[i].readable = watches[i].writable = watches[i].hangup = false;
    }
    if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs) == SOCKET_ERROR) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        watches[i].readable = (fds[i].revents & POLLRDNORM) != 0;
        watches[i].writable = (fds[i].revents & POLLWRNORM) != 0;
        watches[i].hangup = (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    return true;
}

bool Wake::open(std::string& error) {
    // A datagram socket sending to itself: the byte it sends stays unread, so the socket
    // stays readable for every thread that polls it.
    std::uint16_t port = 0;
    Handle s = openLoopback(true, 0, port, error);
    if (s == kNoHandle) return false;
    sockaddr_in self = loopback(port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) {
        error = failure("wake-up socket");
        ::closesocket(s);
        return false;
    }
    read_ = write_ = s;
    return true;
}

void Wake::signal() {
    if (write_ == kNoHandle) return;
    char c = 'x';
    ::send(write_, &c, 1, 0);
}

void Wake::close() {
    closeHandle(read_);
    read_ = write_ = kNoHandle;
}

Handle openPty(std::string& slavePath, std::string& error) {
    slavePath.clear();
    error = "serial controllers need a pseudo-terminal, which Windows does not have: "
            "this build serves udp and tcp only (run the POSIX build of plcwire-sim for pty)";
    return kNoHandle;
}

bool makeLink(const std::string& link, const std::string&, std::string& error) {
    error = "link " + link + ": no pseudo-terminals on Windows";
    return false;
}

void removeLink(const std::string&, const std::string&) {}

void beginProgram() {
    // The ready line and the verbose lines end in "\n" alone, as on every other system.
    _setmode(_fileno(stdout), _O_BINARY);
    stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool watchParent() {
    DWORD self = GetCurrentProcessId(), parentId = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more;
             more = Process32Next(snapshot, &entry)) {
            if (entry.th32ProcessID == self) parentId = entry.th32ParentProcessID;
        }
        CloseHandle(snapshot);
    }
    // A parent that is no Windows process (a POSIX shell starting the program under a
    // compatibility layer) cannot be watched: the program then runs until stopped.
    HANDLE parent = parentId != 0
                        ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                      parentId)
                        : nullptr;
    if (parent == nullptr) return true;
    FILETIME parentStart{}, ownStart{}, unused{};
    if (GetProcessTimes(parent, &parentStart, &unused, &unused, &unused) &&
        GetProcessTimes(GetCurrentProcess(), &ownStart, &unused, &unused, &unused) &&
        CompareFileTime(&parentStart, &ownStart) > 0) {
        CloseHandle(parent);  // the parent's number went to a later process: it has ended
        return false;
    }
    std::thread([parent] {
        WaitForSingleObject(parent, INFINITE);
        CloseHandle(parent);
        SetEvent(stopEvent);
    }).detach();
    return true;
}

void waitForStop() {
    WaitForSingleObject(stopEvent, INFINITE);
}

const char* usageNote() {
    return "       this Windows build serves --udp and --tcp; serial controllers (--pty) need\n"
           "       the POSIX build\n";
}

}  // namespace sim::os
