// Round trips per second of a one-word FINS block read of D100 (type 106) on loopback,
// against the FINS controller simulator, over UDP and TCP: through the library's export, and
// through a bare client that sends the same request bytes on a plain socket and waits for
// the same 16-byte answer (32 over TCP). Runs alternate (bare, library, bare, library, ...) so that
// both see the same machine; the median of each is reported with the library's share of the bare
// rate.
//
//   fins_roundtrip_bench [seconds per run, default 1] [runs per side, default 5]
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

// The library's request with the default settings; ActiveSA1 is the loopback node 1 over
// UDP and the node the simulator assigns (its default, 1 here too) over TCP.
const std::uint8_t kFinsRequest[18] = {0x80, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                       0x00, 0x01, 0x01, 0x82, 0x00, 0x64, 0x00, 0x00, 0x01};
const std::uint8_t kTcpHeader[16] = {'F', 'I', 'N', 'S', 0, 0, 0, 26, 0, 0, 0, 2, 0, 0, 0, 0};
constexpr int kAnswerLength = 16;  // FINS header, command, end code and one word

std::vector<std::uint8_t> request(bool tcp) {
    std::vector<std::uint8_t> r;
    if (tcp) r.assign(kTcpHeader, kTcpHeader + sizeof kTcpHeader);
    r.insert(r.end(), kFinsRequest, kFinsRequest + sizeof kFinsRequest);
    return r;
}

// Requests per clearing of the simulator's request record, which otherwise grows.
constexpr long kRecordChunk = 5000;

double bareRate(const sim::Instance& server, bool tcp, double seconds, sim::Instance& clearable) {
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
    const std::vector<std::uint8_t> kRequest = request(tcp);
    const int answerLength = kAnswerLength + (tcp ? 16 : 0);
    if (tcp) {
        // The node-address exchange the library runs at open.
        const std::uint8_t node[20] = {'F', 'I', 'N', 'S', 0, 0, 0, 12};
        ::send(fd, node, sizeof node, 0);
        int got = 0;
        while (got < 24) {
            const ssize_t n = ::recv(fd, answer + got, 24 - got, 0);
            if (n <= 0) std::exit(1);
            got += static_cast<int>(n);
        }
    }
    long trips = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (::send(fd, kRequest.data(), kRequest.size(), 0) !=
            static_cast<ssize_t>(kRequest.size())) {
            std::perror("send");
            std::exit(1);
        }
        int got = 0;
        while (got < answerLength) {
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

double libraryRate(const sim::Instance& server, bool tcp, double seconds,
                   sim::Instance& clearable) {
    setPLCVender(0, VENDOR_OMRON);
    setProtocol(0, PROTOCOL_FINS_ETHERNET);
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
        const std::uint32_t r = PLC_ReadDeviceBlock(0, 106, 100, 1, &value, nullptr);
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
    std::printf("1-word FINS block read of D100 on loopback, %d runs of %.1f s per side\n", runs,
                seconds);
    std::printf("%-5s %14s %14s %8s\n", "", "bare trips/s", "library trips/s", "share");
    for (const bool tcp : {false, true}) {
        std::string error;
        const sim::TransportKind kind = tcp ? sim::TransportKind::Tcp : sim::TransportKind::Udp;
        auto engine = sim::makeFamilyEngine("fins", {}, kind, error);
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
            bare.push_back(bareRate(*server, tcp, seconds, *server));
            library.push_back(libraryRate(*server, tcp, seconds, *server));
        }
        const double b = median(bare);
        const double l = median(library);
        std::printf("%-5s %14.0f %14.0f %7.1f%%\n", tcp ? "TCP" : "UDP", b, l, 100.0 * l / b);
        server->stop();
    }
    return 0;
}
