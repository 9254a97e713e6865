/*
 * plcwire: host-side access to programmable logic controllers.
 *
 * Every function below is exported with C linkage. On 32-bit Windows the
 * calling convention is stdcall and the names are undecorated (plcwire.dll);
 * on Linux they are plain C functions of libplcwire.so.
 *
 * The first argument of every channel function is the channel index 0..7;
 * any other index is taken as channel 0.
 */
#ifndef PLCWIRE_H
#define PLCWIRE_H

#include <stdint.h>

/* Version of this header and of the library it declares; CMake's project version is the
 * source of these numbers and refuses to configure when they differ from it. */
#define PLCWIRE_VERSION_MAJOR 0
#define PLCWIRE_VERSION_MINOR 1
#define PLCWIRE_VERSION_PATCH 0
#define PLCWIRE_VERSION_STRING "0.1.0"
/* One comparable number: 10000 * major + 100 * minor + patch (0.1.0 is 100). */
#define PLCWIRE_VERSION_NUMBER \
    (PLCWIRE_VERSION_MAJOR * 10000 + PLCWIRE_VERSION_MINOR * 100 + PLCWIRE_VERSION_PATCH)

#if defined(_WIN32)
#define PLCWIRE_CALL __stdcall
#if defined(PLCWIRE_BUILDING)
#define PLCWIRE_API
#else
#define PLCWIRE_API __declspec(dllimport)
#endif
#else
#define PLCWIRE_CALL
#if defined(PLCWIRE_BUILDING)
#define PLCWIRE_API __attribute__((visibility("default")))
#else
#define PLCWIRE_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes: 0 success, 0xNN000000 library failures, 0xFFFFFFFF busy,
 * any other value the controller's own end or error code. The list, with a
 * name and a sentence for each code, is plcwire_result_codes.h. */
#include "plcwire_result_codes.h"

/* Controller families (PLCVender). */
#define VENDOR_MITSUBISHI 0
/* Family and protocol are two separate settings of a channel: the round-trip bench selects
   VENDOR_MITSUBISHI and PROTOCOL_MC_3E with one call each. */
#define VENDOR_OMRON 1
#define VENDOR_KEYENCE 2
#define VENDOR_YOKOGAWA 3

/* Protocol ids (Protocol); ids above 5 use the serial port. */
#define PROTOCOL_MC_1E 0
#define PROTOCOL_MC_3E 1
#define PROTOCOL_MC_4E 2
#define PROTOCOL_FINS_ETHERNET 3
#define PROTOCOL_KV_UPPER_LINK_ETHERNET 4
#define PROTOCOL_FA3_ETHERNET 5
/* The serial ids begin here. A new network protocol cannot just take the next number at the end,
   because the boundary between 5 and 6 decides which kind of port is used. */
#define PROTOCOL_MC_1C 6
#define PROTOCOL_MC_2C 7
#define PROTOCOL_MC_3C 8
#define PROTOCOL_MC_4C 9
#define PROTOCOL_FINS_HOST_LINK 10
#define PROTOCOL_KV_UPPER_LINK_SERIAL 11
#define PROTOCOL_KV_MC_SERIAL 12
#define PROTOCOL_KV_MC_SERIAL_CRLF 13
#define PROTOCOL_RESERVED 14

/* One record of the device list of the random operations. */
typedef struct PlcDeviceEntry {
    /* Three 32-bit fields at offsets 0, 4 and 8 give a record of 12 bytes without padding, the
       same for 32-bit and 64-bit callers; a list of 10 records is 120 bytes. Order and widths are
       part of the binary interface, so callers in other languages must declare the same layout. */
    int32_t deviceType;
    int32_t address;
    int32_t bitNumber;
} PlcDeviceEntry;

/* ---- general channel settings ---- */
PLCWIRE_API int32_t PLCWIRE_CALL getTimeout(int32_t channel);
/* Like the other setters it returns nothing, so a value that was not accepted cannot be reported
   here. The round-trip bench passes 2000, which is two seconds. */
PLCWIRE_API void PLCWIRE_CALL setTimeout(int32_t channel, int32_t milliseconds);
PLCWIRE_API int32_t PLCWIRE_CALL getPLCVender(int32_t channel);
/* The round-trip bench shows a working order: family, protocol, code, transport, address, port
   number and timeout are set first, and PLC_Open comes last. */
