// The common end and error codes of each controller family, in plain words, for the
// failure lines of the tool. docs/end-codes.md lists the same codes with what to do.
#include "cli.h"

namespace cli {

namespace {

struct EndCode {
    std::uint32_t code;
    const char* meaning;
};

// MC protocol: 3E/4E end codes (0xC0xx, 0x4xxx) and 1E end codes (0x50..0x60).
constexpr EndCode kMc[] = {
    {0x0050, "1E: the command or the answer type is wrong"},
    {0x0051, "1E: the controller cannot take the request in its state"},
    {0x0054, "1E: ASCII data that cannot be converted to binary"},
    {0x0055, "1E: writing is not allowed while the CPU runs"},
    {0x0056, "1E: the device is wrong or out of range"},
    {0x0057, "1E: the number of points is wrong or out of range"},
    {0x0058, "1E: the start address plus the points passes the device's last address"},
    {0x005B, "1E: the CPU and the module cannot exchange data (an abnormal code follows)"},
    {0x0060, "1E: the CPU did not answer within the monitoring timer"},
    {0x4031, "the device or address is outside the CPU's range"},
    {0x4080, "the request data are wrong for the CPU"},
    {0xC050, "ASCII data that cannot be converted to binary (ASCII/binary setting differs)"},
    {0xC051, "the number of points is out of range"},
    {0xC052, "the number of points is out of range"},
    {0xC053, "the number of points is out of range"},
    {0xC054, "the number of points is out of range"},
    {0xC056, "the request passes the device's last address"},
    {0xC058, "the request data length does not match the data"},
    {0xC059, "the command or subcommand is wrong, or the CPU does not offer it"},
    {0xC05B, "the CPU cannot read or write this device"},
    {0xC05C, "the request is wrong (for example bit access to a word device)"},
    {0xC05F, "the request cannot be executed by the CPU addressed"},
    {0xC060, "the request is wrong (for example a bit value other than 0 and 1)"},
    {0xC061, "the request data length does not match the number of points"},
    {0xC06F, "the request's code (ASCII or binary) differs from the module's setting"},
    {0xC070, "the device memory extension cannot be used with this CPU"},
    {0xC0B5, "the CPU cannot handle the data given"},
    {0xC200, "remote password error"},
    {0xC201, "the port is locked by a remote password"},
};

// FINS end codes (main and sub code, the relay and network bits dropped).
constexpr EndCode kFins[] = {
    {0x0001, "the service was cancelled"},
    {0x0101, "the local node is not in the network"},
    {0x0102, "token time-out"},
    {0x0103, "retries failed"},
    {0x0104, "too many frames to send"},
    {0x0105, "the node address is out of range"},
    {0x0106, "the node address is used twice"},
    {0x0201, "the destination node is not in the network"},
    {0x0202, "no unit with that unit address"},
    {0x0203, "the third node is not in the network"},
    {0x0204, "the destination node is busy"},
    {0x0205, "the destination did not answer in time"},
    {0x0301, "communications controller error"},
    {0x0302, "CPU unit error"},
    {0x0401, "the command is not defined"},
    {0x0402, "the model or version does not offer the command"},
    {0x0501, "the destination address setting is wrong"},
    {0x0502, "no routing tables"},
    {0x0503, "routing table error"},
    {0x0504, "too many relays"},
    {0x1001, "the command is too long"},
    {0x1002, "the command is too short"},
    {0x1003, "the number of elements does not match the data"},
    {0x1004, "command format error"},
    {0x1005, "header error"},
    {0x1101, "the memory area does not exist"},
    {0x1102, "access size error"},
    {0x1103, "the address is out of range"},
    {0x1104, "the address range is exceeded"},
    {0x1106, "the program number does not exist"},
    {0x1109, "relational error"},
    {0x110A, "duplicate data access"},
    {0x110B, "the answer would be too long"},
    {0x110C, "parameter error"},
    {0x2002, "the program area is protected"},
    {0x2101, "the area is read-only"},
    {0x2102, "the area is protected"},
    {0x2201, "not possible in the current operating mode"},
    {0x2202, "not possible while the controller runs"},
    {0x2301, "no file device"},
    {0x2302, "no such memory"},
    {0x2401, "the unit does not exist"},
    {0x2502, "memory error"},
    {0x2503, "I/O setting error"},
    {0x2601, "no protection to clear"},
    {0x2602, "wrong password"},
    {0x2604, "the area is protected"},
    {0x2605, "the service is already running"},
    {0x2606, "the service is stopped"},
    {0x2607, "no right to execute"},
    {0x3001, "no access right"},
    {0x4001, "the service was aborted"},
};

// KV upper link: an error answer "E<n>" comes back as 0xE<n>.
constexpr EndCode kKv[] = {
    {0x00E0, "device number error: the device or its number does not exist"},
    {0x00E1, "command error: the command is not known or its form is wrong"},
    {0x00E2, "no program is registered"},
    {0x00E4, "the device is write-protected"},
    {0x00E5, "unit error"},
    {0x00E6, "no comment"},
};

// FA-M3 personal-computer link error codes.
constexpr EndCode kFa3[] = {
    {0x0001, "CPU number error"},
    {0x0002, "command error"},
    {0x0003, "device specification error"},
    {0x0004, "value outside the setting range"},
    {0x0005, "the number of data is out of range"},
    {0x0006, "monitor error"},
    {0x0008, "parameter error"},
    {0x0041, "communication error"},
    {0x0042, "sum check error"},
    {0x0043, "internal buffer overflow"},
    {0x0044, "character reception interval time-out"},
    {0x0051, "time-out: the CPU did not answer"},
    {0x0052, "CPU processing error"},
    {0x00F1, "the command was cancelled"},
};

template <std::size_t N>
const char* find(const EndCode (&table)[N], std::uint32_t code) {
    for (const EndCode& row : table) {
        if (row.code == code) return row.meaning;
    }
    return nullptr;
}

}  // namespace

std::string endCodeMeaning(std::int32_t vendor, std::uint32_t code) {
    const char* meaning = nullptr;
    switch (vendor) {
        case VENDOR_MITSUBISHI:
            meaning = find(kMc, code);
            break;
        case VENDOR_OMRON:
            meaning = find(kFins, code);
            break;
        case VENDOR_KEYENCE:
            // KV controllers spoken to in the MC protocol answer with MC end codes.
            meaning = find(kKv, code);
            if (meaning == nullptr) meaning = find(kMc, code);
            break;
        case VENDOR_YOKOGAWA:
            meaning = find(kFa3, code);
            break;
        default:
            break;
    }
    return meaning ? meaning : "";
}

}  // namespace cli
