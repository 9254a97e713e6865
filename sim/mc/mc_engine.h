// The simulated MELSEC controller for 1E, 3E and 4E frames in ASCII or binary code. The
// devices and optional commands below are those of the MELSEC device set; the KV
// personality (kv_mc.h) runs this engine with its own set (device_set.h).
//
// Served commands (3E/4E command and subcommand; 1E command):
//   block read words 0401/0000, 01      block read bits 0401/0001, 00
//   block write words 1401/0000, 03     block write bits 1401/0001, 02 (single bit writes)
//   random read 0403/0000 (word and double-word points)
//   random write 1402/0000 (word and double-word points), 05 (words)
//   buffer memory read 0601/0000, 0E    buffer memory write 1601/0000, 0F
//   CPU model read 0101/0000
// Anything else, and any request whose fields do not parse, is answered with an error end
// code (end_codes.h); a request whose header cannot be recognised gets no answer. One
// request carries at most: 3E/4E 960 words, 7168 bits, 192 random-read points, 160
// random-write points, 1920 buffer bytes; 1E 256 words or bits, 80 random-write points,
// 256 buffer bytes. Every device has the numbers 0 to 0xFFFFFF. The routing fields (and
// the 4E serial number) of a request come back in its answer unchanged.
//
// Control commands (the words after "set <id>" or "mem <id>", see engine.h):
//   endcode <hex> [once | times <k>]
//         answer the next requests with this end code instead of carrying them out;
//         1E: <hex> is the completion code byte, and "endcode 5B <abnormal hex>" gives the
//         abnormal-code form
//   subheader [once | times <k>]       answer with a wrong subheader (3E and 4E swapped;
//                                      1E: command + 0x81)
//   fewdata [<words>] [once | times <k>]
//         answers with data carry <words> (default 1) words fewer than asked, with the
//         length field saying so
//   cpu <name> <code hex>              the CPU model answer: name (at most 16 characters,
//                                      padded with spaces) and code
//   clear (or none)                    all protocol faults off; memory is kept
//   faults                             -> ok endcode=<off|on|k>[:<hex>] subheader=<..>
//                                         fewdata=<..>   (k: answers still to be hit)
//   write <device> <number> <value>...      words (bit devices: 16 bits per word)
//   read <device> <number> <count>          -> ok <value>...   (decimal)
//   writebits <device> <number> <0|1>...    bit devices only
//   readbits <device> <number> <count>      -> ok <0|1>...
//   bufwrite <module> <byteAddress> <word>...   buffer memory, words low byte first
//   bufread <module> <byteAddress> <count>      -> ok <word>...
//   zero                                    all device and buffer memory back to zero
// Devices are named as in requests, with or without the '*' ("D", "D*", "SM", "ZR").
// Device numbers are hexadecimal for hexadecimal-numbered devices (X, Y, B, W, SB, SW, DX,
// DY, ZR) and decimal for the others; a 0x prefix makes any number hexadecimal. Values
// and counts are decimal or 0x-prefixed hexadecimal. Without a limit a fault holds until
// "clear".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/engine.h"
#include "mc/device_set.h"
#include "mc/devices.h"
#include "mc/end_codes.h"
#include "mc/fields.h"
#include "mc/memory.h"

namespace sim {

enum class McFrame { E1, E3, E4 };

class McEngine : public Engine {
public:
    // `devices`: the personality's device set (kept by reference; the sets live for the
    // whole run).
    McEngine(McFrame frame, bool ascii, const McDeviceSet& devices = mcDeviceSet());

    std::size_t requestLength(const std::uint8_t* data, std::size_t n) override;
    std::vector<std::uint8_t> answer(const std::uint8_t* request, std::size_t n) override;
    std::string control(const std::vector<std::string>& words) override;

    McMemory& memory() { return memory_; }

private:
    struct Target {
        const McDevice* device = nullptr;
        std::uint32_t number = 0;
    };
    struct Limits {
        std::uint32_t words, bits, randomRead, randomWrite, bufferBytes;
    };
    struct Limited {
        bool on = false;
        int left = -1;  // -1: until cleared
        bool take();    // true when the fault applies to this answer (uses one up)
    };

    std::size_t requestLength3E(const std::uint8_t* data, std::size_t n) const;
    std::size_t requestLength1E(const std::uint8_t* data, std::size_t n) const;
    std::vector<std::uint8_t> answer3E(const std::uint8_t* request, std::size_t n);
    std::vector<std::uint8_t> answer1E(const std::uint8_t* request, std::size_t n);

    // The request's fields after the header; answer data go to `data`.
    McError run3E(std::uint32_t command, std::uint32_t sub, McReader& r, McWriter& data);
    McError run1E(std::uint32_t command, McReader& r, McWriter& data);

    using Op = McError (McEngine::*)(McReader&, McWriter&);
    struct OpRow3E {
        std::uint16_t command, sub;
        Op op;
    };
    struct OpRow1E {
        std::uint8_t command;
        Op op;
    };
    static const OpRow3E kOps3E[];
    static const OpRow1E kOps1E[];

    McError readTarget(McReader& r, Target& out);
    McError readCount(McReader& r, std::uint32_t& out);
    // The device field and point count of a block request in word units (bitUnits false:
    // a bit device moves as words of 16 bits) or bit units (bit devices only), checked
    // against the request limit and the device's end.
    McError readRun(McReader& r, bool bitUnits, Target& t, std::uint32_t& count);
    McError readWords(McReader& r, McWriter& data);
    McError readBits(McReader& r, McWriter& data);
    McError writeWords(McReader& r, McWriter& data);
    McError writeBits(McReader& r, McWriter& data);
    McError randomRead(McReader& r, McWriter& data);
    McError randomWrite(McReader& r, McWriter& data);
    McError randomWrite1E(McReader& r, McWriter& data);
    McError bufferRead(McReader& r, McWriter& data);
    McError bufferWrite(McReader& r, McWriter& data);
    McError cpuRead(McReader& r, McWriter& data);
    // The address, byte count and module number of a buffer memory request.
    McError readBufferFields(McReader& r, std::uint32_t& address, std::uint32_t& bytes,
                             std::uint32_t& module);
    // 1E: 0 while more bytes are needed, 1 with the request's length in `len`, -1 when the
    // command is unknown or its fields are not hexadecimal.
    int expectedLength1E(const std::uint8_t* data, std::size_t n, std::size_t& len) const;
    // Checks that `extent` device numbers from the target stay inside the device.
    static McError checkRange(const Target& t, std::uint64_t extent);
    // The reader's failure as an error kind.
    static McError readerError(const McReader& r);

    std::string controlFault(const std::vector<std::string>& words);
    std::string controlMemory(const std::vector<std::string>& words);

    McFrame frame_;
    bool ascii_;
    const McDeviceSet& devices_;
    Limits limits_;
    McMemory memory_;

    Limited endCodeFault_;
    std::uint16_t faultEndCode_ = 0;
    std::uint8_t faultAbnormal_ = 0;
    Limited subheaderFault_;
    Limited fewDataFault_;
    std::uint32_t fewWords_ = 1;
    std::string cpuName_;
    std::uint16_t cpuCode_ = 0;
};

std::unique_ptr<Engine> makeMcEngine(McFrame frame, bool ascii);

}  // namespace sim
