// Paired round trips against the controller simulators: for each row, a bare client, the
// library (through its exports) and, where node and the npm peers are installed, the peer
// of that family take turns reading the same block from the same simulator, in many short
// rounds whose order rotates, so that every contender sees the same machine. Each round
// gives a library / bare-client rate ratio; a row reports the medians.
//
// The bare client sends the very bytes the library sent: the simulator's record of one
// library read (and, where the open exchanges frames, of the open) is replayed as it stands,
// and every answer is checked byte for byte against the one the library got. A second bare
// client does the same with one look for waiting input (a receive that does not wait)
// before each request: the library drops stale input before every request, so that
// client's ratio to the plain one is as close as the library can come.
//
// Besides the rates: client CPU per request (the client thread's CPU clock; for a peer the
// node process), heap allocations per library request (malloc and friends interposed in
// this program; operator new goes through malloc), the scaling of 8 channels on 8 threads
// against one channel, next to the bare client's own scaling, the CPU share of a serial
// receive waiting on an idle port, and that of a KV upper-link read over a pseudo-terminal
// that waits out its Timeout unanswered.
//
//   roundtrip_bench [--rounds N] [--ms MS] [--only TEXT] [--no-peers] [--no-scaling]
//                   [--no-floor] [--idle-s S]
//
// The rows come from kTargets: one entry per family and coding, with the links it is read
// over and its words per request; each target gives a 1-word row and a per-request-maximum
// row on each link.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/families.h"
#include "common/server.h"
#include "platform/platform.h"
#include "plcwire.h"

// ---- heap allocations, counted per thread ----
//
// Only the thread that counts pays for the counter; the simulator's threads allocate freely.
#if !defined(__SANITIZE_ADDRESS__)
#define BENCH_COUNTS_ALLOCATIONS 1
namespace {
thread_local unsigned long tAllocations = 0;
}
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    ++tAllocations;
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    ++tAllocations;
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    ++tAllocations;
    return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
    ++tAllocations;
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    ++tAllocations;
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    ++tAllocations;
    void* p = __libc_memalign(alignment, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    __libc_free(p);
}
}
#endif

namespace {

using Clock = std::chrono::steady_clock;

unsigned long allocationsSoFar() {
#ifdef BENCH_COUNTS_ALLOCATIONS
    return tAllocations;
#else
    return 0;
#endif
}

// Whether the interposed allocator really sees this program's allocations (a static or
// sanitizer build may route them elsewhere); without it the counts are not shown.
bool allocationsAreCounted() {
    const unsigned long before = allocationsSoFar();
    void* p = std::malloc(64);
    auto* q = new std::string(100, 'x');
    const bool counted = allocationsSoFar() >= before + 2;
    delete q;
    std::free(p);
    return counted;
}

double threadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "roundtrip_bench: %s\n", what.c_str());
    std::exit(1);
}

// A row that cannot be measured ends with this; the other rows still run.
struct RowFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const std::string& what) {
    throw RowFailure(what);
}

// ---- what is read, and over what ----

enum class Link { Udp, Tcp, Pty };

const char* linkName(Link link) {
    switch (link) {
        case Link::Udp:
            return "UDP";
        case Link::Tcp:
            return "TCP";
        case Link::Pty:
            return "pty";
    }
    return "?";
}

// One family and coding as a host reads it: the simulator that plays the controller, the
// channel settings of the library, the block read, and the npm peer that speaks it.
struct Target {
    const char* label;                    // "MC 3E binary"
    const char* simFamily;                // the family name of sim::makeFamilyEngine
    std::vector<std::string> simOptions;  // its options ({"3e", "binary"})
    std::vector<Link> links;              // the links it is read over
    int vendor;                           // PLCVender
    int protocol;                         // Protocol
    int ascii;                            // IsAscii
    void (*settings)(int channel);        // further channel settings, or null
    int deviceType;                       // the type of the block read
    int address;                          // its first word
    const char* memoryArea;               // the simulator's name of that memory ("D")
    int maxWords;                         // the words one request carries at most
    const char* peer;                     // npm peer ("mcprotocol", "omron-fins") or null
    const char* peerFrame;                // the peer's frame option, "-" when it has none
    bool scaling;                         // its 1-word reads also run on 8 channels at once
};

// The line of a serial row: 115200 baud, 8 data bits, no parity, 1 stop bit.
void kvSerialLine(int channel) {
    setBaudRate(channel, 115200);
    setDataBit(channel, 8);
    setParity(channel, 0);
    setStopBit(channel, 0);
}

