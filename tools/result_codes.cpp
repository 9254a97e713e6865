// The library's table of result-code names and sentences, compiled into the tool as well,
// so that the tool prints exactly the names and words the library defines.
#if __has_include("core/result_codes.h")
#include "core/result_codes.cpp"
// Defined only when the table itself has been compiled in, since resultText then calls
// findResultCode.
#define PLCWIRE_CLI_HAS_RESULT_TABLE 1
#endif

#include "cli.h"

namespace cli {

// Tries exact library codes first, then the library's code pattern, and treats whatever is left as
// a controller code. The order matters because the last step accepts any value.
ResultText resultText(std::uint32_t code) {
    ResultText text;
#ifdef PLCWIRE_CLI_HAS_RESULT_TABLE
    if (const ResultCodeInfo* info = findResultCode(code)) {
        text.name = info->name;
        text.sentence = info->text;
        return text;
    }
    // A value with its low 24 bits clear belongs to the library even when the table lacks it:
    // 0x7F000000 stops here, while 0x7F000001 goes on as a controller code.
    if ((code & 0x00FFFFFFu) == 0) {
        text.name = "RESULT_UNKNOWN";
        text.sentence = "a library code this tool does not know";
        return text;
    }
#else
    // Without the library's table the names still come from the exported constants.
#define CLI_RESULT_ROW(code) \
    { code, #code }
    // The macro turns each constant into both value and text, so a printed name cannot drift from
    // its constant.
    static const struct {
        std::uint32_t value;
        const char* name;
    } kNames[] = {
        CLI_RESULT_ROW(RESULT_OK),
        CLI_RESULT_ROW(RESULT_NO_DRIVER),
        CLI_RESULT_ROW(RESULT_SOCKET_ERROR),
        CLI_RESULT_ROW(RESULT_CONNECT_TIMEOUT),
        CLI_RESULT_ROW(RESULT_SEND_ERROR),
        CLI_RESULT_ROW(RESULT_NO_RESPONSE),
        CLI_RESULT_ROW(RESULT_NOT_OPEN),
        CLI_RESULT_ROW(RESULT_BAD_ARGUMENT),
        CLI_RESULT_ROW(RESULT_BAD_RESPONSE),
        CLI_RESULT_ROW(RESULT_SHORT_RESPONSE),
        CLI_RESULT_ROW(RESULT_BAD_DEVICE),
        CLI_RESULT_ROW(RESULT_NOT_SUPPORTED),
        CLI_RESULT_ROW(RESULT_BAD_STATION_TYPE),
        CLI_RESULT_ROW(RESULT_BAD_MODULE),
        CLI_RESULT_ROW(RESULT_CONNECTION_CLOSED),
        CLI_RESULT_ROW(RESULT_COM_OPEN_ERROR),
        CLI_RESULT_ROW(RESULT_COM_SETUP_ERROR),
        CLI_RESULT_ROW(RESULT_COM_READ_ERROR),
        CLI_RESULT_ROW(RESULT_SUM_CHECK_ERROR),
        CLI_RESULT_ROW(RESULT_BUSY),
    };
#undef CLI_RESULT_ROW
    for (const auto& row : kNames) {
        if (row.value == code) {
            text.name = row.name;
            // This table holds no sentences, so each match gets the same general one, RESULT_OK
            // included.
            text.sentence = "the operation failed";
            return text;
        }
    }
    if ((code & 0x00FFFFFFu) == 0) {
        text.name = "RESULT_UNKNOWN";
        text.sentence = "a library code this tool does not know";
        return text;
    }
#endif
    text.controller = true;
    // Codes up to 0xFFFF print as four hex digits, larger ones as eight: 0x51 gives 0x0051,
    // 0x10000 gives 0x00010000.
    text.name = code <= 0xFFFFu ? format("controller end code 0x%04X", code)
                                : format("controller error code 0x%08X", code);
    return text;
}

}  // namespace cli
