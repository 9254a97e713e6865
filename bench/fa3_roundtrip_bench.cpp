// Round trips per second of a one-word FA-M3 block read of D100 on loopback, against the
// FA-M3 controller simulator, in binary and ASCII commands over UDP and TCP: through the
// library's export, and through a bare client that sends the same request bytes on a plain
// socket and waits for the same answer (binary: 12 bytes out, 6 back; ASCII: 14 characters
// out, 10 back). Runs alternate (bare, library, bare, library, ...) so that both see the
// same machine; the median of each is reported with the library's share of the bare rate.
//
//   fa3_roundtrip_bench [seconds per run, default 1] [runs per side, default 5]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/families.h"
#include "common/server.h"
#include "plcwire.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Coding {
    const char* name;
    bool ascii;
    std::vector<std::uint8_t> request;
    int answerLength;
};

const Coding kCodings[] = {
    {"binary", false, {0x11, 0x01, 0x00, 0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x64, 0x00, 0x01}, 6},
    {"ASCII", true, {'0', '1', 'W', 'R', 'D', 'D', '1', '0', '0', ',', '0', '1', '\r', '\n'}, 10},
};

// Requests per clearing of the simulator's request record, which otherwise grows.
constexpr long kRecordChunk = 5000;

double bareRate(const Coding& coding, const sim::Instance& server, bool tcp, double seconds,
                sim::Instance& clearable) {
    const int fd = ::socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(server.port());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    std::uint8_t answer[4096];
    long trips = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const auto length = static_cast<ssize_t>(coding.request.size());
        if (::send(fd, coding.request.data(), coding.request.size(), 0) != length) {
            std::perror("send");
            std::exit(1);
        }
        int got = 0;
        while (got < coding.answerLength) {
            const ssize_t n = ::recv(fd, answer + got, sizeof answer - got, 0);
            if (n <= 0) {
                std::perror("recv");
                std::exit(1);
            }
            got += static_cast<int>(n);
        }
        if (++trips % kRecordChunk == 0) clearable.clearRecord();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return static_cast<double>(trips) / elapsed;
}

double libraryRate(const Coding& coding, const sim::Instance& server, bool tcp, double seconds,
                   sim::Instance& clearable) {
    setPLCVender(0, VENDOR_YOKOGAWA);
    setProtocol(0, PROTOCOL_FA3_ETHERNET);
    setIsAscii(0, coding.ascii ? 1 : 0);
    // The archive's channels are not loaded with their defaults here.
    setCPUNumber(0, 1);
    setIsUDP(0, tcp ? 0 : 1);
    setIPAddress(0, "127.0.0.1");
    setPortNumber(0, server.port());
    setTimeout(0, 2000);
    if (PLC_Open(0) != RESULT_OK) {
        std::fprintf(stderr, "PLC_Open failed\n");
        std::exit(1);
    }
    std::uint16_t value = 0;
    long trips = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const std::uint32_t r = PLC_ReadDeviceBlock(0, 8, 100, 1, &value, nullptr);
        if (r != RESULT_OK) {
            std::fprintf(stderr, "read failed: 0x%08X\n", r);
            std::exit(1);
        }
        if (++trips % kRecordChunk == 0) clearable.clearRecord();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    PLC_Close(0);
    return static_cast<double>(trips) / elapsed;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::printf("1-word FA-M3 block read of D100 on loopback, %d runs of %.1f s per side\n", runs,
                seconds);
    std::printf("%-12s %14s %15s %8s\n", "", "bare trips/s", "library trips/s", "share");
    for (const Coding& coding : kCodings) {
        for (const bool tcp : {false, true}) {
            std::string error;
            const sim::TransportKind kind = tcp ? sim::TransportKind::Tcp : sim::TransportKind::Udp;
            auto engine =
                sim::makeFamilyEngine("fa3", {coding.ascii ? "ascii" : "binary"}, kind, error);
            if (!engine) {
                std::fprintf(stderr, "simulator: %s\n", error.c_str());
                return 1;
            }
            std::unique_ptr<sim::Instance> server =
                sim::Instance::start(std::move(engine), kind, 0, error);
            if (!server) {
                std::fprintf(stderr, "simulator: %s\n", error.c_str());
                return 1;
            }
            server->control({"mem", "write", "D", "100", "4660"});
            std::vector<double> bare;
            std::vector<double> library;
            for (int i = 0; i < runs; ++i) {
                bare.push_back(bareRate(coding, *server, tcp, seconds, *server));
                library.push_back(libraryRate(coding, *server, tcp, seconds, *server));
            }
            const double b = median(bare);
            const double l = median(library);
            std::printf("%-6s %-5s %14.0f %15.0f %7.1f%%\n", coding.name, tcp ? "TCP" : "UDP", b, l,
                        100.0 * l / b);
            server->stop();
        }
    }
    return 0;
}
