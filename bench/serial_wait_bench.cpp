// Waiting for serial input that never comes: the CPU time a receive costs while it polls
// an idle port. The loop has the shape of a serial receive (ask how many bytes wait, and
// wait for input between polls). Prints user+sys time against wall time; the wait should
// sleep on the descriptor, so the share stays far below 5% of one core.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {

double cpuSeconds() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pty");
        return 1;
    }
    setenv("PLCWIRE_COM200", ptsname(master), 1);
    const PlatSerial port = platSerialOpen(200);
    if (port == kInvalidSerial || !platSerialConfigure(port, 9600, 0, 8, 0)) {
        std::fprintf(stderr, "cannot open the pseudo-terminal as a COM port\n");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = cpuSeconds();
    long polls = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
        if (platSerialBytesWaiting(port) > 0) break;
        platSerialWaitInput(port, 10);
        ++polls;
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpu0;
    std::printf("serial idle wait: %.2f s wall, %.4f s cpu (%.2f%% of one core), %ld polls\n", wall,
                cpu, 100.0 * cpu / wall, polls);
    platSerialClose(port);
    close(master);
    return cpu / wall < 0.05 ? 0 : 1;
}