// The serial families join with Link::Pty and their line settings in `settings`; the bare
// client then writes the recorded request to the same pseudo-terminal and reads the answer.
// clang-format off
const Target kTargets[] = {
    {.label = "MC 1E binary", .simFamily = "mc", .simOptions = {"1e", "binary"},
     .links = {Link::Udp, Link::Tcp}, .vendor = VENDOR_MITSUBISHI, .protocol = PROTOCOL_MC_1E,
     .ascii = 0, .settings = nullptr, .deviceType = 9, .address = 100, .memoryArea = "D",
     .maxWords = 256, .peer = "mcprotocol", .peerFrame = "1E", .scaling = false},
    {.label = "MC 1E ASCII", .simFamily = "mc", .simOptions = {"1e", "ascii"},
     .links = {Link::Udp, Link::Tcp}, .vendor = VENDOR_MITSUBISHI, .protocol = PROTOCOL_MC_1E,
     .ascii = 1, .settings = nullptr, .deviceType = 9, .address = 100, .memoryArea = "D",
     .maxWords = 256, .peer = "mcprotocol", .peerFrame = "1E", .scaling = false},
    {.label = "MC 3E binary", .simFamily = "mc", .simOptions = {"3e", "binary"},
     .links = {Link::Udp, Link::Tcp}, .vendor = VENDOR_MITSUBISHI, .protocol = PROTOCOL_MC_3E,
     .ascii = 0, .settings = nullptr, .deviceType = 9, .address = 100, .memoryArea = "D",
     .maxWords = 960, .peer = "mcprotocol", .peerFrame = "3E", .scaling = true},
    {.label = "MC 3E ASCII", .simFamily = "mc", .simOptions = {"3e", "ascii"},
     .links = {Link::Udp, Link::Tcp}, .vendor = VENDOR_MITSUBISHI, .protocol = PROTOCOL_MC_3E,
     .ascii = 1, .settings = nullptr, .deviceType = 9, .address = 100, .memoryArea = "D",
     .maxWords = 960, .peer = "mcprotocol", .peerFrame = "3E", .scaling = false},
    {.label = "MC 4E binary", .simFamily = "mc", .simOptions = {"4e", "binary"},
     .links = {Link::Udp, Link::Tcp}, .vendor = VENDOR_MITSUBISHI, .protocol = PROTOCOL_MC_4E,
     .ascii = 0, .settings = nullptr, .deviceType = 9, .address = 100, .memoryArea = "D",
     .maxWords = 960, .peer = nullptr, .peerFrame = "-", .scaling = false},
    {.label = "MC 4E ASCII", .simFamily = "mc", .simOptions = {"4e", "ascii"},
     .links = {Link::Udp, Link::Tcp}, .vendor = VENDOR_MITSUBISHI, .protocol = PROTOCOL_MC_4E,
     .ascii = 1, .settings = nullptr, .deviceType = 9, .address = 100, .memoryArea = "D",
     .maxWords = 960, .peer = nullptr, .peerFrame = "-", .scaling = false},
    {.label = "FINS", .simFamily = "fins", .simOptions = {},
     .links = {Link::Udp, Link::Tcp}, .vendor = VENDOR_OMRON, .protocol = PROTOCOL_FINS_ETHERNET,
     .ascii = 0, .settings = nullptr, .deviceType = 106, .address = 100, .memoryArea = "D",
     .maxWords = 999, .peer = "omron-fins", .peerFrame = "-", .scaling = true},
    {.label = "FINS Host Link", .simFamily = "hostlink", .simOptions = {},
     .links = {Link::Pty}, .vendor = VENDOR_OMRON, .protocol = PROTOCOL_FINS_HOST_LINK,
     .ascii = 0, .settings = [](int channel) {
         setBaudRate(channel, 115200); setDataBit(channel, 8); setParity(channel, 0);
         setStopBit(channel, 0); },
     .deviceType = 106, .address = 100, .memoryArea = "D", .maxWords = 269, .peer = nullptr,
     .peerFrame = "-", .scaling = false},
    // FA-M3: the CPU number set explicitly, as the archive's channels are not loaded with
    // their defaults; 64 words per block read.
    {.label = "FA-M3 binary", .simFamily = "fa3", .simOptions = {"binary"},
     .links = {Link::Udp, Link::Tcp}, .vendor = VENDOR_YOKOGAWA,
     .protocol = PROTOCOL_FA3_ETHERNET, .ascii = 0,
     .settings = [](int channel) { setCPUNumber(channel, 1); }, .deviceType = 8,
     .address = 100, .memoryArea = "D", .maxWords = 64, .peer = nullptr, .peerFrame = "-",
     .scaling = false},
    {.label = "FA-M3 ASCII", .simFamily = "fa3", .simOptions = {"ascii"},
     .links = {Link::Udp, Link::Tcp}, .vendor = VENDOR_YOKOGAWA,
     .protocol = PROTOCOL_FA3_ETHERNET, .ascii = 1,
     .settings = [](int channel) { setCPUNumber(channel, 1); }, .deviceType = 8,
     .address = 100, .memoryArea = "D", .maxWords = 64, .peer = nullptr, .peerFrame = "-",
     .scaling = false},
    // KV upper link: DM (type 6), 1000 values per request over a socket and 256 over the
    // COM port, so the serial protocol is an entry of its own; its line settings are set
    // explicitly for the same reason as FA-M3's CPU number.
    {.label = "KV upper link", .simFamily = "kv", .simOptions = {},
     .links = {Link::Udp, Link::Tcp}, .vendor = VENDOR_KEYENCE,
     .protocol = PROTOCOL_KV_UPPER_LINK_ETHERNET, .ascii = 0, .settings = nullptr,
     .deviceType = 6, .address = 100, .memoryArea = "DM", .maxWords = 1000, .peer = nullptr,
     .peerFrame = "-", .scaling = false},
    {.label = "KV upper link", .simFamily = "kv", .simOptions = {},
     .links = {Link::Pty}, .vendor = VENDOR_KEYENCE,
     .protocol = PROTOCOL_KV_UPPER_LINK_SERIAL, .ascii = 0, .settings = kvSerialLine,
     .deviceType = 6, .address = 100, .memoryArea = "DM", .maxWords = 256, .peer = nullptr,
     .peerFrame = "-", .scaling = false},
    // KV controllers through MC frames: the MC Ethernet layers with the KV device set.
    {.label = "KV MC 3E binary", .simFamily = "kv-mc", .simOptions = {"3e", "binary"},
     .links = {Link::Udp, Link::Tcp}, .vendor = VENDOR_KEYENCE, .protocol = PROTOCOL_MC_3E,
     .ascii = 0, .settings = nullptr, .deviceType = 6, .address = 100, .memoryArea = "DM",
     .maxWords = 960, .peer = nullptr, .peerFrame = "-", .scaling = false},
    {.label = "KV MC 3E ASCII", .simFamily = "kv-mc", .simOptions = {"3e", "ascii"},
     .links = {Link::Udp, Link::Tcp}, .vendor = VENDOR_KEYENCE, .protocol = PROTOCOL_MC_3E,
     .ascii = 1, .settings = nullptr, .deviceType = 6, .address = 100, .memoryArea = "DM",
     .maxWords = 960, .peer = nullptr, .peerFrame = "-", .scaling = false},
    // Serial rows on the simulator's pseudo-terminals.
    {.label = "MC 3C format 4", .simFamily = "mc-serial", .simOptions = {"3c", "4"},
     .links = {Link::Pty}, .vendor = VENDOR_MITSUBISHI, .protocol = PROTOCOL_MC_3C,
     .ascii = 1, .settings = [](int channel) { setMCFormat(channel, 4); }, .deviceType = 9,
     .address = 100, .memoryArea = "D", .maxWords = 960, .peer = nullptr, .peerFrame = "-",
     .scaling = false},
    {.label = "MC 4C format 5", .simFamily = "mc-serial", .simOptions = {"4c", "5"},
     .links = {Link::Pty}, .vendor = VENDOR_MITSUBISHI, .protocol = PROTOCOL_MC_4C,
     .ascii = 0, .settings = [](int channel) { setMCFormat(channel, 5); }, .deviceType = 9,
     .address = 100, .memoryArea = "D", .maxWords = 960, .peer = nullptr, .peerFrame = "-",
     .scaling = false},
    {.label = "KV MC 1C format 1", .simFamily = "kv-mc", .simOptions = {"1c", "1"},
     .links = {Link::Pty}, .vendor = VENDOR_KEYENCE, .protocol = PROTOCOL_KV_MC_SERIAL,
     .ascii = 1, .settings = nullptr, .deviceType = 6, .address = 100, .memoryArea = "DM",
     .maxWords = 64, .peer = nullptr, .peerFrame = "-", .scaling = false},
};
// clang-format on

