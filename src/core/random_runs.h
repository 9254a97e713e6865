// Random access made of a driver's block operations: a random read as runs of neighbouring
// records, each read with one block read, and a random write as one single-word block write
// per record.
#pragma once

#include <cstdint>

#include "core/bit_ops.h"

// A check of one record before it is read or written: RESULT_OK, or the operation's result
// (nothing more of the list is done).
using RecordCheck = ResultCode (*)(int ch, const PlcDeviceEntry& record);

struct RandomRunRules {
    BlockReadFn read;
    // Address distance of neighbouring records of a type within one run (16 where one word
    // holds 16 bit devices, else 1).
    std::int32_t (*step)(std::int32_t type);
    RecordCheck checkHead = nullptr;  // run on the first record of each run; may be null
};

// Sets *done (when given) to 0; a null list or values, or a count below 1, gives
// RESULT_BAD_ARGUMENT. Then, from the first unread record, a run grows while the next record
// has the same type as the last and an address one step above it; the run is read with one
// block read into the values that follow those already stored, and *done becomes the
// records read so far. The first failure is returned unchanged.
ResultCode readRandomAsRuns(int ch, const RandomRunRules& rules, const PlcDeviceEntry* list,
                            std::int32_t count, std::uint16_t* values, std::int32_t* done);

// Sets *done (when given) to 0; a null list or values, or a count below 1, gives
// RESULT_BAD_ARGUMENT. Then each record in order: `check` (may be null), then a block write
// of its one value; *done counts the records written. The first failure is returned
// unchanged.
ResultCode writeRandomAsSingles(int ch, BlockWriteFn write, RecordCheck check,
                                const PlcDeviceEntry* list, std::int32_t count,
                                const std::uint16_t* values, std::int32_t* done);
