// The commands of the simulated controller, shared by the 1E and the 3E/4E frames: the
// frame decides only how a device, a point count and buffer addresses are written.
#include <algorithm>

#include "mc/mc_engine.h"

namespace sim {

namespace {

// Carries out the device, buffer memory and CPU model commands against `memory_`, once the caller
// has read the request's header. Each handler takes its fields from the reader in wire order
// through `readTarget`, `readCount`, `readRun` or `readBufferFields`, where the frames differ, and
// checks limits and ranges. Then it requires that no bytes are left, and only after that touches
// memory or adds answer data. A refused request therefore changes no memory and leaves no partial
// data in the writer. The first failing check decides the error, so the order of the checks is
// visible to clients.
constexpr std::uint64_t kBufferSpace = 0x100000000ull;

}  // namespace

// Call this only after a read has failed: every state other than a bad character, even no error at
// all, comes out as a length error.
McError McEngine::readerError(const McReader& r) {
    return r.error() == McReader::Error::BadChar ? McError::Ascii : McError::Length;
}

// The extent is 64 bits wide, so the sum cannot wrap. Ending exactly on the limit is allowed:
// number 0xFFFFFF with extent 1 passes, with extent 2 it is refused.
McError McEngine::checkRange(const Target& t, std::uint64_t extent) {
    return t.number + extent <= kMcDeviceSpace ? McError::None : McError::Device;
}

// Fills `out` with a device that is not null and a number inside the device space, but only when
// it returns None. After an error `out.device` may be null, so callers must return before using
// it.
McError McEngine::readTarget(McReader& r, Target& out) {
    std::uint32_t number = 0;
    std::uint32_t code = 0;
    if (frame_ == McFrame::E1) {
        // ASCII: code then number; binary: number then code.
        bool ok = r.ascii() ? (r.u16(code) && r.u32(number)) : (r.u32(number) && r.u16(code));
        if (!ok) return readerError(r);
        out.device = devices_.byCode1E(static_cast<std::uint16_t>(code));
    } else if (r.ascii()) {
        std::vector<std::uint8_t> name;
        if (!r.raw(2, name)) return readerError(r);
        // Exactly two characters with no terminating zero, so the lookup must not treat them as a
        // C string.
        char twoChars[2] = {static_cast<char>(name[0]), static_cast<char>(name[1])};
        out.device = devices_.byName(twoChars);
        // This check has to come before the number is read, because the device decides the base:
        // "000100" is 256 for a hexadecimal-numbered device and 100 for a decimal one.
        if (out.device == nullptr) return McError::Device;
        if (!r.digits(6, out.device->hex ? 16 : 10, number)) return readerError(r);
    } else {
        std::uint32_t b0 = 0, b1 = 0, b2 = 0;
        if (!r.u8(b0) || !r.u8(b1) || !r.u8(b2) || !r.u8(code)) return readerError(r);
        // The number arrives low byte first, ahead of the device code: 2C 01 00 gives 0x12C, or
        // 300.
        number = b0 | (b1 << 8) | (b2 << 16);
        out.device = devices_.byCode(static_cast<std::uint8_t>(code));
    }
    // Catches unknown codes from the 1E and binary branches. The number test matters for 1E, whose
    // field is 32 bits wide; six digits or three bytes cannot exceed 0xFFFFFF.
    if (out.device == nullptr || number >= kMcDeviceSpace) return McError::Device;
    out.number = number;
    return McError::None;
}

// On success the count is never 0, so callers need no test of their own for it. Upper limits are
// left to them, as they depend on the command.
McError McEngine::readCount(McReader& r, std::uint32_t& out) {
    if (frame_ == McFrame::E1) {
        // One byte of count (0 stands for 256) and one zero byte.
        std::uint32_t count = 0, zero = 0;
        if (!r.u8(count) || !r.u8(zero)) return readerError(r);
        if (zero != 0) return McError::Points;
        out = count == 0 ? 256 : count;
        return McError::None;
    }
    if (!r.u16(out)) return readerError(r);
    return out == 0 ? McError::Points : McError::None;
}

McError McEngine::readRun(McReader& r, bool bitUnits, Target& t, std::uint32_t& count) {
    if (McError e = readTarget(r, t); e != McError::None) return e;
    if (McError e = readCount(r, count); e != McError::None) return e;
    // Tested before the device type, so a bit request that is too long and also names a word
    // device is answered with the points error.
    if (count > (bitUnits ? limits_.bits : limits_.words)) return McError::Points;
    if (bitUnits && !t.device->bit) return McError::Content;
    // A word of a bit device spans 16 numbers, so 2 words from number 100 need 100 to 131 and the
    // extent is 32.
    const std::uint32_t step = !bitUnits && t.device->bit ? 16 : 1;
    return checkRange(t, std::uint64_t{count} * step);
}

McError McEngine::readWords(McReader& r, McWriter& data) {
    Target t;
    std::uint32_t count = 0;
    if (McError e = readRun(r, false, t, count); e != McError::None) return e;
    // Must match the step `readRun` used for its range check, or the loop below could run past the
    // device's end.
    const std::uint32_t step = t.device->bit ? 16 : 1;
    if (r.left() != 0) return McError::Length;
    for (std::uint32_t i = 0; i < count; ++i)
        data.u16(memory_.word(*t.device, t.number + i * step));
    return McError::None;
}

McError McEngine::writeWords(McReader& r, McWriter&) {
    Target t;
    std::uint32_t count = 0;
    if (McError e = readRun(r, false, t, count); e != McError::None) return e;
    const std::uint32_t step = t.device->bit ? 16 : 1;
    // Values are collected first and stored only after the whole request has parsed, so a short or
    // malformed one writes nothing.
    std::vector<std::uint16_t> values(count);
    for (auto& v : values) {
        std::uint32_t x = 0;
        if (!r.u16(x)) return readerError(r);
        v = static_cast<std::uint16_t>(x);
    }
    if (r.left() != 0) return McError::Length;
    for (std::uint32_t i = 0; i < count; ++i)
        memory_.setWord(*t.device, t.number + i * step, values[i]);
    return McError::None;
}

// Bit units: in binary two points per byte, the first in the high nibble; in ASCII one
// character per point, and 1E pads an odd count with one "0".
McError McEngine::readBits(McReader& r, McWriter& data) {
    Target t;
    std::uint32_t count = 0;
    if (McError e = readRun(r, true, t, count); e != McError::None) return e;
    if (r.left() != 0) return McError::Length;
    if (ascii_) {
        for (std::uint32_t i = 0; i < count; ++i) {
            data.raw(memory_.bit(*t.device, t.number + i) ? "1" : "0");
        }
        if (frame_ == McFrame::E1 && count % 2 != 0) data.raw("0");
    } else {
        for (std::uint32_t i = 0; i < count; i += 2) {
            std::uint8_t b = memory_.bit(*t.device, t.number + i) ? 0x10 : 0x00;
            // With an odd count the last low half has no point and stays 0, without reading a bit
            // beyond the checked range. Three points on, off, on become 10 10.
            if (i + 1 < count && memory_.bit(*t.device, t.number + i + 1)) b |= 0x01;
            data.raw(&b, 1);
        }
    }
    return McError::None;
}

McError McEngine::writeBits(McReader& r, McWriter&) {
    Target t;
    std::uint32_t count = 0;
    if (McError e = readRun(r, true, t, count); e != McError::None) return e;
    std::vector<bool> bits;
    std::vector<std::uint8_t> raw;
    if (ascii_) {
        std::size_t chars = count + (frame_ == McFrame::E1 && count % 2 != 0 ? 1 : 0);
        if (!r.raw(chars, raw)) return readerError(r);
        for (std::size_t i = 0; i < chars; ++i) {
            // A '1' is accepted only for a real point; the 1E padding character at index `count`
            // must be '0'.
            if (raw[i] != '0' && (raw[i] != '1' || i >= count)) return McError::Content;
            if (i < count) bits.push_back(raw[i] == '1');
        }
    } else {
        // Rounds up, so 3 points take 2 bytes.
        if (!r.raw((count + 1) / 2, raw)) return readerError(r);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t nibble = (i % 2 == 0) ? raw[i / 2] >> 4 : raw[i / 2] & 0x0F;
            if (nibble > 1) return McError::Content;
            bits.push_back(nibble == 1);
        }
        // The loop never looks at the unused low half of the last byte, so it is checked here: for
        // 3 points, 10 10 is accepted and 10 11 is refused.
        if (count % 2 != 0 && (raw.back() & 0x0F) != 0) return McError::Content;
    }
    if (r.left() != 0) return McError::Length;
    for (std::uint32_t i = 0; i < count; ++i) memory_.setBit(*t.device, t.number + i, bits[i]);
    return McError::None;
}

