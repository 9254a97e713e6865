// The MC serial driver on pseudo-terminals.
//
// 1. A wait whose answer never comes: a one-word read towards a terminal nobody answers, for
//    the whole Timeout; user+sys time against wall time (at most 2% of one core).
// 2. Round trips per second of a one-word block read of D100 against the MC serial
//    controller simulator, in 4C format 4 (ASCII) and 4C format 5 (binary): through the
//    library's export, and through a bare program that writes the same request bytes on the
//    same terminal and reads until the same answer's length. Runs alternate (bare, library,
//    ...); the median of each is reported with the library's share of the bare rate.
//
//   mc_serial_bench [seconds per run, default 1] [runs per side, default 5]
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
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
using Bytes = std::vector<std::uint8_t>;
constexpr long kRecordChunk = 5000;
constexpr int kIdleCom = 201;
constexpr int kSimCom = 202;

double cpuSeconds() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

void openChannel(int com, int format, int timeoutMs) {
    setPLCVender(0, VENDOR_MITSUBISHI);
    setProtocol(0, PROTOCOL_MC_4C);
    setMCFormat(0, format);
    setIsAscii(0, format == 5 ? 0 : 1);
    setCOMPort(0, com);
    setBaudRate(0, 115200);
    setDataBit(0, 8);
    setParity(0, 0);
    setStopBit(0, 0);
    setPCNumber(0, 0xFF);
    setRequestIONo(0, 0x3FF);
    setTimeout(0, timeoutMs);
    const std::uint32_t opened = PLC_Open(0);
    if (opened != RESULT_OK) {
        std::fprintf(stderr, "PLC_Open of COM%d failed: 0x%08X\n", com, opened);
        std::exit(1);
    }
}

int idleWait(int seconds) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pty");
        return 1;
    }
    setenv(("PLCWIRE_COM" + std::to_string(kIdleCom)).c_str(), ptsname(master), 1);
    // Held open, so that the terminal is never hung up while the channel opens.
    const int keep = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    openChannel(kIdleCom, 4, seconds * 1000);
    std::uint16_t v = 0;
    const auto start = Clock::now();
    const double cpu0 = cpuSeconds();
    const std::uint32_t r = PLC_ReadDeviceBlock(0, 9, 100, 1, &v, nullptr);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpuSeconds() - cpu0;
    PLC_Close(0);
    close(keep);
    close(master);
    std::printf("unanswered read (result 0x%08X): %.2f s wall, %.4f s cpu, %.2f%% of one core\n", r,
                wall, cpu, 100.0 * cpu / wall);
    return cpu / wall <= 0.02 ? 0 : 1;
}

std::uint8_t sum(const Bytes& b, std::size_t from, std::size_t to) {
    unsigned s = 0;
    for (std::size_t i = from; i < to; ++i) s += b[i];
    return static_cast<std::uint8_t>(s);
}

void putHex(Bytes& b, unsigned v, int width) {
    static const char digits[] = "0123456789ABCDEF";
    for (int i = width - 1; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(digits[(v >> (4 * i)) & 15]));
}

// The request of a one-word read of D100 and the length of its answer.
Bytes request(int format, int* answerLength) {
    Bytes b;
    if (format == 5) {
        b = {0x10, 0x02, 0x12, 0x00, 0xF8, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00,
             0x00, 0x01, 0x04, 0x00, 0x00, 0x64, 0x00, 0x00, 0xA8, 0x01, 0x00};
        const std::uint8_t s = sum(b, 2, b.size());
        b.push_back(0x10);
        b.push_back(0x03);
        putHex(b, s, 2);
        *answerLength = 16 + 2 + 2 + 2;  // header, one word (no DLE in it), DLE ETX, sum check
        return b;
    }
    const char* text = "F80000FF03FF000004010000D*0001000001";
    b.push_back(0x05);
    b.insert(b.end(), text, text + std::strlen(text));
    putHex(b, sum(b, 1, b.size()), 2);
    b.push_back(0x0D);
    b.push_back(0x0A);
    *answerLength = 1 + 16 + 4 + 1 + 2 + 2;  // STX, header, one word, ETX, sum check, CR LF
    return b;
}

double bareRate(const std::string& path, int format, double seconds, sim::Instance& server) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    int answerLength = 0;
    const Bytes req = request(format, &answerLength);
    std::uint8_t answer[4096];
    long trips = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (::write(fd, req.data(), req.size()) != static_cast<ssize_t>(req.size())) {
            std::perror("write");
            std::exit(1);
        }
        int got = 0;
        while (got < answerLength) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) {
                std::fprintf(stderr, "bare: no answer\n");
                std::exit(1);
            }
            const ssize_t n =
                ::read(fd, answer + got, sizeof answer - static_cast<std::size_t>(got));
            if (n <= 0) std::exit(1);
            got += static_cast<int>(n);
        }
        if (++trips % kRecordChunk == 0) server.clearRecord();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return static_cast<double>(trips) / elapsed;
}

double libraryRate(int format, double seconds, sim::Instance& server) {
    openChannel(kSimCom, format, 2000);
    std::uint16_t value = 0;
    long trips = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const std::uint32_t r = PLC_ReadDeviceBlock(0, 9, 100, 1, &value, nullptr);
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

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    int status = idleWait(3);
    std::printf("1-word 4C block read of D100 on a pseudo-terminal, %d runs of %.1f s per side\n",
                runs, seconds);
    std::printf("%-9s %14s %16s %8s\n", "", "bare trips/s", "library trips/s", "share");
    for (const int format : {4, 5}) {
        std::string error;
        auto engine = sim::makeFamilyEngine("mc-serial", {"4c", std::to_string(format)},
                                            sim::TransportKind::Pty, error);
        std::unique_ptr<sim::Instance> server =
            engine ? sim::Instance::start(std::move(engine), sim::TransportKind::Pty, 0, error)
                   : nullptr;
        if (!server) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
            return 1;
        }
        setenv(("PLCWIRE_COM" + std::to_string(kSimCom)).c_str(), server->ptyPath().c_str(), 1);
        server->control({"mem", "write", "D", "100", "4660"});
        std::vector<double> bare;
        std::vector<double> library;
        for (int i = 0; i < runs; ++i) {
            bare.push_back(bareRate(server->ptyPath(), format, seconds, *server));
            library.push_back(libraryRate(format, seconds, *server));
        }
        const double b = median(bare);
        const double l = median(library);
        std::printf("%-9s %14.0f %16.0f %7.1f%%\n", format == 5 ? "format 5" : "format 4", b, l,
                    100.0 * l / b);
        server->stop();
    }
    return status;
}
