/*
 * Gives each library result code its name and a plain sentence, and finds the entry for a given
 * number. The lookup walks the constant table from the front and hands back a pointer into the
 * table itself, so the caller has nothing to free and the pointer stays valid while the library is
 * loaded. The row count is derived from the table, so a new row reaches both the lookup and the
 * count without another edit.
 */
#include "core/result_codes.h"

#include "plcwire.h"

// Keep the rows in value order, as the header promises to readers of the table; the lookup
// compares every row in turn and does not depend on the order.
const ResultCodeInfo kResultCodes[] = {
    {RESULT_OK, "RESULT_OK", "success"},
    {RESULT_NO_DRIVER, "RESULT_NO_DRIVER", "no driver for the channel's vendor and protocol"},
    {RESULT_SOCKET_ERROR, "RESULT_SOCKET_ERROR",
     "the socket library could not be started or the socket could not be created"},
    {RESULT_CONNECT_TIMEOUT, "RESULT_CONNECT_TIMEOUT",
     "the TCP connection was not established within the time-out"},
    {RESULT_SEND_ERROR, "RESULT_SEND_ERROR", "sending the request failed"},
    {RESULT_NO_RESPONSE, "RESULT_NO_RESPONSE", "no answer arrived within the time-out"},
    {RESULT_NOT_OPEN, "RESULT_NOT_OPEN", "the channel is not open"},
    {RESULT_BAD_ARGUMENT, "RESULT_BAD_ARGUMENT", "an argument is invalid"},
    {RESULT_BAD_RESPONSE, "RESULT_BAD_RESPONSE", "the answer does not fit the request"},
    {RESULT_SHORT_RESPONSE, "RESULT_SHORT_RESPONSE",
     "the answer is incomplete or carries fewer data than asked for"},
    {RESULT_BAD_DEVICE, "RESULT_BAD_DEVICE",
     "the device type is out of range or not available with this frame or protocol"},
    {RESULT_NOT_SUPPORTED, "RESULT_NOT_SUPPORTED",
     "the channel's driver does not offer this operation"},
    {RESULT_BAD_STATION_TYPE, "RESULT_BAD_STATION_TYPE",
     "the operation is not possible with the configured access station type"},
    {RESULT_BAD_MODULE, "RESULT_BAD_MODULE",
     "the buffer-memory module selector is neither -1 nor a valid index"},
    {RESULT_CONNECTION_CLOSED, "RESULT_CONNECTION_CLOSED",
     "the controller sent an error notification and the channel was closed"},
    {RESULT_COM_OPEN_ERROR, "RESULT_COM_OPEN_ERROR", "the COM port does not exist or is in use"},
    {RESULT_COM_SETUP_ERROR, "RESULT_COM_SETUP_ERROR",
     "the COM port's line settings could not be read or applied"},
    {RESULT_COM_READ_ERROR, "RESULT_COM_READ_ERROR", "reading from the COM port failed"},
    {RESULT_SUM_CHECK_ERROR, "RESULT_SUM_CHECK_ERROR",
     "the check code of a serial answer is wrong"},
    {RESULT_BUSY, "RESULT_BUSY", "another operation is running on the channel"},
};
// Code that sees only the header knows the array without its length, so it needs this count to
// walk the table.
const int kResultCodeCount = sizeof kResultCodes / sizeof kResultCodes[0];

const ResultCodeInfo* findResultCode(std::uint32_t value) {
    for (const ResultCodeInfo& info : kResultCodes) {
        if (info.value == value) return &info;
    }
    return nullptr;
}
