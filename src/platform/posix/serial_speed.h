// Line speed of a serial device, including speeds without a standard termios constant.
#pragma once

bool serialSetSpeed(int fd, int baud);
