// The .NET wrapper against plcwire-sim: PlcWireTest.exe MC_UDP_PORT FREE_UDP_PORT
// (an MC 3E binary simulator over UDP, and a port that nobody serves).
using System;
using System.Collections.Generic;
using PlcWire;

static class PlcWireTest
{
    static int passed, failed;

    static void Check(string what, bool ok, string detail = "")
    {
        if (ok) { passed++; Console.WriteLine("ok      " + what); }
        else { failed++; Console.WriteLine("FAILED  " + what + " " + detail); }
    }

    static void Same(string what, ushort[] expected, ushort[] got)
    {
        Check(what, string.Join(" ", expected) == string.Join(" ", got),
              "expected " + string.Join(" ", expected) + ", got " + string.Join(" ", got));
    }

    static PlcChannel Mc(int channel, int port, int timeout)
    {
        var plc = new PlcChannel(channel);
        plc.Vendor = PlcChannel.VendorMitsubishi;
        plc.Protocol = PlcChannel.ProtocolMc3E;
        plc.Udp = true;
        plc.Ascii = false;
        plc.IPAddress = "127.0.0.1";
        plc.Port = port;
        plc.Timeout = timeout;
        return plc;
    }

    static int Main(string[] args)
    {
        int port = int.Parse(args[0]), nobody = int.Parse(args[1]);
        const int D = 9, M = 4;

        using (var plc = Mc(0, port, 2000).Open())
        {
            Check("settings read back", plc.IPAddress == "127.0.0.1" && plc.Port == port && plc.IsOpen);
            plc.WriteWords(D, 100, 1, 2, PlcChannel.Word(-1));
            Same("block write and read of D100..D102", new ushort[] { 1, 2, 65535 }, plc.ReadWords(D, 100, 3));
            plc.SetBit(M, 5);
            Same("set M5 shows in the word M0", new ushort[] { 0x20 }, plc.ReadWords(M, 0, 1));
            plc.SetBit(D, 10, 3);
            plc.InvertBit(D, 10, 3);
            plc.SetBit(D, 10, 15);
            Same("bits of the word D10", new ushort[] { 0x8000 }, plc.ReadWords(D, 10, 1));
            plc.WriteRandom(new[] { new PlcDeviceEntry(D, 200), new PlcDeviceEntry(D, 300) },
                            new ushort[] { 7, 8 });
            Same("random write and read", new ushort[] { 8, 7 },
                 plc.ReadRandom(new PlcDeviceEntry(D, 300), new PlcDeviceEntry(D, 200)));
        }
        Check("Dispose closes the channel", !new PlcChannel(0).IsOpen);

        try
        {
            using (var plc = Mc(1, nobody, 300).Open()) plc.ReadWords(D, 100, 1);
            Check("no answer raises", false, "nothing raised");
        }
        catch (PlcwireException e)
        {
            Check("no answer raises RESULT_NO_RESPONSE",
                  e.Code == 0x05000000 && e.Name == "RESULT_NO_RESPONSE" && !e.IsControllerCode, e.Message);
        }
        try
        {
            new PlcChannel(2).ReadWords(D, 0, 1);
            Check("a closed channel raises", false, "nothing raised");
        }
        catch (PlcwireException e)
        {
            Check("a closed channel raises RESULT_NOT_OPEN", e.Name == "RESULT_NOT_OPEN", e.Message);
        }

        Console.WriteLine("dotnet: {0} passed, {1} failed", passed, failed);
        return failed == 0 ? 0 : 1;
    }
}
