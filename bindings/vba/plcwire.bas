Attribute VB_Name = "plcwire"
' plcwire for VBA (Excel, Access, ...): Declare lines for every export of plcwire.h.
'
' Put plcwire.dll beside the workbook or on the PATH: the 32-bit DLL (x86) for 32-bit
' Office, the 64-bit DLL (x64) for 64-bit Office; #If VBA7 gives the PtrSafe declarations
' that 64-bit Office needs. Every operation returns a Long: 0 is success (RESULT_OK).
'
' Arrays of words are Integer arrays passed by their first element (values(0)); an
' Integer holds -32768..32767, so WordValue turns it into the 0..65535 the controller
' holds. Text getters need a pre-sized String: getIPAddress 21 characters,
' getBindAdapter 133, getAdapterNameList 132 per adapter, PLC_GetCpuType 16.
'
' Writes change a running controller's memory and can move machinery: try a workbook
' against plcwire-sim first.
Option Explicit

Public Type PlcDeviceEntry
    DeviceType As Long
    Address As Long
    BitNumber As Long
End Type

Public Const VENDOR_MITSUBISHI As Long = 0
Public Const VENDOR_OMRON As Long = 1
Public Const VENDOR_KEYENCE As Long = 2
Public Const VENDOR_YOKOGAWA As Long = 3
Public Const PROTOCOL_MC_1E As Long = 0
Public Const PROTOCOL_MC_3E As Long = 1
Public Const PROTOCOL_MC_4E As Long = 2
Public Const PROTOCOL_FINS_ETHERNET As Long = 3
Public Const PROTOCOL_KV_UPPER_LINK_ETHERNET As Long = 4
Public Const PROTOCOL_FA3_ETHERNET As Long = 5

Public Const RESULT_OK As Long = &H0&
Public Const RESULT_NO_DRIVER As Long = &H1000000
Public Const RESULT_SOCKET_ERROR As Long = &H2000000
Public Const RESULT_CONNECT_TIMEOUT As Long = &H3000000
Public Const RESULT_SEND_ERROR As Long = &H4000000
Public Const RESULT_NO_RESPONSE As Long = &H5000000
Public Const RESULT_NOT_OPEN As Long = &H6000000
Public Const RESULT_BAD_ARGUMENT As Long = &H7000000
Public Const RESULT_BAD_RESPONSE As Long = &H8000000
Public Const RESULT_SHORT_RESPONSE As Long = &H9000000
Public Const RESULT_BAD_DEVICE As Long = &HA000000
Public Const RESULT_NOT_SUPPORTED As Long = &HB000000
Public Const RESULT_BAD_STATION_TYPE As Long = &HC000000
Public Const RESULT_BAD_MODULE As Long = &HD000000
Public Const RESULT_CONNECTION_CLOSED As Long = &HE000000
Public Const RESULT_COM_OPEN_ERROR As Long = &H10000000
Public Const RESULT_COM_SETUP_ERROR As Long = &H11000000
Public Const RESULT_COM_READ_ERROR As Long = &H13000000
Public Const RESULT_SUM_CHECK_ERROR As Long = &H14000000
Public Const RESULT_BUSY As Long = &HFFFFFFFF

