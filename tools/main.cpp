// plcwire: a command-line host for the plcwire library.
#include <cstdio>
#include <cstring>

#include "cli.h"

namespace cli {

void printUsage() {
    std::fputs(
        R"(usage: plcwire [OPTIONS] COMMAND [ARGUMENTS]

Commands:
  read DEVICE [COUNT]            read COUNT values (words; FINS bit areas: bits) from DEVICE on
  write DEVICE VALUE...          write values from DEVICE on
  set|reset|invert DEVICE [BIT]  change one bit (a bit device, or bit BIT of a word)
  random-read DEVICE...          read one value at each device
  random-write DEVICE=VALUE...   write one value at each device
  buffer-read MODULE IO START COUNT      read words of a module's buffer memory (MC)
  buffer-write MODULE IO START VALUE...  write words of a module's buffer memory (MC)
                                 MODULE: -1 or a module table index; IO: the module I/O number
  cpu                            the controller's CPU model (MC)
  watch DEVICE [COUNT]           read again every --interval ms and show changes, until ^C;
                                 over TCP a lost connection is closed, reopened and resumed
  adapters                       the network adapters, as --bind takes them
  ports                          the COM ports that can be opened now
  demo                           simulated controllers in this process: a short session each

Devices:
  MC     D100  M0  X1F Y20 B0A W1F SB0 SW0 DX0 DY0 ZR12345 (numbered in hexadecimal)
         SM SD L F V TS TC TN SS SC SN CS CC CN S Z R (decimal); D100.F is bit F of D100
  FINS   D100 (or DM100)  CIO10  W3  H5  A20  T5 (TIM)  C5 (CNT)  EM100  E0_100 .. E18_100
         word addresses; a bit area is named by word and bit: CIO10.03 is bit 3 of CIO10,
         so 'read CIO10.00 32' reads 32 bits from CIO10.00 and 'set W3.15' sets one bit
  FA-M3  D100  Y201  M35  X201  I E TU CU L (bit devices)  B F R V Z W TS TP TI CS CP CI
         (word devices), decimal numbers; D100.3 is bit 3 of D100
  KV     DM100 EM FM ZF TM Z TC TS CC CS AT CM VM T C CTH CTC (decimal), W B VB (hexadecimal),
         R MR LR CR as channel and bit 00..15 (R1015); B1F0, MR100; DM100.H is the word DM100,
         DM100.F bit F of it; relays move as words of one channel: 'read R1000 2' is R1000..R1115
  KV through MC (kv-mc3e, kv-mc4e, kv-mc1c): DM100 EM100 FM TC CC CM T C MR LR (decimal),
         R1F0 B W CR (hexadecimal), ZF (hexadecimal over 3E/4E, decimal over 1C); DM100.F is
         bit F of a word; relays move as words of 16: 'read MR0 2' reads MR0..MR31
  any    TYPE:ADDRESS[.BIT] with the library's numeric device type, e.g. 9:100 or 106:100
  Values: -32768..65535, 0x0..0xFFFF or 0b...; MC and FA-M3 bit devices move as words of
  16 bits.

Connection (each option is one setting of the channel; unset settings keep the defaults):
  --vendor mitsubishi|omron|keyence|yokogawa   (implied by --protocol)
  --protocol 1e|3e|4e|fins|kv-link|fa3|1c|2c|3c|4c|hostlink|kv-link-serial|kv-mc-serial|
             kv-mc-serial-crlf                 (implied by --vendor: 3e, fins, kv-link, fa3)
             kv                                (KV upper link: kv-link, kv-link-serial with --com)
             kv-mc3e|kv-mc4e|kv-mc1c           (KV controllers through MC frames: vendor keyence)
  --ip ADDRESS  --port N  --udp|--tcp  --ascii|--binary  --timeout MS
  --bind ADDRESS|ADAPTER  --bind-port N
  --com N  --baud N  --parity none|odd|even|mark|space  --data-bits 5..8  --stop-bits 1|1.5|2
  --frame 1e|3e|4e|1c|2c|3c|4c       MC frame (as --protocol); 1c..4c read ASCII unless
                                     --format 5 (binary) or --binary
  --format 1..5                      MC serial format
  --access-stn-type 0..2 --network N --pc N --request-io N --request-stn N
  --cpu-watch-timer N --mc-station N --no-sum-check      MC routing
  --gct 2|7 --dna N --da1 N --da2 N --sna N --sa1 N --sa2 N --unit-number N
  --response-wait N                                      FINS routing
  --cpu 1..4 (or --cpu-number) --fa3-station N --wait-timer N      FA-M3
  --log                              write every frame to the channel's hourly log file
  --channel 0..7

Values (read, write):
  --signed          words as signed numbers -32768..32767
  --dword           32-bit integers in two words, the low word at the lower address
  --float           32-bit floating-point numbers in two words, the low word first
  --string N        text of N characters, two per word (FINS: high byte first, others low)

Output:
  --json            one JSON object per result (watch: one per change); usage errors too
  --verbose         each operation's time as the library measured it
  --version         the version of plcwire
  --interval MS     watch: time between reads (1000)
  --rounds N        watch: stop after N reads

Exit status: 0 success, 1 an operation failed, 2 bad usage.
)",
        stdout);
}

}  // namespace cli

int main(int argc, char** argv) {
    cli::Options options;
    std::vector<std::string> words;
    std::string error;
    if (!cli::parseOptions(argc, argv, options, words, error)) {
        // The line may be wrong after --json or before it: a JSON reader gets its object.
        for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
            if (std::strcmp(argv[i], "--json") == 0) cli::setJsonUsage(true);
        }
        return cli::usageError(error);
    }
    return cli::runCommand(options, words);
}