struct Row {
    const Target* target;
    Link link;
    int words;
    std::string name() const {
        return std::string(target->label) + " " + linkName(link) + " " + std::to_string(words) +
               (words == 1 ? " word" : " words");
    }
};

std::uint16_t seededValue(int i) {
    return static_cast<std::uint16_t>(0x1234 + 0x0101 * i);
}

// ---- the simulator ----

struct Simulator {
    std::unique_ptr<sim::Instance> instance;
    std::string ptyPath;
};

Simulator startSimulator(const Target& target, Link link) {
    const sim::TransportKind kind = link == Link::Tcp   ? sim::TransportKind::Tcp
                                    : link == Link::Pty ? sim::TransportKind::Pty
                                                        : sim::TransportKind::Udp;
    std::string error;
    auto engine = sim::makeFamilyEngine(target.simFamily, target.simOptions, kind, error);
    if (!engine) fail(std::string("simulator: ") + error);
    Simulator simulator;
    simulator.instance = sim::Instance::start(std::move(engine), kind, 0, error);
    if (!simulator.instance) fail(std::string("simulator: ") + error);
    simulator.ptyPath = simulator.instance->ptyPath();
    std::vector<std::string> words = {"write", target.memoryArea, std::to_string(target.address)};
    for (int i = 0; i < target.maxWords; ++i) words.push_back(std::to_string(seededValue(i)));
    const std::string reply = simulator.instance->control(words);
    if (reply.rfind("ok", 0) != 0) fail("seeding the simulator's memory: " + reply);
    return simulator;
}

