// The simulated Host Link controller: FINS commands carried in Host Link text frames on a
// serial line. Memory and commands are those of the FINS controller (fins_areas.h,
// fins_commands.h): bit area t and its word twin view the same words, as over Ethernet.
//
// Requests, one per line ended by CR (requestLength cuts at the first CR):
//   "@", the unit number as two decimal digits, "FA", the response wait time as one
//   hexadecimal digit (checked, not waited for), then the FINS header as text:
//     short form  ICF "00", DA2, SA2, SID
//     long form   ICF "80", RSV "00", GCT "07", DNA, DA1, DA2, SNA, SA1, SA2, SID
//   the command code (with "@" and the header: 18 or 30 characters) and its parameters as
//   upper-case hexadecimal text, the FCS (exclusive OR of every character from "@" up to
//   it) as two upper-case hexadecimal digits, "*" CR. A long form whose GCT is not "07" is
//   refused like any other malformed header.
// Answers:
//   "@", the unit number, "FA", two characters (the `facode` setting, "00"), the ICF "40"
//   (short form) or "C0" (long form), the rest of the header with source and destination
//   swapped (long form: RSV 00 and GCT echoed), the command code, the FINS end code at
//   character 19 (short) or 31 (long), the data as hexadecimal text, FCS, "*" CR.
// Requests that cannot be answered:
//   not starting with "@", not ending with "*" CR, shorter than 9 characters, or for
//   another unit number                                      -> no answer
//   FCS not two upper-case hexadecimal digits equal to the XOR -> "@<unit><code>13" FCS "*"
//   CR (code: the two characters after the unit number, as received)
//   a header code other than "FA"                            -> "@<unit>IC" FCS "*" CR
//   an FA body that is not one of the two header forms, or whose hexadecimal text is odd in
//   length or not upper-case hexadecimal                     -> "@<unit>FA14" FCS "*" CR
// Those answers carry no FINS part. A well-formed FINS request is carried out by the FINS
// command engine and answered with its end code (fins_commands.h).
//
// Control commands (words[0] is the command; replies are "ok ..." or "error ..."):
//   Memory, as for the FINS controller:
//   write <area> <address> <value>...          words from address on          -> ok
//   read <area> <address> <count>              words                          -> ok v1 v2 ...
//   writebits <area> <address> <bit> <0|1>...  bits from (address, bit) on    -> ok
//   readbits <area> <address> <bit> <count>    bits                           -> ok b1 b2 ...
//   <area>: two hexadecimal digits (optionally after 0x) are an area code, other words are
//   mnemonics (CIO W H A TC D DM EM EM0..EMF EM10..EM18, any case).
//   Faults of the FINS answers, each with an optional limit [after <k>] [once | times <k>]
//   (skip the next k answers it could hit; then hit one, or k, or every answer until it is
//   turned off), and each turned off by "<name> off":
//   fcs          the FCS digits are wrong (the FCS XOR 0xFF)
//   lowerfcs     the FCS digits are lower case; when the FCS has no letter digit, the second
//                character after "FA" is changed so that it has one
//   noend        the answer ends after the FCS, without "*" CR
//   unit         the answer carries the next unit number (unit + 1, modulo 32)
//   icf          the answer carries the ICF of the other header form ("C0" for "40")
//   endcode <hex>  the FINS end code of the answer. With bits other than 6 and 7 set (e.g.
//                1103) the request is not carried out and the answer has no data; with only
//                those bits (0040, 00C0) it is carried out and the code is ORed into its own
//   fewdata      answers with data lose their last element (a word, a bit, or a
//                multiple-read item with its area code); answers without data are not hit
//   elem4 [<hex>]  multiple-read answers echo this area code (default DC, an area of 4-byte
//                elements) for the first item; the element digits are unchanged
//   Settings and record:
//   facode <cc>  the two characters after "FA" in FINS answers (printable, default "00")
//   faults       -> ok fcs=<state>:<n> lowerfcs=... noend=... unit=... icf=... endcode=...
//                fewdata=... elem4=...   state: off, on, or the answers still to be hit;
//                n: the answers the fault has hit since the start or the last clear
//   clear        every fault off and its count 0, facode "00"; memory is kept
// Numbers are decimal or 0x-prefixed hexadecimal; <hex> arguments are hexadecimal with or
// without 0x.
#pragma once

#include <memory>

#include "common/engine.h"

namespace sim {

// A controller answering to unit number `unit` (0 to 31).
std::unique_ptr<Engine> makeHostLinkEngine(unsigned unit);

}  // namespace sim
