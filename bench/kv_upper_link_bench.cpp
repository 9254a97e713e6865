// KV upper link on loopback and on a pseudo-terminal, against the KV controller simulator:
//
//   1. round trips per second of a 1-word read of DM100 ("RDS DM100.H 1" CR, answered by
//      4 digits and CR LF) over UDP, TCP and the pseudo-terminal, through the library's
//      export and through a bare client that sends the same line on a plain socket or on
//      the same pseudo-terminal and waits for the same answer; runs alternate (bare,
//      library, ...) and the medians are reported with the library's share of the bare rate;
//   2. the processor time of a serial read whose answer never comes (the simulator keeps
//      silent), as a share of one core over the Timeout it waits.
//
//   kv_upper_link_bench [seconds per run, default 1] [runs per side, default 5]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/families.h"
#include "common/server.h"
#include "plcwire.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kRequest[] = "RDS DM100.H 1\r";
constexpr int kRequestLength = sizeof kRequest - 1;
constexpr int kAnswerLength = 6;  // "1234" CR LF
constexpr int kComPort = 201;

// Requests per clearing of the simulator's request record.
constexpr long kRecordChunk = 5000;

enum class Carrier { Udp, Tcp, Pty };

const char* carrierName(Carrier c) {
    return c == Carrier::Udp ? "UDP" : c == Carrier::Tcp ? "TCP" : "pty";
}

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

// A descriptor to the simulator as a bare client has it: a connected socket, or the
// pseudo-terminal's slave in raw mode.
int bareConnect(const sim::Instance& server, Carrier carrier) {
    if (carrier == Carrier::Pty) {
        const int fd = ::open(server.ptyPath().c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) fail("open pty");
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
        return fd;
    }
    const int fd = ::socket(AF_INET, carrier == Carrier::Tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(server.port());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) fail("connect");
    return fd;
}

double bareRate(sim::Instance& server, Carrier carrier, double seconds) {
    const int fd = bareConnect(server, carrier);
    char answer[4096];
    long trips = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (::write(fd, kRequest, kRequestLength) != kRequestLength) fail("write");
        int got = 0;
        while (got < kAnswerLength) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) != 1) fail("poll");
            const ssize_t n = ::read(fd, answer + got, sizeof answer - got);
            if (n <= 0) fail("read");
            got += static_cast<int>(n);
        }
        if (++trips % kRecordChunk == 0) server.clearRecord();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return static_cast<double>(trips) / elapsed;
}

void openChannel(const sim::Instance& server, Carrier carrier, int timeoutMs) {
    setPLCVender(0, VENDOR_KEYENCE);
    setTimeout(0, timeoutMs);
    if (carrier == Carrier::Pty) {
        setProtocol(0, PROTOCOL_KV_UPPER_LINK_SERIAL);
        setCOMPort(0, kComPort);
        // Linked statically, the library's load-time defaults may not have run.
        setBaudRate(0, 115200);
        setDataBit(0, 8);
        setParity(0, 0);
        setStopBit(0, 0);
    } else {
        setProtocol(0, PROTOCOL_KV_UPPER_LINK_ETHERNET);
        setIsUDP(0, carrier == Carrier::Tcp ? 0 : 1);
        setIPAddress(0, "127.0.0.1");
        setPortNumber(0, server.port());
    }
    const std::uint32_t r = PLC_Open(0);
    if (r != RESULT_OK) {
        std::fprintf(stderr, "PLC_Open failed: 0x%08X\n", r);
        std::exit(1);
    }
}

double libraryRate(sim::Instance& server, Carrier carrier, double seconds) {
    openChannel(server, carrier, 2000);
    std::uint16_t value = 0;
    long trips = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const std::uint32_t r = PLC_ReadDeviceBlock(0, 6, 100, 1, &value, nullptr);
        if (r != RESULT_OK || value != 4660) {
            std::fprintf(stderr, "read failed: 0x%08X\n", r);
            std::exit(1);
        }
        if (++trips % kRecordChunk == 0) server.clearRecord();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    PLC_Close(0);
    return static_cast<double>(trips) / elapsed;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double threadCpuSeconds() {
    rusage ru;
    getrusage(RUSAGE_THREAD, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

std::unique_ptr<sim::Instance> startKv(Carrier carrier) {
    std::string error;
    const sim::TransportKind kind = carrier == Carrier::Udp   ? sim::TransportKind::Udp
                                    : carrier == Carrier::Tcp ? sim::TransportKind::Tcp
                                                              : sim::TransportKind::Pty;
    auto engine = sim::makeFamilyEngine("kv", {}, kind, error);
    std::unique_ptr<sim::Instance> server;
    if (engine) server = sim::Instance::start(std::move(engine), kind, 0, error);
    if (!server) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        std::exit(1);
    }
    if (carrier == Carrier::Pty) {
        setenv(("PLCWIRE_COM" + std::to_string(kComPort)).c_str(), server->ptyPath().c_str(), 1);
    }
    server->control({"write", "DM", "100", "4660"});
    return server;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::printf("KV upper link, 1-word read of DM100, %d runs of %.1f s per side\n", runs, seconds);
    std::printf("%-5s %14s %16s %8s\n", "", "bare trips/s", "library trips/s", "share");
    for (const Carrier carrier : {Carrier::Udp, Carrier::Tcp, Carrier::Pty}) {
        std::unique_ptr<sim::Instance> server = startKv(carrier);
        std::vector<double> bare;
        std::vector<double> library;
        for (int i = 0; i < runs; ++i) {
            bare.push_back(bareRate(*server, carrier, seconds));
            library.push_back(libraryRate(*server, carrier, seconds));
        }
        const double b = median(bare);
        const double l = median(library);
        std::printf("%-5s %14.0f %16.0f %7.1f%%\n", carrierName(carrier), b, l, 100.0 * l / b);
        server->stop();
    }

    // A serial read that the controller never answers waits its whole Timeout.
    std::unique_ptr<sim::Instance> server = startKv(Carrier::Pty);
    openChannel(*server, Carrier::Pty, 3000);
    server->setFault(sim::Fault{sim::Fault::Kind::Silent});
    std::uint16_t value = 0;
    const auto start = Clock::now();
    const double cpu0 = threadCpuSeconds();
    const std::uint32_t r = PLC_ReadDeviceBlock(0, 6, 100, 1, &value, nullptr);
    const double cpu = threadCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "serial read without answer: 0x%08X after %.2f s wall, %.4f s cpu (%.2f%% of one "
        "core)\n",
        r, wall, cpu, 100.0 * cpu / wall);
    server->setFault(sim::Fault{});
    PLC_Close(0);
    server->stop();
    return 0;
}
