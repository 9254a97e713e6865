// Text field parsers.
#include "core/text_fields.h"

#include <cstring>

bool textAt(const std::uint8_t* bytes, int count, int at, const char* text) {
    const auto length = static_cast<int>(std::strlen(text));
    if (at < 0 || count < 0 || length > count - at) return false;
    return std::memcmp(bytes + at, text, static_cast<std::size_t>(length)) == 0;
}
