// 1E frames: a request is the command, the PC number, the CPU watch timer and the
// command's fields; the answer is the command plus 0x80, a completion code and the data,
// or for an abnormal code the completion code 5B followed by that code.
#include "mc/mc_engine.h"

namespace sim {

namespace {

// Where the variable part of a 1E request is told, in binary bytes (ASCII: twice as many
// characters), and how it grows with the count found there.
enum class Tail { None, Words, Bits, RandomWords, Bytes };

struct Layout1E {
    std::uint8_t command;
    std::size_t fixed;    // length of the request without its variable part
    std::size_t countAt;  // offset of the count byte (0: no count needed)
    Tail tail;
};

constexpr Layout1E kLayouts1E[] = {
    {0x00, 12, 10, Tail::None},  {0x01, 12, 10, Tail::None},      {0x02, 12, 10, Tail::Bits},
    {0x03, 12, 10, Tail::Words}, {0x05, 6, 4, Tail::RandomWords}, {0x0E, 10, 7, Tail::None},
    {0x0F, 10, 7, Tail::Bytes},
};

int hexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int McEngine::expectedLength1E(const std::uint8_t* data, std::size_t n, std::size_t& len) const {
    std::size_t unit = ascii_ ? 2 : 1;
    auto byteAt = [&](std::size_t offset, std::uint32_t& out) {
        if (!ascii_) {
            out = data[offset];
            return true;
        }
        int hi = hexValue(data[2 * offset]), lo = hexValue(data[2 * offset + 1]);
        if (hi < 0 || lo < 0) return false;
        out = static_cast<std::uint32_t>(hi * 16 + lo);
        return true;
    };
    if (n < unit) return 0;
    std::uint32_t command = 0;
    if (!byteAt(0, command)) return -1;
    const Layout1E* layout = nullptr;
    for (const auto& l : kLayouts1E) {
        if (l.command == command) layout = &l;
    }
    if (layout == nullptr) return -1;
    if (layout->tail == Tail::None) {
        len = layout->fixed * unit;
        return 1;
    }
    if (n < (layout->countAt + 1) * unit) return 0;
    std::uint32_t count = 0;
    if (!byteAt(layout->countAt, count)) return -1;
    if (count == 0) count = 256;
    std::size_t tail = 0;
    switch (layout->tail) {
        case Tail::Words:
            tail = 2 * count * unit;
            break;
        case Tail::Bits:
            // binary: two points per byte; ASCII: a character per point, padded to even
            tail = ascii_ ? count + count % 2 : (count + 1) / 2;
            break;
        case Tail::RandomWords:
            tail = 8 * count * unit;
            break;
        case Tail::Bytes:
            tail = count * unit;
            break;
        case Tail::None:
            break;
    }
    len = layout->fixed * unit + tail;
    return 1;
}

std::size_t McEngine::requestLength1E(const std::uint8_t* data, std::size_t n) const {
    std::size_t len = 0;
    int known = expectedLength1E(data, n, len);
    if (known < 0) return n;  // nothing to frame: take all, to be answered with an error
    if (known == 0 || n < len) return 0;
    return len;
}

std::vector<std::uint8_t> McEngine::answer1E(const std::uint8_t* request, std::size_t n) {
    McReader r(request, n, ascii_);
    std::uint32_t command = 0, pc = 0, timer = 0;
    if (!r.u8(command)) return {};  // not even a command: nothing to answer to
    McWriter data(ascii_);
    McError error = McError::None;
    std::size_t len = 0;
    int known = expectedLength1E(request, n, len);
    bool forced = false;
    if (!r.u8(pc) || !r.u16(timer)) {
        error = readerError(r);
    } else if (known < 0) {
        error = McError::Command;
    } else if (known == 0 || len != n) {
        error = McError::Length;
    } else if (endCodeFault_.take()) {
        forced = true;
    } else {
        error = run1E(command, r, data);
    }

    McWriter w(ascii_);
    std::uint32_t head = (command + (subheaderFault_.take() ? 0x81 : 0x80)) & 0xFF;
    w.u8(head);
    if (forced) {
        w.u8(faultEndCode_);
        if (faultEndCode_ == 0x5B) {
            w.u8(faultAbnormal_);
            w.u8(0);
        }
    } else if (error != McError::None) {
        w.u8(mcEndCode1E(error));
    } else {
        w.u8(0);
        std::vector<std::uint8_t>& body = data.out();
        if (!body.empty() && fewDataFault_.take()) {
            std::size_t drop = std::size_t{fewWords_} * (ascii_ ? 4 : 2);
            body.resize(body.size() > drop ? body.size() - drop : 0);
        }
        w.raw(body.data(), body.size());
    }
    return std::move(w.out());
}

}  // namespace sim