// Word points first, then double-word points; a double word is the word at the number
// and the word after it (16 bit devices further for a bit device).
McError McEngine::randomRead(McReader& r, McWriter& data) {
    std::uint32_t words = 0, dwords = 0;
    if (!r.u8(words) || !r.u8(dwords)) return readerError(r);
    if (words + dwords == 0 || words + dwords > limits_.randomRead) return McError::Points;
    std::vector<Target> targets(words + dwords);
    for (std::uint32_t i = 0; i < words + dwords; ++i) {
        if (McError e = readTarget(r, targets[i]); e != McError::None) return e;
        std::uint32_t step = targets[i].device->bit ? 16 : 1;
        // Numbers covered by the point: 1 or 2 on a word device, 16 or 32 on a bit device.
        std::uint64_t extent = step * (i < words ? 1u : 2u);
        if (McError e = checkRange(targets[i], extent); e != McError::None) return e;
    }
    if (r.left() != 0) return McError::Length;
    for (std::uint32_t i = 0; i < words + dwords; ++i) {
        const Target& t = targets[i];
        std::uint32_t low = memory_.word(*t.device, t.number);
        if (i < words) {
            data.u16(low);
        } else {
            std::uint32_t high = memory_.word(*t.device, t.number + (t.device->bit ? 16 : 1));
            // The lower number holds the low half: 0x1234 followed by 0x5678 gives 0x56781234.
            data.u32(low | (high << 16));
        }
    }
    return McError::None;
}

