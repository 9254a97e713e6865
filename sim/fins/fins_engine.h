// The simulated FINS controller: memory-area reads and writes over UDP (bare FINS frames)
// or TCP (frames behind the 16-byte FINS/TCP header, with the node-address exchange).
//
// Memory: 32 areas of 65536 words. Each bit area code and its word twin view the same
// words (0x30/0xB0 CIO, 0x31/0xB1 W, 0x32/0xB2 H, 0x33/0xB3 A, 0x09/0x89 TC, 0x02/0x82 D,
// 0x0A/0x98 EM current bank, 0x20..0x2F/0xA0..0xAF EM0..EMF, 0xE0..0xE8/0x60..0x68
// EM10..EM18). In a bit area, (address, bit n) is bit n of that word and a run of points
// goes on into the next word after bit 15. The 16-bit address field is the word address
// as it stands: TC 0x8010 and TC 0x0010 are two different words.
//
// Commands: 0x0101 block read, 0x0102 block write, 0x0104 multiple read. An answer is the
// request header with ICF 0xC0 and DNA/DA1/DA2 and SNA/SA1/SA2 swapped (GCT and SID
// echoed), the command code, the end code and the data. End codes of refused requests:
// 0401 undefined command, 1001 frame above 2012 bytes / parameters too long / more than
// 167 multiple-read items, 1002 parameters cut short, 1003 write data not matching the
// points, 1101 unknown area code, 1103 bit number above 15 (bit area) or not 0 (word
// area), 1104 points past the end of the area, 110B block read above 1998 data bytes,
// 110C zero points or a bit value other than 0/1. Refused requests change nothing and
// carry no data. Frames shorter than 12 bytes, responses (ICF bit 6) and requests that
// want no answer (ICF bit 0) get no answer.
//
// TCP: a node-address request (FINS/TCP command 0) is answered with command 1, the error
// code set by `nodeerror`, the client node (the one asked for, or the `node` setting when
// the request asks for node 0) and the server node. A FINS frame (command 2) is answered
// as a FINS frame. A frame that does not start with "FINS" is answered with an error
// notification (command 3) of error code 1, a length field below 8 or above 2020 or not
// matching the frame with error code 2, any other command with error code 3.
//
// Control commands (words[0] is the command; replies are "ok ..." or "error ..."):
//   write <area> <address> <value>...          words from address on          -> ok
//   read <area> <address> <count>              words                          -> ok v1 v2 ...
//   writebits <area> <address> <bit> <0|1>...  bits from (address, bit) on    -> ok
//   readbits <area> <address> <bit> <count>    bits                           -> ok b1 b2 ...
//   endcode <hex> [after <k>]   every FINS answer carries this end code, from the (k+1)th
//                               answer on. With bits other than 6 and 7 set (e.g. 1103)
//                               the request is not carried out and the answer has no data;
//                               with only those bits (0040, 00C0) it is carried out and the
//                               code is ORed into its own end code.
//   endcode none                answers carry their own end codes again
//   fewdata [on|off]            answers with data lose their last element (a word, a bit,
//                               or a multiple-read item with its area code)
//   elem4 [<hex>|off]           multiple-read answers echo this area code for the first
//                               item (default DC, an area of 4-byte elements); the element
//                               bytes are unchanged
//   notify [<hex>]              TCP: the next request is answered with a 16-byte error
//                               notification (command 3) of this error code (default 1)
//   node <n>                    client node given in node-address answers, 0..255 (10)
//   servernode <n>              server node of node-address answers, 0..255 (1)
//   nodeerror <hex>|none        node-address answers carry this FINS/TCP error code
//   clear                       all faults off, node 10, server node 1; memory is kept
// <area>: two hexadecimal digits, optionally after 0x, are an area code (82, 0x02, 98);
// other words are mnemonics (CIO W H A TC D DM EM EM0..EMF EM10..EM18, any case). write and
// read always work on words, writebits and readbits on bits, whichever twin is named.
// Numbers are decimal or 0x-prefixed hexadecimal; <hex> arguments are hexadecimal with or
// without 0x.
#pragma once

#include <memory>

#include "common/engine.h"

namespace sim {

std::unique_ptr<sim::Engine> makeFinsEngine(bool tcp);

}  // namespace sim
