// Command-line options: each connection option is one settings export of the channel.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

#include "cli.h"
#include "host.h"

namespace cli {

namespace {

// A word of the command line and the code it stands for. lookup goes from name to code; vendorName
// and protocolName go the other way.
struct NamedValue {
    const char* name;
    int value;
};

constexpr NamedValue kVendors[] = {
    {"mitsubishi", VENDOR_MITSUBISHI},
    {"omron", VENDOR_OMRON},
    {"keyence", VENDOR_KEYENCE},
    {"yokogawa", VENDOR_YOKOGAWA},
};

constexpr NamedValue kProtocols[] = {
    {"1e", PROTOCOL_MC_1E},
    {"3e", PROTOCOL_MC_3E},
    {"4e", PROTOCOL_MC_4E},
    {"fins", PROTOCOL_FINS_ETHERNET},
    {"kv-link", PROTOCOL_KV_UPPER_LINK_ETHERNET},
    {"fa3", PROTOCOL_FA3_ETHERNET},
    {"1c", PROTOCOL_MC_1C},
    {"2c", PROTOCOL_MC_2C},
    {"3c", PROTOCOL_MC_3C},
    {"4c", PROTOCOL_MC_4C},
    {"hostlink", PROTOCOL_FINS_HOST_LINK},
    {"kv-link-serial", PROTOCOL_KV_UPPER_LINK_SERIAL},
    {"kv", PROTOCOL_KV_UPPER_LINK_ETHERNET},  // kv-link-serial when --com is given
    {"kv-mc-serial", PROTOCOL_KV_MC_SERIAL},
    {"kv-mc-serial-crlf", PROTOCOL_KV_MC_SERIAL_CRLF},
    {"reserved", PROTOCOL_RESERVED},
};

// KV controllers through MC frames: the MC frame's protocol number on vendor keyence.
constexpr NamedValue kKvMcProtocols[] = {
    {"kv-mc3e", PROTOCOL_MC_3E},
    {"kv-mc4e", PROTOCOL_MC_4E},
    {"kv-mc1c", PROTOCOL_KV_MC_SERIAL},
};

// The family that speaks a protocol, for a command line that names only the protocol.
int vendorOfProtocol(int protocol) {
    // The default covers the MC protocols, and also the reserved one. A new protocol of another
    // family needs its own case, or it would be paired with Mitsubishi.
    switch (protocol) {
        case PROTOCOL_FINS_ETHERNET:
        case PROTOCOL_FINS_HOST_LINK:
            return VENDOR_OMRON;
        case PROTOCOL_KV_UPPER_LINK_ETHERNET:
        case PROTOCOL_KV_UPPER_LINK_SERIAL:
        case PROTOCOL_KV_MC_SERIAL:
        case PROTOCOL_KV_MC_SERIAL_CRLF:
            return VENDOR_KEYENCE;
        case PROTOCOL_FA3_ETHERNET:
            return VENDOR_YOKOGAWA;
        default:
            return VENDOR_MITSUBISHI;
    }
}

// A family's usual protocol, for a command line that names only the family.
int protocolOfVendor(int vendor) {
    switch (vendor) {
        case VENDOR_OMRON:
            return PROTOCOL_FINS_ETHERNET;
        case VENDOR_KEYENCE:
            return PROTOCOL_KV_UPPER_LINK_ETHERNET;
        case VENDOR_YOKOGAWA:
            return PROTOCOL_FA3_ETHERNET;
        default:
            return PROTOCOL_MC_3E;
    }
}

// Tries the names first and then a plain number from 0 to N-1, which is taken as the code itself.
// This suits tables whose codes are the numbers 0 to N-1, such as kParities, where both "even" and
// "2" give 2. On failure out is left unchanged.
template <std::size_t N>
bool lookup(const NamedValue (&table)[N], const std::string& word, int& out) {
    for (const NamedValue& row : table) {
        if (word == row.name) {
            out = row.value;
            return true;
        }
    }
    long long number;
    // The upper limit is the number of rows, which also makes the cast to int lossless.
    if (parseInteger(word, number) && number >= 0 && number < static_cast<long long>(N)) {
        out = static_cast<int>(number);
        return true;
    }
    return false;
}

// Joins the names with bars for error messages, so those lists follow the tables.
template <std::size_t N>
std::string names(const NamedValue (&table)[N]) {
    std::string out;
    for (const NamedValue& row : table) {
        out += out.empty() ? "" : "|";
        out += row.name;
    }
    return out;
}

using Setter = void(PLCWIRE_CALL*)(std::int32_t, std::int32_t);

// A numeric option stored through one setter, with the range the setter keeps.
struct NumberOption {
    // The option as typed, with its leading dashes. parseOptions strips an "=value" part before
    // comparing.
    const char* name;
    Setter setter;
    long long low, high;
};

constexpr NumberOption kNumberOptions[] = {
    {"--timeout", setTimeout, 0, 65535},
    {"--port", setPortNumber, 0, 65535},
    {"--bind-port", setBindPort, 0, 65535},
    {"--com", setCOMPort, 1, 256},
    {"--data-bits", setDataBit, 5, 8},
    {"--format", setMCFormat, 1, 5},
    // MC routing
    {"--access-stn-type", setAccessStnType, 0, 2},
    {"--network", setNetworkNumber, 0, 255},
    {"--pc", setPCNumber, 0, 255},
    {"--request-io", setRequestIONo, 0, 1023},
    {"--request-stn", setRequestStnNo, 0, 31},
    {"--cpu-watch-timer", setCpuWatchTimer, 0, 65535},
    {"--mc-station", setStnNoC24, 0, 31},
    // FINS routing
    {"--gct", setGCT, 2, 7},
    {"--dna", setDNA, 0, 127},
    {"--da1", setDA1, 0, 255},
    {"--da2", setDA2, 0, 255},
    {"--sna", setSNA, 0, 127},
    {"--sa1", setSA1, 0, 255},
    {"--sa2", setSA2, 0, 255},
    {"--unit-number", setUnitNumber, 0, 31},
    {"--response-wait", setResponseWaitTime, 0, 15},
    // FA-M3 routing
    {"--cpu", setCPUNumber, 1, 4},
    {"--cpu-number", setCPUNumber, 1, 4},
    {"--fa3-station", setStationNo, 0, 0x7FFFFFFF},
    {"--wait-timer", setWaitTimer, 0, 15},
};

// The error message for --baud repeats this list as text, so the two must be changed together.
constexpr int kBaudRates[] = {300,   600,   1200,  1800,  2400,   4800,   7200,   9600,  14400,
                              19200, 38400, 56000, 57600, 115200, 128000, 230400, 256000};

constexpr NamedValue kParities[] = {
    {"none", 0}, {"odd", 1}, {"even", 2}, {"mark", 3}, {"space", 4},
};
// The code is not the number of stop bits: "1" has code 0 and "1.5" has code 1.
constexpr NamedValue kStopBits[] = {{"1", 0}, {"1.5", 1}, {"2", 2}};

bool isIPv4(const std::string& text) {
    int parts = 0;
    std::size_t i = 0;
    // The comparison includes text.size(), so a trailing dot still yields one more, empty part and
    // is refused: "1.2.3." fails on its fourth part. After the last part i is size + 1, which ends
    // the loop.
    while (i <= text.size()) {
        std::size_t end = text.find('.', i);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(i, end - i);
        // The length and digit tests run before atoi, so it sees at most three digits and cannot
        // overflow. Host names fail here as well.
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos ||
            std::atoi(part.c_str()) > 255) {
            return false;
        }
        ++parts;
        i = end + 1;
    }
    return parts == 4;
}

// The options that take a value, so that an unknown one is reported as unknown even
// when nothing follows it.
bool takesValue(const std::string& arg) {
    static const char* const kOthers[] = {"--vendor",  "--protocol", "--frame",  "--ip",
                                          "--bind",    "--baud",     "--parity", "--stop-bits",
                                          "--channel", "--interval", "--rounds", "--string"};
    for (const NumberOption& option : kNumberOptions) {
        if (arg == option.name) return true;
    }
    for (const char* name : kOthers) {
        if (arg == name) return true;
    }
    return false;
}

}  // namespace

