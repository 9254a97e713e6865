// The KV personality of the simulated MC controller: a KV controller addressed through
// the MC protocol. It is the MC Ethernet engine (mc_engine.h) for 3E and 4E frames and the
// MC serial engine (mc_serial_engine.h) for the 1C frame in format 1 or 4, each with the
// device set a KV controller offers through MC; frames, answers, end codes and every
// fault switch are those engines' own.
//
// Control protocol (common/control.h):
//   new kv-mc <3e|4e> <ascii|binary> <udp|tcp> [port]
//   new kv-mc 1c <1|4> [nosum] pty [link <path>]     (udp and tcp carry it too)
//       format 1: ENQ text [sum check]; format 4: the same and CR LF; nosum: requests and
//       answers without sum check. No opening frame is expected.
// plcwire-sim direct mode:
//   plcwire-sim --family kv-mc --frame <3e|4e> --code <ascii|binary> (--udp | --tcp) ...
//   plcwire-sim --family kv-mc --frame 1c --format <1|4> [--nosum] --pty ...
//
// Where a KV device lands. The requests name MC devices; the KV driver translates each KV
// device into one of them at an offset. The memory is the MC memory, so a KV number and
// the MC number it translates to are the same word or bit:
//
//   KV   | 3E/4E device      numbering | 1C device              numbering
//   R    | X*  (9C)  n       hex       | X  n                   hex
//   B    | B*  (A0)  n       hex       | B  n                   hex
//   MR   | M*  (90)  n       decimal   | M  n                   decimal
//   LR   | L*  (92)  n       decimal   | L  n                   decimal
//   CR   | SM  (91)  n       hex (!)   | B  n + 0x10000         hex
//   DM   | D*  (A8)  n       decimal   | D  n                   decimal
//   EM   | D*  (A8)  n+100000 decimal  | D  n + 100000          decimal
//   FM   | R*  (AF)  n       decimal   | R  n                   decimal
//   ZF   | ZR  (B0)  n       hex       | R  n + 100000          decimal
//   W    | W*  (B4)  n       hex       | W  n                   hex
//   T    | TS  (C1)  n       decimal   | TS n                   decimal
//   TC   | TN  (C2)  n       decimal   | TN n                   decimal
//   C    | CS  (C4)  n       decimal   | CS n                   decimal
//   CC   | CN  (C5)  n       decimal   | CN n                   decimal
//   CM   | SD  (A9)  n       decimal   | D  n + 80000           decimal
// R, B, MR, LR, CR, T and C are bit devices (a word of them is 16 bits, the first in bit 0).
//
// What it refuses, with the MC end code of the engine (3E/4E C056 for a device, C059 for a
// command; 1C 06 for both):
//   - any other device: 3E/4E Y F V TC SS SC SN SB SW S DX DY Z; 1C Y F S TC CC, and SM, SD,
//     ZR, which have no 1C name;
//   - 3E/4E buffer memory read and write (0601, 1601) and the CPU model read (0101);
//   - 1C the forms with 5-character device fields (WR WW BR BW WT): only QR QW JR JW QT.
// Everything else the engines serve is served (3E/4E block reads and writes in words and
// bits, random read and write with word and double-word points; 1C QR QW JR JW QT).
//
// Control words ("set <id> ..." and "mem <id> ..."): those of mc_engine.h (3E/4E) or
// mc_serial_engine.h (1C) except cpu, bufwrite and bufread. The device of write, read,
// writebits and readbits is a KV mnemonic of the table above, read in its numbering with
// the offset added:
//   mem <id> write DM 100 1 2     -> D 100 and 101
//   mem <id> read EM 100 1        -> D 100100
//   mem <id> writebits CR 10 1    -> 3E/4E SM 0x10; 1C B 0x10010
//   mem <id> read ZF 7 1          -> 3E/4E ZR 7; 1C R 100007
// or an MC device of the personality's set by its control name (D, SM, ZR, TS, ...; 3E/4E
// SM is numbered in hexadecimal here, as the requests number it). A KV mnemonic wins over
// the same MC name: "R" is the KV relay (X), "R*" the MC file register where FM lands.
// VB, TM, Z, CTH, CTC, AT and VM are KV devices not offered through MC: an error. A 0x
// prefix makes any number hexadecimal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/engine.h"
#include "mc/device_set.h"

namespace sim {

// The device sets of the two transports.
const McDeviceSet& kvMcEthernetDevices();
const McDeviceSet& kvMcSerialDevices();

// The engine for the options between "kv-mc" and the transport: {"3e"|"4e", "ascii"|
// "binary"} or {"1c", "1"|"4"[, "nosum"]}. Null with `error` set for anything else.
std::unique_ptr<Engine> makeKvMcEngine(const std::vector<std::string>& options, std::string& error);

}  // namespace sim
