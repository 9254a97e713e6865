// Text field parsers.
#include "core/text_fields.h"

#include <cstdlib>
#include <cstring>

namespace {

// A NUL-terminated copy of at most 8 characters of a field.
struct FieldCopy {
    char text[9] = {};
    FieldCopy(const std::uint8_t* field, int width) {
        if (width > 8) width = 8;
        if (width > 0) std::memcpy(text, field, static_cast<std::size_t>(width));
    }
};

}  // namespace

std::uint32_t hexField(const std::uint8_t* text, int width) {
    const FieldCopy copy(text, width);
    return static_cast<std::uint32_t>(std::strtoul(copy.text, nullptr, 16));
}

std::int32_t signedHexField(const std::uint8_t* text, int width) {
    const FieldCopy copy(text, width);
    return static_cast<std::int32_t>(std::strtol(copy.text, nullptr, 16));
}

std::int32_t decField(const std::uint8_t* text, int width) {
    const FieldCopy copy(text, width);
    return static_cast<std::int32_t>(std::strtol(copy.text, nullptr, 10));
}

bool textAt(const std::uint8_t* bytes, int count, int at, const char* text) {
    const auto length = static_cast<int>(std::strlen(text));
    if (at < 0 || count < 0 || length > count - at) return false;
    return std::memcmp(bytes + at, text, static_cast<std::size_t>(length)) == 0;
}
