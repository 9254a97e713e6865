// The controller kinds the hard-edge checks run on: one row per family, frame, code and
// transport, and the channel settings that point a channel at a port for it. A family that
// lands adds its rows here, and every table built on kRows covers it.
#pragma once

#include <gtest/gtest.h>
#include <plcwire.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/sim_client.h"

using Words = std::vector<std::uint16_t>;

struct Row {
    const char* name;
    const char* family;   // simulator family
    const char* options;  // simulator options before the transport
    std::int32_t vendor;
    std::int32_t protocol;
    bool ascii;
    bool tcp;
    std::int32_t wordDevice;  // a word device of the family and its simulator name
    const char* simDevice;
    // Where the answer's header sits and a mask that makes it another family's or a
    // request's, for a relay that spoils it.
    int headerAt;
    std::uint8_t headerMask;
    bool serial = false;        // a COM port (the simulator's pseudo-terminal), not a socket
    std::int32_t mcFormat = 1;  // the MC serial format of the frame
};

// The COM port number serial rows use (PLCWIRE_COM<n> names the device).
constexpr int kSerialComPort = 20;

inline const std::vector<Row>& allRows() {
    static const std::vector<Row> rows = {
        {"Mc1EBinaryUdp", "mc", "1e binary", VENDOR_MITSUBISHI, PROTOCOL_MC_1E, false, false, 9,
         "D", 0, 0x40},
        {"Mc1EAsciiUdp", "mc", "1e ascii", VENDOR_MITSUBISHI, PROTOCOL_MC_1E, true, false, 9, "D",
         0, 0x01},
        {"Mc3EBinaryUdp", "mc", "3e binary", VENDOR_MITSUBISHI, PROTOCOL_MC_3E, false, false, 9,
         "D", 0, 0x04},
        {"Mc3EAsciiUdp", "mc", "3e ascii", VENDOR_MITSUBISHI, PROTOCOL_MC_3E, true, false, 9, "D",
         0, 0x01},
        {"Mc4EBinaryUdp", "mc", "4e binary", VENDOR_MITSUBISHI, PROTOCOL_MC_4E, false, false, 9,
         "D", 0, 0x04},
        {"Mc4EAsciiUdp", "mc", "4e ascii", VENDOR_MITSUBISHI, PROTOCOL_MC_4E, true, false, 9, "D",
         0, 0x01},
        {"Mc1EBinaryTcp", "mc", "1e binary", VENDOR_MITSUBISHI, PROTOCOL_MC_1E, false, true, 9, "D",
         0, 0x40},
        {"Mc1EAsciiTcp", "mc", "1e ascii", VENDOR_MITSUBISHI, PROTOCOL_MC_1E, true, true, 9, "D", 0,
         0x01},
        {"Mc3EBinaryTcp", "mc", "3e binary", VENDOR_MITSUBISHI, PROTOCOL_MC_3E, false, true, 9, "D",
         0, 0x04},
        {"Mc3EAsciiTcp", "mc", "3e ascii", VENDOR_MITSUBISHI, PROTOCOL_MC_3E, true, true, 9, "D", 0,
         0x01},
        {"Mc4EBinaryTcp", "mc", "4e binary", VENDOR_MITSUBISHI, PROTOCOL_MC_4E, false, true, 9, "D",
         0, 0x04},
        {"Mc4EAsciiTcp", "mc", "4e ascii", VENDOR_MITSUBISHI, PROTOCOL_MC_4E, true, true, 9, "D", 0,
         0x01},
        {"FinsUdp", "fins", "", VENDOR_OMRON, PROTOCOL_FINS_ETHERNET, false, false, 106, "D", 0,
         0x40},
        {"FinsTcp", "fins", "", VENDOR_OMRON, PROTOCOL_FINS_ETHERNET, false, true, 106, "D", 16,
         0x40},
        {"Fa3BinaryUdp", "fa3", "binary", VENDOR_YOKOGAWA, PROTOCOL_FA3_ETHERNET, false, false, 8,
         "D", 0, 0x80},
        {"Fa3AsciiUdp", "fa3", "ascii", VENDOR_YOKOGAWA, PROTOCOL_FA3_ETHERNET, true, false, 8, "D",
         0, 0x01},
        {"Fa3BinaryTcp", "fa3", "binary", VENDOR_YOKOGAWA, PROTOCOL_FA3_ETHERNET, false, true, 8,
         "D", 0, 0x80},
        {"Fa3AsciiTcp", "fa3", "ascii", VENDOR_YOKOGAWA, PROTOCOL_FA3_ETHERNET, true, true, 8, "D",
         0, 0x01},
        {"KvUpperLinkUdp", "kv", "", VENDOR_KEYENCE, PROTOCOL_KV_UPPER_LINK_ETHERNET, false, false,
         6, "DM", 0, 0x01},
        {"KvUpperLinkTcp", "kv", "", VENDOR_KEYENCE, PROTOCOL_KV_UPPER_LINK_ETHERNET, false, true,
         6, "DM", 0, 0x01},
        {"KvUpperLinkSerial", "kv", "", VENDOR_KEYENCE, PROTOCOL_KV_UPPER_LINK_SERIAL, false, false,
         6, "DM", 0, 0x01, true},
        // Every MC serial frame, each in another format (format 5 is the binary 4C one).
        {"Mc1CFormat1Serial", "mc-serial", "1c 1", VENDOR_MITSUBISHI, PROTOCOL_MC_1C, true, false,
         9, "D", 0, 0x01, true, 1},
        {"Mc2CFormat2Serial", "mc-serial", "2c 2", VENDOR_MITSUBISHI, PROTOCOL_MC_2C, true, false,
         9, "D", 0, 0x01, true, 2},
        {"Mc3CFormat3Serial", "mc-serial", "3c 3", VENDOR_MITSUBISHI, PROTOCOL_MC_3C, true, false,
         9, "D", 0, 0x01, true, 3},
        {"Mc4CFormat4Serial", "mc-serial", "4c 4", VENDOR_MITSUBISHI, PROTOCOL_MC_4C, true, false,
         9, "D", 0, 0x01, true, 4},
        {"Mc4CFormat5Serial", "mc-serial", "4c 5", VENDOR_MITSUBISHI, PROTOCOL_MC_4C, false, false,
         9, "D", 0, 0x01, true, 5},
        {"HostLinkSerial", "hostlink", "", VENDOR_OMRON, PROTOCOL_FINS_HOST_LINK, true, false, 106,
         "D", 0, 0x01, true},
        {"KvMc3EBinaryUdp", "kv-mc", "3e binary", VENDOR_KEYENCE, PROTOCOL_MC_3E, false, false, 6,
         "DM", 0, 0x04},
        {"KvMc4EAsciiUdp", "kv-mc", "4e ascii", VENDOR_KEYENCE, PROTOCOL_MC_4E, true, false, 6,
         "DM", 0, 0x01},
        {"KvMc3EAsciiTcp", "kv-mc", "3e ascii", VENDOR_KEYENCE, PROTOCOL_MC_3E, true, true, 6, "DM",
         0, 0x01},
        {"KvMc4EBinaryTcp", "kv-mc", "4e binary", VENDOR_KEYENCE, PROTOCOL_MC_4E, false, true, 6,
         "DM", 0, 0x04},
        {"KvMcSerial", "kv-mc", "1c 1", VENDOR_KEYENCE, PROTOCOL_KV_MC_SERIAL, true, false, 6, "DM",
         0, 0x01, true},
        {"KvMcSerialCrLf", "kv-mc", "1c 4", VENDOR_KEYENCE, PROTOCOL_KV_MC_SERIAL_CRLF, true, false,
         6, "DM", 0, 0x01, true},
    };
    return rows;
}

