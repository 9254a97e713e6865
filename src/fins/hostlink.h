// FINS through Host Link: the FINS commands as upper-case hexadecimal text in a frame that
// starts with "@", the unit number and "FA", and ends with the frame check sequence (FCS:
// the exclusive OR of every character before it) and "*" CR, on the channel's COM port.
// The frame and answer functions are pure; the link and the driver's entries run the FINS
// operations over them.
#pragma once

#include <cstdint>

#include "core/answer.h"
#include "core/channel.h"
#include "core/receive.h"
#include "core/writer.h"
#include "fins/link.h"

// Header lengths of the two forms: up to and including the command code.
constexpr int kHostLinkShortHeader = 18;
constexpr int kHostLinkLongHeader = 30;
// Where an answer's FINS end code begins in each form.
constexpr int kHostLinkShortEndCode = 19;
constexpr int kHostLinkLongEndCode = 31;
// The FCS digits and "*" CR that close every frame.
constexpr int kHostLinkTrailer = 4;

// The long form carries the network fields; it is used when DNA or DA1 is nonzero.
bool hostLinkLongForm(const FinsConfig& fins);

// Writes the header of `command` in the form the settings select; GCT is always "07" in
// the long form, and its source node is SA1 itself. Returns the header length.
int hostLinkBuildHeader(FrameWriter& w, const FinsConfig& fins, std::uint16_t command);

// Appends the FCS of everything written so far (from the writer's first byte) and "*" CR.
void hostLinkFinish(FrameWriter& w);

// An answer is whole once it ends with "*" CR.
EndRule hostLinkEndRule();

// Checks the `count` characters of an answer that ended with "*" CR, sent for a request
// built from `fins`. RESULT_SUM_CHECK_ERROR: its FCS digits are not the upper-case XOR of
// the characters before them. RESULT_BAD_RESPONSE: not "@", the unit number and "FA", not
// the ICF of the header form ("40" short, "C0" long), or too short to carry the end code.
// RESULT_OK: `answer` holds the end code (ANDed with 0xFF3F) and the data characters
// between the end code and the FCS (dataLength 0 when there are none).
ResultCode hostLinkCheckAnswer(const std::uint8_t* text, int count, const FinsConfig& fins,
                               Answer& answer);

// The Host Link link of a channel: the FINS operations' limits, text coding, header and
// exchange over the COM port.
const FinsLink& finsHostLinkLink(int ch);

extern const DriverOps kFinsHostLinkOps;
