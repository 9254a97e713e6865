// plcwire for .NET: P/Invoke declarations of every export of plcwire.h (class Native) and
// a small typed client (class PlcChannel) that raises PlcwireException on failure.
//
// The library is plcwire.dll on Windows (x86 or x64 beside the program, matching its
// bitness) and libplcwire.so on Linux under Mono or .NET. Exports are stdcall with
// undecorated names; text is 8-bit ANSI; word arrays are ushort[].
//
// Writes change a running controller's memory and can move machinery: try programs
// against plcwire-sim first.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace PlcWire
{
    /// <summary>One record of the device list of the random operations.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct PlcDeviceEntry
    {
        public int DeviceType;
        public int Address;
        public int BitNumber;

        public PlcDeviceEntry(int deviceType, int address, int bitNumber = 0)
        {
            DeviceType = deviceType;
            Address = address;
            BitNumber = bitNumber;
        }
    }

    /// <summary>The exports of plcwire.h, one to one.</summary>
    public static class Native
    {
        public const string Library = "plcwire";

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getTimeout(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setTimeout(int channel, int milliseconds);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getPLCVender(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setPLCVender(int channel, int vendor);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getProtocol(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setProtocol(int channel, int protocol);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getMCFormat(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setMCFormat(int channel, int format);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getIsUDP(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setIsUDP(int channel, int flag);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getIsAscii(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setIsAscii(int channel, int flag);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getPortNumber(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setPortNumber(int channel, int port);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void getIPAddress(int channel, StringBuilder buffer);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setIPAddress(int channel, string text);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void getBindAdapter(int channel, StringBuilder buffer);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setBindAdapter(int channel, string text);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getBindPort(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setBindPort(int channel, int port);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getCOMPort(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setCOMPort(int channel, int port);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getBaudRate(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setBaudRate(int channel, int baud);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getParity(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setParity(int channel, int parity);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getDataBit(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setDataBit(int channel, int bits);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getStopBit(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setStopBit(int channel, int code);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getIsLogging(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setIsLogging(int channel, int flag);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getAdapterNumber();

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void getAdapterNameList(StringBuilder buffer);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getIsAvailableCOM(int port);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int GetLastProcesssingTime(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int PLC_IsOpen(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint PLC_Open(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint PLC_Close(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint PLC_ReadDeviceBlock(int channel, int deviceType, int address, int count, [Out] ushort[] values, out int done);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint PLC_WriteDeviceBlock(int channel, int deviceType, int address, int count, [In] ushort[] values, out int done);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint PLC_SetBitDevice(int channel, int deviceType, int address, int bit);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint PLC_ResetBitDevice(int channel, int deviceType, int address, int bit);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint PLC_ReverseBitDevice(int channel, int deviceType, int address, int bit);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint PLC_ReadDeviceRandom(int channel, [In] PlcDeviceEntry[] list, int count, [Out] ushort[] values, out int done);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint PLC_WriteDeviceRandom(int channel, [In] PlcDeviceEntry[] list, int count, [In] ushort[] values, out int done);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint PLC_ReadBuffer(int channel, int moduleSelector, int moduleNumber, int start, int count, [Out] ushort[] values, out int done);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint PLC_WriteBuffer(int channel, int moduleSelector, int moduleNumber, int start, int count, [In] ushort[] values, out int done);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint PLC_GetCpuType(int channel, [Out] byte[] name, out ushort code);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getAccessStnType(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setAccessStnType(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getNetworkNumber(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setNetworkNumber(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getPCNumber(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setPCNumber(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getRequestIONo(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setRequestIONo(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getRequestStnNo(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setRequestStnNo(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getCpuWatchTimer(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setCpuWatchTimer(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getStnNoC24(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setStnNoC24(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getNoSumCheckFlag(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setNoSumCheckFlag(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getGCT(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setGCT(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getDNA(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setDNA(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getDA1(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setDA1(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getDA2(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setDA2(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getSNA(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setSNA(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getSA1(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setSA1(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getSA2(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setSA2(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getUnitNumber(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setUnitNumber(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getResponseWaitTime(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setResponseWaitTime(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getCPUNumber(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setCPUNumber(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getStationNo(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setStationNo(int channel, int value);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern int getWaitTimer(int channel);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern void setWaitTimer(int channel, int value);
    }

    /// <summary>Result codes of the library (plcwire.h) and their sentences.</summary>
    public static class Results
    {
        public const uint RESULT_OK = 0x00000000;
        public const uint RESULT_NO_DRIVER = 0x01000000;
        public const uint RESULT_SOCKET_ERROR = 0x02000000;
        public const uint RESULT_CONNECT_TIMEOUT = 0x03000000;
        public const uint RESULT_SEND_ERROR = 0x04000000;
        public const uint RESULT_NO_RESPONSE = 0x05000000;
        public const uint RESULT_NOT_OPEN = 0x06000000;
        public const uint RESULT_BAD_ARGUMENT = 0x07000000;
        public const uint RESULT_BAD_RESPONSE = 0x08000000;
        public const uint RESULT_SHORT_RESPONSE = 0x09000000;
        public const uint RESULT_BAD_DEVICE = 0x0A000000;
        public const uint RESULT_NOT_SUPPORTED = 0x0B000000;
        public const uint RESULT_BAD_STATION_TYPE = 0x0C000000;
        public const uint RESULT_BAD_MODULE = 0x0D000000;
        public const uint RESULT_CONNECTION_CLOSED = 0x0E000000;
        public const uint RESULT_COM_OPEN_ERROR = 0x10000000;
        public const uint RESULT_COM_SETUP_ERROR = 0x11000000;
        public const uint RESULT_COM_READ_ERROR = 0x13000000;
        public const uint RESULT_SUM_CHECK_ERROR = 0x14000000;
        public const uint RESULT_BUSY = 0xFFFFFFFF;

        /// <summary>Name and sentence of a code; a controller's own code is named as such.</summary>
        public static void Describe(uint code, out string name, out string sentence)
        {
            switch (code)
            {
                case RESULT_OK: name = "RESULT_OK"; sentence = "success"; return;
                case RESULT_NO_DRIVER: name = "RESULT_NO_DRIVER"; sentence = "no driver for the channel's vendor and protocol"; return;
                case RESULT_SOCKET_ERROR: name = "RESULT_SOCKET_ERROR"; sentence = "the socket library could not be started or the socket could not be created"; return;
                case RESULT_CONNECT_TIMEOUT: name = "RESULT_CONNECT_TIMEOUT"; sentence = "the TCP connection was not established within the time-out"; return;
                case RESULT_SEND_ERROR: name = "RESULT_SEND_ERROR"; sentence = "sending the request failed"; return;
                case RESULT_NO_RESPONSE: name = "RESULT_NO_RESPONSE"; sentence = "no answer arrived within the time-out"; return;
                case RESULT_NOT_OPEN: name = "RESULT_NOT_OPEN"; sentence = "the channel is not open"; return;
                case RESULT_BAD_ARGUMENT: name = "RESULT_BAD_ARGUMENT"; sentence = "an argument is invalid"; return;
                case RESULT_BAD_RESPONSE: name = "RESULT_BAD_RESPONSE"; sentence = "the answer does not fit the request"; return;
                case RESULT_SHORT_RESPONSE: name = "RESULT_SHORT_RESPONSE"; sentence = "the answer is incomplete or carries fewer data than asked for"; return;
                case RESULT_BAD_DEVICE: name = "RESULT_BAD_DEVICE"; sentence = "the device type is out of range or not available with this frame or protocol"; return;
                case RESULT_NOT_SUPPORTED: name = "RESULT_NOT_SUPPORTED"; sentence = "the channel's driver does not offer this operation"; return;
                case RESULT_BAD_STATION_TYPE: name = "RESULT_BAD_STATION_TYPE"; sentence = "the operation is not possible with the configured access station type"; return;
                case RESULT_BAD_MODULE: name = "RESULT_BAD_MODULE"; sentence = "the buffer-memory module selector is neither -1 nor a valid index"; return;
                case RESULT_CONNECTION_CLOSED: name = "RESULT_CONNECTION_CLOSED"; sentence = "the controller sent an error notification and the channel was closed"; return;
                case RESULT_COM_OPEN_ERROR: name = "RESULT_COM_OPEN_ERROR"; sentence = "the COM port does not exist or is in use"; return;
                case RESULT_COM_SETUP_ERROR: name = "RESULT_COM_SETUP_ERROR"; sentence = "the COM port's line settings could not be read or applied"; return;
                case RESULT_COM_READ_ERROR: name = "RESULT_COM_READ_ERROR"; sentence = "reading from the COM port failed"; return;
                case RESULT_SUM_CHECK_ERROR: name = "RESULT_SUM_CHECK_ERROR"; sentence = "the check code of a serial answer is wrong"; return;
                case RESULT_BUSY: name = "RESULT_BUSY"; sentence = "another operation is running on the channel"; return;
            }
            if ((code & 0x00FFFFFF) == 0)
            {
                name = "RESULT_UNKNOWN";
                sentence = "a library code this wrapper does not know";
                return;
            }
            name = "CONTROLLER_END_CODE";
            sentence = string.Format("the controller refused the request with its own code 0x{0:X4}", code);
        }
    }

    /// <summary>A failed operation: Code (the 32-bit result), Name and Sentence.</summary>
    public class PlcwireException : Exception
    {
        public uint Code { get; private set; }
        public string Name { get; private set; }
        public string Sentence { get; private set; }
        public string Operation { get; private set; }
        /// <summary>Values transferred before the failure.</summary>
        public int Done { get; private set; }
        public bool IsControllerCode { get { return Name == "CONTROLLER_END_CODE"; } }

        public PlcwireException(uint code, string operation, int done)
            : base(Format(code, operation))
        {
            string name, sentence;
            Results.Describe(code, out name, out sentence);
            Code = code;
            Name = name;
            Sentence = sentence;
            Operation = operation;
            Done = done;
        }

        static string Format(uint code, string operation)
        {
            string name, sentence;
            Results.Describe(code, out name, out sentence);
            return string.Format("{0}: {1} (0x{2:X8}): {3}", operation, name, code, sentence);
        }
    }

    /// <summary>One of the library's eight channels, with typed operations.</summary>
    public sealed class PlcChannel : IDisposable
    {
        public const int VendorMitsubishi = 0, VendorOmron = 1, VendorKeyence = 2, VendorYokogawa = 3;
        public const int ProtocolMc1E = 0, ProtocolMc3E = 1, ProtocolMc4E = 2, ProtocolFinsEthernet = 3,
                         ProtocolKvUpperLinkEthernet = 4, ProtocolFa3Ethernet = 5;

        readonly int channel;

        public PlcChannel(int channel)
        {
            if (channel < 0 || channel > 7) throw new ArgumentOutOfRangeException("channel", "0..7");
            this.channel = channel;
        }

        public int Index { get { return channel; } }
        public int Vendor { get { return Native.getPLCVender(channel); } set { Native.setPLCVender(channel, value); } }
        public int Protocol { get { return Native.getProtocol(channel); } set { Native.setProtocol(channel, value); } }
        public bool Udp { get { return Native.getIsUDP(channel) != 0; } set { Native.setIsUDP(channel, value ? 1 : 0); } }
        public bool Ascii { get { return Native.getIsAscii(channel) != 0; } set { Native.setIsAscii(channel, value ? 1 : 0); } }
        public int Port { get { return Native.getPortNumber(channel); } set { Native.setPortNumber(channel, value); } }
        public int Timeout { get { return Native.getTimeout(channel); } set { Native.setTimeout(channel, value); } }
        public bool Logging { get { return Native.getIsLogging(channel) != 0; } set { Native.setIsLogging(channel, value ? 1 : 0); } }

        public string IPAddress
        {
            get { var text = new StringBuilder(21); Native.getIPAddress(channel, text); return text.ToString(); }
            set { Native.setIPAddress(channel, value); }
        }

        public bool IsOpen { get { return Native.PLC_IsOpen(channel) != 0; } }
        /// <summary>Milliseconds of the last operation, as the library measured it.</summary>
        public int LastProcessingTime { get { return Native.GetLastProcesssingTime(channel); } }

        public PlcChannel Open() { Check(Native.PLC_Open(channel), "open", 0); return this; }
        public void Close() { Native.PLC_Close(channel); }
        public void Dispose() { Close(); }

        public ushort[] ReadWords(int deviceType, int address, int count)
        {
            var values = new ushort[count];
            int done;
            Check(Native.PLC_ReadDeviceBlock(channel, deviceType, address, count, values, out done), "read", done);
            return values;
        }

        public void WriteWords(int deviceType, int address, params ushort[] values)
        {
            int done;
            Check(Native.PLC_WriteDeviceBlock(channel, deviceType, address, values.Length, values, out done), "write", done);
        }

        public void SetBit(int deviceType, int address, int bit = 0) { Check(Native.PLC_SetBitDevice(channel, deviceType, address, bit), "set bit", 0); }
        public void ResetBit(int deviceType, int address, int bit = 0) { Check(Native.PLC_ResetBitDevice(channel, deviceType, address, bit), "reset bit", 0); }
        public void InvertBit(int deviceType, int address, int bit = 0) { Check(Native.PLC_ReverseBitDevice(channel, deviceType, address, bit), "invert bit", 0); }

        public ushort[] ReadRandom(params PlcDeviceEntry[] devices)
        {
            var values = new ushort[devices.Length];
            int done;
            Check(Native.PLC_ReadDeviceRandom(channel, devices, devices.Length, values, out done), "random read", done);
            return values;
        }

        public void WriteRandom(PlcDeviceEntry[] devices, ushort[] values)
        {
            if (devices.Length != values.Length) throw new ArgumentException("one value per device");
            int done;
            Check(Native.PLC_WriteDeviceRandom(channel, devices, devices.Length, values, out done), "random write", done);
        }

        public ushort[] ReadBuffer(int module, int io, int start, int count)
        {
            var values = new ushort[count];
            int done;
            Check(Native.PLC_ReadBuffer(channel, module, io, start, count, values, out done), "buffer read", done);
            return values;
        }

        public void WriteBuffer(int module, int io, int start, params ushort[] values)
        {
            int done;
            Check(Native.PLC_WriteBuffer(channel, module, io, start, values.Length, values, out done), "buffer write", done);
        }

        /// <summary>The controller's model name and code (MC over Ethernet).</summary>
        public string GetCpuType(out ushort code)
        {
            var name = new byte[16];
            Check(Native.PLC_GetCpuType(channel, name, out code), "cpu type", 0);
            return Encoding.ASCII.GetString(name).TrimEnd('\0', ' ');
        }

        /// <summary>A signed word as the 0..65535 the controller holds, and back.</summary>
        public static ushort Word(short value) { return unchecked((ushort)value); }

        static void Check(uint result, string operation, int done)
        {
            if (result != Results.RESULT_OK) throw new PlcwireException(result, operation, done);
        }
    }
}
