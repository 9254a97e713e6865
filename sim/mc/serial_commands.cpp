// The commands of the serial controller on its device memory: the 1C letter commands and
// the 2C/3C/4C commands, ASCII or binary; the frame decides only how a device field, a
// count and the values are written.
#include <cstring>

#include "mc/mc_serial_engine.h"

namespace sim {

namespace {

struct Limits {
    std::uint32_t readWords, readBitWords, writeWords, writeBitWords, readBits, writeBits,
        readPoints, writePoints;
};

constexpr Limits kLimits1C = {64, 32, 64, 10, 256, 160, 0, 10};
constexpr Limits kLimitsOther = {960, 960, 960, 960, 7168, 7168, 192, 160};

struct Target {
    const McDevice* device = nullptr;
    std::uint32_t number = 0;
};

McError readerError(const McReader& r) {
    return r.error() == McReader::Error::BadChar ? McError::Ascii : McError::Length;
}

// One request's fields, read in the frame's own way.
class Fields {
public:
    Fields(const McDeviceSet& devices, McMemory& memory, McReader& r, McWriter& out, int width1C)
        : devices_(devices),
          memory_(memory),
          r_(r),
          out_(out),
          width1C_(width1C),
          limits_(width1C != 0 ? kLimits1C : kLimitsOther) {}

    McError readWords();
    McError readBits();
    McError writeWords();
    McError writeBits();
    McError randomRead();
    McError randomWrite();

private:
    McError device(Target& t);
    McError count(std::uint32_t& n, std::uint32_t limit);
    McError range(const Target& t, std::uint64_t extent) const {
        return t.number + extent <= kMcDeviceSpace ? McError::None : McError::Device;
    }
    McError end() const { return r_.left() == 0 ? McError::None : McError::Length; }
    std::uint32_t step(const Target& t) const { return t.device->bit ? 16 : 1; }

