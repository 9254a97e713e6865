// Frames written in the simulator tests: binary frames as hexadecimal (spaces allowed),
// ASCII frames as their text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/text.h"

using Bytes = std::vector<std::uint8_t>;

inline Bytes hex(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c != ' ') digits.push_back(c);
    }
    Bytes out;
    EXPECT_TRUE(sim::fromHex(digits, out)) << text;
    return out;
}

inline Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