// The record since the last clear, once every answer in it has gone out.
std::vector<sim::Exchange> settledRecord(sim::Instance& instance) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    for (;;) {
        std::vector<sim::Exchange> record = instance.exchanges();
        bool done = true;
        for (const sim::Exchange& e : record) done = done && e.done;
        if (done || Clock::now() > deadline) return record;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- contenders ----

struct Sample {
    long requests = 0;
    double wall = 0;  // seconds
    double cpu = 0;   // client CPU seconds
    unsigned long allocations = 0;
    double rate() const { return wall > 0 ? static_cast<double>(requests) / wall : 0; }
    double cpuPerRequest() const { return requests ? cpu / static_cast<double>(requests) : NAN; }
};

class Contender {
public:
    virtual ~Contender() = default;
    // Takes the link for one turn; a pseudo-terminal is held by one program at a time, so
    // serial contenders open and close around each turn, network ones once per row.
    virtual void acquire() {}
    virtual void release() {}
    virtual Sample run(double ms) = 0;
};

// The library through its exports, on one channel.
class LibraryClient : public Contender {
public:
    LibraryClient(int channel, const Row& row, const Simulator& simulator)
        : channel_(channel), row_(row), values_(row.words) {
        const Target& t = *row.target;
        setPLCVender(channel, t.vendor);
        setProtocol(channel, t.protocol);
        setIsAscii(channel, t.ascii);
        setTimeout(channel, 2000);
        if (row.link == Link::Pty) {
            const int com = 200 + channel;
            setenv(("PLCWIRE_COM" + std::to_string(com)).c_str(), simulator.ptyPath.c_str(), 1);
            setCOMPort(channel, com);
            // The archive's channels are not loaded with their defaults: a line of its own.
            setBaudRate(channel, 115200);
            setDataBit(channel, 8);
            setParity(channel, 0);
            setStopBit(channel, 0);
        } else {
            setIsUDP(channel, row.link == Link::Udp ? 1 : 0);
            setIPAddress(channel, "127.0.0.1");
            setPortNumber(channel, simulator.instance->port());
        }
        if (t.settings) t.settings(channel);
    }
    ~LibraryClient() override { PLC_Close(channel_); }

    // RESULT_NO_DRIVER when this build has no driver for the row's family yet.
    std::uint32_t tryOpen() { return PLC_Open(channel_); }
    void open() {
        const std::uint32_t r = tryOpen();
        if (r != RESULT_OK) fail(row_.name() + ": PLC_Open gave " + hex(r));
    }
    void acquire() override {
        if (row_.link == Link::Pty) open();
    }
    void release() override {
        if (row_.link == Link::Pty) PLC_Close(channel_);
    }

    void readOnce() {
        const std::uint32_t r =
            PLC_ReadDeviceBlock(channel_, row_.target->deviceType, row_.target->address, row_.words,
                                values_.data(), nullptr);
        if (r != RESULT_OK) fail(row_.name() + ": PLC_ReadDeviceBlock gave " + hex(r));
    }
    bool valuesAreSeeded() const {
        for (int i = 0; i < row_.words; ++i) {
            if (values_[i] != seededValue(i)) return false;
        }
        return true;
    }

    Sample run(double ms) override {
        Sample s;
        const unsigned long a0 = allocationsSoFar();
        const double c0 = threadCpuSeconds();
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration<double, std::milli>(ms);
        Clock::time_point now;
        do {
            readOnce();
            ++s.requests;
            now = Clock::now();
        } while (now < end);
        s.wall = std::chrono::duration<double>(now - start).count();
        s.cpu = threadCpuSeconds() - c0;
        s.allocations = allocationsSoFar() - a0;
        return s;
    }

    static std::string hex(std::uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", v);
        return text;
    }

private:
    int channel_;
    const Row& row_;
    std::vector<std::uint16_t> values_;
};

// A plain socket (or pseudo-terminal) client replaying recorded frames: send one request,
// read until the recorded answer's length has arrived, compare, next.
//
// With `lookFirst`, each request is preceded by one receive that does not wait (and must
// find nothing), the least a client that drops stale input before each request can do: the
// floor of what such a client can reach against the plain one.
class BareClient : public Contender {
public:
    BareClient(const Row& row, const Simulator& simulator, std::vector<sim::Exchange> openFrames,
               std::vector<sim::Exchange> readFrames, bool lookFirst = false)
        : row_(row),
          simulator_(simulator),
          open_(std::move(openFrames)),
          read_(std::move(readFrames)),
          lookFirst_(lookFirst) {
        std::size_t longest = 0;
        for (const sim::Exchange& e : read_) longest = std::max(longest, e.sent.size());
        buffer_.resize(std::max<std::size_t>(longest + 64, 4096));
        if (row.link != Link::Pty) connectSocket();
    }
    ~BareClient() override {
        if (fd_ >= 0) ::close(fd_);
    }

    void acquire() override {
        if (row_.link != Link::Pty) return;
        fd_ = ::open(simulator_.ptyPath.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ < 0) fail(row_.name() + ": bare client cannot open " + simulator_.ptyPath);
        termios tio{};
        tcgetattr(fd_, &tio);
        cfmakeraw(&tio);
        tio.c_cc[VMIN] = 0;  // a read returns what has arrived, or nothing after 2 s
        tio.c_cc[VTIME] = 20;
        tcsetattr(fd_, TCSANOW, &tio);
        replay(open_, false);
    }
    void release() override {
        if (row_.link != Link::Pty) return;
        ::close(fd_);
        fd_ = -1;
    }

    Sample run(double ms) override {
        Sample s;
        const unsigned long a0 = allocationsSoFar();
        const double c0 = threadCpuSeconds();
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration<double, std::milli>(ms);
        Clock::time_point now;
        do {
            replay(read_, true);
            ++s.requests;
            now = Clock::now();
        } while (now < end);
        s.wall = std::chrono::duration<double>(now - start).count();
        s.cpu = threadCpuSeconds() - c0;
        s.allocations = allocationsSoFar() - a0;
        return s;
    }

private:
    void connectSocket() {
        fd_ = ::socket(AF_INET, row_.link == Link::Tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(simulator_.instance->port());
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            fail(row_.name() + ": bare client cannot connect");
        }
        // A simulator that stops answering ends the row instead of hanging it.
        timeval limit{2, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        replay(open_, false);
    }

    // Each answer must have the recorded length; with `exact`, also the recorded bytes (the
    // answers of an open, a FINS/TCP node address for one, may differ between connections).
    void replay(const std::vector<sim::Exchange>& frames, bool exact) {
        const bool socket = row_.link != Link::Pty;
        for (const sim::Exchange& e : frames) {
            if (lookFirst_ && exact) {
                const ssize_t stale = socket ? ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT)
                                             : waitingOnPort();
                if (stale > 0) fail(row_.name() + ": input waited before a bare request");
            }
            const ssize_t n = socket ? ::send(fd_, e.request.data(), e.request.size(), 0)
                                     : ::write(fd_, e.request.data(), e.request.size());
            if (n != static_cast<ssize_t>(e.request.size())) fail(row_.name() + ": bare send");
            std::size_t got = 0;
            while (got < e.sent.size()) {
                const ssize_t r = socket
                                      ? ::recv(fd_, buffer_.data() + got, buffer_.size() - got, 0)
                                      : ::read(fd_, buffer_.data() + got, buffer_.size() - got);
                if (r <= 0) fail(row_.name() + ": bare receive");
                got += static_cast<std::size_t>(r);
            }
            if (got != e.sent.size() ||
                (exact && std::memcmp(buffer_.data(), e.sent.data(), got) != 0)) {
                fail(row_.name() + ": the bare client's answer differs from the library's");
            }
        }
    }

    // Bytes waiting on the pseudo-terminal, as the library's serial discard asks.
    ssize_t waitingOnPort() const {
        int waiting = 0;
        return ::ioctl(fd_, FIONREAD, &waiting) == 0 ? waiting : -1;
    }

    const Row& row_;
    const Simulator& simulator_;
    std::vector<sim::Exchange> open_;
    std::vector<sim::Exchange> read_;
    std::vector<std::uint8_t> buffer_;
    int fd_ = -1;
    bool lookFirst_;
};

// An npm peer in a node process of its own (bench/peers.js).
class NodePeer : public Contender {
public:
    // Starts node; `available` tells whether the peer speaks this row, `why` if not.
    NodePeer(const Row& row, const Simulator& simulator, const std::string& modules) {
        const Target& t = *row.target;
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) fail("pipe");
        const std::string script = std::string(PLCWIRE_BENCH_DIR) + "/peers.js";
        const std::vector<std::string> args = {"node",
                                               script,
                                               t.peer,
                                               "127.0.0.1",
                                               std::to_string(simulator.instance->port()),
                                               row.link == Link::Udp ? "udp" : "tcp",
                                               t.peerFrame,
                                               t.ascii ? "ascii" : "binary",
                                               std::to_string(t.address),
                                               std::to_string(row.words),
                                               std::to_string(seededValue(0)),
                                               std::to_string(seededValue(row.words - 1))};
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            setenv("NODE_PATH", modules.c_str(), 1);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp("node", argv.data());
            _exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        to_ = fdopen(toChild[1], "w");
        from_ = fdopen(fromChild[0], "r");
        const std::string first = line();
        available = first == "ready";
        if (!available) why = first.empty() ? "node gave no answer" : first;
        speaksRow = first.rfind("none", 0) != 0;
    }
    ~NodePeer() override {
        if (to_) {
            std::fputs("quit\n", to_);
            std::fclose(to_);
        }
        if (from_) std::fclose(from_);
        if (pid_ > 0) {
            int status;
            waitpid(pid_, &status, 0);
        }
    }

    Sample run(double ms) override {
        std::fprintf(to_, "run %.3f\n", ms);
        std::fflush(to_);
        const std::string answer = line();
        Sample s;
        if (std::sscanf(answer.c_str(), "%ld %lf %lf", &s.requests, &s.wall, &s.cpu) != 3) {
            available = false;
            why = answer.empty() ? "node stopped" : answer;
            return Sample{};
        }
        return s;
    }

    bool available = false;
    bool speaksRow = true;  // false when the peer has no such frame or link
    std::string why;

private:
    std::string line() {
        char text[512];
        if (!std::fgets(text, sizeof text, from_)) return "";
        std::string s(text);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }

    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

// ---- options ----

struct Options {
    int rounds = 31;
    double ms = 50;
    std::string only;
    bool peers = true;
    bool scaling = true;
    bool floor = true;
    double idleSeconds = 1;
    std::string modules;  // node_modules of the npm peers, "" when absent
};

bool nodeIsPresent() {
    return std::system("node --version >/dev/null 2>&1") == 0;
}

// ---- one row ----

struct RowResult {
    std::string name;
    double bareRate = 0, libraryRate = 0, ratio = 0;
    double bareCpu = 0, libraryCpu = 0;  // µs per request
    double cpuGap = 0;                   // median of the per-round differences, µs
    double allocations = 0;              // per library request
    std::string peerName;                // "" when no peer ran
    double peerRate = 0, peerCpu = 0, peerCpuRatio = 0;
    std::string peerNote;
    double floorRatio = NAN, floorGap = NAN;  // the bare client with a look before each request
    bool missing = false;  // the library has no driver for this family yet
};

RowResult runRow(const Row& row, const Options& options) {
    RowResult result;
    result.name = row.name();
    Simulator simulator = startSimulator(*row.target, row.link);

    // One library read, recorded, gives the bytes the bare client replays.
    simulator.instance->clearRecord();
    auto library = std::make_unique<LibraryClient>(0, row, simulator);
    const std::uint32_t opened = library->tryOpen();
    if (opened == RESULT_NO_DRIVER) {
        result.missing = true;
        return result;
    }
    if (opened != RESULT_OK) fail(row.name() + ": PLC_Open gave " + LibraryClient::hex(opened));
    // A serial driver's open frame reaches the simulator's record a little later than the
    // open returns; it must not be counted among the read's requests.
    if (row.link == Link::Pty) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(500);
        while (simulator.instance->exchanges().empty() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<sim::Exchange> openFrames = settledRecord(*simulator.instance);
    simulator.instance->clearRecord();
    library->readOnce();
    if (!library->valuesAreSeeded()) fail(row.name() + ": the library read other values");
    std::vector<sim::Exchange> readFrames = settledRecord(*simulator.instance);
    if (readFrames.empty()) fail(row.name() + ": the simulator recorded no request");
    for (const sim::Exchange& e : readFrames) {
        if (!e.answered) fail(row.name() + ": a recorded request went unanswered");
    }
    library->release();

    std::vector<std::unique_ptr<Contender>> contenders;
    auto bare = std::make_unique<BareClient>(row, simulator, openFrames, readFrames);
    contenders.push_back(std::move(bare));
    contenders.push_back(std::move(library));
    if (options.floor) {
        contenders.push_back(
            std::make_unique<BareClient>(row, simulator, openFrames, readFrames, true));
    }
    const std::size_t peerAt = contenders.size();
    NodePeer* peer = nullptr;
    if (row.target->peer && !options.modules.empty()) {
        auto p = std::make_unique<NodePeer>(row, simulator, options.modules);
        if (p->available) {
            peer = p.get();
            result.peerName = row.target->peer;
            contenders.push_back(std::move(p));
        } else if (p->speaksRow) {
            result.peerNote = std::string(row.target->peer) + ": " + p->why;
        }
    }

    std::vector<double> ratios, bareRates, libraryRates, bareCpu, libraryCpu, cpuGaps, allocations;
    std::vector<double> peerRates, peerCpu, peerCpuRatios, floorRatios, floorGaps;
    for (int round = 0; round < options.rounds; ++round) {
        std::vector<Sample> samples(contenders.size());
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            const std::size_t c = (static_cast<std::size_t>(round) + k) % contenders.size();
            contenders[c]->acquire();
            samples[c] = contenders[c]->run(options.ms);
            contenders[c]->release();
            simulator.instance->clearRecord();
        }
        if (peer && !peer->available) {
            result.peerNote = result.peerName + ": " + peer->why;
            result.peerName.clear();
            contenders.pop_back();
            peer = nullptr;
            peerRates.clear();
            peerCpu.clear();
            peerCpuRatios.clear();
        }
        bareRates.push_back(samples[0].rate());
        libraryRates.push_back(samples[1].rate());
        ratios.push_back(samples[1].rate() / samples[0].rate());
        bareCpu.push_back(samples[0].cpuPerRequest() * 1e6);
        libraryCpu.push_back(samples[1].cpuPerRequest() * 1e6);
        cpuGaps.push_back(libraryCpu.back() - bareCpu.back());
        allocations.push_back(static_cast<double>(samples[1].allocations) /
                              static_cast<double>(samples[1].requests));
        if (options.floor) {
            floorRatios.push_back(samples[2].rate() / samples[0].rate());
            floorGaps.push_back((samples[2].cpuPerRequest() - samples[0].cpuPerRequest()) * 1e6);
        }
        if (peer) {
            peerRates.push_back(samples[peerAt].rate());
            peerCpu.push_back(samples[peerAt].cpuPerRequest() * 1e6);
            peerCpuRatios.push_back(samples[peerAt].cpuPerRequest() / samples[1].cpuPerRequest());
        }
    }
    result.bareRate = median(bareRates);
    result.libraryRate = median(libraryRates);
    result.ratio = median(ratios);
    result.bareCpu = median(bareCpu);
    result.libraryCpu = median(libraryCpu);
    result.cpuGap = median(cpuGaps);
    result.allocations = *std::max_element(allocations.begin(), allocations.end());
    if (options.floor) {
        result.floorRatio = median(floorRatios);
        result.floorGap = median(floorGaps);
    }
    if (peer) {
        result.peerRate = median(peerRates);
        result.peerCpu = median(peerCpu);
        result.peerCpuRatio = median(peerCpuRatios);
    }
    contenders.clear();
    simulator.instance->stop();
    return result;
}

// ---- 8 channels on 8 threads ----

struct ScalingResult {
    std::string name;
    double bareScaling = 0, libraryScaling = 0, ratio = 0;
};

// Runs each contender's turn on its own thread, all at once; the requests per second of all.
double runParallel(std::vector<Contender*> contenders, double ms) {
    std::vector<Sample> samples(contenders.size());
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::string> errors(contenders.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            try {
                samples[i] = contenders[i]->run(ms);
            } catch (const RowFailure& e) {
                errors[i] = e.what();
            }
        });
    }
    while (ready.load() < static_cast<int>(contenders.size())) std::this_thread::yield();
    go.store(true);
    for (std::thread& t : threads) t.join();
    for (const std::string& e : errors) {
        if (!e.empty()) fail(e);
    }
    double rate = 0;
    for (const Sample& s : samples) rate += s.rate();
    return rate;
}