inline void PrintTo(const Row& r, std::ostream* os) {
    *os << r.name;
}

inline std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// Points channel `ch` at 127.0.0.1:`port` as a controller of the row's kind.
inline void configureChannel(int ch, const Row& r, int port, int timeoutMs) {
    setPLCVender(ch, r.vendor);
    setProtocol(ch, r.protocol);
    setIsAscii(ch, r.ascii ? 1 : 0);
    setIsUDP(ch, r.tcp ? 0 : 1);
    setIPAddress(ch, "127.0.0.1");
    setPortNumber(ch, port);
    setBindAdapter(ch, "");
    setBindPort(ch, 0);
    setTimeout(ch, timeoutMs);
    setAccessStnType(ch, 0);
    setGCT(ch, 2);
    setDNA(ch, 0);
    setDA1(ch, 1);
    setDA2(ch, 0);
    setSNA(ch, 0);
    setSA1(ch, 0);
    setSA2(ch, 0);
    setCPUNumber(ch, 1);
    setCOMPort(ch, kSerialComPort);
    setMCFormat(ch, r.mcFormat);
    setNoSumCheckFlag(ch, 0);
    setUnitNumber(ch, 0);
}

// Writes words to the row's word device in the simulator, the address in decimal (which
// every family reads so).
inline bool writeWords(SimClient& sim, int id, const Row& r, std::int32_t address,
                       const Words& values) {
    std::string line = std::string("write ") + r.simDevice + " " + std::to_string(address);
    for (std::uint16_t v : values) line += " " + std::to_string(v);
    return sim.mem(id, line);
}

// A simulator instance of the row's kind. A serial row's instance has no port: its
// pseudo-terminal's path is put in `ptyPath`.
inline SimClient::Instance newRowInstance(SimClient& sim, const Row& r,
                                          std::string* ptyPath = nullptr) {
    if (!r.serial) return sim.newInstance(r.family, r.options, r.tcp);
    std::string line = std::string("new ") + r.family;
    if (*r.options != '\0') line += std::string(" ") + r.options;
    const std::string reply = sim.command(line + " pty");
    SimClient::Instance inst;
    char path[256] = {};
    int id = -1;
    if (std::sscanf(reply.c_str(), "ok %d %255s", &id, path) == 2) {
        inst.id = id;
        if (ptyPath != nullptr) *ptyPath = path;
    }
    return inst;
}

// The rows of the families in `families` (words separated by spaces), and of the carriers
// asked for.
inline std::vector<Row> rowsOf(const std::string& families, bool sockets = true,
                               bool serial = true) {
    std::vector<Row> out;
    for (const Row& r : allRows()) {
        const std::string word = std::string(" ") + r.family + " ";
        if ((" " + families + " ").find(word) == std::string::npos) continue;
        if (r.serial ? serial : sockets) out.push_back(r);
    }
    return out;
}

inline long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}
