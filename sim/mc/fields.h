// Field-by-field reading and writing of MC frames in either code. In binary a field of
// n bytes is little-endian; in ASCII the same field is 2n upper-case hexadecimal
// characters, most significant first. Byte strings (buffer memory) are, in ASCII, two
// characters per byte in memory order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class McReader {
public:
    enum class Error { None, Short, BadChar };

    McReader(const std::uint8_t* data, std::size_t n, bool ascii)
        : data_(data), n_(n), ascii_(ascii) {}

    // Each returns false and sets error() on a short frame or a character that is not an
    // upper-case hexadecimal digit; after the first failure every read fails.
    bool u8(std::uint32_t& out) { return number(1, out); }
    bool u16(std::uint32_t& out) { return number(2, out); }
    bool u32(std::uint32_t& out) { return number(4, out); }
    // n characters of hexadecimal (base 16) or decimal (base 10) digits, ASCII only.
    bool digits(std::size_t n, unsigned base, std::uint32_t& out);
    // n bytes: binary as they stand, ASCII as 2n hexadecimal characters.
    bool bytes(std::size_t n, std::vector<std::uint8_t>& out);
    // n raw bytes or characters.
    bool raw(std::size_t n, std::vector<std::uint8_t>& out);

    std::size_t position() const { return pos_; }
    std::size_t left() const { return n_ - pos_; }
    bool ascii() const { return ascii_; }
    Error error() const { return error_; }

private:
    bool number(std::size_t width, std::uint32_t& out);
    bool take(std::size_t n);

    const std::uint8_t* data_;
    std::size_t n_;
    bool ascii_;
    std::size_t pos_ = 0;
    Error error_ = Error::None;
};

class McWriter {
public:
    explicit McWriter(bool ascii) : ascii_(ascii) {}

    void u8(std::uint32_t v) { number(1, v); }
    void u16(std::uint32_t v) { number(2, v); }
    void u32(std::uint32_t v) { number(4, v); }
    void bytes(const std::vector<std::uint8_t>& b);
    void raw(const std::uint8_t* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }
    void raw(const std::string& s) {
        raw(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }

    std::vector<std::uint8_t>& out() { return out_; }
    bool ascii() const { return ascii_; }

private:
    void number(std::size_t width, std::uint32_t v);

    bool ascii_;
    std::vector<std::uint8_t> out_;
};

}  // namespace sim