// A vendor without a row is shown as its number, so messages can still name it.
std::string vendorName(std::int32_t vendor) {
    for (const NamedValue& row : kVendors) {
        if (row.value == vendor) return row.name;
    }
    return std::to_string(vendor);
}

std::string protocolName(std::int32_t protocol) {
    for (const NamedValue& row : kProtocols) {
        if (row.value == protocol) return row.name;
    }
    return std::to_string(protocol);
}

bool parseOptions(int argc, char** argv, Options& options, std::vector<std::string>& words,
                  std::string& error) {
    // Settings are applied after the whole line is read: the channel must be known first,
    // and the vendor and protocol complete each other.
    std::vector<std::function<void(int)>> settings;
    int vendor = -1, protocol = -1;
    bool ipGiven = false, bindGiven = false, logGiven = false;
    bool kvByCarrier = false;  // --protocol kv: the upper link over --udp, --tcp or --com
    bool comGiven = false;
    bool kvMc = false;  // --protocol kv-mc3e, kv-mc4e or kv-mc1c: the protocol on vendor keyence
    bool endOfOptions = false;
    bool serialFrame = false;  // --frame named 1c..4c
    bool codeGiven = false;    // --ascii or --binary

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (endOfOptions || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (arg == "-h") {
                words.insert(words.begin(), "help");
                continue;
            }
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            endOfOptions = true;
            continue;
        }
        std::string value;
        std::size_t eq = arg.find('=');
        bool inlineValue = eq != std::string::npos;
        if (inlineValue) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        // Flags without a value.
        struct Flag {
            const char* name;
            std::function<void()> apply;
        };
        const Flag flags[] = {
            {"--udp", [&] { settings.push_back([](int ch) { setIsUDP(ch, 1); }); }},
            {"--tcp", [&] { settings.push_back([](int ch) { setIsUDP(ch, 0); }); }},
            {"--ascii",
             [&] {
                 codeGiven = true;
                 settings.push_back([](int ch) { setIsAscii(ch, 1); });
             }},
            {"--binary",
             [&] {
                 codeGiven = true;
                 settings.push_back([](int ch) { setIsAscii(ch, 0); });
             }},
            {"--log",
             [&] {
                 logGiven = true;
                 settings.push_back([](int ch) { setIsLogging(ch, 1); });
             }},
            {"--no-sum-check",
             [&] { settings.push_back([](int ch) { setNoSumCheckFlag(ch, 1); }); }},
            {"--json", [&] { options.json = true; }},
            {"--signed", [&] { options.format = ValueFormat::Signed; }},
            {"--dword", [&] { options.format = ValueFormat::Dword; }},
            {"--float", [&] { options.format = ValueFormat::Float; }},
            {"--verbose", [&] { options.verbose = true; }},
            {"--help", [&] { words.insert(words.begin(), "help"); }},
            {"--version", [&] { words.insert(words.begin(), "version"); }},
        };
        bool isFlag = false;
        for (const Flag& flag : flags) {
            if (arg == flag.name) {
                if (inlineValue) {
                    error = arg + " takes no value";
                    return false;
                }
                flag.apply();
                isFlag = true;
            }
        }
        if (isFlag) continue;

        if (!takesValue(arg)) {
            error = "unknown option " + arg + " (see plcwire --help)";
            return false;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                error = "missing value after " + arg;
                return false;
            }
            value = argv[++i];
        }
        long long number = 0;
        bool numeric = parseInteger(value, number);

        bool handled = false;
        comGiven = comGiven || arg == "--com";
        for (const NumberOption& option : kNumberOptions) {
            if (arg != option.name) continue;
            if (!numeric || number < option.low || number > option.high) {
                error = format("%s takes a number %lld..%lld, not '%s'", option.name, option.low,
                               option.high, value.c_str());
                return false;
            }
            if (arg == "--gct" && number != 2 && number != 7) {
                error = "--gct takes 2 or 7, not '" + value + "'";
                return false;
            }
            Setter setter = option.setter;
            std::int32_t v = static_cast<std::int32_t>(number);
            settings.push_back([setter, v](int ch) { setter(ch, v); });
            handled = true;
        }
        if (handled) continue;

        if (arg == "--vendor") {
            if (!lookup(kVendors, value, vendor)) {
                error = "unknown --vendor '" + value + "' (" + names(kVendors) + ")";
                return false;
            }
        } else if (arg == "--frame") {
            // An MC frame names the protocol; a serial frame reads ASCII unless it is the
            // binary format 5 or --binary says otherwise.
            static constexpr NamedValue kFrames[] = {
                {"1e", PROTOCOL_MC_1E}, {"3e", PROTOCOL_MC_3E}, {"4e", PROTOCOL_MC_4E},
                {"1c", PROTOCOL_MC_1C}, {"2c", PROTOCOL_MC_2C}, {"3c", PROTOCOL_MC_3C},
                {"4c", PROTOCOL_MC_4C},
            };
            if (!lookup(kFrames, value, protocol)) {
                error = "unknown --frame '" + value + "' (" + names(kFrames) + ")";
                return false;
            }
            serialFrame = protocol >= PROTOCOL_MC_1C;
        } else if (arg == "--protocol") {
            kvMc = false;
            for (const NamedValue& row : kKvMcProtocols) {
                if (value == row.name) {
                    protocol = row.value;
                    kvMc = true;
                }
            }
            if (!kvMc && !lookup(kProtocols, value, protocol)) {
                error = "unknown --protocol '" + value + "' (" + names(kProtocols) + "|" +
                        names(kKvMcProtocols) + ")";
                return false;
            }
            kvByCarrier = value == "kv";
        } else if (arg == "--ip") {
            if (!isIPv4(value)) {
                error = "--ip takes a dotted IPv4 address, not '" + value + "'";
                return false;
            }
            ipGiven = true;
            settings.push_back([value](int ch) { setIPAddress(ch, value.c_str()); });
        } else if (arg == "--bind") {
            if (value.size() > 132) {
                error = "--bind takes at most 132 characters";
                return false;
            }
            bindGiven = true;
            settings.push_back([value](int ch) { setBindAdapter(ch, value.c_str()); });
        } else if (arg == "--baud") {
            bool known = false;
            for (int rate : kBaudRates) known = known || (numeric && number == rate);
            if (!known) {
                error =
                    "--baud takes one of 300 600 1200 1800 2400 4800 7200 9600 14400 19200 "
                    "38400 56000 57600 115200 128000 230400 256000, not '" +
                    value + "'";
                return false;
            }
            std::int32_t v = static_cast<std::int32_t>(number);
            settings.push_back([v](int ch) { setBaudRate(ch, v); });
        } else if (arg == "--parity") {
            int code;
            if (!lookup(kParities, value, code)) {
                error = "--parity takes " + names(kParities) + ", not '" + value + "'";
                return false;
            }
            settings.push_back([code](int ch) { setParity(ch, code); });
        } else if (arg == "--stop-bits") {
            int code = -1;
            for (const NamedValue& row : kStopBits) {
                if (value == row.name) code = row.value;
            }
            if (code < 0) {
                error = "--stop-bits takes 1, 1.5 or 2, not '" + value + "'";
                return false;
            }
            settings.push_back([code](int ch) { setStopBit(ch, code); });
        } else if (arg == "--channel") {
            if (!numeric || number < 0 || number > 7) {
                error = "--channel takes 0..7, not '" + value + "'";
                return false;
            }
            options.channel = static_cast<int>(number);
        } else if (arg == "--interval") {
            if (!numeric || number < 1 || number > 3600000) {
                error = "--interval takes milliseconds 1..3600000, not '" + value + "'";
                return false;
            }
            options.intervalMs = static_cast<int>(number);
        } else if (arg == "--string") {
            if (!numeric || number < 1 || number > 8192) {
                error = "--string takes a number of characters 1..8192, not '" + value + "'";
                return false;
            }
            options.format = ValueFormat::String;
            options.stringLength = static_cast<int>(number);
        } else if (arg == "--rounds") {
            if (!numeric || number < 1) {
                error = "--rounds takes a count of 1 or more, not '" + value + "'";
                return false;
            }
            options.rounds = number;
        } else {
            error = "unknown option " + arg + " (see plcwire --help)";
            return false;
        }
    }

    if (kvByCarrier && comGiven) protocol = PROTOCOL_KV_UPPER_LINK_SERIAL;
    if (vendor < 0 && kvMc) vendor = VENDOR_KEYENCE;
    if (vendor < 0 && protocol >= 0) vendor = vendorOfProtocol(protocol);
    if (protocol < 0 && vendor >= 0) protocol = protocolOfVendor(vendor);
    int ch = options.channel;
    if (vendor >= 0) setPLCVender(ch, vendor);
    if (protocol >= 0) setProtocol(ch, protocol);
    for (auto& apply : settings) apply(ch);
    if (serialFrame && !codeGiven) setIsAscii(ch, getMCFormat(ch) == 5 ? 0 : 1);
    warnAboutOptions(ch, bindGiven, logGiven);
    // A command that reaches a controller over Ethernet needs its address: the library's
    // default address is a placeholder, not a controller of this network.
    if (!ipGiven && getProtocol(ch) <= PROTOCOL_FA3_ETHERNET && !words.empty()) {
        static const char* const kRemote[] = {
            "read",         "write",       "set",          "reset", "invert", "random-read",
            "random-write", "buffer-read", "buffer-write", "cpu",   "watch"};
        bool remote = false;
        for (const char* name : kRemote) remote = remote || words[0] == name;
        if (remote) {
            error = "missing option --ip (the controller's IPv4 address) for '" + words[0] + "'";
            return false;
        }
    }
    return true;
}

