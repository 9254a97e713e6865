/*
 * Turns a family name and its option words into the engine that serves it. Each family has one
 * branch, which hands over to the maker for that family; words refused here leave a sentence in
 * error and give null. A family whose header is found at compile time defines a macro that gates
 * both its branch in makeFamilyEngine and its name in familyNames, so the two lists have to change
 * together.
 */
#include "common/families.h"

#include "common/text.h"
#include "mc/kv_mc.h"
#include "mc/mc_engine.h"
#include "mc/mc_serial_engine.h"

#if __has_include("fins/fins_engine.h")
#include "fins/fins_engine.h"
#define PLCWIRE_SIM_HAS_FINS 1
#endif
#if __has_include("fins/hostlink_engine.h")
#include "fins/hostlink_engine.h"
#define PLCWIRE_SIM_HAS_HOSTLINK 1
#endif

#if __has_include("fa3/fa3_engine.h")
#include "fa3/fa3_engine.h"
#define PLCWIRE_SIM_HAS_FA3 1
#endif

#if __has_include("kv/kv_engine.h")
#include "kv/kv_engine.h"
#define PLCWIRE_SIM_HAS_KV 1
#endif

namespace sim {

// Names compare exactly, case included. The code here writes error only when it refuses, so the
// null pointer, not the text, tells failure from success.
std::unique_ptr<Engine> makeFamilyEngine(const std::string& family,
                                         const std::vector<std::string>& options,
                                         TransportKind kind, std::string& error) {
    if (family == "mc") {
        if (options.size() != 2) {
            error = "mc needs a frame (1e, 3e, 4e) and a code (ascii, binary)";
            return nullptr;
        }
        // Has no initial value: each branch below sets it or returns, and a branch for a new frame
        // must do the same.
        McFrame frame;
        if (options[0] == "1e") {
            frame = McFrame::E1;
        } else if (options[0] == "3e") {
            frame = McFrame::E3;
        } else if (options[0] == "4e") {
            frame = McFrame::E4;
        } else {
            error = "unknown mc frame '" + options[0] + "'";
            return nullptr;
        }
        bool ascii;
        if (options[1] == "ascii") {
            ascii = true;
        } else if (options[1] == "binary") {
            ascii = false;
        } else {
            error = "unknown mc code '" + options[1] + "'";
            return nullptr;
        }
        return makeMcEngine(frame, ascii);
    }
    if (family == "mc-serial") {
        // The two arrays run in parallel: the index found in the first picks from the second, so
        // "3c" at index 2 gives McSerialFrame::C3. A new frame goes into both at the same place,
        // and the loop bound of 4 grows with them.
        static const char* const kFrames[] = {"1c", "2c", "3c", "4c"};
        static const McSerialFrame kKinds[] = {McSerialFrame::C1, McSerialFrame::C2,
                                               McSerialFrame::C3, McSerialFrame::C4};
        if (options.size() < 2 || options.size() > 3 ||
            (options.size() == 3 && options[2] != "nosum")) {
            error =
                "mc-serial needs a frame (1c, 2c, 3c, 4c), a format (1 to 5) and "
                "optionally nosum";
            return nullptr;
        }
        int frame = -1;
        for (int i = 0; i < 4; ++i) {
            if (options[0] == kFrames[i]) frame = i;
        }
        if (frame < 0) {
            error = "unknown mc-serial frame '" + options[0] + "'";
            return nullptr;
        }
        // The length is tested too, since "12" would otherwise pass on its first character.
        if (options[1].size() != 1 || options[1][0] < '1' || options[1][0] > '5') {
            error = "unknown mc-serial format '" + options[1] + "'";
            return nullptr;
        }
        // The third argument is true with two words and false with three, as the only third word
        // let through above is nosum.
        return makeMcSerialEngine(kKinds[frame], options[1][0] - '0', options.size() == 2, error);
    }
    if (family == "kv-mc") return makeKvMcEngine(options, error);
#ifdef PLCWIRE_SIM_HAS_FINS
    if (family == "fins") {
        if (!options.empty()) {
            error = "fins takes no options before the transport";
            return nullptr;
        }
        return makeFinsEngine(kind == TransportKind::Tcp);
    }
#endif
#ifdef PLCWIRE_SIM_HAS_HOSTLINK
    if (family == "hostlink") {
        // hostlink [unit <n>]: Host Link frames on any stream or datagram transport.
        std::uint32_t unit = 0;
        // No options keep unit 0. The tests run left to right, so options[1] is read only when
        // there are two words, and the range is checked after parsing: 31 passes, 32 is refused.
        if (!options.empty() && (options.size() != 2 || options[0] != "unit" ||
                                 !parseDecimal(options[1], unit) || unit > 31)) {
            error = "hostlink takes only 'unit <0..31>' before the transport";
            return nullptr;
        }
        return makeHostLinkEngine(unit);
    }
#endif
#ifdef PLCWIRE_SIM_HAS_FA3
    if (family == "fa3") {
        if (options.size() != 1 || (options[0] != "ascii" && options[0] != "binary")) {
            error = "fa3 needs a code (ascii, binary)";
            return nullptr;
        }
        return makeFa3Engine(options[0] == "ascii");
    }
#endif
#ifdef PLCWIRE_SIM_HAS_KV
    if (family == "kv") {
        // The same request lines on every transport, serial line included.
        if (!options.empty()) {
            error = "kv takes no options before the transport";
            return nullptr;
        }
        return makeKvEngine();
    }
#endif
    (void)kind;
    error = "unknown family '" + family + "' (known: " + familyNames() + ")";
    return nullptr;
}

std::string familyNames() {
    // These three do not depend on a macro; each optional name brings its own leading space.
    std::string names = "mc mc-serial kv-mc";
#ifdef PLCWIRE_SIM_HAS_FINS
    names += " fins";
#endif
#ifdef PLCWIRE_SIM_HAS_HOSTLINK
    names += " hostlink";
#endif
#ifdef PLCWIRE_SIM_HAS_FA3
    names += " fa3";
#endif
#ifdef PLCWIRE_SIM_HAS_KV
    names += " kv";
#endif
    return names;
}

}  // namespace sim
