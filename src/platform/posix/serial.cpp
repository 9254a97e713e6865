// COM ports on POSIX. COM port n is the device named by the environment variable
// PLCWIRE_COM<n>, else /dev/ttyS<n-1>. A port is held exclusively (TIOCEXCL and an
// advisory lock), so a port held by a channel or another program is unavailable, as on
// Windows.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix/serial_line.h"
#include "platform/posix/serial_speed.h"

namespace {

int fd(PlatSerial h) {
    return static_cast<int>(h);
}

void devicePath(int number, char* out, std::size_t size) {
    char name[32];
    std::snprintf(name, sizeof name, "PLCWIRE_COM%d", number);
    const char* mapped = std::getenv(name);
    if (mapped != nullptr && mapped[0] != '\0') {
        std::snprintf(out, size, "%s", mapped);
    } else {
        std::snprintf(out, size, "/dev/ttyS%d", number - 1);
    }
}

// A write blocks (as a synchronous port write does) until done or this long has passed.
constexpr int kWriteBudgetMs = 5000;

// Each port is open twice on the same terminal: the handle's descriptor reads and writes
// without waiting (O_NONBLOCK), a second one, blocking, serves the waiting reads. The
// terminal's VMIN 0 and VTIME 1 make a read on the blocking descriptor return at the first
// input or after 100 ms with nothing; the non-blocking descriptor ignores VTIME. A wait of
// one such step or more thus costs one read instead of a poll and a read. Indexed by the
// handle's descriptor, holding the blocking descriptor plus one (0: none, the waits poll).
constexpr int kWaitStepMs = 100;
constexpr int kWaitTableSize = 4096;
std::atomic<int> g_waitFd[kWaitTableSize];

int waitFd(PlatSerial h) {
    const int f = fd(h);
    if (f < 0 || f >= kWaitTableSize) return -1;
    return g_waitFd[f].load(std::memory_order_relaxed) - 1;
}

// Opens the second, blocking descriptor of `path` for the handle's descriptor `f`. Opened
// without waiting (a line without carrier would block the open), then made blocking: the
// flag belongs to this descriptor alone. Without it the waits poll.
void openWaitFd(int f, const char* path) {
    if (f >= kWaitTableSize) return;
    const int w = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (w < 0) return;
    const int flags = ::fcntl(w, F_GETFL);
    if (flags < 0 || ::fcntl(w, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(w);
        return;
    }
    g_waitFd[f].store(w + 1, std::memory_order_relaxed);
}

}  // namespace

PlatSerial platSerialOpen(int number) {
    if (number < 1 || number > 256) return kInvalidSerial;
    char path[512];
    devicePath(number, path, sizeof path);
    const int f = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) return kInvalidSerial;
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        ::close(f);
        return kInvalidSerial;
    }
    // Before TIOCEXCL, which refuses any further open.
    openWaitFd(f, path);
    (void)::ioctl(f, TIOCEXCL);
    return static_cast<PlatSerial>(f);
}

bool serialLineFlags(int parity, int dataBits, int stopBits, tcflag_t& cflag) {
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    static constexpr tcflag_t kParity[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD,
                                           PARENB | CMSPAR};
    if (dataBits < 5 || dataBits > 8 || parity < 0 || parity > 4) return false;
    if (stopBits < 0 || stopBits > 2) return false;
    cflag = kSizes[dataBits - 5] | kParity[parity];
    // One and a half stop bits has no termios form; the line then uses two, as UARTs do
    // when asked for more than one.
    if (stopBits != 0) cflag |= CSTOPB;
    return true;
}

