// The one answer record every family's answer check fills.
#pragma once

#include <cstdint>

// What an answer check takes out of a well-formed answer: the controller's end code (0 for
// a normal answer), where in the receive buffer the answer's data begin (0 when it holds
// nothing beyond its header) and how many bytes or characters of data it says it carries.
struct Answer {
    std::uint16_t endCode;
    int dataOffset;
    int dataLength;
};

// Whether `wanted` bytes of data lie within the `count` bytes that arrived from the
// answer's data offset on (and, with `checkDataLength`, within what the answer itself says
// it carries). Data are taken only from bytes that arrived, never from the cleared rest of
// the buffer. Wanting nothing is always satisfied.
inline bool dataArrived(const Answer& answer, int count, int wanted, bool checkDataLength) {
    if (wanted <= 0) return true;
    if (checkDataLength && answer.dataLength < wanted) return false;
    return answer.dataOffset > 0 && answer.dataOffset <= count - wanted;
}
