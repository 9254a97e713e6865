// The library's table of result-code names and sentences, compiled into the tool as well,
// so that the tool prints exactly the names and words the library defines.
#if __has_include("core/result_codes.h")
#include "core/result_codes.cpp"
#define PLCWIRE_CLI_HAS_RESULT_TABLE 1
#endif

#include "cli.h"

namespace cli {

ResultText resultText(std::uint32_t code) {
    ResultText text;
#ifdef PLCWIRE_CLI_HAS_RESULT_TABLE
    if (const ResultCodeInfo* info = findResultCode(code)) {
        text.name = info->name;
        text.sentence = info->text;
        return text;
    }
    if ((code & 0x00FFFFFFu) == 0) {
        text.name = "RESULT_UNKNOWN";
        text.sentence = "a library code this tool does not know";
        return text;
    }
#else
    if (code == RESULT_OK || (code & 0x00FFFFFFu) == 0 || code == RESULT_BUSY) {
        text.name = "RESULT_CODE";
        text.sentence = "(this build of the tool has no table of result-code names)";
        return text;
    }
#endif
    text.controller = true;
    text.name = code <= 0xFFFFu ? format("controller end code 0x%04X", code)
                                : format("controller error code 0x%08X", code);
    return text;
}

}  // namespace cli
