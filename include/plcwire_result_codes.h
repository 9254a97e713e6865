/*
 * plcwire: the library's result codes, one row per code: its constant, and through
 * PLCWIRE_RESULT_CODE(name, sentence) its name and a sentence in plain words.
 *
 * plcwire.h includes this list for the constants. A program that wants the names and
 * sentences as a table defines PLCWIRE_RESULT_CODE before including it again, e.g.
 *
 *   #define PLCWIRE_RESULT_CODE(name, text) {name, #name, text},
 *   #include "plcwire_result_codes.h"
 *
 * The file has no include guard on purpose; the constants it repeats are identical.
 * 0 is success, 0xNN000000 library failures, 0xFFFFFFFF busy; any other value an
 * operation returns is the controller's own end or error code.
 */
#ifndef PLCWIRE_RESULT_CODE
#define PLCWIRE_RESULT_CODE(name, text)
#define PLCWIRE_RESULT_CODE_LOCAL
#endif

#define RESULT_OK 0x00000000u
PLCWIRE_RESULT_CODE(RESULT_OK, "success")
#define RESULT_NO_DRIVER 0x01000000u
PLCWIRE_RESULT_CODE(RESULT_NO_DRIVER, "no driver for the channel's vendor and protocol")
#define RESULT_SOCKET_ERROR 0x02000000u
PLCWIRE_RESULT_CODE(RESULT_SOCKET_ERROR,
                    "the socket library could not be started or the socket could not be created")
#define RESULT_CONNECT_TIMEOUT 0x03000000u
PLCWIRE_RESULT_CODE(RESULT_CONNECT_TIMEOUT,
                    "the TCP connection was not established within the time-out")
#define RESULT_SEND_ERROR 0x04000000u
PLCWIRE_RESULT_CODE(RESULT_SEND_ERROR, "sending the request failed")
#define RESULT_NO_RESPONSE 0x05000000u
PLCWIRE_RESULT_CODE(RESULT_NO_RESPONSE, "no answer arrived within the time-out")
#define RESULT_NOT_OPEN 0x06000000u
PLCWIRE_RESULT_CODE(RESULT_NOT_OPEN, "the channel is not open")
#define RESULT_BAD_ARGUMENT 0x07000000u
PLCWIRE_RESULT_CODE(RESULT_BAD_ARGUMENT, "an argument is invalid")
#define RESULT_BAD_RESPONSE 0x08000000u
PLCWIRE_RESULT_CODE(RESULT_BAD_RESPONSE, "the answer does not fit the request")
#define RESULT_SHORT_RESPONSE 0x09000000u
PLCWIRE_RESULT_CODE(RESULT_SHORT_RESPONSE,
                    "the answer is incomplete or carries fewer data than asked for")
#define RESULT_BAD_DEVICE 0x0A000000u
PLCWIRE_RESULT_CODE(RESULT_BAD_DEVICE,
                    "the device type is out of range or not available with this frame or protocol")
#define RESULT_NOT_SUPPORTED 0x0B000000u
PLCWIRE_RESULT_CODE(RESULT_NOT_SUPPORTED, "the channel's driver does not offer this operation")
#define RESULT_BAD_STATION_TYPE 0x0C000000u
PLCWIRE_RESULT_CODE(RESULT_BAD_STATION_TYPE,
                    "the operation is not possible with the configured access station type")
#define RESULT_BAD_MODULE 0x0D000000u
PLCWIRE_RESULT_CODE(RESULT_BAD_MODULE,
                    "the buffer-memory module selector is neither -1 nor a valid index")
#define RESULT_CONNECTION_CLOSED 0x0E000000u
PLCWIRE_RESULT_CODE(RESULT_CONNECTION_CLOSED,
                    "the controller sent an error notification and the channel was closed")
#define RESULT_COM_OPEN_ERROR 0x10000000u
PLCWIRE_RESULT_CODE(RESULT_COM_OPEN_ERROR, "the COM port does not exist or is in use")
#define RESULT_COM_SETUP_ERROR 0x11000000u
PLCWIRE_RESULT_CODE(RESULT_COM_SETUP_ERROR,
                    "the COM port's line settings could not be read or applied")
#define RESULT_COM_READ_ERROR 0x13000000u
PLCWIRE_RESULT_CODE(RESULT_COM_READ_ERROR, "reading from the COM port failed")
#define RESULT_SUM_CHECK_ERROR 0x14000000u
PLCWIRE_RESULT_CODE(RESULT_SUM_CHECK_ERROR, "the check code of a serial answer is wrong")
#define RESULT_BUSY 0xFFFFFFFFu
PLCWIRE_RESULT_CODE(RESULT_BUSY, "another operation is running on the channel")

#ifdef PLCWIRE_RESULT_CODE_LOCAL
#undef PLCWIRE_RESULT_CODE
#undef PLCWIRE_RESULT_CODE_LOCAL
#endif