    const McDeviceSet& devices_;
    McMemory& memory_;
    McReader& r_;
    McWriter& out_;
    int width1C_;  // 0: not a 1C request; else the width of its device fields
    Limits limits_;
};

McError Fields::device(Target& t) {
    std::uint32_t number = 0;
    if (width1C_ != 0) {
        // 1C names: the two-character ones all begin with T or C, and no one-character name
        // is T or C, so no name is the beginning of another.
        std::vector<std::uint8_t> first;
        if (!r_.raw(1, first)) return readerError(r_);
        std::string name(1, static_cast<char>(first[0]));
        if (name == "T" || name == "C") {
            std::vector<std::uint8_t> second;
            if (!r_.raw(1, second)) return readerError(r_);
            name.push_back(static_cast<char>(second[0]));
        }
        const McDevice* d = devices_.by1CName(name);
        if (d == nullptr) return McError::Device;
        std::size_t digits = static_cast<std::size_t>(width1C_) - name.size();
        if (!r_.digits(digits, d->hex ? 16 : 10, number)) return readerError(r_);
        t.device = d;
    } else if (r_.ascii()) {
        std::vector<std::uint8_t> name;
        if (!r_.raw(2, name)) return readerError(r_);
        const char twoChars[2] = {static_cast<char>(name[0]), static_cast<char>(name[1])};
        t.device = devices_.byName(twoChars);
        if (t.device == nullptr) return McError::Device;
        if (!r_.digits(6, t.device->hex ? 16 : 10, number)) return readerError(r_);
    } else {
        std::uint32_t b0 = 0, b1 = 0, b2 = 0, code = 0;
        if (!r_.u8(b0) || !r_.u8(b1) || !r_.u8(b2) || !r_.u8(code)) return readerError(r_);
        number = b0 | (b1 << 8) | (b2 << 16);
        t.device = devices_.byCode(static_cast<std::uint8_t>(code));
        if (t.device == nullptr) return McError::Device;
    }
    if (number >= kMcDeviceSpace) return McError::Device;
    t.number = number;
    return McError::None;
}

McError Fields::count(std::uint32_t& n, std::uint32_t limit) {
    bool ok = width1C_ != 0 ? r_.u8(n) : r_.u16(n);
    if (!ok) return readerError(r_);
    return n == 0 || n > limit ? McError::Points : McError::None;
}

McError Fields::readWords() {
    Target t;
    std::uint32_t n = 0;
    if (McError e = device(t); e != McError::None) return e;
    if (McError e = count(n, t.device->bit ? limits_.readBitWords : limits_.readWords);
        e != McError::None)
        return e;
    if (McError e = range(t, std::uint64_t{n} * step(t)); e != McError::None) return e;
    if (McError e = end(); e != McError::None) return e;
    for (std::uint32_t i = 0; i < n; ++i) out_.u16(memory_.word(*t.device, t.number + i * step(t)));
    return McError::None;
}

McError Fields::readBits() {
    Target t;
    std::uint32_t n = 0;
    if (McError e = device(t); e != McError::None) return e;
    if (McError e = count(n, limits_.readBits); e != McError::None) return e;
    if (!t.device->bit) return McError::Content;
    if (McError e = range(t, n); e != McError::None) return e;
    if (McError e = end(); e != McError::None) return e;
    if (out_.ascii()) {
        for (std::uint32_t i = 0; i < n; ++i) {
            out_.raw(memory_.bit(*t.device, t.number + i) ? "1" : "0");
        }
        return McError::None;
    }
    for (std::uint32_t i = 0; i < n; i += 2) {
        std::uint8_t b = memory_.bit(*t.device, t.number + i) ? 0x10 : 0x00;
        if (i + 1 < n && memory_.bit(*t.device, t.number + i + 1)) b |= 0x01;
        out_.raw(&b, 1);
    }
    return McError::None;
}

McError Fields::writeWords() {
    Target t;
    std::uint32_t n = 0;
    if (McError e = device(t); e != McError::None) return e;
    if (McError e = count(n, t.device->bit ? limits_.writeBitWords : limits_.writeWords);
        e != McError::None)
        return e;
    if (McError e = range(t, std::uint64_t{n} * step(t)); e != McError::None) return e;
    std::vector<std::uint16_t> values(n);
    for (auto& v : values) {
        std::uint32_t x = 0;
        if (!r_.u16(x)) return readerError(r_);
        v = static_cast<std::uint16_t>(x);
    }
    if (McError e = end(); e != McError::None) return e;
    for (std::uint32_t i = 0; i < n; ++i)
        memory_.setWord(*t.device, t.number + i * step(t), values[i]);
    return McError::None;
}

McError Fields::writeBits() {
    Target t;
    std::uint32_t n = 0;
    if (McError e = device(t); e != McError::None) return e;
    if (McError e = count(n, limits_.writeBits); e != McError::None) return e;
    if (!t.device->bit) return McError::Content;
    if (McError e = range(t, n); e != McError::None) return e;
    std::vector<bool> bits;
    if (r_.ascii()) {
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t b = 0;
            if (!r_.digits(1, 16, b)) return readerError(r_);
            if (b > 1) return McError::Content;
            bits.push_back(b == 1);
        }
    } else {
        for (std::uint32_t i = 0; i < n; i += 2) {
            std::uint32_t b = 0;
            if (!r_.u8(b)) return readerError(r_);
            std::uint32_t hi = b >> 4, lo = b & 0x0F;
            if (hi > 1 || lo > 1 || (i + 1 == n && lo != 0)) return McError::Content;
            bits.push_back(hi == 1);
            if (i + 1 < n) bits.push_back(lo == 1);
        }
    }
    if (McError e = end(); e != McError::None) return e;
    for (std::uint32_t i = 0; i < n; ++i) memory_.setBit(*t.device, t.number + i, bits[i]);
    return McError::None;
}

McError Fields::randomRead() {
    std::uint32_t words = 0, dwords = 0;
    if (!r_.u8(words) || !r_.u8(dwords)) return readerError(r_);
    if (words + dwords == 0 || words + dwords > limits_.readPoints) return McError::Points;
    std::vector<Target> points(words + dwords);
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        if (McError e = device(points[i]); e != McError::None) return e;
        if (McError e = range(points[i], (i < words ? 1 : 2) * step(points[i])); e != McError::None)
            return e;
    }
    if (McError e = end(); e != McError::None) return e;
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        const Target& t = points[i];
        std::uint32_t low = memory_.word(*t.device, t.number);
        if (i < words) {
            out_.u16(low);
        } else {
            out_.u32(low | (std::uint32_t{memory_.word(*t.device, t.number + step(t))} << 16));
        }
    }
    return McError::None;
}

