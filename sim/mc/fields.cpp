/*
 * Turns numbers and byte strings into frame bytes and back, with a cursor that moves only after a
 * whole number or raw block has been read. Reads go through take(), which checks the sticky error
 * and the remaining length; its caller then checks the characters and advances pos_ itself. The
 * writer produces the same layouts and has no failure state.
 */
#include "mc/fields.h"

namespace sim {

namespace {

int upperHexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

bool McReader::take(std::size_t n) {
    if (error_ != Error::None) return false;
    // pos_ never exceeds n_, so this subtraction cannot wrap, while pos_ + n could for a huge n.
    if (n > n_ - pos_) {
        error_ = Error::Short;
        return false;
    }
    return true;
}

bool McReader::digits(std::size_t n, unsigned base, std::uint32_t& out) {
    if (!take(n)) return false;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int d = upperHexDigit(data_[pos_ + i]);
        // In base 10 the characters A to F give 10 to 15 and are refused here.
        if (d < 0 || static_cast<unsigned>(d) >= base) {
            error_ = Error::BadChar;
            return false;
        }
        value = value * base + static_cast<std::uint32_t>(d);
    }
    pos_ += n;
    out = value;
    return true;
}

bool McReader::number(std::size_t width, std::uint32_t& out) {
    if (ascii_) return digits(width * 2, 16, out);
    if (!take(width)) return false;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
    }
    pos_ += width;
    out = value;
    return true;
}

// On failure out keeps the bytes read so far, whereas raw() leaves its out untouched.
bool McReader::bytes(std::size_t n, std::vector<std::uint8_t>& out) {
    out.clear();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t b = 0;
        if (!u8(b)) return false;
        out.push_back(static_cast<std::uint8_t>(b));
    }
    return true;
}

bool McReader::raw(std::size_t n, std::vector<std::uint8_t>& out) {
    if (!take(n)) return false;
    out.assign(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return true;
}

// Bits above the width are dropped: u8(0x181) writes 81.
void McWriter::number(std::size_t width, std::uint32_t v) {
    if (ascii_) {
        for (std::size_t i = width * 2; i-- > 0;) {
            out_.push_back(static_cast<std::uint8_t>(kDigits[(v >> (4 * i)) & 0xF]));
        }
    } else {
        for (std::size_t i = 0; i < width; ++i) {
            out_.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
        }
    }
}

void McWriter::bytes(const std::vector<std::uint8_t>& b) {
    for (std::uint8_t x : b) u8(x);
}

}  // namespace sim
