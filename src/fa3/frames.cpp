// FA-M3 requests in both codings, built in place from the first byte of a buffer.
//
// ASCII: the CPU number as two digits, a three-letter command, the fields in decimal and
// hexadecimal text, CR LF. Binary: command byte, CPU number, the length of what follows
// (big-endian), then the fields, every number big-endian.
#include "core/writer.h"
#include "fa3/fa3.h"

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr int kBinaryHead = 4;  // command, CPU number, length field

// Command text and binary command byte, in the order of Fa3Command.
struct CommandCodes {
    char text[4];
    std::uint8_t binary;
};
constexpr CommandCodes kCommands[] = {
    {"WRD", 0x11},  // block read
    {"WWR", 0x12},  // block write
    {"BWR", 0x02},  // bit write
    {"WRR", 0x14},  // random read
    {"WRW", 0x15},  // random write
};

// The head every request starts with. Binary: the length field is written by `finishBinary`.
void putHead(FrameWriter& w, Fa3Coding coding, Fa3Command command) {
    if (coding.ascii) {
        w.putDec(coding.cpu, 2);
        w.putText(kCommands[static_cast<int>(command)].text);
    } else {
        w.putByte(fa3BinaryCommand(command));
        w.putByte(coding.cpu);
        w.putBe16(0);
    }
}

// The length of the request, or 0 when it did not fit. Binary: the length field counts the
// bytes after it.
int finish(FrameWriter& w, Fa3Coding coding) {
    if (coding.ascii) {
        w.putByte(kCr);
        w.putByte(kLf);
    }
    if (w.overflow) return 0;
    if (!coding.ascii) {
        const int after = w.pos - kBinaryHead;
        w.buffer[2] = static_cast<std::uint8_t>(after >> 8);
        w.buffer[3] = static_cast<std::uint8_t>(after);
    }
    return w.pos;
}

// Name and decimal address in ASCII, device code and 32-bit address in binary.
void putDevice(FrameWriter& w, Fa3Coding coding, std::int32_t type, std::int32_t address) {
    const Fa3Device& d = kFa3Devices[type];
    if (coding.ascii) {
        w.putText(d.name);
        w.putDecUnpadded(address);
    } else {
        w.putBe16(d.code);
        w.putBe32(static_cast<std::uint32_t>(address));
    }
}

void putWord(FrameWriter& w, Fa3Coding coding, std::uint16_t value) {
    if (coding.ascii) {
        w.putHex(value, 4);
    } else {
        w.putBe16(value);
    }
}

// Device, then the count: ",%02d" (blocks) or ",%03d" (a bit write) in ASCII, 16 bits in
// binary.
void putDeviceAndCount(FrameWriter& w, Fa3Coding coding, std::int32_t type, std::int32_t address,
                       int n, int asciiWidth) {
    putDevice(w, coding, type, address);
    if (coding.ascii) {
        w.putByte(',');
        w.putDec(static_cast<std::uint32_t>(n), asciiWidth);
    } else {
        w.putBe16(static_cast<std::uint16_t>(n));
    }
}

void putRandomCount(FrameWriter& w, Fa3Coding coding, int n) {
    if (coding.ascii) {
        w.putDec(static_cast<std::uint32_t>(n), 2);
    } else {
        w.putBe16(static_cast<std::uint16_t>(n));
    }
}

}  // namespace

std::uint8_t fa3BinaryCommand(Fa3Command command) {
    return kCommands[static_cast<int>(command)].binary;
}

int fa3BuildBlockRead(std::uint8_t* out, int capacity, Fa3Coding coding, std::int32_t type,
                      std::int32_t address, int n) {
    FrameWriter w = frameWriter(out, capacity);
    putHead(w, coding, Fa3Command::kBlockRead);
    putDeviceAndCount(w, coding, type, address, n, 2);
    return finish(w, coding);
}

int fa3BuildBlockWrite(std::uint8_t* out, int capacity, Fa3Coding coding, std::int32_t type,
                       std::int32_t address, int n, const std::uint16_t* values) {
    FrameWriter w = frameWriter(out, capacity);
    putHead(w, coding, Fa3Command::kBlockWrite);
    putDeviceAndCount(w, coding, type, address, n, 2);
    if (coding.ascii) w.putByte(',');
    for (int i = 0; i < n; ++i) putWord(w, coding, values[i]);
    return finish(w, coding);
}

int fa3BuildBitWrite(std::uint8_t* out, int capacity, Fa3Coding coding, std::int32_t type,
                     std::int32_t address, bool on) {
    FrameWriter w = frameWriter(out, capacity);
    putHead(w, coding, Fa3Command::kBitWrite);
    putDeviceAndCount(w, coding, type, address, 1, 3);
    if (coding.ascii) {
        w.putByte(',');
        w.putByte(on ? '1' : '0');
    } else {
        w.putByte(on ? 1 : 0);
    }
    return finish(w, coding);
}

int fa3BuildRandomRead(std::uint8_t* out, int capacity, Fa3Coding coding, const Fa3Record* records,
                       int n) {
    FrameWriter w = frameWriter(out, capacity);
    putHead(w, coding, Fa3Command::kRandomRead);
    putRandomCount(w, coding, n);
    for (int i = 0; i < n; ++i) {
        if (coding.ascii && i > 0) w.putByte(',');
        putDevice(w, coding, records[i].type, records[i].address);
    }
    return finish(w, coding);
}

int fa3BuildRandomWrite(std::uint8_t* out, int capacity, Fa3Coding coding, const Fa3Record* records,
                        int n) {
    FrameWriter w = frameWriter(out, capacity);
    putHead(w, coding, Fa3Command::kRandomWrite);
    putRandomCount(w, coding, n);
    for (int i = 0; i < n; ++i) {
        if (coding.ascii && i > 0) w.putByte(',');
        putDevice(w, coding, records[i].type, records[i].address);
        if (coding.ascii) w.putByte(',');
        putWord(w, coding, records[i].value);
    }
    return finish(w, coding);
}
