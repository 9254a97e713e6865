// Line speed through the kernel's termios2 interface, which takes any speed in bits per
// second (7200, 14400, 56000, 128000 and 256000 have no standard constant). Kept in its
// own file because the kernel's terminal header cannot be combined with <termios.h>.
#include "platform/posix/serial_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool serialSetSpeed(int fd, int baud) {
    if (baud <= 0) return false;
    termios2 t;
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
    t.c_cflag |= BOTHER;
    t.c_ispeed = static_cast<speed_t>(baud);
    t.c_ospeed = static_cast<speed_t>(baud);
    if (::ioctl(fd, TCSETS2, &t) != 0) return false;
    termios2 check;
    if (::ioctl(fd, TCGETS2, &check) != 0) return false;
    return check.c_ospeed == static_cast<speed_t>(baud);
}