#If VBA7 Then
    Public Declare PtrSafe Function getTimeout Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setTimeout Lib "plcwire.dll" (ByVal channel As Long, ByVal milliseconds As Long)
    Public Declare PtrSafe Function getPLCVender Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setPLCVender Lib "plcwire.dll" (ByVal channel As Long, ByVal vendor As Long)
    Public Declare PtrSafe Function getProtocol Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setProtocol Lib "plcwire.dll" (ByVal channel As Long, ByVal protocol As Long)
    Public Declare PtrSafe Function getMCFormat Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setMCFormat Lib "plcwire.dll" (ByVal channel As Long, ByVal format As Long)
    Public Declare PtrSafe Function getIsUDP Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setIsUDP Lib "plcwire.dll" (ByVal channel As Long, ByVal flag As Long)
    Public Declare PtrSafe Function getIsAscii Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setIsAscii Lib "plcwire.dll" (ByVal channel As Long, ByVal flag As Long)
    Public Declare PtrSafe Function getPortNumber Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setPortNumber Lib "plcwire.dll" (ByVal channel As Long, ByVal port As Long)
    Public Declare PtrSafe Sub getIPAddress Lib "plcwire.dll" (ByVal channel As Long, ByVal buffer As String)
    Public Declare PtrSafe Sub setIPAddress Lib "plcwire.dll" (ByVal channel As Long, ByVal text As String)
    Public Declare PtrSafe Sub getBindAdapter Lib "plcwire.dll" (ByVal channel As Long, ByVal buffer As String)
    Public Declare PtrSafe Sub setBindAdapter Lib "plcwire.dll" (ByVal channel As Long, ByVal text As String)
    Public Declare PtrSafe Function getBindPort Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setBindPort Lib "plcwire.dll" (ByVal channel As Long, ByVal port As Long)
    Public Declare PtrSafe Function getCOMPort Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setCOMPort Lib "plcwire.dll" (ByVal channel As Long, ByVal port As Long)
    Public Declare PtrSafe Function getBaudRate Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setBaudRate Lib "plcwire.dll" (ByVal channel As Long, ByVal baud As Long)
    Public Declare PtrSafe Function getParity Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setParity Lib "plcwire.dll" (ByVal channel As Long, ByVal parity As Long)
    Public Declare PtrSafe Function getDataBit Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setDataBit Lib "plcwire.dll" (ByVal channel As Long, ByVal bits As Long)
    Public Declare PtrSafe Function getStopBit Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setStopBit Lib "plcwire.dll" (ByVal channel As Long, ByVal code As Long)
    Public Declare PtrSafe Function getIsLogging Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setIsLogging Lib "plcwire.dll" (ByVal channel As Long, ByVal flag As Long)
    Public Declare PtrSafe Function getAdapterNumber Lib "plcwire.dll" () As Long
    Public Declare PtrSafe Sub getAdapterNameList Lib "plcwire.dll" (ByVal buffer As String)
    Public Declare PtrSafe Function getIsAvailableCOM Lib "plcwire.dll" (ByVal port As Long) As Long
    Public Declare PtrSafe Function GetLastProcesssingTime Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Function PLC_IsOpen Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Function PLC_Open Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Function PLC_Close Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Function PLC_ReadDeviceBlock Lib "plcwire.dll" (ByVal channel As Long, ByVal deviceType As Long, ByVal address As Long, ByVal count As Long, ByRef values As Integer, ByRef done As Long) As Long
    Public Declare PtrSafe Function PLC_WriteDeviceBlock Lib "plcwire.dll" (ByVal channel As Long, ByVal deviceType As Long, ByVal address As Long, ByVal count As Long, ByRef values As Integer, ByRef done As Long) As Long
    Public Declare PtrSafe Function PLC_SetBitDevice Lib "plcwire.dll" (ByVal channel As Long, ByVal deviceType As Long, ByVal address As Long, ByVal bit As Long) As Long
    Public Declare PtrSafe Function PLC_ResetBitDevice Lib "plcwire.dll" (ByVal channel As Long, ByVal deviceType As Long, ByVal address As Long, ByVal bit As Long) As Long
    Public Declare PtrSafe Function PLC_ReverseBitDevice Lib "plcwire.dll" (ByVal channel As Long, ByVal deviceType As Long, ByVal address As Long, ByVal bit As Long) As Long
    Public Declare PtrSafe Function PLC_ReadDeviceRandom Lib "plcwire.dll" (ByVal channel As Long, ByRef list As PlcDeviceEntry, ByVal count As Long, ByRef values As Integer, ByRef done As Long) As Long
    Public Declare PtrSafe Function PLC_WriteDeviceRandom Lib "plcwire.dll" (ByVal channel As Long, ByRef list As PlcDeviceEntry, ByVal count As Long, ByRef values As Integer, ByRef done As Long) As Long
    Public Declare PtrSafe Function PLC_ReadBuffer Lib "plcwire.dll" (ByVal channel As Long, ByVal moduleSelector As Long, ByVal moduleNumber As Long, ByVal start As Long, ByVal count As Long, ByRef values As Integer, ByRef done As Long) As Long
    Public Declare PtrSafe Function PLC_WriteBuffer Lib "plcwire.dll" (ByVal channel As Long, ByVal moduleSelector As Long, ByVal moduleNumber As Long, ByVal start As Long, ByVal count As Long, ByRef values As Integer, ByRef done As Long) As Long
    Public Declare PtrSafe Function PLC_GetCpuType Lib "plcwire.dll" (ByVal channel As Long, ByVal name As String, ByRef code As Integer) As Long
    Public Declare PtrSafe Function getAccessStnType Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setAccessStnType Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getNetworkNumber Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setNetworkNumber Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getPCNumber Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setPCNumber Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getRequestIONo Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setRequestIONo Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getRequestStnNo Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setRequestStnNo Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getCpuWatchTimer Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setCpuWatchTimer Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getStnNoC24 Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setStnNoC24 Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getNoSumCheckFlag Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setNoSumCheckFlag Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getGCT Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setGCT Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getDNA Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setDNA Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getDA1 Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setDA1 Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getDA2 Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setDA2 Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getSNA Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setSNA Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getSA1 Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setSA1 Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getSA2 Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setSA2 Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getUnitNumber Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setUnitNumber Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getResponseWaitTime Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setResponseWaitTime Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getCPUNumber Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setCPUNumber Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getStationNo Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setStationNo Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare PtrSafe Function getWaitTimer Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare PtrSafe Sub setWaitTimer Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