ScalingResult runScaling(const Row& row, const Options& options) {
    constexpr int kChannels = 8;
    ScalingResult result;
    result.name = row.name() + ", 8 channels on 8 threads / 1";
    // One simulator per channel, so that the controllers are not the bottleneck.
    std::vector<Simulator> sims;
    std::vector<std::unique_ptr<LibraryClient>> libraries;
    std::vector<std::unique_ptr<BareClient>> bares;
    sims.reserve(kChannels);
    for (int ch = 0; ch < kChannels; ++ch) sims.push_back(startSimulator(*row.target, row.link));
    for (int ch = 0; ch < kChannels; ++ch) {
        sims[ch].instance->clearRecord();
        libraries.push_back(std::make_unique<LibraryClient>(ch, row, sims[ch]));
        libraries.back()->open();
        std::vector<sim::Exchange> openFrames = settledRecord(*sims[ch].instance);
        sims[ch].instance->clearRecord();
        libraries.back()->readOnce();
        std::vector<sim::Exchange> readFrames = settledRecord(*sims[ch].instance);
        bares.push_back(std::make_unique<BareClient>(row, sims[ch], openFrames, readFrames));
    }
    std::vector<Contender*> bareAll, libraryAll;
    for (int ch = 0; ch < kChannels; ++ch) {
        bareAll.push_back(bares[ch].get());
        libraryAll.push_back(libraries[ch].get());
    }
    std::vector<double> bareScaling, libraryScaling, oneChannel, eightChannels;
    const int rounds = std::max(3, options.rounds);
    for (int round = 0; round < rounds; ++round) {
        double rates[4] = {0, 0, 0, 0};
        // Turns 0 to 3: bare and library on one channel, bare and library on eight. The two
        // turns of one channel count stay next to each other; which count goes first and
        // which client goes first within a count alternate over the rounds.
        const bool eightFirst = round % 2 == 1;
        const bool libraryFirst = (round / 2) % 2 == 1;
        for (int k = 0; k < 4; ++k) {
            const bool eight = (k < 2) == eightFirst;
            const bool libraryTurn = (k % 2 == 0) == libraryFirst;
            const int c = (eight ? 2 : 0) + (libraryTurn ? 1 : 0);
            const std::vector<Contender*>& all = libraryTurn ? libraryAll : bareAll;
            rates[c] = eight ? runParallel(all, options.ms) : runParallel({all[0]}, options.ms);
            for (Simulator& s : sims) s.instance->clearRecord();
        }
        bareScaling.push_back(rates[2] / rates[0]);
        libraryScaling.push_back(rates[3] / rates[1]);
        oneChannel.push_back(rates[1] / rates[0]);
        eightChannels.push_back(rates[3] / rates[2]);
    }
    result.bareScaling = median(bareScaling);
    result.libraryScaling = median(libraryScaling);
    // The library's scaling over the bare client's, from the paired ratios at one and at eight
    // channels: each pair ran back to back, so a change of the machine's state between the
    // one-channel and the eight-channel turns does not enter the figure.
    result.ratio = median(eightChannels) / median(oneChannel);
    libraries.clear();
    bares.clear();
    for (Simulator& s : sims) s.instance->stop();
    return result;
}

