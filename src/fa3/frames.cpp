// FA-M3 requests in both codings, built in place from the first byte of a buffer.
//
// ASCII: the CPU number as two digits, a three-letter command, the fields in decimal and
// hexadecimal text, CR LF. Binary: command byte, CPU number, the length of what follows
// (big-endian), then the fields, every number big-endian.
#include "fa3/fa3.h"

namespace {

// A cursor over a request buffer that never writes past its end.
struct Writer {
    std::uint8_t* buffer;
    int capacity;
    int pos = 0;
    bool overflow = false;

    void putByte(std::uint8_t b) {
        if (overflow || pos >= capacity) {
            overflow = true;
            return;
        }
        buffer[pos++] = b;
    }
    void putBe16(std::uint16_t v) {
        putByte(static_cast<std::uint8_t>(v >> 8));
        putByte(static_cast<std::uint8_t>(v));
    }
    void putBe32(std::uint32_t v) {
        putBe16(static_cast<std::uint16_t>(v >> 16));
        putBe16(static_cast<std::uint16_t>(v));
    }
    void putText(const char* text) {
        for (; *text != '\0'; ++text) putByte(static_cast<std::uint8_t>(*text));
    }
    void putHex(std::uint32_t v, int width) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (int shift = (width - 1) * 4; shift >= 0; shift -= 4)
            putByte(kDigits[(v >> shift) & 0xF]);
    }
    void putDec(std::uint64_t v, int width) {
        char digits[20];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (int i = n; i < width; ++i) putByte('0');
        while (n > 0) putByte(static_cast<std::uint8_t>(digits[--n]));
    }
    int finish() const { return overflow ? 0 : pos; }
};

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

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
void putHead(Writer& w, Fa3Coding coding, Fa3Command command) {
    if (coding.ascii) {
        w.putDec(coding.cpu, 2);
        w.putText(kCommands[static_cast<int>(command)].text);
    } else {
        w.putByte(fa3BinaryCommand(command));
        w.putByte(coding.cpu);
        w.putBe16(0);
    }
}

int finish(Writer& w, Fa3Coding coding) {
    if (coding.ascii) {
        w.putByte(kCr);
        w.putByte(kLf);
    } else if (!w.overflow && w.pos >= 4) {
        const int after = w.pos - 4;
        w.buffer[2] = static_cast<std::uint8_t>(after >> 8);
        w.buffer[3] = static_cast<std::uint8_t>(after);
    }
    return w.finish();
}

// Name and decimal address in ASCII, device code and 32-bit address in binary.
void putDevice(Writer& w, Fa3Coding coding, std::int32_t type, std::int64_t address) {
    const Fa3Device& d = kFa3Devices[type];
    if (coding.ascii) {
        w.putText(d.name);
        w.putDec(static_cast<std::uint64_t>(address), 0);
    } else {
        w.putBe16(d.code);
        w.putBe32(static_cast<std::uint32_t>(address));
    }
}

void putWord(Writer& w, Fa3Coding coding, std::uint16_t value) {
    if (coding.ascii) {
        w.putHex(value, 4);
    } else {
        w.putBe16(value);
    }
}

// Device, then the count: ",%02d" (blocks) or ",%03d" (a bit write) in ASCII, 16 bits in
// binary.
void putDeviceAndCount(Writer& w, Fa3Coding coding, std::int32_t type, std::int64_t address, int n,
                       int asciiWidth) {
    putDevice(w, coding, type, address);
    if (coding.ascii) {
        w.putByte(',');
        w.putDec(static_cast<std::uint64_t>(n), asciiWidth);
    } else {
        w.putBe16(static_cast<std::uint16_t>(n));
    }
}

void putRandomCount(Writer& w, Fa3Coding coding, int n) {
    if (coding.ascii) {
        w.putDec(static_cast<std::uint64_t>(n), 2);
    } else {
        w.putBe16(static_cast<std::uint16_t>(n));
    }
}

}  // namespace

std::uint8_t fa3BinaryCommand(Fa3Command command) {
    return kCommands[static_cast<int>(command)].binary;
}

int fa3BuildBlockRead(std::uint8_t* out, int capacity, Fa3Coding coding, std::int32_t type,
                      std::int64_t address, int n) {
    Writer w{out, capacity};
    putHead(w, coding, Fa3Command::kBlockRead);
    putDeviceAndCount(w, coding, type, address, n, 2);
    return finish(w, coding);
}

int fa3BuildBlockWrite(std::uint8_t* out, int capacity, Fa3Coding coding, std::int32_t type,
                       std::int64_t address, int n, const std::uint16_t* values) {
    Writer w{out, capacity};
    putHead(w, coding, Fa3Command::kBlockWrite);
    putDeviceAndCount(w, coding, type, address, n, 2);
    if (coding.ascii) w.putByte(',');
    for (int i = 0; i < n; ++i) putWord(w, coding, values[i]);
    return finish(w, coding);
}

int fa3BuildBitWrite(std::uint8_t* out, int capacity, Fa3Coding coding, std::int32_t type,
                     std::int64_t address, bool on) {
    Writer w{out, capacity};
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
    Writer w{out, capacity};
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
    Writer w{out, capacity};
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