bool platSerialConfigure(PlatSerial h, int baud, int parity, int dataBits, int stopBits) {
    tcflag_t line = 0;
    if (!serialLineFlags(parity, dataBits, stopBits, line)) return false;
    termios t;
    if (::tcgetattr(fd(h), &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD | line;
    if (parity != 0) t.c_iflag |= INPCK;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // Reads on the handle's descriptor never wait; on the blocking one they wait one step.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = kWaitStepMs / 100;
    if (::tcsetattr(fd(h), TCSANOW, &t) != 0) return false;
    return serialSetSpeed(fd(h), baud);
}

void platSerialPurge(PlatSerial h) {
    (void)::tcflush(fd(h), TCIOFLUSH);
}

int platSerialBytesWaiting(PlatSerial h) {
    int n = 0;
    if (::ioctl(fd(h), FIONREAD, &n) != 0) return -1;
    return n;
}

void platSerialWaitInput(PlatSerial h, int waitMs) {
    pollfd p{fd(h), POLLIN, 0};
    (void)::poll(&p, 1, waitMs < 0 ? 0 : waitMs);
}

int platSerialRead(PlatSerial h, void* buffer, int length) {
    if (length <= 0) return 0;
    const ssize_t n = ::read(fd(h), buffer, static_cast<std::size_t>(length));
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return static_cast<int>(n);
}

// The port reads without waiting (O_NONBLOCK, VMIN and VTIME 0): the read alone brings what
// waits. A read that brings nothing cannot tell an empty queue from a port that is gone (a
// hung-up terminal reads as empty); the count of waiting bytes then tells them apart.
int platSerialReadWaiting(PlatSerial h, void* buffer, int length) {
    if (length <= 0) return 0;
    const ssize_t n = ::read(fd(h), buffer, static_cast<std::size_t>(length));
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    const int waiting = platSerialBytesWaiting(h);
    if (waiting <= 0) return waiting;
    // Input that arrived between the read and the count.
    return platSerialRead(h, buffer, waiting < length ? waiting : length);
}

int platSerialReadWithin(PlatSerial h, void* buffer, int length, int waitMs) {
    if (length <= 0) return 0;
    const int w = waitMs >= kWaitStepMs ? waitFd(h) : -1;
    if (w < 0) {
        if (waitMs > 0) platSerialWaitInput(h, waitMs);
        return platSerialReadWaiting(h, buffer, length);
    }
    const std::uint32_t start = platTickMs();
    const ssize_t n = ::read(w, buffer, static_cast<std::size_t>(length));
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    // Nothing: the step passed, or the read returned early (a signal, a hung-up terminal
    // reads as empty at once). The count of waiting bytes tells an empty queue from a port
    // that is gone; an early return then waits out the step by poll, so that it never spins.
    const int waiting = platSerialBytesWaiting(h);
    if (waiting < 0) return -1;
    if (waiting > 0) return platSerialRead(h, buffer, waiting < length ? waiting : length);
    const int early = kWaitStepMs - static_cast<int>(platTickMs() - start);
    if (early <= 1) return 0;
    platSerialWaitInput(h, early);
    return platSerialReadWaiting(h, buffer, length);
}

int platSerialWrite(PlatSerial h, const void* data, int length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    int written = 0;
    const std::uint32_t start = platTickMs();
    while (written < length) {
        const ssize_t n =
            ::write(fd(h), bytes + written, static_cast<std::size_t>(length - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        const int left = kWriteBudgetMs - static_cast<int>(platTickMs() - start);
        if (left <= 0) break;
        pollfd p{fd(h), POLLOUT, 0};
        (void)::poll(&p, 1, left < 100 ? left : 100);
    }
    return written > 0 ? written : -1;
}

void platSerialClose(PlatSerial h) {
    if (h == kInvalidSerial) return;
    const int w = waitFd(h);
    if (w >= 0) {
        g_waitFd[fd(h)].store(0, std::memory_order_relaxed);
        ::close(w);
    }
    (void)::ioctl(fd(h), TIOCNXCL);
    (void)::flock(fd(h), LOCK_UN);
    ::close(fd(h));
}

bool platSerialAvailable(int number) {
    const PlatSerial h = platSerialOpen(number);
    if (h == kInvalidSerial) return false;
    platSerialClose(h);
    return true;
}
