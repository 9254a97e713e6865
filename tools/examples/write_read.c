/* Writes D100..D102 of a controller speaking MC 3E binary frames over UDP, reads them
 * back and prints them.
 *
 *   cc -I include tools/examples/write_read.c -L build/native -lplcwire \
 *       -Wl,-rpath,"$PWD/build/native" -o write_read
 *   ./write_read 127.0.0.1 5000
 */
#include <stdio.h>
#include <stdlib.h>

#include "plcwire.h"

#define DEVICE_D 9 /* MC device type of the data registers */

int main(int argc, char** argv) {
    const char* ip = argc > 1 ? argv[1] : "127.0.0.1";
    int port = argc > 2 ? atoi(argv[2]) : 5000;
    const int32_t channel = 0;

    setPLCVender(channel, VENDOR_MITSUBISHI);
    setProtocol(channel, PROTOCOL_MC_3E);
    setIsUDP(channel, 1);
    setIsAscii(channel, 0);
    setIPAddress(channel, ip);
    setPortNumber(channel, port);
    setTimeout(channel, 2000);

    uint32_t result = PLC_Open(channel);
    if (result != RESULT_OK) {
        fprintf(stderr, "open failed: 0x%08X\n", (unsigned)result);
        return 1;
    }
    uint16_t values[3] = {1234, 5678, 9012};
    int32_t done = 0;
    result = PLC_WriteDeviceBlock(channel, DEVICE_D, 100, 3, values, &done);
    if (result == RESULT_OK) {
        values[0] = values[1] = values[2] = 0;
        result = PLC_ReadDeviceBlock(channel, DEVICE_D, 100, 3, values, &done);
    }
    PLC_Close(channel);
    if (result != RESULT_OK) {
        fprintf(stderr, "failed: 0x%08X after %d words\n", (unsigned)result, (int)done);
        return 1;
    }
    for (int i = 0; i < 3; ++i) printf("D%d = %u\n", 100 + i, (unsigned)values[i]);
    return 0;
}
