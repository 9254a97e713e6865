// Control commands of the serial controller: answer faults, the sum check mode, the record
// of faults fired, and device memory (the grammar is in mc_serial_engine.h).
#include <cstdio>

#include "common/text.h"
#include "mc/mc_serial_engine.h"

namespace sim {

namespace {

constexpr std::uint32_t kMaxControlPoints = 65536;

std::string err(const std::string& why) {
    return "error " + why;
}

// Reads an optional "once" or "times <k>" at w[i...], which must then end.
bool parseLimit(const std::vector<std::string>& w, std::size_t i, int& left, std::string& why) {
    left = -1;
    if (i < w.size() && w[i] == "once") {
        left = 1;
        ++i;
    } else if (i < w.size() && w[i] == "times") {
        std::uint32_t k = 0;
        if (i + 1 >= w.size() || !parseDecimal(w[i + 1], k) || k < 1 || k > 1000000) {
            why = "times needs a count of at least 1";
            return false;
        }
        left = static_cast<int>(k);
        i += 2;
    }
    if (i < w.size()) {
        why = "unexpected '" + w[i] + "'";
        return false;
    }
    return true;
}

bool isLimitWord(const std::vector<std::string>& w, std::size_t i) {
    return i >= w.size() || w[i] == "once" || w[i] == "times";
}

std::string describe(const McSerialEngine::Limited& l) {
    if (!l.on) return "off";
    return l.left < 0 ? "on" : std::to_string(l.left);
}

}  // namespace

std::string McSerialEngine::control(const std::vector<std::string>& words) {
    if (words.empty()) return err("empty command");
    static const char* const kMemoryWords[] = {"write", "read", "writebits", "readbits", "zero"};
    for (const char* m : kMemoryWords) {
        if (words[0] == m) return controlMemory(words);
    }
    return controlFault(words);
}

std::string McSerialEngine::controlFault(const std::vector<std::string>& w) {
    const std::string& what = w[0];
    const bool c1 = frame_ == McSerialFrame::C1;
    std::string why;
    int left = -1;
    if (what == "clear" || what == "none" || what == "opened" || what == "sumat" ||
        what == "faults") {
        if (w.size() != 1) return err(what + " takes no arguments");
        if (what == "opened") return "ok " + std::to_string(opens_);
        if (what == "sumat") return lastSumAt_ < 0 ? "ok -" : "ok " + std::to_string(lastSumAt_);
        if (what == "faults") {
            char code[8];
            std::snprintf(code, sizeof code, c1 ? "%02X" : "%04X", faultEndCode_);
            char first[4];
            std::snprintf(first, sizeof first, "%02X", firstByte_);
            return "ok endcode=" + describe(endCodeFault_) +
                   (endCodeFault_.on ? std::string(":") + code : "") +
                   " fewdata=" + describe(fewDataFault_) + " frameid=" + describe(frameIdFault_) +
                   " sumfault=" + describe(sumFault_) + (sumFault_.on ? ":" + sumFaultKind_ : "") +
                   " firstbyte=" + describe(firstByteFault_) +
                   (firstByteFault_.on ? std::string(":") + first : "") +
                   " sumcheck=" + (sumCheck_ ? "on" : "off");
        }
        endCodeFault_ = {};
        fewDataFault_ = {};
        frameIdFault_ = {};
        sumFault_ = {};
        firstByteFault_ = {};
        return "ok";
    }
    if (what == "fired") {
        if (w.size() == 2 && w[1] == "clear") {
            fired_.clear();
            return "ok";
        }
        if (w.size() != 1) return err("fired takes nothing or 'clear'");
        std::string out = "ok " + std::to_string(fired_.size());
        for (const auto& e : fired_) out += " " + e;
        return out;
    }
    if (what == "sumcheck") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) {
            return err("sumcheck needs on or off");
        }
        sumCheck_ = w[1] == "on";
        return "ok";
    }
    if (what == "endcode") {
        std::uint32_t code = 0;
        std::uint32_t max = c1 ? 0xFF : 0xFFFF;
        if (w.size() < 2 || !parseHex(w[1], code) || code == 0 || code > max) {
            return err(c1 ? "endcode needs an end code 01 to FF"
                          : "endcode needs an end code 0001 to FFFF");
        }
        if (!parseLimit(w, 2, left, why)) return err(why);
        faultEndCode_ = static_cast<std::uint16_t>(code);
        endCodeFault_ = {true, left};
        return "ok";
    }
    if (what == "fewdata") {
        std::size_t next = 1;
        std::uint32_t count = 1;
        if (!isLimitWord(w, 1)) {
            if (!parseDecimal(w[1], count) || count < 1 || count > 0xFFFF) {
                return err("fewdata needs a count of words of at least 1");
            }
            next = 2;
        }
        if (!parseLimit(w, next, left, why)) return err(why);
        fewWords_ = count;
        fewDataFault_ = {true, left};
        return "ok";
    }
    if (what == "frameid") {
        if (c1) return err("1C answers carry no frame ID");
        std::size_t next = 1;
        std::uint8_t id[2] = {static_cast<std::uint8_t>(binary() ? 0xF9 : 'F'),
                              static_cast<std::uint8_t>('A')};
        if (!isLimitWord(w, 1)) {
            std::uint32_t b = 0;
            if (binary()) {
                if (w[1].size() != 2 || !parseHex(w[1], b)) {
                    return err("frameid needs a byte of two hexadecimal digits");
                }
                id[0] = static_cast<std::uint8_t>(b);
            } else {
                if (w[1].size() != 2) return err("frameid needs two characters");
                id[0] = static_cast<std::uint8_t>(w[1][0]);
                id[1] = static_cast<std::uint8_t>(w[1][1]);
            }
            next = 2;
        }
        if (!parseLimit(w, next, left, why)) return err(why);
        frameId_[0] = id[0];
        frameId_[1] = id[1];
        frameIdFault_ = {true, left};
        return "ok";
    }
    if (what == "sumfault") {
        if (w.size() < 2 || (w[1] != "wrong" && w[1] != "lower" && w[1] != "missing")) {
            return err("sumfault needs wrong, lower or missing");
        }
        if (!parseLimit(w, 2, left, why)) return err(why);
        sumFaultKind_ = w[1];
        sumFault_ = {true, left};
        return "ok";
    }
    if (what == "firstbyte") {
        std::uint32_t b = 0;
        if (w.size() < 2 || w[1].size() > 2 || !parseHex(w[1], b)) {
            return err("firstbyte needs a byte of hexadecimal digits (00, 10)");
        }
        if (!parseLimit(w, 2, left, why)) return err(why);
        firstByte_ = static_cast<std::uint8_t>(b);
        firstByteFault_ = {true, left};
        return "ok";
    }
    return err(std::string(devices_.serialFamily) + ": unknown command '" + what + "'");
}

