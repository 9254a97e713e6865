// Control commands of the simulated KV controller: protocol faults and device memory (the
// grammar is in kv_engine.h).
#include <cctype>

#include "common/text.h"
#include "kv/kv_engine.h"

namespace sim {

namespace {

using kv::Device;
using kv::Kind;

constexpr std::uint32_t kDefaultFlood = 5000;
// Caps the count of short as well as that of flood, since controlFault checks both in the same
// branch.
constexpr std::uint32_t kMaxFlood = 1000000;
// Bounds the count of read and readbits only; a write is bounded by the number of values in the
// command.
constexpr std::uint32_t kMaxControlCount = 65536;

std::string err(const std::string& why) {
    return "error " + why;
}

// Reads an optional "once" or "times <k>" at words[i...], which must then end.
bool parseLimit(const std::vector<std::string>& w, std::size_t i, int& left, std::string& why) {
    // -1 means no limit: finish counts down only positive values, so such a fault stays in force
    // until it is cleared or replaced.
    left = -1;
    if (i < w.size() && w[i] == "once") {
        left = 1;
        ++i;
    } else if (i < w.size() && w[i] == "times") {
        std::uint32_t k = 0;
        // The test for a following word comes first, so that w[i + 1] is read only when it exists.
        // The upper bound also keeps the cast to int below exact.
        if (i + 1 >= w.size() || !parseDecimal(w[i + 1], k) || k < 1 || k > 1000000) {
            why = "times needs a count of at least 1";
            return false;
        }
        left = static_cast<int>(k);
        i += 2;
    }
    // Whatever follows the limit is refused, so a misspelt "onse" is an error and does not
    // silently arm a fault without limit.
    if (i < w.size()) {
        why = "unexpected '" + w[i] + "'";
        return false;
    }
    return true;
}

// Lets the count be left out before a limit: in "flood once" the second word is recognised as a
// limit, so the default count stays and next remains 1.
bool isLimitWord(const std::vector<std::string>& w, std::size_t i) {
    return i < w.size() && (w[i] == "once" || w[i] == "times");
}

std::string upper(std::string s) {
    // toupper is defined only for values of unsigned char (and EOF), hence the cast before a
    // possibly negative char is passed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The device and the index of its address from two control words.
bool parsePlace(const std::vector<std::string>& w, const Device*& device, std::uint32_t& index,
                std::string& why) {
    // Reads w[1] and w[2] without a size check; controlMemory makes sure of three words before
    // calling. findDevice matches exactly, so the upper-casing is what lets "dm" name DM.
    device = kv::findDevice(upper(w[1]));
    if (!device) {
        why = "unknown device '" + w[1] + "'";
        return false;
    }
    if (!kv::parseAddress(*device, w[2], index)) {
        why = "bad address '" + w[2] + "' for " + device->name;
        return false;
    }
    return true;
}

}  // namespace

// The word lists decide which handler runs, and both handlers end in a catch-all. A word added to
// kFaultWords without its own branch in controlFault would be taken as flood, and one added to
// kMemoryWords without a branch in controlMemory would be taken as a write of words.
std::string KvEngine::control(const std::vector<std::string>& words) {
    if (words.empty()) return err("empty command");
    static const char* const kFaultWords[] = {"error", "short", "nolf",   "flood",
                                              "clear", "none",  "faults", "fired"};
    static const char* const kMemoryWords[] = {"write",    "read",   "writebits",
                                               "readbits", "record", "zero"};
    for (const char* f : kFaultWords) {
        if (words[0] == f) return controlFault(words);
    }
    for (const char* m : kMemoryWords) {
        if (words[0] == m) return controlMemory(words);
    }
    return err("kv: unknown command '" + words[0] + "'");
}

// Handles the record of fired faults and the report first, then arms a fault. One fault is held at
// a time, and a new one replaces the old. It is built in a local and assigned after the last
// check, so a refused command leaves the previous fault and its remaining count as they were.
std::string KvEngine::controlFault(const std::vector<std::string>& w) {
    using K = ProtocolFault::Kind;
    const std::string& what = w[0];
    std::string why;
    if (what == "fired") {
        if (w.size() == 2 && w[1] == "clear") {
            fired_.clear();
            return "ok";
        }
        if (w.size() != 1) return err("usage: fired [clear]");
        std::string out = "ok " + std::to_string(fired_.size());
        for (const std::string& f : fired_) out += " " + f;
        return out;
    }
    if (what == "clear" || what == "none" || what == "faults") {
        if (w.size() != 1) return err(what + " takes no arguments");
        if (what != "faults") {
            // "clear" and "none" both drop the armed fault only; the list of fired faults is kept
            // until "fired clear".
            fault_ = ProtocolFault{};
            return "ok";
        }
        std::string out = "ok ";
        switch (fault_.kind) {
            case K::None:
                return "ok none";
            case K::Error:
                out += "error " + fault_.code;
                break;
            case K::Short:
                out += "short " + std::to_string(fault_.n);
                break;
            case K::NoLf:
                out += "nolf";
                break;
            case K::Flood:
                out += "flood " + std::to_string(fault_.n);
                break;
        }
        // Shows what is left, not what was asked for: after "nolf times 3" and one answer the
        // report is "ok nolf times 2", and "once" appears as "times 1". An unlimited fault has no
        // suffix.
        if (fault_.left > 0) out += " times " + std::to_string(fault_.left);
        return out;
    }
    ProtocolFault f;
    std::size_t next = 1;
    if (what == "error") {
        f.kind = K::Error;
        // The range 0x21 to 0x7E leaves out the space, which matters because "fired" lists its
        // entries separated by spaces.
        if (w.size() < 2 || w[1].size() != 2 || w[1][0] < 0x21 || w[1][0] > 0x7E ||
            w[1][1] < 0x21 || w[1][1] > 0x7E) {
            return err("error needs two printable characters, E1 for example");
        }
        f.code = w[1];
        next = 2;
    } else if (what == "nolf") {
        f.kind = K::NoLf;
    } else {
        const bool shortAnswer = what == "short";
        f.kind = shortAnswer ? K::Short : K::Flood;
        f.n = shortAnswer ? 1 : kDefaultFlood;
        // The word after the command is a count unless it is a limit word; next then tells
        // parseLimit where the limit may begin.
        if (w.size() > 1 && !isLimitWord(w, 1)) {
            if (!parseDecimal(w[1], f.n) || f.n < 1 || f.n > kMaxFlood) {
                return err(what + " needs a count of characters of at least 1");
            }
            next = 2;
        }
    }
    if (!parseLimit(w, next, f.left, why)) return err(why);
    fault_ = f;
    return "ok";
}

// Every command but zero names a place, which is resolved once at the top. After record has been
// dealt with, two flags, bits and reading, choose among the remaining four commands.
std::string KvEngine::controlMemory(const std::vector<std::string>& w) {
    const std::string& what = w[0];
    std::string why;
    if (what == "zero") {
        if (w.size() != 1) return err("zero takes no arguments");
        memory_.clear();
        return "ok";
    }
    if (w.size() < 3) return err("usage: " + what + " <device> <address> ...");
    const Device* device = nullptr;
    std::uint32_t index = 0;
    if (!parsePlace(w, device, index, why)) return err(why);
    const bool relay = device->kind == Kind::Relay;

    if (what == "record") {
        if (device->kind != Kind::Record) return err("record needs T, C, CTH or CTC");
        // r refers to the stored record, so the assignment further down writes the memory
        // directly. Three words read the record; six replace all of it.
        kv::Record& r = memory_.record(device->bank, index);
        if (w.size() == 3) {
            return "ok " + std::string(r.contact ? "1" : "0") + " " + std::to_string(r.current) +
                   " " + std::to_string(r.set);
        }
        std::uint32_t current = 0, set = 0;
        if (w.size() != 6 || (w[3] != "0" && w[3] != "1") || !parseNumber(w[4], current) ||
            current > 0xFFFF || !parseNumber(w[5], set) || set > 0xFFFF) {
            return err("usage: record <device> <number> [<0|1> <current> <set>]");
        }
        r = kv::Record{w[3] == "1", static_cast<std::uint16_t>(current),
                       static_cast<std::uint16_t>(set)};
        return "ok";
    }

    const bool bits = what == "writebits" || what == "readbits";
    // The bit of a timer or counter is its contact. Word devices, and fields such as TC, have
    // none.
    if (bits && !relay && device->kind != Kind::Record) {
        return err(std::string(device->name) + " has no bits");
    }
    // Device positions per value: a word of a relay device is 16 relays.
    const std::uint32_t step = relay && !bits ? 16 : 1;
    const bool reading = what == "read" || what == "readbits";
    std::uint32_t count = 0;
    if (reading) {
        if (w.size() != 4 || !parseNumber(w[3], count) || count < 1 || count > kMaxControlCount) {
            return err("usage: " + what + " <device> <address> <count>");
        }
    } else {
        if (w.size() < 4) return err("no values");
        count = static_cast<std::uint32_t>(w.size() - 3);
    }
    // The end of the run may equal the size: read DM 65530 5 ends at 65535 and passes, a count of
    // 6 does not. For words of relays, R199900 is index 31984, so one word ends at 32000, the size
    // of R, and a second is refused. The 64-bit sum cannot wrap.
    if (index + std::uint64_t{count} * step > device->size) return err("past the device end");

    if (reading) {
        std::string out = "ok";
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t at = index + i * step;
            unsigned v = 0;
            if (!bits) {
                v = memory_.word(*device, at);
            } else if (relay) {
                v = memory_.bit(device->bank, at);
            } else {
                v = memory_.record(device->bank, at).contact;
            }
            out += " " + std::to_string(v);
        }
        return out;
    }
    // All values are checked before the first is stored, so a bad value anywhere in the list
    // leaves the memory unchanged.
    std::vector<std::uint32_t> values(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string& word = w[3 + i];
        const bool good = bits ? (word == "0" || word == "1")
                               : parseNumber(word, values[i]) && values[i] <= 0xFFFF;
        if (!good) return err("bad value '" + word + "'");
        if (bits) values[i] = word == "1";
    }
    // Unlike writeValues, this path does not consult readOnly, so the control side has no
    // write-protected answer for AT.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = index + i * step;
        if (!bits) {
            memory_.setWord(*device, at, static_cast<std::uint16_t>(values[i]));
        } else if (relay) {
            memory_.setBit(device->bank, at, values[i] != 0);
        } else {
            // Only the contact changes; the current and set values of the record stay.
            memory_.record(device->bank, at).contact = values[i] != 0;
        }
    }
    return "ok";
}

}  // namespace sim
