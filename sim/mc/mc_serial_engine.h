// The simulated MELSEC controller on a serial line: 1C, 2C, 3C and 4C frames in the
// formats 1 to 4 (ASCII) and 4C frames in format 5 (binary, DLE STX ... DLE ETX). The
// devices, 1C forms and opening frame below are those of the MELSEC device set; the KV
// personality (kv_mc.h) runs this engine with its own set (device_set.h).
//
// Requests (after the start code; format 2: and its two-character block number):
//   1C  station(2) PC(2) command(2 letters) wait(1), then the command's fields
//   2C  "FB" station(2) "00" command(1 digit)
//   3C  "F9" station(2) network(2) PC(2) self(2) command(4) subcommand(4)
//   4C  "F8" station(2) network(2) PC(2) request I/O(4) request station(2) self(2)
//       command(4) subcommand(4)
//   binary  length(2) F8 station network PC requestIO(2) requestStation self command(2)
//           subcommand(2); the length counts from F8 to the end of the data, and every DLE
//           between DLE STX and DLE ETX is doubled on the line
// Trailers: format 1 and 2 nothing, format 3 ETX, format 4 CR LF (after the sum check),
// format 5 DLE ETX. With the sum check on, two upper-case hexadecimal characters of the
// 8-bit sum follow: formats 1 to 4 over everything after the start code up to the end of
// the fields (format 3: the ETX included), format 5 over the bytes between DLE STX and
// DLE ETX counted once. A request whose sum check differs is answered with the sum error.
//
// Served commands:
//   1C (first form / second form; the second writes shorter device fields)
//     QR / WR  read words      QW / WW  write words     QT / WT  write words at points
//     JR / BR  read bits       JW / BW  write bits (one character '0' or '1' per bit)
//     Device field: the 1C name (X Y M L F B D W S R, or TS TC TN CS CC CN) and its
//     number, 7 characters in the first form, 5 in the second; X Y B W in hexadecimal.
//   2C  2 read words  4 write words  3 write bits  5 read words at points
//       7 write words at points
//   3C, 4C and binary  0401/0000 read words  0401/0001 read bits  1401/0000 write words
//       1401/0001 write bits  0403/0000 random read  1402/0000 random write (word and
//       double-word points)
//   Bits travel as one character each in ASCII and two to a byte in binary (first bit in
//   the high half: 10 = on, off). Words of a bit device hold 16 bits (the first in bit 0).
// Points per request: 1C words 64 (bit devices 32 to read, 10 to write), bits 256 to read
// and 160 to write, 10 points to write at; 2C/3C/4C/binary 960 words, 7168 bits, 192
// points to read at, 160 to write at.
//
// Answers echo the header of the request up to the command (1C: station and PC number;
// 2C: "FB" and 4 characters; 3C: "F9" and 8; 4C: "F8" and 14; format 2: the block number
// first):
//   done without data  ACK header (format 4: CR LF); format 3: STX header "GG" (1C) or
//                      "QACK" ETX sum check
//   done with data     STX header [format 3, not 1C: "QACK"] data ETX sum check
//                      (format 4: CR LF)
//   refused            NAK header end code (1C: 2 characters, else 4) (format 4: CR LF);
//                      format 3: STX header "NN" or "QNAK" end code ETX sum check
//   binary             DLE STX length(2) F8 + 7 echoed bytes FF FF end code(2) data
//                      DLE ETX sum check; length = 12 + data bytes
// End codes of refused requests (1C / others): 02 / 7153 sum check differs, 03 / C061
// fields shorter or longer than the command needs, 07 / C050 a character that is not a
// digit of its field, 06 / C059 command not served, 06 / C056 unknown device or numbers
// past its end, 06 / C051 a point count of 0 or above the limit, 06 / C05C bit access to
// a word device or a bit value other than 0/1. A frame whose start code or header cannot
// be read gets no answer.
//
// The opening frame: 0C (format 4: 0C CR LF), and in format 5 a binary frame with command
// 1615. It is recorded ("open", or "badopen" when its framing or sum check is wrong) and
// never answered. Requests before the first opening frame are served all the same and
// recorded with "noopen".
//
// Control commands (the words after "set <id>" or "mem <id>", see engine.h):
//   endcode <hex> [once | times <k>]   refuse the next requests with this end code (1C 01
//                                      to FF, else 0001 to FFFF) instead of serving them
//   fewdata [<words>] [once | times <k>]
//                                      answers with data carry <words> (default 1) words
//                                      fewer (4 characters or 2 bytes each)
//   frameid [<id>] [once | times <k>]  answers carry a wrong frame ID: two characters in
//                                      ASCII (default "FA"), a hexadecimal byte in binary
//                                      (default F9); 2C, 3C and 4C only
//   sumfault <wrong | lower | missing> [once | times <k>]
//                                      answers that carry a sum check get one that is off
//                                      by one, written in lower case (visible only when it
//                                      has a letter), or none
//   firstbyte <hex> [once | times <k>] the first byte of the answer is this byte (00, 10)
//   sumcheck <on | off>                requests and answers carry a sum check or not
//   clear (or none)                    all faults off; memory and the sum check mode kept
//   faults                             -> ok endcode=<off|on|k>[:<hex>] fewdata=<..>
//                                         frameid=<..> sumfault=<..>[:<kind>]
//                                         firstbyte=<..>[:<hex>] sumcheck=<on|off>
//   fired                              -> ok <count> <entry>...  one entry per frame served
//                                         (the last 4096): "none", "open", "badopen",
//                                         "garbage", "badheader", or the faults that fired
//                                         joined by "+" ("endcode", "fewdata", "frameid",
//                                         "sum_wrong", "sum_lower", "sum_missing",
//                                         "firstbyte", "noopen", "badsum" for a request's)
//   fired clear                        empties that record
//   opened                             -> ok <count>   opening frames received
//   sumat                              -> ok <position> where the sum check of the last
//                                         answer begins, or "ok -" when it had none. An
//                                         answer whose sum check comes a poll after its
//                                         ETX is the transport fault "split <position> <ms>"
//   write <device> <number> <value>...      words (bit devices: 16 bits per word)
//   read <device> <number> <count>          -> ok <value>...   (decimal)
//   writebits <device> <number> <0|1>...    bit devices only
//   readbits <device> <number> <count>      -> ok <0|1>...
//   zero                                    all device memory back to zero
// Devices as for the Ethernet controller (mc_engine.h): "D", "D*", "SM", "ZR"; numbers
// hexadecimal for X Y B W SB SW DX DY ZR, decimal for the others, 0x for hexadecimal.
// Without a limit a fault holds until "clear". A fault is used up only by answers it can
// act on. Silence, late, split and dribbled answers are transport faults (server.h).
#pragma once

