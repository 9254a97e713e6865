/* A host as users write one: reads D100 and D101 of an MC 3E binary controller over UDP
 * and prints them, built against an installed or embedded plcwire.
 *
 *   read_words IP PORT
 */
#include <plcwire.h>
#include <plcwire_devices.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: read_words IP PORT\n");
        return 2;
    }
    setPLCVender(0, VENDOR_MITSUBISHI);
    setProtocol(0, PROTOCOL_MC_3E);
    setIsUDP(0, 1);
    setIPAddress(0, argv[1]);
    setPortNumber(0, atoi(argv[2]));
    setTimeout(0, 3000);
    uint32_t result = PLC_Open(0);
    uint16_t values[2] = {0, 0};
    int32_t done = 0;
    if (result == RESULT_OK) result = PLC_ReadDeviceBlock(0, PLCWIRE_MC_D, 100, 2, values, &done);
    PLC_Close(0);
    if (result != RESULT_OK) {
        fprintf(stderr, "read failed: 0x%08X\n", (unsigned)result);
        return 1;
    }
    printf("plcwire %s: D100=%u D101=%u\n", PLCWIRE_VERSION_STRING, (unsigned)values[0],
           (unsigned)values[1]);
    return 0;
}
