// Control commands of the simulated MELSEC controller: protocol faults, the CPU model
// answer and device memory (the grammar is in mc_engine.h).
#include "common/text.h"
#include "mc/mc_engine.h"

namespace sim {

namespace {

// Caps the count of one read or bufread, which bounds the reply text; writes are bounded by the
// words given instead.
constexpr std::uint32_t kMaxControlPoints = 65536;

std::string err(const std::string& why) {
    return "error " + why;
}

// Reads an optional "once" or "times <k>" at words[i...], which must then end.
bool parseLimit(const std::vector<std::string>& w, std::size_t i, int& left, std::string& why) {
    // -1 stands for no limit and is the result when the command ends at i. With "times 3" at i,
    // left becomes 3 and i moves past both words.
    left = -1;
    if (i < w.size() && w[i] == "once") {
        left = 1;
        ++i;
    } else if (i < w.size() && w[i] == "times") {
        std::uint32_t k = 0;
        // The upper bound also keeps k well inside int for the cast below.
        if (i + 1 >= w.size() || !parseDecimal(w[i + 1], k) || k < 1 || k > 1000000) {
            why = "times needs a count of at least 1";
            return false;
        }
        left = static_cast<int>(k);
        i += 2;
    }
    // A word left over here refuses the whole command, so "once more" fails on 'more'.
    if (i < w.size()) {
        why = "unexpected '" + w[i] + "'";
        return false;
    }
    return true;
}

// Gives the state of one fault for the "faults" reply: "off", "on" when unlimited, or the number
// of answers left.
std::string describe(bool on, int left) {
    if (!on) return "off";
    return left < 0 ? "on" : std::to_string(left);
}

}  // namespace

// Routes a command by its first word alone; the handler chosen checks the rest. Both handlers see
// the full list, so their arguments start at index 1.
std::string McEngine::control(const std::vector<std::string>& words) {
    if (words.empty()) return err("empty command");
    static const char* const kFaultWords[] = {"endcode", "subheader", "fewdata", "cpu",
                                              "clear",   "none",      "faults"};
    static const char* const kMemoryWords[] = {"write",    "read",    "writebits", "readbits",
                                               "bufwrite", "bufread", "zero"};
    for (const char* f : kFaultWords) {
        if (words[0] == f) return controlFault(words);
    }
    for (const char* m : kMemoryWords) {
        if (words[0] == m) return controlMemory(words);
    }
    return err(std::string(devices_.family) + ": unknown command '" + words[0] + "'");
}

// Each setting parses all its arguments into locals and stores them only at the end, so a refused
// command leaves the faults and the CPU answer as they were.
std::string McEngine::controlFault(const std::vector<std::string>& w) {
    const std::string& what = w[0];
    std::string why;
    if (what == "clear" || what == "none" || what == "faults") {
        if (w.size() != 1) return err(what + " takes no arguments");
        if (what == "faults") {
            // Four hexadecimal digits and the terminator fit. The code has no leading zeros and
            // appears only while the fault is on: "endcode C059 times 3" first reads back as
            // "endcode=3:C059".
            char code[8];
            std::snprintf(code, sizeof code, "%X", faultEndCode_);
            return "ok endcode=" + describe(endCodeFault_.on, endCodeFault_.left) +
                   (endCodeFault_.on ? std::string(":") + code : "") +
                   " subheader=" + describe(subheaderFault_.on, subheaderFault_.left) +
                   " fewdata=" + describe(fewDataFault_.on, fewDataFault_.left);
        }
        // Only the three faults are reset; a CPU name and code set earlier stay in force.
        endCodeFault_ = {};
        subheaderFault_ = {};
        fewDataFault_ = {};
        return "ok";
    }
    if (what == "endcode") {
        std::uint32_t code = 0, abnormal = 0;
        // A 1E completion code is one byte, the end code of the other frames two. Zero is refused
        // below because it reports success in the protocol.
        std::uint32_t max = frame_ == McFrame::E1 ? 0xFF : 0xFFFF;
        if (w.size() < 2 || !parseHex(w[1], code) || code == 0 || code > max) {
            return err(frame_ == McFrame::E1 ? "endcode needs a completion code 01 to FF"
                                             : "endcode needs an end code 0001 to FFFF");
        }
        std::size_t next = 2;
        // In a 1E frame, code 5B is followed by an abnormal code, so here that word is mandatory
        // and the limit moves to index 3, as in "endcode 5B 10 once". For every other code
        // abnormal stays 0.
        if (frame_ == McFrame::E1 && code == 0x5B) {
            if (w.size() < 3 || !parseHex(w[2], abnormal) || abnormal > 0xFF) {
                return err("endcode 5B needs an abnormal code 00 to FF");
            }
            next = 3;
        }
        int left = -1;
        if (!parseLimit(w, next, left, why)) return err(why);
        faultEndCode_ = static_cast<std::uint16_t>(code);
        faultAbnormal_ = static_cast<std::uint8_t>(abnormal);
        endCodeFault_ = {true, left};
        return "ok";
    }
    if (what == "subheader") {
        int left = -1;
        if (!parseLimit(w, 1, left, why)) return err(why);
        subheaderFault_ = {true, left};
        return "ok";
    }
    if (what == "fewdata") {
        std::size_t next = 1;
        std::uint32_t count = 1;
        // Count and limit are both optional, so a limit word must be recognised before trying a
        // number: "fewdata times 2" means one word for two answers, "fewdata 3 once" three words
        // for one.
        if (w.size() > 1 && w[1] != "once" && w[1] != "times") {
            if (!parseDecimal(w[1], count) || count < 1 || count > 0xFFFF) {
                return err("fewdata needs a count of words of at least 1");
            }
            next = 2;
        }
        int left = -1;
        if (!parseLimit(w, next, left, why)) return err(why);
        fewWords_ = count;
        fewDataFault_ = {true, left};
        return "ok";
    }
    if (what == "cpu") {
        if (!devices_.bufferAndCpu)
            return err(std::string(devices_.family) + " has no CPU model read");
        std::uint32_t code = 0;
        if (w.size() != 3) return err("cpu needs a name and a code");
        if (w[1].size() > 16) return err("cpu name longer than 16 characters");
        if (!parseHex(w[2], code) || code > 0xFFFF) return err("bad cpu code '" + w[2] + "'");
        cpuName_ = w[1];
        // The name is kept at exactly 16 characters, filled with spaces. The length check above
        // means resize only ever pads and never cuts.
        cpuName_.resize(16, ' ');
        cpuCode_ = static_cast<std::uint16_t>(code);
        return "ok";
    }
    return err(std::string(devices_.family) + ": unknown setting '" + what + "'");
}

// Handles zero first, then buffer memory with its module and byte address, then devices. Writes
// check every value and the whole range before the first store, so an error leaves memory
// unchanged.
std::string McEngine::controlMemory(const std::vector<std::string>& w) {
    const std::string& what = w[0];
    if (what == "zero") {
        if (w.size() != 1) return err("zero takes no arguments");
        memory_.clear();
        return "ok";
    }
    if (what == "bufwrite" || what == "bufread") {
        if (!devices_.bufferAndCpu)
            return err(std::string(devices_.family) + " has no buffer memory");
        std::uint32_t module = 0, address = 0;
        if (w.size() < 4)
            return err(what + " needs a module, a byte address and " +
                       (what == "bufread" ? "a count" : "words"));
        if (!parseNumber(w[1], module) || module > 0xFFFF) return err("bad module '" + w[1] + "'");
        if (!parseNumber(w[2], address)) return err("bad byte address '" + w[2] + "'");
        if (what == "bufread") {
            std::uint32_t count = 0;
            if (w.size() != 4) return err("unexpected '" + w[4] + "'");
            if (!parseNumber(w[3], count) || count < 1 || count > kMaxControlPoints) {
                return err("bad count '" + w[3] + "'");
            }
            // The sum is made in 64 bits because it can pass the 32-bit range. Address FFFFFFFE
            // with count 1 ends exactly at the limit and is accepted; count 2 is refused instead
            // of wrapping to address 0.
            if (address + 2ull * count > 0x100000000ull) return err("past the buffer's end");
            std::string out = "ok";
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint32_t a = address + 2 * i;
                // Words lie low byte first: bytes 34 and 12 (hexadecimal) read as 1234, printed as
                // 4660. bufwrite splits its words in the same order.
                out += " " + std::to_string(memory_.bufferByte(module, a) |
                                            (memory_.bufferByte(module, a + 1) << 8));
            }
            return out;
        }
        std::vector<std::uint16_t> values;
        for (std::size_t i = 3; i < w.size(); ++i) {
            std::uint32_t v = 0;
            if (!parseNumber(w[i], v) || v > 0xFFFF) return err("bad word '" + w[i] + "'");
            values.push_back(static_cast<std::uint16_t>(v));
        }
        if (address + 2ull * values.size() > 0x100000000ull) return err("past the buffer's end");
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::uint32_t a = address + 2 * static_cast<std::uint32_t>(i);
            memory_.setBufferByte(module, a, static_cast<std::uint8_t>(values[i] & 0xFF));
            memory_.setBufferByte(module, a + 1, static_cast<std::uint8_t>(values[i] >> 8));
        }
        return "ok";
    }
    bool read = what == "read" || what == "readbits";
    bool bits = what == "readbits" || what == "writebits";
    if (!read && what != "write" && what != "writebits") {
        return err(std::string(devices_.family) + ": unknown mem command '" + what + "'");
    }
    if (w.size() < 4) {
        return err(what + " needs a device, a number and " + (read ? "a count" : "values"));
    }
    const McDevice* d = nullptr;
    std::uint32_t number = 0;
    std::string why;
    // From here on, d and number replace the device and number words; the text of a failed lookup
    // goes back to the caller.
    if (!devices_.resolve(w[1], w[2], d, number, why)) return err(why);
    if (bits && !d->bit) return err("'" + w[1] + "' is a word device");
    // Positions count in the device's own points, so a 16-bit value covers 16 points of a bit
    // device but one of a word device. Reading 3 words of a bit device from 32 uses positions 32,
    // 48 and 64.
    std::uint64_t step = bits ? 1 : d->bit ? 16 : 1;
    if (read) {
        std::uint32_t count = 0;
        if (w.size() != 4) return err("unexpected '" + w[4] + "'");
        if (!parseNumber(w[3], count) || count < 1 || count > kMaxControlPoints) {
            return err("bad count '" + w[3] + "'");
        }
        // step is 64 bits wide, which keeps the product and sum from wrapping before the
        // comparison. Passing it also makes the narrowing cast in the loop lossless.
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
        // The limit follows the command: writebits accepts only 0 and 1, write anything up to
        // 65535.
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