McError Fields::randomWrite() {
    std::uint32_t words = 0, dwords = 0;
    bool ok = width1C_ != 0 ? r_.u8(words) : (r_.u8(words) && r_.u8(dwords));
    if (!ok) return readerError(r_);
    if (words + dwords == 0 || words + dwords > limits_.writePoints) return McError::Points;
    struct Point {
        Target t;
        std::uint32_t value;
    };
    std::vector<Point> points(words + dwords);
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        if (McError e = device(points[i].t); e != McError::None) return e;
        if (McError e = range(points[i].t, (i < words ? 1 : 2) * step(points[i].t));
            e != McError::None)
            return e;
        if (!(i < words ? r_.u16(points[i].value) : r_.u32(points[i].value)))
            return readerError(r_);
    }
    if (McError e = end(); e != McError::None) return e;
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        const Target& t = points[i].t;
        memory_.setWord(*t.device, t.number, static_cast<std::uint16_t>(points[i].value));
        if (i >= words) {
            memory_.setWord(*t.device, t.number + step(t),
                            static_cast<std::uint16_t>(points[i].value >> 16));
        }
    }
    return McError::None;
}

using Op = McError (Fields::*)();

struct Row1C {
    char first, second;
    bool wide;  // the first form: 7-character device fields
    Op op;
};

constexpr Row1C kOps1C[] = {
    {'Q', 'R', true, &Fields::readWords},   {'W', 'R', false, &Fields::readWords},
    {'J', 'R', true, &Fields::readBits},    {'B', 'R', false, &Fields::readBits},
    {'Q', 'W', true, &Fields::writeWords},  {'W', 'W', false, &Fields::writeWords},
    {'J', 'W', true, &Fields::writeBits},   {'B', 'W', false, &Fields::writeBits},
    {'Q', 'T', true, &Fields::randomWrite}, {'W', 'T', false, &Fields::randomWrite},
};

struct Row {
    std::uint16_t command, sub;
    Op op;
    bool data;  // the answer carries data
};

constexpr Row kOps[] = {
    {0x0401, 0x0000, &Fields::readWords, true},   {0x0401, 0x0001, &Fields::readBits, true},
    {0x1401, 0x0000, &Fields::writeWords, false}, {0x1401, 0x0001, &Fields::writeBits, false},
    {0x0403, 0x0000, &Fields::randomRead, true},  {0x1402, 0x0000, &Fields::randomWrite, false},
};

// The 2C command digits and the commands they stand for.
struct Row2C {
    std::uint32_t digit;
    std::uint16_t command, sub;
};

constexpr Row2C kDigits2C[] = {
    {2, 0x0401, 0x0000}, {3, 0x1401, 0x0001}, {4, 0x1401, 0x0000},
    {5, 0x0403, 0x0000}, {7, 0x1402, 0x0000},
};

}  // namespace

McError McSerialEngine::run(const Header& h, McReader& r, McWriter& data, bool& hasData) {
    hasData = false;
    if (frame_ == McSerialFrame::C1 && !binary()) {
        for (const auto& row : kOps1C) {
            if (row.first == h.letters[0] && row.second == h.letters[1]) {
                if (!row.wide && !devices_.shortForms1C) break;
                Fields f(devices_, memory_, r, data, row.wide ? 7 : 5);
                hasData = row.second == 'R';
                return (f.*row.op)();
            }
        }
        return McError::Command;
    }
    std::uint32_t command = h.command, sub = h.sub;
    if (frame_ == McSerialFrame::C2 && !binary()) {
        command = 0;
        for (const auto& d : kDigits2C) {
            if (d.digit == h.command) {
                command = d.command;
                sub = d.sub;
            }
        }
    }
    for (const auto& row : kOps) {
        if (row.command == command && row.sub == sub) {
            Fields f(devices_, memory_, r, data, 0);
            hasData = row.data;
            return (f.*row.op)();
        }
    }
    return McError::Command;
}

}  // namespace sim
