// The FA-M3 device table: each type's name in ASCII commands and its code in binary ones.
#include "fa3/fa3.h"

const Fa3Device kFa3Devices[kFa3DeviceTypeCount] = {
    {"X", 0x0018},  {"Y", 0x0019},  {"I", 0x0009},  {"E", 0x0005},  {"M", 0x000D},  {"TU", 0x0014},
    {"CU", 0x0003}, {"L", 0x000C},  {"D", 0x0004},  {"B", 0x0002},  {"F", 0x0006},  {"R", 0x0012},
    {"V", 0x0016},  {"Z", 0x001A},  {"W", 0x0017},  {"TS", 0x0020}, {"TP", 0x0021}, {"TI", 0x0025},
    {"CS", 0x0030}, {"CP", 0x0031}, {"CI", 0x0035},
};

Fa3Coding fa3Coding(int ch) {
    return {.ascii = g_config[ch].IsAscii != 0,
            .cpu = static_cast<std::uint8_t>(g_fa3[ch].CPUNumber)};
}
