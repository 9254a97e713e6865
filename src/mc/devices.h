// Device sets: what a driver's device type numbers mean to the controller. The MC set is the
// MC table itself; other families (the KV MC drivers) bring a set of their own, whose types
// name MC devices with an offset added to the caller's number.
#pragma once

#include <cstdint>

#include "core/channel.h"
#include "core/writer.h"
#include "mc/coding.h"

struct McDevice {
    char name[3];          // two-character name of 3E/4E and 2C/3C/4C ASCII fields; "" none
    std::uint8_t binary;   // one-byte code of binary fields
    bool bit;              // bit device: a word holds 16 of them, and set and reset write a bit
    bool hex;              // numbers written in hexadecimal
    std::uint16_t code1E;  // code of 1E fields, 0 when the device has none
    char name1C[3];        // name of 1C fields, "" when the device has none
    bool bitWritable;      // a bit-unit write may address it
    std::uint32_t offset;  // added to the caller's number before it is written
};

// The devices of a driver, by device type 0 to count - 1.
struct McDeviceSet {
    const McDevice* devices;
    std::int32_t count;
};

// The device of a type as fields of `style` name it; null when the set has none (a type out
// of range, compared as unsigned, or one without a name or code in that style).
const McDevice* mcFieldDevice(const McDeviceSet& set, McFieldStyle style, std::int32_t type);
// The device of a type whatever the style; null when the set has none.
const McDevice* mcSetDevice(const McDeviceSet& set, std::int32_t type);

// Whether a request addressing `span` numbers from `number` (the caller's number plus the
// device's offset) can be written: RESULT_OK, RESULT_BAD_ARGUMENT when a 3E/4E field cannot
// carry them (a decimal number of more than six digits, or numbers past the 24-bit field,
// which would wrap to low numbers), RESULT_BAD_DEVICE when a serial field cannot (a decimal
// number whose masked value has more digits than the field).
ResultCode mcCheckField(McCoding coding, const McDevice& d, std::int64_t number, std::int64_t span);

// Device field of `d` at `number` (the caller's number plus the offset), in the coding's
// style: 1E the code and all 32 bits; 3E the name or binary code and the low 24 bits; 1C the
// 1C name and the masked digits of the command form.
void mcWriteDeviceField(FrameWriter& w, McCoding coding, const McDevice& d, std::uint32_t number);
// Point count of a block or bit request carrying `points` points.
void mcPutPointCount(FrameWriter& w, McCoding coding, int points);
// Point count of a random request: 3E/2C/3C/4C the word and double-word counts, 1C one count.
void mcPutRandomCount(FrameWriter& w, McCoding coding, int points);

// ---- the MC set ----

constexpr std::int32_t kMcDeviceTypeCount = 28;
extern const McDevice kMcDevices[kMcDeviceTypeCount];
extern const McDeviceSet kMcDeviceSet;

// Types are compared as unsigned numbers: a negative type counts as above 27.
inline bool mcValidType(std::int32_t type) {
    return static_cast<std::uint32_t>(type) < static_cast<std::uint32_t>(kMcDeviceTypeCount);
}
bool mcIsBitDevice(std::uint32_t type);
bool mcIsHexNumbered(std::uint32_t type);
bool mcHas1ECode(std::int32_t type);

// True when the number can be written in the 3E/4E device field of the coding: a
// decimal-numbered device above 999999 (after the 24-bit mask) does not fit the six digits
// of a 3E/4E ASCII field, and a wider field would name a different device.
bool mcDeviceNumberFits(McCoding coding, std::int32_t type, std::uint32_t number);
// The MC device field of a valid type.
void mcPutDeviceField(FrameWriter& w, McCoding coding, std::int32_t type, std::uint32_t number);