PLCWIRE_API void PLCWIRE_CALL setPLCVender(int32_t channel, int32_t vendor);
PLCWIRE_API int32_t PLCWIRE_CALL getProtocol(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setProtocol(int32_t channel, int32_t protocol);
PLCWIRE_API int32_t PLCWIRE_CALL getMCFormat(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setMCFormat(int32_t channel, int32_t format);
PLCWIRE_API int32_t PLCWIRE_CALL getIsUDP(int32_t channel);
/* The bench passes 1 for UDP and 0 for TCP. */
PLCWIRE_API void PLCWIRE_CALL setIsUDP(int32_t channel, int32_t flag);
PLCWIRE_API int32_t PLCWIRE_CALL getIsAscii(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setIsAscii(int32_t channel, int32_t flag);
PLCWIRE_API int32_t PLCWIRE_CALL getPortNumber(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setPortNumber(int32_t channel, int32_t port);
/* buffer must hold 21 bytes */
PLCWIRE_API void PLCWIRE_CALL getIPAddress(int32_t channel, char* buffer);
PLCWIRE_API void PLCWIRE_CALL setIPAddress(int32_t channel, const char* text);
/* buffer must hold 133 bytes */
PLCWIRE_API void PLCWIRE_CALL getBindAdapter(int32_t channel, char* buffer);
/* The getter's 133 bytes are one more than an entry of getAdapterNameList takes, so a buffer sized
   for one list entry is a byte short there. */
PLCWIRE_API void PLCWIRE_CALL setBindAdapter(int32_t channel, const char* text);
PLCWIRE_API int32_t PLCWIRE_CALL getBindPort(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setBindPort(int32_t channel, int32_t port);
PLCWIRE_API int32_t PLCWIRE_CALL getCOMPort(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setCOMPort(int32_t channel, int32_t port);
PLCWIRE_API int32_t PLCWIRE_CALL getBaudRate(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setBaudRate(int32_t channel, int32_t baud);
PLCWIRE_API int32_t PLCWIRE_CALL getParity(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setParity(int32_t channel, int32_t parity);
PLCWIRE_API int32_t PLCWIRE_CALL getDataBit(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setDataBit(int32_t channel, int32_t bits);
PLCWIRE_API int32_t PLCWIRE_CALL getStopBit(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setStopBit(int32_t channel, int32_t code);
PLCWIRE_API int32_t PLCWIRE_CALL getIsLogging(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setIsLogging(int32_t channel, int32_t flag);

/* ---- adapters, COM ports, state ---- */
PLCWIRE_API int32_t PLCWIRE_CALL getAdapterNumber(void);
/* buffer must hold 132 bytes per adapter counted by getAdapterNumber */
PLCWIRE_API void PLCWIRE_CALL getAdapterNameList(char* buffer);
/* The argument is a COM port number and not a channel index, so the rule that turns other indexes
   into channel 0 does not apply. */
PLCWIRE_API int32_t PLCWIRE_CALL getIsAvailableCOM(int32_t port);
/* The spelling is part of the exported name. Changing it would break programs that link to the
   function or look it up by name. */
PLCWIRE_API int32_t PLCWIRE_CALL GetLastProcesssingTime(int32_t channel);
PLCWIRE_API int32_t PLCWIRE_CALL PLC_IsOpen(int32_t channel);

/* ---- channel control and operations ---- */
PLCWIRE_API uint32_t PLCWIRE_CALL PLC_Open(int32_t channel);
/* The bench opens and closes channel 0 once per run within one process, so a closed channel has to
   be ready for another PLC_Open, also with a different transport. */
PLCWIRE_API uint32_t PLCWIRE_CALL PLC_Close(int32_t channel);
/* values needs room for count 16-bit words, or 2 * count bytes, and no argument tells the library
   how large it really is. The bench reads D100 with device type 9, address 100 and count 1 into a
   single uint16_t, and passes null for done because it needs only the result code. */
PLCWIRE_API uint32_t PLCWIRE_CALL PLC_ReadDeviceBlock(int32_t channel, int32_t deviceType,
                                                      int32_t address, int32_t count,
                                                      uint16_t* values, int32_t* done);
PLCWIRE_API uint32_t PLCWIRE_CALL PLC_WriteDeviceBlock(int32_t channel, int32_t deviceType,
                                                       int32_t address, int32_t count,
                                                       const uint16_t* values, int32_t* done);
PLCWIRE_API uint32_t PLCWIRE_CALL PLC_SetBitDevice(int32_t channel, int32_t deviceType,
                                                   int32_t address, int32_t bit);
PLCWIRE_API uint32_t PLCWIRE_CALL PLC_ResetBitDevice(int32_t channel, int32_t deviceType,
                                                     int32_t address, int32_t bit);
/* Repeating this call is not neutral as it is for set and reset: if the first request took effect
   and only its answer was lost, a second one turns the bit back. */
PLCWIRE_API uint32_t PLCWIRE_CALL PLC_ReverseBitDevice(int32_t channel, int32_t deviceType,
                                                       int32_t address, int32_t bit);
/* One count covers both arrays, so list must hold count records and values count words. */
PLCWIRE_API uint32_t PLCWIRE_CALL PLC_ReadDeviceRandom(int32_t channel,
                                                       const PlcDeviceEntry* list,
                                                       int32_t count, uint16_t* values,
                                                       int32_t* done);
PLCWIRE_API uint32_t PLCWIRE_CALL PLC_WriteDeviceRandom(int32_t channel,
                                                        const PlcDeviceEntry* list,
                                                        int32_t count, const uint16_t* values,
                                                        int32_t* done);
/* Five int32_t arguments stand in a row, so the compiler will not notice a swapped selector,
   module number, start or count. */
PLCWIRE_API uint32_t PLCWIRE_CALL PLC_ReadBuffer(int32_t channel, int32_t moduleSelector,
                                                 int32_t moduleNumber, int32_t start,
                                                 int32_t count, uint16_t* values, int32_t* done);
PLCWIRE_API uint32_t PLCWIRE_CALL PLC_WriteBuffer(int32_t channel, int32_t moduleSelector,
                                                  int32_t moduleNumber, int32_t start,
                                                  int32_t count, const uint16_t* values,
                                                  int32_t* done);
/* name: 16 bytes, not terminated; either pointer may be null, not both */
PLCWIRE_API uint32_t PLCWIRE_CALL PLC_GetCpuType(int32_t channel, char* name, uint16_t* code);

/* ---- MC protocol settings ---- */
PLCWIRE_API int32_t PLCWIRE_CALL getAccessStnType(int32_t channel);
/* The bench opens a 3E channel without calling any setter of this group, so it depends on the
   values a channel starts with; changing those would change its requests. */
PLCWIRE_API void PLCWIRE_CALL setAccessStnType(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getNetworkNumber(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setNetworkNumber(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getPCNumber(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setPCNumber(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getRequestIONo(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setRequestIONo(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getRequestStnNo(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setRequestStnNo(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getCpuWatchTimer(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setCpuWatchTimer(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getStnNoC24(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setStnNoC24(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getNoSumCheckFlag(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setNoSumCheckFlag(int32_t channel, int32_t value);

/* ---- FINS settings ---- */
PLCWIRE_API int32_t PLCWIRE_CALL getGCT(int32_t channel);
/* In a FINS header each field from GCT to SA2 takes one byte, so the wire can carry only 0..255
   although the parameters are 32 bits wide. */
PLCWIRE_API void PLCWIRE_CALL setGCT(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getDNA(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setDNA(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getDA1(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setDA1(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getDA2(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setDA2(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getSNA(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setSNA(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getSA1(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setSA1(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getSA2(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setSA2(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getUnitNumber(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setUnitNumber(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getResponseWaitTime(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setResponseWaitTime(int32_t channel, int32_t value);

/* ---- FA-M3 settings ---- */
PLCWIRE_API int32_t PLCWIRE_CALL getCPUNumber(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setCPUNumber(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getStationNo(int32_t channel);
PLCWIRE_API void PLCWIRE_CALL setStationNo(int32_t channel, int32_t value);
PLCWIRE_API int32_t PLCWIRE_CALL getWaitTimer(int32_t channel);
/* Separate from setTimeout and setCpuWatchTimer, which have getters of their own. No unit is
   stated here, so do not assume the milliseconds of setTimeout. */
PLCWIRE_API void PLCWIRE_CALL setWaitTimer(int32_t channel, int32_t value);

#ifdef __cplusplus
}
#endif

#endif /* PLCWIRE_H */