// ---- the serial idle wait ----

// CPU share of one core while a serial receive waits on a port where nothing arrives: the
// loop has the shape of the library's serial receive (ask how many bytes wait, then wait for
// input between polls); the wait must sleep on the descriptor, not spin.
double serialIdleShare(double seconds) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) fail("pty");
    setenv("PLCWIRE_COM250", ptsname(master), 1);
    const PlatSerial port = platSerialOpen(250);
    if (port == kInvalidSerial || !platSerialConfigure(port, 9600, 0, 8, 0)) {
        fail("cannot open the pseudo-terminal as a COM port");
    }
    rusage r0, r1;
    getrusage(RUSAGE_THREAD, &r0);
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        if (platSerialBytesWaiting(port) > 0) break;
        platSerialWaitInput(port, 10);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    getrusage(RUSAGE_THREAD, &r1);
    auto secs = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    const double cpu =
        secs(r1.ru_utime) - secs(r0.ru_utime) + secs(r1.ru_stime) - secs(r0.ru_stime);
    platSerialClose(port);
    ::close(master);
    return cpu / wall;
}

// CPU share of one core while the library's own serial receive waits out its Timeout for an
// answer that never comes: a KV upper-link read over a pseudo-terminal whose simulated
// controller keeps silent. The receive polls the port's input queue between waits; it must
// not spin.
double unansweredSerialReadShare(double seconds) {
    const Target* target = nullptr;
    for (const Target& t : kTargets) {
        if (t.protocol == PROTOCOL_KV_UPPER_LINK_SERIAL) target = &t;
    }
    if (target == nullptr) fail("no KV serial entry");
    const Row row{target, Link::Pty, 1};
    Simulator simulator = startSimulator(*target, Link::Pty);
    double share = NAN;
    {
        LibraryClient library(0, row, simulator);
        library.open();
        setTimeout(0, static_cast<int>(seconds * 1000));
        simulator.instance->setFault(sim::Fault{sim::Fault::Kind::Silent});
        std::uint16_t value = 0;
        rusage r0, r1;
        getrusage(RUSAGE_THREAD, &r0);
        const auto start = Clock::now();
        const std::uint32_t r =
            PLC_ReadDeviceBlock(0, target->deviceType, target->address, 1, &value, nullptr);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        getrusage(RUSAGE_THREAD, &r1);
        if (r != RESULT_NO_RESPONSE) {
            fail("the unanswered read gave " + LibraryClient::hex(r) + ", not RESULT_NO_RESPONSE");
        }
        auto secs = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        const double cpu =
            secs(r1.ru_utime) - secs(r0.ru_utime) + secs(r1.ru_stime) - secs(r0.ru_stime);
        share = cpu / wall;
        simulator.instance->setFault(sim::Fault{});
    }
    simulator.instance->stop();
    return share;
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) die("missing value after " + a);
            return argv[++i];
        };
        if (a == "--rounds")
            o.rounds = std::max(1, std::atoi(value().c_str()));
        else if (a == "--ms")
            o.ms = std::max(1.0, std::atof(value().c_str()));
        else if (a == "--only")
            o.only = value();
        else if (a == "--no-peers")
            o.peers = false;
        else if (a == "--no-scaling")
            o.scaling = false;
        else if (a == "--no-floor")
            o.floor = false;
        else if (a == "--idle-s")
            o.idleSeconds = std::atof(value().c_str());
        else
            die("unknown option " + a);
    }
    if (o.peers) {
        const char* env = std::getenv("PLCWIRE_BENCH_PEERS");
        std::string modules = env ? env : PLCWIRE_BENCH_PEERS_DEFAULT;
        if (!modules.empty() && access((modules + "/mcprotocol").c_str(), R_OK) != 0 &&
            access((modules + "/omron-fins").c_str(), R_OK) != 0) {
            modules.clear();
        }
        if (!modules.empty() && nodeIsPresent()) o.modules = modules;
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    const Options options = parseOptions(argc, argv);
    const bool counting = allocationsAreCounted();

    std::vector<Row> rows;
    for (const Target& t : kTargets) {
        for (Link link : t.links) {
            for (int words : {1, t.maxWords}) {
                Row row{&t, link, words};
                if (options.only.empty() || row.name().find(options.only) != std::string::npos) {
                    rows.push_back(row);
                }
            }
        }
    }

    std::printf(
        "Paired block reads against the simulators on loopback: %d rounds of %.0f ms per "
        "contender, order rotating; medians over rounds.\n",
        options.rounds, options.ms);
    std::printf(
        "Columns: reads per second; ratio = median of the per-round plcwire/bare rate ratios;\n"
        "client CPU per read in us; gap = median of the per-round plcwire - bare CPU;\n"
        "alloc = heap allocations per plcwire read (most of any round); floor, fl gap = rate "
        "ratio and CPU gap\nof the bare client that also looks once for waiting input before "
        "each request, to the plain one;\nxCPU = peer CPU / plcwire CPU.\n");
    std::printf("npm peers: %s\n\n", options.modules.empty() ? "absent (node or modules missing)"
                                                             : options.modules.c_str());
    std::printf("%-30s %9s %9s %6s %8s %8s %7s %6s %6s %7s  %-10s %8s %8s %6s\n", "read",
                "bare/s", "plcwire/s", "ratio", "bare us", "plc us", "gap us", "alloc", "floor",
                "fl gap", "peer", "peer/s", "peer us", "xCPU");
    std::vector<RowResult> results;
    int failed = 0;
    for (const Row& row : rows) {
        RowResult r;
        try {
            r = runRow(row, options);
        } catch (const RowFailure& e) {
            std::printf("%-30s (failed: %s)\n", row.name().c_str(), e.what());
            ++failed;
            continue;
        }
        if (r.missing) {
            std::printf("%-30s (no driver in this build)\n", r.name.c_str());
            continue;
        }
        results.push_back(r);
        std::printf("%-30s %9.0f %9.0f %6.3f %8.2f %8.2f %+7.2f", r.name.c_str(), r.bareRate,
                    r.libraryRate, r.ratio, r.bareCpu, r.libraryCpu, r.cpuGap);
        if (counting) {
            std::printf(" %6.2f", r.allocations);
        } else {
            std::printf(" %6s", "n/a");
        }
        if (std::isfinite(r.floorRatio)) {
            std::printf(" %6.3f %+7.2f", r.floorRatio, r.floorGap);
        } else {
            std::printf(" %6s %7s", "-", "-");
        }
        if (!r.peerName.empty()) {
            std::printf("  %-10s %8.0f %8.2f %6.2f", r.peerName.c_str(), r.peerRate, r.peerCpu,
                        r.peerCpuRatio);
        }
        std::printf("\n");
        if (!r.peerNote.empty()) std::printf("    (%s)\n", r.peerNote.c_str());
        std::fflush(stdout);
    }

    std::vector<ScalingResult> scaling;
    if (options.scaling) {
        std::printf(
            "\nScaling: reads per second of 8 channels on 8 threads over 1 channel; ratio = "
            "plcwire's scaling over the bare client's.\n");
        std::printf("%-52s %8s %8s %6s\n", "scaling", "bare", "plcwire", "ratio");
        for (const Row& row : rows) {
            if (row.words != 1 || row.link == Link::Pty || !row.target->scaling) continue;
            ScalingResult s;
            try {
                s = runScaling(row, options);
            } catch (const RowFailure& e) {
                std::printf("%s, 8 channels: failed: %s\n", row.name().c_str(), e.what());
                ++failed;
                continue;
            }
            scaling.push_back(s);
            std::printf("%-52s %8.2f %8.2f %6.3f\n", s.name.c_str(), s.bareScaling,
                        s.libraryScaling, s.ratio);
            std::fflush(stdout);
        }
    }

    double idle = NAN, unanswered = NAN;
    if (options.idleSeconds > 0) {
        try {
            idle = serialIdleShare(options.idleSeconds);
        } catch (const RowFailure& e) {
            std::printf("serial idle wait: failed: %s\n", e.what());
            ++failed;
        }
        try {
            unanswered = unansweredSerialReadShare(options.idleSeconds);
        } catch (const RowFailure& e) {
            std::printf("KV serial read without answer: failed: %s\n", e.what());
            ++failed;
        }
    }

    // The summary line.
    double minRatio = INFINITY, maxAlloc = 0, maxCpuGap = -INFINITY, minPeer = INFINITY;
    std::string minRow, gapRow;
    for (const RowResult& r : results) {
        if (r.ratio < minRatio) minRatio = r.ratio, minRow = r.name;
        maxAlloc = std::max(maxAlloc, r.allocations);
        if (r.name.find(" 1 word") != std::string::npos && r.cpuGap > maxCpuGap) {
            maxCpuGap = r.cpuGap;
            gapRow = r.name;
        }
        if (!r.peerName.empty()) minPeer = std::min(minPeer, r.peerCpuRatio);
    }
    double minFloor = INFINITY, maxFloorGap = -INFINITY;
    for (const RowResult& r : results) {
        if (!std::isfinite(r.floorRatio)) continue;
        minFloor = std::min(minFloor, r.floorRatio);
        if (r.name.find(" 1 word") != std::string::npos) maxFloorGap = std::max(maxFloorGap, r.floorGap);
    }
    double minScaling = INFINITY;
    for (const ScalingResult& s : scaling) minScaling = std::min(minScaling, s.ratio);
    std::vector<double> allRatios;
    for (const RowResult& r : results) allRatios.push_back(r.ratio);
    auto number = [](double v, const char* format) -> std::string {
        if (!std::isfinite(v)) return "-";
        char text[64];
        std::snprintf(text, sizeof text, format, v);
        return text;
    };
    std::string summary = "summary: plcwire/bare min " + number(minRatio, "%.3f");
    if (!minRow.empty()) summary += " (" + minRow + ")";
    summary += ", median " + number(median(allRatios), "%.3f") + " over " +
               std::to_string(results.size()) + " rows; 1-word CPU gap max " +
               number(maxCpuGap, "%+.2f") + " us";
    if (!gapRow.empty()) summary += " (" + gapRow + ")";
    summary += "; bare with a look first: ratio min " + number(minFloor, "%.3f") +
               ", 1-word CPU gap max " + number(maxFloorGap, "%+.2f") + " us";
    summary += "; peers' CPU >= " + number(minPeer, "%.2f") +
               "x plcwire; 8-thread scaling >= " + number(minScaling, "%.3f") +
               " of bare; allocations/request max " +
               (counting ? number(maxAlloc, "%.2f") : std::string("n/a")) + "; serial idle wait " +
               number(100.0 * idle, "%.3f") + "% of a core" + "; KV serial read without answer " +
               number(100.0 * unanswered, "%.3f") + "% of a core over " +
               number(options.idleSeconds, "%.1f") + " s";
    if (failed) summary += "; " + std::to_string(failed) + " failed";
    std::printf("\n%s\n", summary.c_str());
    return failed ? 1 : 0;
}
