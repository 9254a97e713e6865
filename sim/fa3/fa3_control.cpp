// Control commands of the simulated FA-M3 controller: protocol faults and device memory
// (the grammar is in fa3_engine.h).
#include "common/text.h"
#include "fa3/fa3_engine.h"

namespace sim {

namespace {

constexpr std::uint32_t kMaxControlPoints = 65536;
constexpr std::uint32_t kMaxErrorLength = 256;
constexpr std::size_t kMaxDetailBytes = 16;

std::string err(const std::string& why) {
    return "error " + why;
}

// Reads an optional "once" or "times <k>" at words[i...], which must then end.
bool parseLimit(const std::vector<std::string>& w, std::size_t i, int& left, std::string& why) {
    // -1 stands for "until cleared" and is what a command without a limit gets.
    left = -1;
    if (i < w.size() && w[i] == "once") {
        left = 1;
        ++i;
    } else if (i < w.size() && w[i] == "times") {
        std::uint32_t k = 0;
        // The size test comes first so that "times" as the last word is refused and not read past.
        // The upper bound of 1000000 also keeps k within int for the cast below.
        if (i + 1 >= w.size() || !parseDecimal(w[i + 1], k) || k < 1 || k > 1000000) {
            why = "times needs a count of at least 1";
            return false;
        }
        left = static_cast<int>(k);
        i += 2;
    }
    // i now stands behind the limit, if there was one. Callers rely on this check to refuse
    // trailing words, as in "once again".
    if (i < w.size()) {
        why = "unexpected '" + w[i] + "'";
        return false;
    }
    return true;
}

// Tells an omitted optional argument from a given one. In "fewdata once" word 1 is a limit, so the
// count keeps its default of 1; in "fewdata 3 once" it is the count.
bool isLimitWord(const std::vector<std::string>& w, std::size_t i) {
    return i < w.size() && (w[i] == "once" || w[i] == "times");
}

}  // namespace

// Picks the handler by the first word alone. The two lists must agree with the branches of the
// handlers: a word added to kMemoryWords without a branch in controlMemory would be carried out
// there as a word write.
std::string Fa3Engine::control(const std::vector<std::string>& words) {
    if (words.empty()) return err("empty command");
    static const char* const kFaultWords[] = {"error", "fewdata", "cpu",    "header", "nocrlf",
                                              "clear", "none",    "faults", "fired"};
    static const char* const kMemoryWords[] = {"write", "read", "writebits", "readbits", "zero"};
    for (const char* f : kFaultWords) {
        if (words[0] == f) return controlFault(words);
    }
    for (const char* m : kMemoryWords) {
        if (words[0] == m) return controlMemory(words);
    }
    return err("fa3: unknown command '" + words[0] + "'");
}

// Each fault command reads all its words into locals first and stores them only after parseLimit
// has accepted the end of the command. A refused command therefore leaves the fault set before it,
// with its remaining count, as it was.
std::string Fa3Engine::controlFault(const std::vector<std::string>& w) {
    const std::string& what = w[0];
    std::string why;
    int left = -1;
    if (what == "clear" || what == "none" || what == "faults" || what == "fired") {
        if (w.size() != 1) return err(what + " takes no arguments");
        if (what == "faults") {
            return "ok error=" + errorFault_.describe() + " fewdata=" + fewDataFault_.describe() +
                   " cpu=" + cpuFault_.describe() + " header=" + headerFault_.describe() +
                   " nocrlf=" + noCrLfFault_.describe();
        }
        if (what == "fired") {
            std::string out = "ok " + std::to_string(fired_.size());
            for (const std::string& f : fired_) out += ' ' + f;
            return out;
        }
        // An empty Limited is off with left -1. The code, length, detail, points and digit may
        // keep their old values, because a command that switches its fault on again stores them
        // anew.
        errorFault_ = {};
        fewDataFault_ = {};
        cpuFault_ = {};
        headerFault_ = {};
        noCrLfFault_ = {};
        fired_.clear();
        return "ok";
    }
    if (what == "error") {
        std::uint32_t code = 0;
        // An ASCII answer has room for four hexadecimal digits, a binary one for a single status
        // byte. Code 0 is refused in both, as a binary status of 0 means success.
        const std::uint32_t max = ascii_ ? 0xFFFF : 0xFF;
        if (w.size() < 2 || !parseHex(w[1], code) || code == 0 || code > max) {
            return err(ascii_ ? "error needs an error code 0001 to FFFF"
                              : "error needs a status 01 to FF");
        }
        std::size_t next = 2;
        // Default total length in characters: 4 for the head, 2 or 4 for the code, 2 for CR LF.
        // Code 52 gives 8, code 0302 gives 10.
        std::uint32_t length = code <= 0xFF ? 8 : 10;
        std::vector<std::uint8_t> detail;
        // A third word that is no limit has to be the length. "error 0302 13 once" sets length 13
        // and moves next to 3, where parseLimit finds "once".
        if (ascii_ && next < w.size() && !isLimitWord(w, next)) {
            // 9 and 11 are refused. errorAnswer subtracts 10 from each length other than 8, so a
            // smaller value let through here would wrap around.
            if (!parseDecimal(w[next], length) ||
                !(length == 8 || length == 10 || (length >= 12 && length <= kMaxErrorLength))) {
                return err("the length of an ascii error answer is 8, 10 or 12 to 256");
            }
            if (length == 8 && code > 0xFF)
                return err("an 8-character error answer has a code up to FF");
            ++next;
        } else if (!ascii_ && next < w.size() && w[next] == "detail") {
            // Two hexadecimal digits make one byte, so "detail 0A1B" yields 2 bytes. An empty
            // detail is refused; leaving the word out is the way to send none.
            if (next + 1 >= w.size() || !fromHex(w[next + 1], detail) || detail.empty() ||
                detail.size() > kMaxDetailBytes) {
                return err("detail needs 1 to 16 bytes in hexadecimal");
            }
            next += 2;
        }
        if (!parseLimit(w, next, left, why)) return err(why);
        // All words are valid from here on. The narrowing cast loses nothing, since code is at
        // most FFFF.
        errorCode_ = static_cast<std::uint16_t>(code);
        errorLength_ = length;
        errorDetail_ = detail;
        errorFault_ = {true, left};
        return "ok";
    }
    if (what == "fewdata") {
        std::size_t next = 1;
        std::uint32_t count = 1;
        if (next < w.size() && !isLimitWord(w, next)) {
            // No upper limit tied to a request is needed, because answer() sends no data at all
            // when the count reaches or exceeds what was read.
            if (!parseDecimal(w[next], count) || count < 1 || count > 0xFFFF) {
                return err("fewdata needs a count of points of at least 1");
            }
            ++next;
        }
        if (!parseLimit(w, next, left, why)) return err(why);
        fewPoints_ = count;
        fewDataFault_ = {true, left};
        return "ok";
    }
    if (what == "cpu") {
        if (!ascii_) return err("cpu: binary answers carry no CPU digit");
        std::size_t next = 1;
        // -1 makes answer() derive a wrong digit from the CPU number of each request.
        int digit = -1;
        if (next < w.size() && !isLimitWord(w, next)) {
            // The word must be one character long, so "12" and "0x1" are refused as well as
            // letters.
            if (w[next].size() != 1 || w[next][0] < '0' || w[next][0] > '9') {
                return err("cpu needs a digit 0 to 9");
            }
            digit = w[next][0] - '0';
            ++next;
        }
        if (!parseLimit(w, next, left, why)) return err(why);
        cpuDigit_ = digit;
        cpuFault_ = {true, left};
        return "ok";
    }
    if (what == "header" || what == "nocrlf") {
        if (what == "nocrlf" && !ascii_) return err("nocrlf: binary answers have no CR LF");
        // These two faults have no argument of their own, so the limit starts at word 1.
        if (!parseLimit(w, 1, left, why)) return err(why);
        (what == "header" ? headerFault_ : noCrLfFault_) = {true, left};
        return "ok";
    }
    return err("fa3: unknown setting '" + what + "'");
}

// Works on the same memory_ that answer() hands to execute(), so values written here are read by
// link requests and the other way round. All checks precede the first write.
std::string Fa3Engine::controlMemory(const std::vector<std::string>& w) {
    const std::string& what = w[0];
    if (what == "zero") {
        if (w.size() != 1) return err("zero takes no arguments");
        memory_.clear();
        return "ok";
    }
    const bool bits = what == "writebits" || what == "readbits";
    const bool reading = what == "read" || what == "readbits";
    // The shortest valid command has four words: the command, the device, the address and one
    // value or the count.
    if (w.size() < 4) {
        return err(what + " needs a device, an address and " + (reading ? "a count" : "values"));
    }
    const fa3::Device* d = fa3::deviceByAnyCaseName(w[1]);
    if (!d) return err("unknown device '" + w[1] + "'");
    if (bits && !d->bit) return err(what + ": " + d->name + " is a word device");
    std::uint32_t address = 0;
    if (!parseNumber(w[2], address) || address < 1 || address > fa3::kFa3LastAddress) {
        return err("bad address '" + w[2] + "'");
    }
    // For a write the number of values is the count: "write D 100 7 8 9" has 6 words and so 3
    // values. A read replaces it with its own argument below.
    std::uint32_t count = static_cast<std::uint32_t>(w.size() - 3);
    if (reading) {
        if (w.size() != 4) return err("unexpected '" + w[4] + "'");
        if (!parseNumber(w[3], count) || count < 1 || count > kMaxControlPoints) {
            return err("bad count '" + w[3] + "'");
        }
    }
    // The last argument asks for 16 bits per unit on a bit device. "read M 999984 1" just fits, as
    // it ends at bit 999999; from 999985 it is refused.
    if (!fa3::runFits(*d, address, count, !bits)) return err("past the end of the device");
    // Distance between units in device numbers. "read M 1 2" takes the words at 1 and 17, while
    // "readbits M 1 2" takes bits 1 and 2.
    const std::uint32_t step = (!bits && d->bit) ? 16 : 1;
    if (reading) {
        std::string out = "ok";
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t a = address + i * step;
            out += ' ' + std::to_string(bits ? (memory_.bit(*d, a) ? 1 : 0) : memory_.word(*d, a));
        }
        return out;
    }
    // The values are collected in a first pass and stored in a second, so a bad value at the end
    // of the list leaves memory unchanged.
    std::vector<std::uint16_t> values;
    for (std::size_t i = 3; i < w.size(); ++i) {
        std::uint32_t v = 0;
        // The bound also makes the cast to 16 bits below lossless.
        if (!parseNumber(w[i], v) || v > (bits ? 1u : 0xFFFFu))
            return err("bad value '" + w[i] + "'");
        values.push_back(static_cast<std::uint16_t>(v));
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t a = address + i * step;
        if (bits) {
            memory_.setBit(*d, a, values[i] != 0);
        } else {
            memory_.setWord(*d, a, values[i]);
        }
    }
    return "ok";
}

}  // namespace sim
