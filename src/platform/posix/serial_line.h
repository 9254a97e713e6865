// The termios form of a serial line's character settings.
#pragma once

#include <termios.h>

// The c_cflag bits for parity (0 none, 1 odd, 2 even, 3 mark, 4 space), data bits (5..8)
// and stop bits (0 one, 1 one and a half, 2 two); false for a value outside those.
bool serialLineFlags(int parity, int dataBits, int stopBits, tcflag_t& cflag);