#Else
    Public Declare Function getTimeout Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setTimeout Lib "plcwire.dll" (ByVal channel As Long, ByVal milliseconds As Long)
    Public Declare Function getPLCVender Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setPLCVender Lib "plcwire.dll" (ByVal channel As Long, ByVal vendor As Long)
    Public Declare Function getProtocol Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setProtocol Lib "plcwire.dll" (ByVal channel As Long, ByVal protocol As Long)
    Public Declare Function getMCFormat Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setMCFormat Lib "plcwire.dll" (ByVal channel As Long, ByVal format As Long)
    Public Declare Function getIsUDP Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setIsUDP Lib "plcwire.dll" (ByVal channel As Long, ByVal flag As Long)
    Public Declare Function getIsAscii Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setIsAscii Lib "plcwire.dll" (ByVal channel As Long, ByVal flag As Long)
    Public Declare Function getPortNumber Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setPortNumber Lib "plcwire.dll" (ByVal channel As Long, ByVal port As Long)
    Public Declare Sub getIPAddress Lib "plcwire.dll" (ByVal channel As Long, ByVal buffer As String)
    Public Declare Sub setIPAddress Lib "plcwire.dll" (ByVal channel As Long, ByVal text As String)
    Public Declare Sub getBindAdapter Lib "plcwire.dll" (ByVal channel As Long, ByVal buffer As String)
    Public Declare Sub setBindAdapter Lib "plcwire.dll" (ByVal channel As Long, ByVal text As String)
    Public Declare Function getBindPort Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setBindPort Lib "plcwire.dll" (ByVal channel As Long, ByVal port As Long)
    Public Declare Function getCOMPort Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setCOMPort Lib "plcwire.dll" (ByVal channel As Long, ByVal port As Long)
    Public Declare Function getBaudRate Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setBaudRate Lib "plcwire.dll" (ByVal channel As Long, ByVal baud As Long)
    Public Declare Function getParity Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setParity Lib "plcwire.dll" (ByVal channel As Long, ByVal parity As Long)
    Public Declare Function getDataBit Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setDataBit Lib "plcwire.dll" (ByVal channel As Long, ByVal bits As Long)
    Public Declare Function getStopBit Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setStopBit Lib "plcwire.dll" (ByVal channel As Long, ByVal code As Long)
    Public Declare Function getIsLogging Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setIsLogging Lib "plcwire.dll" (ByVal channel As Long, ByVal flag As Long)
    Public Declare Function getAdapterNumber Lib "plcwire.dll" () As Long
    Public Declare Sub getAdapterNameList Lib "plcwire.dll" (ByVal buffer As String)
    Public Declare Function getIsAvailableCOM Lib "plcwire.dll" (ByVal port As Long) As Long
    Public Declare Function GetLastProcesssingTime Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Function PLC_IsOpen Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Function PLC_Open Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Function PLC_Close Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Function PLC_ReadDeviceBlock Lib "plcwire.dll" (ByVal channel As Long, ByVal deviceType As Long, ByVal address As Long, ByVal count As Long, ByRef values As Integer, ByRef done As Long) As Long
    Public Declare Function PLC_WriteDeviceBlock Lib "plcwire.dll" (ByVal channel As Long, ByVal deviceType As Long, ByVal address As Long, ByVal count As Long, ByRef values As Integer, ByRef done As Long) As Long
    Public Declare Function PLC_SetBitDevice Lib "plcwire.dll" (ByVal channel As Long, ByVal deviceType As Long, ByVal address As Long, ByVal bit As Long) As Long
    Public Declare Function PLC_ResetBitDevice Lib "plcwire.dll" (ByVal channel As Long, ByVal deviceType As Long, ByVal address As Long, ByVal bit As Long) As Long
    Public Declare Function PLC_ReverseBitDevice Lib "plcwire.dll" (ByVal channel As Long, ByVal deviceType As Long, ByVal address As Long, ByVal bit As Long) As Long
    Public Declare Function PLC_ReadDeviceRandom Lib "plcwire.dll" (ByVal channel As Long, ByRef list As PlcDeviceEntry, ByVal count As Long, ByRef values As Integer, ByRef done As Long) As Long
    Public Declare Function PLC_WriteDeviceRandom Lib "plcwire.dll" (ByVal channel As Long, ByRef list As PlcDeviceEntry, ByVal count As Long, ByRef values As Integer, ByRef done As Long) As Long
    Public Declare Function PLC_ReadBuffer Lib "plcwire.dll" (ByVal channel As Long, ByVal moduleSelector As Long, ByVal moduleNumber As Long, ByVal start As Long, ByVal count As Long, ByRef values As Integer, ByRef done As Long) As Long
    Public Declare Function PLC_WriteBuffer Lib "plcwire.dll" (ByVal channel As Long, ByVal moduleSelector As Long, ByVal moduleNumber As Long, ByVal start As Long, ByVal count As Long, ByRef values As Integer, ByRef done As Long) As Long
    Public Declare Function PLC_GetCpuType Lib "plcwire.dll" (ByVal channel As Long, ByVal name As String, ByRef code As Integer) As Long
    Public Declare Function getAccessStnType Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setAccessStnType Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getNetworkNumber Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setNetworkNumber Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getPCNumber Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setPCNumber Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getRequestIONo Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setRequestIONo Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getRequestStnNo Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setRequestStnNo Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getCpuWatchTimer Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setCpuWatchTimer Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getStnNoC24 Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setStnNoC24 Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getNoSumCheckFlag Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setNoSumCheckFlag Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getGCT Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setGCT Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getDNA Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setDNA Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getDA1 Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setDA1 Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getDA2 Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setDA2 Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getSNA Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setSNA Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getSA1 Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setSA1 Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getSA2 Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setSA2 Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getUnitNumber Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setUnitNumber Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getResponseWaitTime Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setResponseWaitTime Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getCPUNumber Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setCPUNumber Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getStationNo Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setStationNo Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
    Public Declare Function getWaitTimer Lib "plcwire.dll" (ByVal channel As Long) As Long
    Public Declare Sub setWaitTimer Lib "plcwire.dll" (ByVal channel As Long, ByVal value As Long)
