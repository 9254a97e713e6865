/*
 * plcwire device types: the numbers passed as the device-type argument of the block, bit
 * and random operations, one set per controller family. Macros only, usable from C, C++
 * and resource compilers. docs/devices.md gives each type's kind (bit or word) and its
 * numbering.
 */
#ifndef PLCWIRE_DEVICES_H
#define PLCWIRE_DEVICES_H

/* ---- MC protocol (vendor 0; also the MC serial driver). Hexadecimal-numbered: X Y B W
 * SB SW DX DY ZR. Bit devices move as words of 16 devices in block transfers. ---- */
#define PLCWIRE_MC_SM 0 /* bit, decimal */
#define PLCWIRE_MC_SD 1 /* word, decimal */
#define PLCWIRE_MC_X 2 /* bit, hexadecimal */
#define PLCWIRE_MC_Y 3 /* bit, hexadecimal */
#define PLCWIRE_MC_M 4 /* bit, decimal */
#define PLCWIRE_MC_L 5 /* bit, decimal */
#define PLCWIRE_MC_F 6 /* bit, decimal */
#define PLCWIRE_MC_V 7 /* bit, decimal */
#define PLCWIRE_MC_B 8 /* bit, hexadecimal */
#define PLCWIRE_MC_D 9 /* word, decimal */
#define PLCWIRE_MC_W 10 /* word, hexadecimal */
#define PLCWIRE_MC_TS 11 /* bit, decimal */
#define PLCWIRE_MC_TC 12 /* bit, decimal */
#define PLCWIRE_MC_TN 13 /* word, decimal */
#define PLCWIRE_MC_SS 14 /* bit, decimal */
#define PLCWIRE_MC_SC 15 /* bit, decimal */
#define PLCWIRE_MC_SN 16 /* word, decimal */
#define PLCWIRE_MC_CS 17 /* bit, decimal */
#define PLCWIRE_MC_CC 18 /* bit, decimal */
#define PLCWIRE_MC_CN 19 /* word, decimal */
#define PLCWIRE_MC_SB 20 /* bit, hexadecimal */
#define PLCWIRE_MC_SW 21 /* word, hexadecimal */
#define PLCWIRE_MC_S 22 /* bit, decimal */
#define PLCWIRE_MC_DX 23 /* bit, hexadecimal */
#define PLCWIRE_MC_DY 24 /* bit, hexadecimal */
#define PLCWIRE_MC_Z 25 /* word, decimal */
#define PLCWIRE_MC_R 26 /* word, decimal */
#define PLCWIRE_MC_ZR 27 /* word, hexadecimal */

/* ---- FINS (vendor 1). Bit type t and word type t + 100 address the same memory: the word
 * at the address, and with a bit number one bit of it. ---- */
#define PLCWIRE_FINS_CIO_BIT 0 /* CIO area, bits */
#define PLCWIRE_FINS_CIO 100 /* CIO area, words */
#define PLCWIRE_FINS_W_BIT 1 /* work area, bits */
#define PLCWIRE_FINS_W 101 /* work area, words */
#define PLCWIRE_FINS_H_BIT 2 /* holding area, bits */
#define PLCWIRE_FINS_H 102 /* holding area, words */
#define PLCWIRE_FINS_A_BIT 3 /* auxiliary area, bits */
#define PLCWIRE_FINS_A 103 /* auxiliary area, words */
#define PLCWIRE_FINS_TIM_BIT 4 /* timers (completion flags / present values), bits */
#define PLCWIRE_FINS_TIM 104 /* timers (completion flags / present values), words */
#define PLCWIRE_FINS_CNT_BIT 5 /* counters (completion flags / present values; address bit 15 set), bits */
#define PLCWIRE_FINS_CNT 105 /* counters (completion flags / present values; address bit 15 set), words */
#define PLCWIRE_FINS_DM_BIT 6 /* data memory, bits */
#define PLCWIRE_FINS_DM 106 /* data memory, words */
#define PLCWIRE_FINS_EM_BIT 7 /* extended memory, current bank, bits */
#define PLCWIRE_FINS_EM 107 /* extended memory, current bank, words */
/* Extended memory bank 0x00..0x18: bits and words. */
#define PLCWIRE_FINS_EM_BANK_BIT(bank) ((bank) < 0x10 ? 8 + (bank) : 24 + ((bank) - 0x10))
#define PLCWIRE_FINS_EM_BANK(bank) ((bank) < 0x10 ? 108 + (bank) : 124 + ((bank) - 0x10))
#define PLCWIRE_FINS_EM_BANK_COUNT 25

/* ---- FA-M3 personal-computer link (vendor 3). Types 0..7 are bit devices, 8..20 word
 * devices; addresses start at 1. ---- */
#define PLCWIRE_FA3_X 0 /* bit */
#define PLCWIRE_FA3_Y 1 /* bit */
#define PLCWIRE_FA3_I 2 /* bit */
#define PLCWIRE_FA3_E 3 /* bit */
#define PLCWIRE_FA3_M 4 /* bit */
#define PLCWIRE_FA3_TU 5 /* bit */
#define PLCWIRE_FA3_CU 6 /* bit */
#define PLCWIRE_FA3_L 7 /* bit */
#define PLCWIRE_FA3_D 8 /* word */
#define PLCWIRE_FA3_B 9 /* word */
#define PLCWIRE_FA3_F 10 /* word */
#define PLCWIRE_FA3_R 11 /* word */
#define PLCWIRE_FA3_V 12 /* word */
#define PLCWIRE_FA3_Z 13 /* word */
#define PLCWIRE_FA3_W 14 /* word */
#define PLCWIRE_FA3_TS 15 /* word */
#define PLCWIRE_FA3_TP 16 /* word */
#define PLCWIRE_FA3_TI 17 /* word */
#define PLCWIRE_FA3_CS 18 /* word */
#define PLCWIRE_FA3_CP 19 /* word */
#define PLCWIRE_FA3_CI 20 /* word */

/* ---- KV upper link (vendor 2; also the KV MC drivers, which refuse some types). Types
 * 0..5 are relay (bit) devices; B, VB and W are numbered in hexadecimal. ---- */
#define PLCWIRE_KV_R 0
#define PLCWIRE_KV_B 1
#define PLCWIRE_KV_MR 2
#define PLCWIRE_KV_LR 3
#define PLCWIRE_KV_CR 4
#define PLCWIRE_KV_VB 5
#define PLCWIRE_KV_DM 6
#define PLCWIRE_KV_EM 7
#define PLCWIRE_KV_FM 8
#define PLCWIRE_KV_ZF 9
#define PLCWIRE_KV_W 10
#define PLCWIRE_KV_TM 11
#define PLCWIRE_KV_Z 12
#define PLCWIRE_KV_T 13
#define PLCWIRE_KV_TC 14
#define PLCWIRE_KV_TS 15
#define PLCWIRE_KV_C 16
#define PLCWIRE_KV_CC 17
#define PLCWIRE_KV_CS 18
#define PLCWIRE_KV_CTH_CONTACT 19
#define PLCWIRE_KV_CTH_VALUE1 20
#define PLCWIRE_KV_CTH_VALUE2 21
#define PLCWIRE_KV_CTC_CONTACT 22
#define PLCWIRE_KV_CTC_VALUE1 23
#define PLCWIRE_KV_CTC_VALUE2 24
#define PLCWIRE_KV_AT 25
#define PLCWIRE_KV_CM 26
#define PLCWIRE_KV_VM 27

#endif /* PLCWIRE_DEVICES_H */
