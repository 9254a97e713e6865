// The CPU time of a Host Link read whose answer never comes: the library's own receive on a
// pseudo-terminal nobody answers on, waiting out its whole time-out. Prints the CPU time
// (user and system) as a share of one core over the wait; fails above 2%.
//
//   hostlink_wait_bench [seconds of the time-out, default 3]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "plcwire.h"

namespace {

constexpr int kCom = 201;

double cpuSeconds() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pty");
        return 1;
    }
    setenv("PLCWIRE_COM201", ptsname(master), 1);
    // The archive's channels are not loaded with their defaults: every line setting is set.
    setPLCVender(0, VENDOR_OMRON);
    setProtocol(0, PROTOCOL_FINS_HOST_LINK);
    setCOMPort(0, kCom);
    setBaudRate(0, 9600);
    setDataBit(0, 8);
    setParity(0, 0);
    setStopBit(0, 0);
    setTimeout(0, static_cast<int>(seconds * 1000));
    const std::uint32_t opened = PLC_Open(0);
    if (opened != RESULT_OK) {
        std::fprintf(stderr, "PLC_Open failed: 0x%08X\n", opened);
        return 1;
    }
    std::uint16_t value = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = cpuSeconds();
    const std::uint32_t r = PLC_ReadDeviceBlock(0, 106, 100, 1, &value, nullptr);
    const double cpu = cpuSeconds() - cpu0;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PLC_Close(0);
    ::close(master);
    std::printf("unanswered Host Link read (0x%08X): %.2f s wall, %.4f s cpu, %.3f%% of one core\n",
                r, wall, cpu, 100.0 * cpu / wall);
    return r == RESULT_NO_RESPONSE && cpu / wall <= 0.02 ? 0 : 1;
}
