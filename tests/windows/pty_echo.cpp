// A pseudo-terminal whose far end echoes every byte back: the serial peer of the Windows
// platform test. Built natively and run beside Wine; the COM port of the Wine prefix is
// linked to the slave path it prints.
//
// Prints "ready <slave path>" once the terminal is set up, then echoes until it is stopped
// by its process id.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pty_echo: posix_openpt");
        return 1;
    }
    const char* slavePath = ptsname(master);
    if (slavePath == nullptr) {
        std::perror("pty_echo: ptsname");
        return 1;
    }
    // Holding the slave open keeps the master readable between the test's opens, and raw
    // mode keeps the line discipline from echoing or translating on its own.
    const int slave = open(slavePath, O_RDWR | O_NOCTTY);
    termios raw;
    if (slave < 0 || tcgetattr(slave, &raw) != 0) {
        std::perror("pty_echo: slave");
        return 1;
    }
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);

    std::printf("ready %s\n", slavePath);
    std::fflush(stdout);

    char buffer[512];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) continue;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            usleep(10000);
            continue;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(master, buffer + done, static_cast<size_t>(n - done));
            if (w <= 0) break;
            done += w;
        }
    }
}