McError McEngine::randomWrite(McReader& r, McWriter&) {
    std::uint32_t words = 0, dwords = 0;
    if (!r.u8(words) || !r.u8(dwords)) return readerError(r);
    if (words + dwords == 0 || words + dwords > limits_.randomWrite) return McError::Points;
    std::vector<std::pair<Target, std::uint32_t>> entries(words + dwords);
    for (std::uint32_t i = 0; i < words + dwords; ++i) {
        Target& t = entries[i].first;
        if (McError e = readTarget(r, t); e != McError::None) return e;
        std::uint32_t step = t.device->bit ? 16 : 1;
        if (McError e = checkRange(t, step * (i < words ? 1u : 2u)); e != McError::None) return e;
        // Each value directly follows its own device field, so devices and values have to be read
        // in the same pass.
        bool ok = i < words ? r.u16(entries[i].second) : r.u32(entries[i].second);
        if (!ok) return readerError(r);
    }
    if (r.left() != 0) return McError::Length;
    // Stored in request order, so where points overlap the later one wins. A double word
    // 0x00012345 puts 0x2345 at the number and 0x0001 in the word after it.
    for (std::uint32_t i = 0; i < words + dwords; ++i) {
        const auto& [t, value] = entries[i];
        memory_.setWord(*t.device, t.number, static_cast<std::uint16_t>(value));
        if (i >= words) {
            memory_.setWord(*t.device, t.number + (t.device->bit ? 16 : 1),
                            static_cast<std::uint16_t>(value >> 16));
        }
    }
    return McError::None;
}