std::string McSerialEngine::controlMemory(const std::vector<std::string>& w) {
    const std::string& what = w[0];
    if (what == "zero") {
        if (w.size() != 1) return err("zero takes no arguments");
        memory_.clear();
        return "ok";
    }
    const bool read = what == "read" || what == "readbits";
    const bool bits = what == "readbits" || what == "writebits";
    if (w.size() < 4) {
        return err(what + " needs a device, a number and " + (read ? "a count" : "values"));
    }
    const McDevice* d = nullptr;
    std::uint32_t number = 0;
    std::string why;
    if (!devices_.resolve(w[1], w[2], d, number, why)) return err(why);
    if (bits && !d->bit) return err("'" + w[1] + "' is a word device");
    const std::uint64_t step = bits ? 1 : d->bit ? 16 : 1;
    if (read) {
        std::uint32_t count = 0;
        if (w.size() != 4) return err("unexpected '" + w[4] + "'");
        if (!parseNumber(w[3], count) || count < 1 || count > kMaxControlPoints) {
            return err("bad count '" + w[3] + "'");
        }
        if (number + step * count > kMcDeviceSpace) return err("past the device's end");
        std::string out = "ok";
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t at = number + static_cast<std::uint32_t>(step * i);
            out +=
                " " + std::to_string(bits ? (memory_.bit(*d, at) ? 1 : 0) : memory_.word(*d, at));
        }
        return out;
    }
    std::vector<std::uint16_t> values;
    for (std::size_t i = 3; i < w.size(); ++i) {
        std::uint32_t v = 0;
        if (!parseNumber(w[i], v) || v > (bits ? 1u : 0xFFFFu)) {
            return err(std::string("bad ") + (bits ? "bit" : "value") + " '" + w[i] + "'");
        }
        values.push_back(static_cast<std::uint16_t>(v));
    }
    if (number + step * values.size() > kMcDeviceSpace) return err("past the device's end");
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t at = number + static_cast<std::uint32_t>(step * i);
        if (bits) {
            memory_.setBit(*d, at, values[i] != 0);
        } else {
            memory_.setWord(*d, at, values[i]);
        }
    }
    return "ok";
}

}  // namespace sim