std::string peerText(int channel) {
    // Relies on the order of the protocol codes: Ethernet protocols run up to
    // PROTOCOL_FA3_ETHERNET and serial ones lie above it. The --ip check in parseOptions uses the
    // same boundary.
    if (getProtocol(channel) > PROTOCOL_FA3_ETHERNET) {
        int port = getCOMPort(channel);
        std::string name = format("PLCWIRE_COM%d", port);
        const char* path = std::getenv(name.c_str());
        // The environment variable PLCWIRE_COM<n> names the device path. Without it the path is
        // /dev/ttyS<n-1>, so COM3 is shown as /dev/ttyS2. The temporary string lives until the
        // full expression ends, so its c_str() is valid during the outer call.
        return format("COM%d (%s)", port, path ? path : format("/dev/ttyS%d", port - 1).c_str());
    }
    // Zeroed, so the text is empty if nothing is written into it.
    char ip[21] = {0};
    getIPAddress(channel, ip);
    return format("%s:%d/%s", ip, getPortNumber(channel), getIsUDP(channel) ? "udp" : "tcp");
}

std::string failureLine(int channel, const std::string& what, std::uint32_t code, bool operation) {
    ResultText text = resultText(code);
    std::string sentence = text.sentence;
    int timeout = getTimeout(channel);
    char ip[21] = {0};
    getIPAddress(channel, ip);
    switch (code) {
        case RESULT_NO_DRIVER:
            sentence = format("no driver for vendor %s with protocol %s in this library",
                              vendorName(getPLCVender(channel)).c_str(),
                              protocolName(getProtocol(channel)).c_str());
            break;
        case RESULT_NO_RESPONSE:
            // A TCP receive that ends well before the time-out ended because the controller
            // closed the connection: nothing more can arrive on it.
            if (operation && getIsUDP(channel) == 0 &&
                getProtocol(channel) <= PROTOCOL_FA3_ETHERNET &&
                GetLastProcesssingTime(channel) < timeout * 3 / 4) {
                sentence = format("the controller closed the connection (%s) without answering",
                                  peerText(channel).c_str());
            } else {
                sentence =
                    format("no answer within %d ms from %s", timeout, peerText(channel).c_str());
            }
            break;
        case RESULT_CONNECT_TIMEOUT:
            sentence = format("no TCP connection to %s:%d within %d ms", ip, getPortNumber(channel),
                              timeout);
            break;
        case RESULT_SEND_ERROR:
            sentence = "sending to " + peerText(channel) + " failed";
            break;
        case RESULT_COM_OPEN_ERROR:
            sentence = peerText(channel) + " does not exist or is in use";
            break;
        default:
            break;
    }
    if (text.controller) {
        std::string meaning = endCodeMeaning(getPLCVender(channel), code);
        return format("%s: %s: the controller refused the request%s%s", what.c_str(),
                      text.name.c_str(), meaning.empty() ? "" : ": ", meaning.c_str());
    }
    return format("%s: %s (0x%08X): %s", what.c_str(), text.name.c_str(), code, sentence.c_str());
}