#include <cstdint>
#include <deque>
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

enum class McSerialFrame { C1, C2, C3, C4 };

class McSerialEngine : public Engine {
public:
    // format 1 to 5; format 5 carries 4C frames only. `devices`: the personality's device
    // set (kept by reference; the sets live for the whole run).
    McSerialEngine(McSerialFrame frame, int format, bool sumCheck,
                   const McDeviceSet& devices = mcDeviceSet());

    std::size_t requestLength(const std::uint8_t* data, std::size_t n) override;
    std::vector<std::uint8_t> answer(const std::uint8_t* request, std::size_t n) override;
    std::string control(const std::vector<std::string>& words) override;

    McMemory& memory() { return memory_; }

    struct Limited {
        bool on = false;
        int left = -1;  // -1: until cleared
        bool take();    // true when the fault applies to this answer (uses one up)
    };

    // A request's header as read: what its answer echoes and which command it carries.
    struct Header {
        std::vector<std::uint8_t> echo;  // answer header (binary: F8 and 7 bytes)
        char letters[2] = {0, 0};        // 1C command
        std::uint32_t command = 0;       // 2C digit, or 3C/4C/binary command
        std::uint32_t sub = 0;
    };

private:
    enum class Kind { Ack, Data, Nak };

    bool binary() const { return format_ == 5; }
    std::size_t asciiRequestLength(const std::uint8_t* data, std::size_t n) const;
    // The fields after the header: runs the command on memory. Answer data go to `data`.
    McError run(const Header& h, McReader& r, McWriter& data, bool& hasData);
    std::vector<std::uint8_t> build(const std::vector<std::uint8_t>& block, const Header& h,
                                    Kind kind, std::uint16_t code, std::vector<std::uint8_t> data);
    // Answers a request whose framing was read: `sumOk` false when its sum check differs,
    // `framing` an error of its framing (binary length field) that refuses it.
    std::vector<std::uint8_t> serve(const std::vector<std::uint8_t>& block, const Header& h,
                                    McReader& r, bool sumOk, McError framing);
    std::uint16_t errorCode(McError e) const;
    void record(const std::string& entry);
    void tag(const std::string& t);

    std::string controlFault(const std::vector<std::string>& words);
    std::string controlMemory(const std::vector<std::string>& words);

    McSerialFrame frame_;
    int format_;
    bool sumCheck_;
    const McDeviceSet& devices_;
    McMemory memory_;

    Limited endCodeFault_;
    std::uint16_t faultEndCode_ = 0;
    Limited fewDataFault_;
    std::uint32_t fewWords_ = 1;
    Limited frameIdFault_;
    std::uint8_t frameId_[2] = {'F', 'A'};
    Limited sumFault_;
    std::string sumFaultKind_;
    Limited firstByteFault_;
    std::uint8_t firstByte_ = 0;

    std::uint32_t opens_ = 0;
    long lastSumAt_ = -1;
    std::string tags_;  // faults fired while serving the current frame
    std::deque<std::string> fired_;
};

// Null with `error` set for a frame or format the engine does not serve.
std::unique_ptr<Engine> makeMcSerialEngine(McSerialFrame frame, int format, bool sumCheck,
                                           std::string& error);

}  // namespace sim
