/*
 * Builds the two device sets of the KV personality, one for 3E/4E and one for 1C, and creates the
 * engine that the options ask for. Each set joins devices copied from the MELSEC table with
 * aliases that map KV mnemonics onto them. The aliases serve control words only; requests name the
 * MC devices directly.
 */
#include "mc/kv_mc.h"

#include <initializer_list>

#include "mc/mc_engine.h"
#include "mc/mc_serial_engine.h"

namespace sim {

namespace {

// The MELSEC devices of the given ASCII names, those in `hexNames` numbered in
// hexadecimal whatever the MELSEC table says.
std::vector<McDevice> pick(std::initializer_list<const char*> names,
                           std::initializer_list<const char*> hexNames = {}) {
    std::vector<McDevice> out;
    for (const char* n : names) {
        // Every name given must exist in the MELSEC table, because the look-up result is
        // dereferenced at once. The entry is copied, so changing its numbering below leaves the
        // shared table as it is.
        McDevice d = *mcDeviceByName(n);
        for (const char* h : hexNames) {
            // Compares text, not pointers. A name listed here can only switch hexadecimal
            // numbering on; devices not listed keep the table's setting.
            if (std::string(h) == n) d.hex = true;
        }
        out.push_back(d);
    }
    return out;
}

// KV devices that have no MC counterpart on either transport.
const McAlias kNotOffered[] = {
    {"VB", nullptr, 0, false},  {"TM", nullptr, 0, false},  {"Z", nullptr, 0, false},
    {"CTH", nullptr, 0, false}, {"CTC", nullptr, 0, false}, {"AT", nullptr, 0, false},
    {"VM", nullptr, 0, false},
};

// The names not offered go last; as resolveName takes the first match, an offered alias of the
// same name would win.
std::vector<McAlias> withNotOffered(std::vector<McAlias> aliases) {
    aliases.insert(aliases.end(), std::begin(kNotOffered), std::end(kNotOffered));
    return aliases;
}

}  // namespace

// Built on the first call and shared from then on. SM is forced to hexadecimal so that the device
// name and its alias CR read numbers alike. The list of 1C names is empty, so by1CName finds
// nothing in this set.
const McDeviceSet& kvMcEthernetDevices() {
    static const McDeviceSet set = {
        "kv-mc",
        "kv-mc",
        pick({"X*", "B*", "M*", "L*", "SM", "D*", "R*", "ZR", "W*", "TS", "TN", "CS", "CN", "SD"},
             {"SM"}),
        {},
        false,
        false,
        false,
        withNotOffered({
            {"R", "X", 0, true},
            {"B", "B", 0, true},
            {"MR", "M", 0, false},
            {"LR", "L", 0, false},
            {"CR", "SM", 0, true},
            {"DM", "D", 0, false},
            {"EM", "D", 100000, false},
            {"FM", "R", 0, false},
            {"ZF", "ZR", 0, true},
            {"W", "W", 0, true},
            {"T", "TS", 0, false},
            {"TC", "TN", 0, false},
            {"C", "CS", 0, false},
            {"CC", "CN", 0, false},
            {"CM", "SD", 0, false},
        }),
    };
    return set;
}

// SM, ZR and SD are absent here, so CR, ZF and CM land at offsets inside B, R and D. Ranges
// therefore share memory: CM 5 is D 80005, the same word as DM 80005, and CM 20000 meets EM 0 at D
// 100000. A device added to the picked list must also be added to the 1C names, or 1C look-ups
// will not find it.
const McDeviceSet& kvMcSerialDevices() {
    static const McDeviceSet set = {
        "kv-mc",
        "kv-mc",
        pick({"X*", "B*", "M*", "L*", "D*", "R*", "W*", "TS", "TN", "CS", "CN"}),
        {"X", "B", "M", "L", "D", "R", "W", "TS", "TN", "CS", "CN"},
        false,
        false,
        false,
        withNotOffered({
            {"R", "X", 0, true},
            {"B", "B", 0, true},
            {"MR", "M", 0, false},
            {"LR", "L", 0, false},
            {"CR", "B", 0x10000, true},
            {"DM", "D", 0, false},
            {"EM", "D", 100000, false},
            {"FM", "R", 0, false},
            {"ZF", "R", 100000, false},
            {"W", "W", 0, true},
            {"T", "TS", 0, false},
            {"TC", "TN", 0, false},
            {"C", "CS", 0, false},
            {"CC", "CN", 0, false},
            {"CM", "D", 80000, false},
        }),
    };
    return set;
}

std::unique_ptr<Engine> makeKvMcEngine(const std::vector<std::string>& options,
                                       std::string& error) {
    if (!options.empty() && (options[0] == "3e" || options[0] == "4e")) {
        // The size is tested first, so options[1] is read only when it exists; the same order
        // protects the 1C branch below.
        if (options.size() != 2 || (options[1] != "ascii" && options[1] != "binary")) {
            error = "kv-mc " + options[0] + " needs a code (ascii, binary)";
            return nullptr;
        }
        return std::make_unique<McEngine>(options[0] == "3e" ? McFrame::E3 : McFrame::E4,
                                          options[1] == "ascii", kvMcEthernetDevices());
    }
    if (!options.empty() && options[0] == "1c") {
        if (options.size() < 2 || options.size() > 3 || (options[1] != "1" && options[1] != "4") ||
            (options.size() == 3 && options[2] != "nosum")) {
            error = "kv-mc 1c needs a format (1, 4) and optionally nosum";
            return nullptr;
        }
        // After the checks above the size is 2 or 3, and 3 means that "nosum" was given, so a size
        // of 2 asks for the sum check.
        return std::make_unique<McSerialEngine>(McSerialFrame::C1, options[1] == "1" ? 1 : 4,
                                                options.size() == 2, kvMcSerialDevices());
    }
    // Reached with no options or an unknown frame word; a known frame with bad options has already
    // returned its own message.
    error =
        "kv-mc needs a frame: 3e or 4e with a code (ascii, binary), or 1c with a format "
        "(1, 4) and optionally nosum";
    return nullptr;
}

}  // namespace sim