#End If

' The 0..65535 that a controller's word holds, from the signed Integer VBA keeps it in.
Public Function WordValue(ByVal value As Integer) As Long
    WordValue = CLng(value) And &HFFFF&
End Function

' The Integer to store for a word value 0..65535 (or -32768..32767).
Public Function WordFromValue(ByVal value As Long) As Integer
    If value > 32767 Then value = value - 65536
    WordFromValue = CInt(value)
End Function

' The name of a result code, "CONTROLLER_END_CODE" for a controller's own code.
Public Function ResultName(ByVal code As Long) As String
    Select Case code
        Case RESULT_OK: ResultName = "RESULT_OK"
        Case RESULT_NO_DRIVER: ResultName = "RESULT_NO_DRIVER"
        Case RESULT_SOCKET_ERROR: ResultName = "RESULT_SOCKET_ERROR"
        Case RESULT_CONNECT_TIMEOUT: ResultName = "RESULT_CONNECT_TIMEOUT"
        Case RESULT_SEND_ERROR: ResultName = "RESULT_SEND_ERROR"
        Case RESULT_NO_RESPONSE: ResultName = "RESULT_NO_RESPONSE"
        Case RESULT_NOT_OPEN: ResultName = "RESULT_NOT_OPEN"
        Case RESULT_BAD_ARGUMENT: ResultName = "RESULT_BAD_ARGUMENT"
        Case RESULT_BAD_RESPONSE: ResultName = "RESULT_BAD_RESPONSE"
        Case RESULT_SHORT_RESPONSE: ResultName = "RESULT_SHORT_RESPONSE"
        Case RESULT_BAD_DEVICE: ResultName = "RESULT_BAD_DEVICE"
        Case RESULT_NOT_SUPPORTED: ResultName = "RESULT_NOT_SUPPORTED"
        Case RESULT_BAD_STATION_TYPE: ResultName = "RESULT_BAD_STATION_TYPE"
        Case RESULT_BAD_MODULE: ResultName = "RESULT_BAD_MODULE"
        Case RESULT_CONNECTION_CLOSED: ResultName = "RESULT_CONNECTION_CLOSED"
        Case RESULT_COM_OPEN_ERROR: ResultName = "RESULT_COM_OPEN_ERROR"
        Case RESULT_COM_SETUP_ERROR: ResultName = "RESULT_COM_SETUP_ERROR"
        Case RESULT_COM_READ_ERROR: ResultName = "RESULT_COM_READ_ERROR"
        Case RESULT_SUM_CHECK_ERROR: ResultName = "RESULT_SUM_CHECK_ERROR"
        Case RESULT_BUSY: ResultName = "RESULT_BUSY"
        Case Else
            If (code And &HFFFFFF) = 0 Then
                ResultName = "RESULT_UNKNOWN"
            Else
                ResultName = "CONTROLLER_END_CODE"
            End If
    End Select
End Function

' Example: write D100..D102 of an MC 3E controller over UDP and read them back.
Public Sub PlcwireExample()
    Dim values(0 To 2) As Integer, done As Long, result As Long, i As Long
    setPLCVender 0, VENDOR_MITSUBISHI
    setProtocol 0, PROTOCOL_MC_3E
    setIsUDP 0, 1
    setIPAddress 0, "192.168.0.10"
    setPortNumber 0, 5000
    result = PLC_Open(0)
    If result = RESULT_OK Then
        values(0) = 1: values(1) = 2: values(2) = WordFromValue(65535)
        result = PLC_WriteDeviceBlock(0, 9, 100, 3, values(0), done)
        If result = RESULT_OK Then result = PLC_ReadDeviceBlock(0, 9, 100, 3, values(0), done)
        PLC_Close 0
    End If
    If result <> RESULT_OK Then
        Debug.Print "failed: " & ResultName(result) & " (&H" & Hex$(result) & ")"
        Exit Sub
    End If
    For i = 0 To 2
        Debug.Print "D" & (100 + i) & " = " & WordValue(values(i))
    Next i
End Sub
