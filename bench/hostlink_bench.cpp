// FINS through Host Link on a pseudo-terminal.
//
// Round trips per second of a one-word block read of D100 (type 106) against the Host Link
// controller simulator: through the library's export, and through a bare program that
// writes the same request characters to the same pty slave and reads until the answer's
// "*" CR. Runs alternate (bare, library, ...) so that both see the same machine; the
// median of each is reported with the library's share of the bare rate.
//
// Then the CPU time of a Host Link read whose answer never comes (a pty nobody answers on),
// as a share of one core over the wait.
//
//   hostlink_bench [seconds per run, default 1] [runs per side, default 5]
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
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

constexpr int kCom = 201;
constexpr long kRecordChunk = 5000;  // requests per clearing of the simulator's record

std::string withFcs(const std::string& body) {
    unsigned x = 0;
    for (char c : body) x ^= static_cast<unsigned char>(c);
    char fcs[3];
    std::snprintf(fcs, sizeof fcs, "%02X", x);
    return body + fcs + "*\r";
}

// The library's request for one word of type 106 at 100 with the default settings.
const std::string kRequest = withFcs(
    "@00FA0000000000101"
    "820064000001");

int openRaw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

double bareRate(const std::string& path, double seconds, sim::Instance& server) {
    const int fd = openRaw(path);
    char answer[4096];
    long trips = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (::write(fd, kRequest.data(), kRequest.size()) !=
            static_cast<ssize_t>(kRequest.size())) {
            std::perror("write");
            std::exit(1);
        }
        int got = 0;
        while (got < 2 || answer[got - 2] != '*' || answer[got - 1] != '\r') {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) {
                std::fprintf(stderr, "bare: no answer\n");
                std::exit(1);
            }
            const ssize_t n = ::read(fd, answer + got, sizeof answer - static_cast<size_t>(got));
            if (n <= 0) {
                std::perror("read");
                std::exit(1);
            }
            got += static_cast<int>(n);
        }
        if (++trips % kRecordChunk == 0) server.clearRecord();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return static_cast<double>(trips) / elapsed;
}

void openHostLink(int timeoutMs) {
    setPLCVender(0, VENDOR_OMRON);
    setProtocol(0, PROTOCOL_FINS_HOST_LINK);
    setCOMPort(0, kCom);
    setBaudRate(0, 115200);
    setDataBit(0, 8);
    setParity(0, 0);
    setStopBit(0, 0);
    setTimeout(0, timeoutMs);
    const std::uint32_t r = PLC_Open(0);
    if (r != RESULT_OK) {
        std::fprintf(stderr, "PLC_Open failed: 0x%08X\n", r);
        std::exit(1);
    }
}

double libraryRate(double seconds, sim::Instance& server) {
    openHostLink(2000);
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

double cpuSeconds() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

    std::string error;
    auto engine = sim::makeFamilyEngine("hostlink", {}, sim::TransportKind::Pty, error);
    std::unique_ptr<sim::Instance> server =
        engine ? sim::Instance::start(std::move(engine), sim::TransportKind::Pty, 0, error)
               : nullptr;
    if (!server) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
    }
    server->control({"mem", "write", "D", "100", "4660"});
    const std::string env = "PLCWIRE_COM" + std::to_string(kCom);
    setenv(env.c_str(), server->ptyPath().c_str(), 1);

    std::printf("1-word Host Link block read of D100 on a pty, %d runs of %.1f s per side\n", runs,
                seconds);
    std::vector<double> bare;
    std::vector<double> library;
    for (int i = 0; i < runs; ++i) {
        bare.push_back(bareRate(server->ptyPath(), seconds, *server));
        library.push_back(libraryRate(seconds, *server));
    }
    const double b = median(bare);
    const double l = median(library);
    std::printf("bare %.0f trips/s, library %.0f trips/s, share %.1f%%\n", b, l, 100.0 * l / b);
    server->stop();

    // A pty that nobody answers on: the read waits out its whole time-out.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pty");
        return 1;
    }
    setenv(env.c_str(), ptsname(master), 1);
    const int waitMs = static_cast<int>(seconds * 3000);
    openHostLink(waitMs);
    std::uint16_t value = 0;
    const auto start = Clock::now();
    const double cpu0 = cpuSeconds();
    const std::uint32_t r = PLC_ReadDeviceBlock(0, 106, 100, 1, &value, nullptr);
    const double cpu = cpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    PLC_Close(0);
    ::close(master);
    std::printf("unanswered read (0x%08X): %.2f s wall, %.4f s cpu, %.2f%% of one core\n", r, wall,
                cpu, 100.0 * cpu / wall);
    return l / b >= 0.9 && cpu / wall <= 0.02 ? 0 : 1;
}
