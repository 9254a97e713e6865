// Names and sentences of the result codes, from the list the library's own table is made
// of (plcwire_result_codes.h), so that the tool prints exactly the library's words.
#include "cli.h"
#include "plcwire.h"

namespace cli {

namespace {

struct ResultRow {
    std::uint32_t value;
    const char* name;
    const char* sentence;
};

const ResultRow kRows[] = {
#define PLCWIRE_RESULT_CODE(name, text) {name, #name, text},
#include "plcwire_result_codes.h"
#undef PLCWIRE_RESULT_CODE
};

}  // namespace

ResultText resultText(std::uint32_t code) {
    ResultText text;
    for (const ResultRow& row : kRows) {
        if (row.value == code) {
            text.name = row.name;
            text.sentence = row.sentence;
            return text;
        }
    }
    if ((code & 0x00FFFFFFu) == 0) {
        text.name = "RESULT_UNKNOWN";
        text.sentence = "a library code this tool does not know";
        return text;
    }
    text.controller = true;
    text.name = code <= 0xFFFFu ? format("controller end code 0x%04X", code)
                                : format("controller error code 0x%08X", code);
    return text;
}

}  // namespace cli
