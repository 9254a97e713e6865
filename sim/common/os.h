// What the simulators need from the operating system, in one place: loopback sockets that
// are polled without blocking, a wake-up for a serving thread, the pseudo-terminal of a
// serial instance, and how the program waits for its stop. os_posix.cpp serves POSIX
// systems; os_win32.cpp serves Windows through Winsock, which has no pseudo-terminals:
// there every network family works and a serial instance is refused with a reason.
//
// No system header is included here, so the rest of the simulators stays free of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim::os {

#ifdef _WIN32
using Handle = std::uintptr_t;  // a SOCKET
constexpr Handle kNoHandle = ~static_cast<Handle>(0);
#else
using Handle = int;  // a file descriptor
constexpr Handle kNoHandle = -1;
#endif

// Results of receive and transmit besides a count of bytes (> 0) or 0 (the peer ended
// the stream): nothing can move now (no data, no room), or the handle failed.
constexpr long kAgain = -1;
constexpr long kFailed = -2;

// A UDP socket or a listening TCP socket on 127.0.0.1:<port> (0: any free port), not
// blocking; `bound` is the port it got. kNoHandle with `error` set when it cannot be had.
Handle openLoopback(bool udp, std::uint16_t port, std::uint16_t& bound, std::string& error);
// The next connection waiting on a listening socket (kNoHandle when none waits), with
// Nagle's delay off, blocking or not as asked.
Handle acceptConnection(Handle listener, bool nonBlocking);
// A blocking send that cannot go out within `ms` fails (a peer that never reads).
void setSendLimit(Handle h, int ms);
void closeHandle(Handle h);

// One read or write without blocking: on a socket (`socket`), or on a pseudo-terminal
// master. Interrupted calls are retried.
long receive(Handle h, void* data, std::size_t n, bool socket);
long transmit(Handle h, const void* data, std::size_t n, bool socket);

// The sender of a datagram, to answer it.
struct Peer {
    std::uint32_t address = 0;  // host order
    std::uint16_t port = 0;
};
long receiveFrom(Handle h, void* data, std::size_t n, Peer& from);
// A datagram the system cannot take now is lost, as on a network.
void sendTo(Handle h, const void* data, std::size_t n, const Peer& to);

// One handle to wait for: what is asked, and what poll found.
struct Watch {
    Handle handle = kNoHandle;
    bool read = false;
    bool write = false;
    bool readable = false;
    bool writable = false;
    bool hangup = false;  // the peer has gone, or the handle reports an error
};
// A watch for input on `handle`.
inline Watch readWatch(Handle handle) {
    Watch w;
    w.handle = handle;
    w.read = true;
    return w;
}
// Waits until a handle is ready or `timeoutMs` passes (-1: no limit); an interruption
// returns early with nothing found. False when waiting itself fails.
bool poll(Watch* watches, std::size_t count, int timeoutMs);

// Wakes every thread polling its handle, once and for good: after signal() the handle
// stays readable.
class Wake {
public:
    Wake() = default;
    ~Wake() { close(); }
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;
    bool open(std::string& error);
    void signal();
    void close();
    Handle handle() const { return read_; }
    // A watch on the wake-up, and whether a poll found it signalled (or gone).
    Watch watch() const { return readWatch(read_); }
    static bool woke(const Watch& w) { return w.readable || w.hangup; }

private:
    Handle read_ = kNoHandle;
    Handle write_ = kNoHandle;
};

// The master of a new pseudo-terminal in raw mode, not blocking; `slavePath` names the
// device a host opens as its COM port. kNoHandle with `error` set on failure, and always
// on Windows.
Handle openPty(std::string& slavePath, std::string& error);
// A symbolic link at `link` to `target`, replacing a link already there (anything else
// there is an error).
bool makeLink(const std::string& link, const std::string& target, std::string& error);
// Removes the link at `link` if it still points at `target`.
void removeLink(const std::string& link, const std::string& target);

// The program's stop: beginProgram, before any thread starts, readies the stop signals
// (SIGINT and SIGTERM; Ctrl+C, Ctrl+Break and closing the console on Windows) and makes
// the standard output byte-exact. watchParent stops the program once the process that
// started it ends; false when it has already ended. waitForStop returns at the stop.
void beginProgram();
bool watchParent();
void waitForStop();
// What the usage text says about this system's transports ("" when nothing).
const char* usageNote();

}  // namespace sim::os