McError McEngine::randomWrite1E(McReader& r, McWriter&) {
    std::uint32_t count = 0;
    if (McError e = readCount(r, count); e != McError::None) return e;
    // A count byte of 0 arrives here as 256 and is refused when that is above the random-write
    // limit.
    if (count > limits_.randomWrite) return McError::Points;
    std::vector<std::pair<Target, std::uint32_t>> entries(count);
    for (auto& [t, value] : entries) {
        if (McError e = readTarget(r, t); e != McError::None) return e;
        if (McError e = checkRange(t, t.device->bit ? 16 : 1); e != McError::None) return e;
        if (!r.u16(value)) return readerError(r);
    }
    if (r.left() != 0) return McError::Length;
    for (const auto& [t, value] : entries) {
        memory_.setWord(*t.device, t.number, static_cast<std::uint16_t>(value));
    }
    return McError::None;
}

// On success `bytes` is between 1 and the buffer limit, and the whole span lies within the 32-bit
// address space.
McError McEngine::readBufferFields(McReader& r, std::uint32_t& address, std::uint32_t& bytes,
                                   std::uint32_t& module) {
    if (frame_ == McFrame::E1) {
        // Address in 3 bytes with the byte count (0 stands for 256) above it, then the
        // module number as one byte and a zero byte.
        std::uint32_t zero = 0;
        if (r.ascii()) {
            if (!r.digits(6, 16, address) || !r.u8(bytes)) return readerError(r);
        } else {
            std::uint32_t v = 0;
            if (!r.u32(v)) return readerError(r);
            address = v & 0xFFFFFF;
            // The count sits in the top byte: 0x10000080 means 16 bytes from address 0x80.
            bytes = v >> 24;
        }
        if (bytes == 0) bytes = 256;
        if (!r.u8(module) || !r.u8(zero)) return readerError(r);
        if (zero != 0) return McError::Content;
    } else {
        if (!r.u32(address) || !r.u16(bytes) || !r.u16(module)) return readerError(r);
        if (bytes == 0) return McError::Points;
    }
    if (bytes > limits_.bufferBytes) return McError::Points;
    // Widened to 64 bits, as a 32-bit sum would wrap to a small number and pass. One byte at
    // 0xFFFFFFFF is accepted, two are refused. This also keeps `address + i` from wrapping in the
    // read and write loops.
    if (address + std::uint64_t{bytes} > kBufferSpace) return McError::Device;
    return McError::None;
}

McError McEngine::bufferRead(McReader& r, McWriter& data) {
    std::uint32_t address = 0, bytes = 0, module = 0;
    if (McError e = readBufferFields(r, address, bytes, module); e != McError::None) return e;
    if (r.left() != 0) return McError::Length;
    std::vector<std::uint8_t> out(bytes);
    for (std::uint32_t i = 0; i < bytes; ++i) out[i] = memory_.bufferByte(module, address + i);
    data.bytes(out);
    return McError::None;
}

McError McEngine::bufferWrite(McReader& r, McWriter&) {
    std::uint32_t address = 0, bytes = 0, module = 0;
    if (McError e = readBufferFields(r, address, bytes, module); e != McError::None) return e;
    std::vector<std::uint8_t> in;
    if (!r.bytes(bytes, in)) return readerError(r);
    if (r.left() != 0) return McError::Length;
    for (std::uint32_t i = 0; i < bytes; ++i) memory_.setBufferByte(module, address + i, in[i]);
    return McError::None;
}

// The command has no fields, so any byte after the header is a length error. Name and code come
// from the engine's settings, not from device memory.
McError McEngine::cpuRead(McReader& r, McWriter& data) {
    if (r.left() != 0) return McError::Length;
    data.raw(cpuName_);
    data.u16(cpuCode_);
    return McError::None;
}

}  // namespace sim
