/*
 * Turns request bytes in either coding into one common Request and carries it out on device
 * memory. Each parser stops at the first failed check and leaves its code in the error field, with
 * the CPU number and command read so far kept for the answer. The parsers check form, device and
 * count, while execute checks address ranges and whether a bit command suits the device. execute
 * must test the error field before anything else, because a refused Request may lack a device or
 * values.
 */
#include "fa3/fa3_requests.h"

namespace sim::fa3 {

namespace {

struct AsciiCommand {
    const char* name;
    Command command;
};

constexpr AsciiCommand kAsciiCommands[] = {
    {"WRD", Command::WordRead}, {"WWR", Command::WordWrite},  {"BRD", Command::BitRead},
    {"BWR", Command::BitWrite}, {"WRR", Command::RandomRead}, {"WRW", Command::RandomWrite},
};

struct BinaryCommand {
    std::uint8_t byte;
    Command command;
};

constexpr BinaryCommand kBinaryCommands[] = {
    {0x01, Command::BitRead},   {0x02, Command::BitWrite},   {0x11, Command::WordRead},
    {0x12, Command::WordWrite}, {0x14, Command::RandomRead}, {0x15, Command::RandomWrite},
};

// The default branch serves the two random commands, whose count is a number of points.
std::uint32_t countLimit(Command c) {
    switch (c) {
        case Command::BitRead:
        case Command::BitWrite:
            return kMaxBits;
        case Command::WordRead:
        case Command::WordWrite:
            return kMaxWords;
        default:
            return kMaxPoints;
    }
}

bool isUpperHex(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Valid only for characters isUpperHex accepts. The digits come before the letters in ASCII, so
// one comparison separates them: '7' gives 7, 'C' gives 12.
int upperHexValue(std::uint8_t c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The fields of an ASCII request between the command and the CR LF.
class Text {
public:
    // `at` is the first unread byte and `end` the one behind the last. at must not exceed end,
    // since left() subtracts unsigned values.
    Text(const std::uint8_t* p, std::size_t at, std::size_t end) : p_(p), at_(at), end_(end) {}

    bool done() const { return at_ == end_; }
    std::size_t left() const { return end_ - at_; }

    // Moves on only when the character matches, so a failed call leaves the position for another
    // attempt.
    bool take(char c) {
        if (at_ < end_ && p_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // Exactly `width` decimal digits.
    bool fixedDigits(int width, std::uint32_t& out) {
        if (left() < static_cast<std::size_t>(width)) return false;
        std::uint32_t v = 0;
        for (int i = 0; i < width; ++i) {
            const std::uint8_t c = p_[at_ + i];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        // The position moves only after all digits have proved valid.
        at_ += width;
        out = v;
        return true;
    }

    // A device name and a decimal device number.
    std::uint8_t deviceAndAddress(const Device*& device, std::uint32_t& address) {
        std::string name;
        // Stops after three letters, one more than the longest name in the table, so a longer word
        // is looked up and refused as a device. "D00100" gives the name D and leaves "00100" as
        // the number. Without any letter the name is empty and is refused the same way.
        while (at_ < end_ && p_[at_] >= 'A' && p_[at_] <= 'Z' && name.size() < 3) {
            name.push_back(static_cast<char>(p_[at_++]));
        }
        device = deviceByName(name);
        if (!device) return ERR_DEVICE;
        std::uint64_t v = 0;
        std::size_t digits = 0;
        while (at_ < end_ && p_[at_] >= '0' && p_[at_] <= '9') {
            // Ten digits, leading zeros included, are enough for 32 bits and keep v far from
            // overflowing 64.
            if (++digits > 10) return ERR_ADDRESS;
            v = v * 10 + (p_[at_++] - '0');
        }
        if (digits == 0) return ERR_FORMAT;
        // Ten digits can reach 9999999999, so the 32-bit limit needs its own test before the cast.
        if (v > 0xFFFFFFFFull) return ERR_ADDRESS;
        address = static_cast<std::uint32_t>(v);
        return ERR_NONE;
    }

    // Four upper-case hexadecimal digits.
    std::uint8_t word(std::uint16_t& out) {
        if (left() < 4) return ERR_DATA;
        std::uint16_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t c = p_[at_ + i];
            if (!isUpperHex(c)) return ERR_DATA;
            v = static_cast<std::uint16_t>((v << 4) | upperHexValue(c));
        }
        at_ += 4;
        out = v;
        return ERR_NONE;
    }

    // Has no bounds check; callers keep i below left().
    std::uint8_t byteAt(std::size_t i) const { return p_[at_ + i]; }
    void skip(std::size_t k) { at_ += k; }

private:
    const std::uint8_t* p_;
    std::size_t at_;
    std::size_t end_;
};

std::uint8_t checkCount(Command c, std::uint32_t count) {
    return count >= 1 && count <= countLimit(c) ? ERR_NONE : ERR_COUNT;
}

// The order of the checks decides which code a request with several mistakes gets. What was stored
// in r before a failure stays there.
std::uint8_t parseAsciiFields(Text& t, Request& r) {
    std::uint8_t e = ERR_NONE;
    std::uint32_t count = 0;
    switch (r.command) {
        case Command::WordRead:
        case Command::BitRead:
        case Command::WordWrite:
        case Command::BitWrite: {
            const bool bits = isBitCommand(r.command);
            if ((e = t.deviceAndAddress(r.device, r.address)) != ERR_NONE) return e;
            // A bit count has three digits and a word count two, so "D00001,05" asks for 5 words
            // and "M00001,016" for 16 bits.
            if (!t.take(',') || !t.fixedDigits(bits ? 3 : 2, count)) return ERR_FORMAT;
            if ((e = checkCount(r.command, count)) != ERR_NONE) return e;
            r.count = count;
            // A read ends with its count; anything behind it is a format error.
            if (isRead(r.command)) return t.done() ? ERR_NONE : ERR_FORMAT;
            if (!t.take(',')) return ERR_FORMAT;
            if (bits) {
                // Characters are checked before their number, so a wrong character is reported as
                // ERR_DATA even when the amount is wrong too.
                for (std::size_t i = 0; i < t.left(); ++i) {
                    const std::uint8_t c = t.byteAt(i);
                    if (c != '0' && c != '1') return ERR_DATA;
                }
                if (t.left() != count) return ERR_COUNT;
                for (std::uint32_t i = 0; i < count; ++i) r.values.push_back(t.byteAt(i) - '0');
                t.skip(count);
                return ERR_NONE;
            }
            for (std::size_t i = 0; i < t.left(); ++i) {
                if (!isUpperHex(t.byteAt(i))) return ERR_DATA;
            }
            // Four digits make a word, so a count of 3 needs exactly 12 characters.
            if (t.left() != std::size_t{count} * 4) return ERR_COUNT;
            while (!t.done()) {
                std::uint16_t v = 0;
                // The result can be ignored because the checks above proved a whole number of
                // valid words. The loop depends on that: a failing word() would not advance and
                // the loop would never end.
                t.word(v);
                r.values.push_back(v);
            }
            return ERR_NONE;
        }
        case Command::RandomRead:
        case Command::RandomWrite: {
            // No comma separates the count from the first point: "02D00001,D00005" reads two
            // words. In a write each point is followed by a comma and its value, as in
            // "01D00001,12AB".
            if (!t.fixedDigits(2, count)) return ERR_FORMAT;
            if ((e = checkCount(r.command, count)) != ERR_NONE) return e;
            r.count = count;
            for (;;) {
                Point p;
                if ((e = t.deviceAndAddress(p.device, p.address)) != ERR_NONE) return e;
                if (r.command == Command::RandomWrite) {
                    if (!t.take(',')) return ERR_FORMAT;
                    if ((e = t.word(p.value)) != ERR_NONE) return e;
                }
                r.points.push_back(p);
                // Tested inside the loop so that an overlong list is given up at the first point
                // too many.
                if (r.points.size() > count) return ERR_COUNT;
                if (t.done()) break;
                // After a trailing comma the loop runs once more, finds no device name and ends
                // with ERR_DEVICE.
                if (!t.take(',')) return ERR_FORMAT;
            }
            return r.points.size() == count ? ERR_NONE : ERR_COUNT;
        }
    }
    return ERR_FORMAT;
}

std::uint16_t be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Each byte is widened before its shift; otherwise the top byte would be shifted into the sign bit
// of an int.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// The fields after the 4-byte head; `body` bytes of them.
std::uint8_t parseBinaryFields(const std::uint8_t* b, std::size_t body, Request& r) {
    if (r.command == Command::RandomRead || r.command == Command::RandomWrite) {
        if (body < 2) return ERR_FORMAT;
        const std::uint32_t count = be16(b);
        if (const std::uint8_t e = checkCount(r.command, count); e != ERR_NONE) return e;
        // Bytes per point: 2 for the device code, 4 for the address and, in a write, 2 for the
        // value.
        const std::size_t each = r.command == Command::RandomWrite ? 8 : 6;
        // The exact size is settled before the loop, which therefore reads nothing beyond the
        // body. A random write of 3 points needs 2 + 8 * 3 = 26 bytes.
        if (body != 2 + each * count) return ERR_COUNT;
        r.count = count;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* q = b + 2 + each * i;
            Point p;
            p.device = deviceByCode(be16(q));
            if (!p.device) return ERR_DEVICE;
            p.address = be32(q + 2);
            if (each == 8) p.value = be16(q + 6);
            r.points.push_back(p);
        }
        return ERR_NONE;
    }
    // The fixed part is 2 bytes of device code, 4 of address and 2 of count; values start at
    // offset 8.
    if (body < 8) return ERR_FORMAT;
    r.device = deviceByCode(be16(b));
    if (!r.device) return ERR_DEVICE;
    r.address = be32(b + 2);
    const std::uint32_t count = be16(b + 6);
    if (const std::uint8_t e = checkCount(r.command, count); e != ERR_NONE) return e;
    r.count = count;
    switch (r.command) {
        case Command::WordRead:
        case Command::BitRead:
            return body == 8 ? ERR_NONE : ERR_FORMAT;
        case Command::WordWrite:
            // Two bytes per word: 3 words need a body of 14 bytes. This must hold before the loop
            // reads the values.
            if (body != 8 + std::size_t{count} * 2) return ERR_COUNT;
            for (std::uint32_t i = 0; i < count; ++i) r.values.push_back(be16(b + 8 + 2 * i));
            return ERR_NONE;
        case Command::BitWrite:
            // Each bit takes a whole byte, and the loop below accepts only 0 and 1 in it.
            if (body != 8 + std::size_t{count}) return ERR_COUNT;
            for (std::uint32_t i = 0; i < count; ++i) {
                if (b[8 + i] > 1) return ERR_DATA;
                r.values.push_back(b[8 + i]);
            }
            return ERR_NONE;
        default:
            return ERR_FORMAT;
    }
}

}  // namespace

bool isRead(Command c) {
    return c == Command::WordRead || c == Command::BitRead || c == Command::RandomRead;
}

bool isBitCommand(Command c) {
    return c == Command::BitRead || c == Command::BitWrite;
}

Request parseAscii(const std::uint8_t* text, std::size_t n) {
    Request r;
    // Filled before any check, so that a refused request can still be echoed in a padded error
    // answer. Unprintable bytes become '?' to keep that answer readable text.
    for (std::size_t i = 2; i < 5 && i < n; ++i) {
        const std::uint8_t c = text[i];
        r.commandName.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    // The CPU number is two characters, "01" to "04". Anything else leaves r.cpu at 0, and the
    // answer then carries the digit 0.
    if (n >= 2 && text[0] == '0' && text[1] >= '1' && text[1] <= '4') r.cpu = text[1] - '0';
    if (r.cpu == 0) {
        r.error = ERR_CPU;
        return r;
    }
    // The size test comes first, as n - 2 would wrap for a shorter request.
    if (n < 4 || text[n - 2] != '\r' || text[n - 1] != '\n') {
        r.error = ERR_FORMAT;
        return r;
    }
    const std::size_t end = n - 2;
    bool known = false;
    // The fields start at offset 5, so end must be at least 5 for Text to have a valid range.
    if (end >= 5) {
        for (const AsciiCommand& c : kAsciiCommands) {
            if (r.commandName == c.name) {
                r.command = c.command;
                known = true;
            }
        }
    }
    if (!known) {
        r.error = ERR_COMMAND;
        return r;
    }
    Text t(text, 5, end);
    r.error = parseAsciiFields(t, r);
    return r;
}

Request parseBinary(const std::uint8_t* frame, std::size_t n) {
    Request r;
    // Stored before the checks because a binary answer, even to a truncated request, is built from
    // this byte.
    if (n > 0) r.commandByte = frame[0];
    if (n < 4) {
        r.error = ERR_FORMAT;
        return r;
    }
    if (frame[1] >= 1 && frame[1] <= 4) r.cpu = frame[1];
    if (r.cpu == 0) {
        r.error = ERR_CPU;
        return r;
    }
    // The length field must count exactly the bytes behind the head: a frame of 12 bytes has to
    // say 8.
    if (be16(frame + 2) != n - 4) {
        r.error = ERR_FORMAT;
        return r;
    }
    bool known = false;
    for (const BinaryCommand& c : kBinaryCommands) {
        if (frame[0] == c.byte) {
            r.command = c.command;
            known = true;
        }
    }
    if (!known) {
        r.error = ERR_COMMAND;
        return r;
    }
    r.error = parseBinaryFields(frame + 4, n - 4, r);
    return r;
}

std::uint8_t execute(Memory& memory, const Request& r, std::vector<std::uint16_t>& data) {
    // Past this line the device pointers are set and there are as many values or points as the
    // count says. `data` is left untouched for a refused request.
    if (r.error != ERR_NONE) return r.error;
    data.clear();
    switch (r.command) {
        case Command::WordRead:
            // Checked for the whole run before the loop, so no part of it is carried out when its
            // end lies outside the device.
            if (!runFits(*r.device, r.address, r.count, true)) return ERR_ADDRESS;
            for (std::uint32_t i = 0; i < r.count; ++i) {
                // On a bit device the words lie 16 numbers apart: a count of 2 from M 17 returns
                // bits 17 to 32 and then 33 to 48.
                data.push_back(memory.word(*r.device, r.address + i * (r.device->bit ? 16 : 1)));
            }
            return ERR_NONE;
        case Command::WordWrite:
            if (!runFits(*r.device, r.address, r.count, true)) return ERR_ADDRESS;
            for (std::uint32_t i = 0; i < r.count; ++i) {
                memory.setWord(*r.device, r.address + i * (r.device->bit ? 16 : 1), r.values[i]);
            }
            return ERR_NONE;
        case Command::BitRead:
        case Command::BitWrite:
            // Neither parser makes this check, so here it covers both codings.
            if (!r.device->bit) return ERR_DEVICE;
            // false counts single device numbers, so 16 bits from 999984 fit and 17 do not.
            if (!runFits(*r.device, r.address, r.count, false)) return ERR_ADDRESS;
            for (std::uint32_t i = 0; i < r.count; ++i) {
                if (r.command == Command::BitRead) {
                    data.push_back(memory.bit(*r.device, r.address + i) ? 1 : 0);
                } else {
                    memory.setBit(*r.device, r.address + i, r.values[i] != 0);
                }
            }
            return ERR_NONE;
        case Command::RandomRead:
        case Command::RandomWrite:
            // A separate pass over all points, so a bad address in the last one keeps a random
            // write from storing the earlier ones.
            for (const Point& p : r.points) {
                if (!runFits(*p.device, p.address, 1, true)) return ERR_ADDRESS;
            }
            // Points are handled in request order. Read data follow that order, and when a write
            // names the same number twice the later value remains.
            for (const Point& p : r.points) {
                if (r.command == Command::RandomRead) {
                    data.push_back(memory.word(*p.device, p.address));
                } else {
                    memory.setWord(*p.device, p.address, p.value);
                }
            }
            return ERR_NONE;
    }
    return ERR_FORMAT;
}

}  // namespace sim::fa3