namespace {

bool isAdapterName(const std::string& name) {
    int count = getAdapterNumber();
    if (count <= 0) return false;
    std::vector<char> buffer(132 * static_cast<std::size_t>(count) + 1, '\0');
    getAdapterNameList(buffer.data());
    std::string list = std::string("\n") + buffer.data() + "\n";
    return list.find("\n" + name + "\n") != std::string::npos;
}

}  // namespace

void warnAboutOptions(int channel, bool bindGiven, bool logGiven) {
    if (bindGiven) {
        char bind[133] = {0};
        getBindAdapter(channel, bind);
        std::string value = bind;
        bool dotted = false;
        bool local = hostIsLocalAddress(value, dotted);
        if (!value.empty() && (dotted ? !local : !isAdapterName(value))) {
            printError(
                "warning: --bind %s is not %s of this host; the library sends from the "
                "address the system chooses (plcwire adapters lists the adapters)",
                value.c_str(), dotted ? "a local address" : "a network adapter");
        }
    }
    if (logGiven) {
        std::string folder = hostLibraryFolder();
        std::tm local = hostLocalTime(std::time(nullptr));
        std::string file =
            format("%s%cCN%d_%04d%02d%02d_%02d.log", folder.c_str(), kHostPathSeparator, channel,
                   local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour);
        std::string why;
        if (!hostFolderWritable(folder, why)) {
            printError(
                "warning: --log: the frame log goes to %s, but the folder of the library "
                "cannot be written (%s): no frames will be logged",
                file.c_str(), why.c_str());
        } else {
            printError("logging frames to %s", file.c_str());
        }
    }
}

}  // namespace cli
