"""Result codes of the library and the exceptions that carry them."""

# value: (name, sentence); the names and values are those of plcwire.h.
RESULTS = {
    0x00000000: ("RESULT_OK", "success"),
    0x01000000: ("RESULT_NO_DRIVER", "no driver for the channel's vendor and protocol"),
    0x02000000: ("RESULT_SOCKET_ERROR",
                 "the socket library could not be started or the socket could not be created"),
    0x03000000: ("RESULT_CONNECT_TIMEOUT",
                 "the TCP connection was not established within the time-out"),
    0x04000000: ("RESULT_SEND_ERROR", "sending the request failed"),
    0x05000000: ("RESULT_NO_RESPONSE", "no answer arrived within the time-out"),
    0x06000000: ("RESULT_NOT_OPEN", "the channel is not open"),
    0x07000000: ("RESULT_BAD_ARGUMENT", "an argument is invalid"),
    0x08000000: ("RESULT_BAD_RESPONSE", "the answer does not fit the request"),
    0x09000000: ("RESULT_SHORT_RESPONSE",
                 "the answer is incomplete or carries fewer data than asked for"),
    0x0A000000: ("RESULT_BAD_DEVICE",
                 "the device type is out of range or not available with this frame or protocol"),
    0x0B000000: ("RESULT_NOT_SUPPORTED", "the channel's driver does not offer this operation"),
    0x0C000000: ("RESULT_BAD_STATION_TYPE",
                 "the operation is not possible with the configured access station type"),
    0x0D000000: ("RESULT_BAD_MODULE",
                 "the buffer-memory module selector is neither -1 nor a valid index"),
    0x0E000000: ("RESULT_CONNECTION_CLOSED",
                 "the controller sent an error notification and the channel was closed"),
    0x10000000: ("RESULT_COM_OPEN_ERROR", "the COM port does not exist or is in use"),
    0x11000000: ("RESULT_COM_SETUP_ERROR",
                 "the COM port's line settings could not be read or applied"),
    0x13000000: ("RESULT_COM_READ_ERROR", "reading from the COM port failed"),
    0x14000000: ("RESULT_SUM_CHECK_ERROR", "the check code of a serial answer is wrong"),
    0xFFFFFFFF: ("RESULT_BUSY", "another operation is running on the channel"),
}

globals().update({name: value for value, (name, _) in RESULTS.items()})


def describe(code):
    """(name, sentence) of a result code; a controller's own code is named as such."""
    code &= 0xFFFFFFFF
    if code in RESULTS:
        return RESULTS[code]
    if code & 0x00FFFFFF == 0:
        return ("RESULT_UNKNOWN", "a library code this package does not know")
    return ("CONTROLLER_END_CODE",
            "the controller refused the request with its own end code 0x%04X" % code
            if code <= 0xFFFF else
            "the controller refused the request with its own error code 0x%08X" % code)


class PlcwireError(Exception):
    """A failed operation: .code (the 32-bit result), .name (RESULT_... or
    CONTROLLER_END_CODE), .sentence (what it means), .operation and, for transfers, .done
    (the values transferred before the failure)."""

    def __init__(self, code, operation="", done=None):
        self.code = code & 0xFFFFFFFF
        self.name, self.sentence = describe(self.code)
        self.operation = operation
        self.done = done
        text = "%s (0x%08X): %s" % (self.name, self.code, self.sentence)
        if operation:
            text = operation + ": " + text
        if done:
            text += " (%d values done)" % done
        super().__init__(text)

    @property
    def controller(self):
        """True when the code is the controller's own end code, not a library failure."""
        return self.name == "CONTROLLER_END_CODE"


class ControllerError(PlcwireError):
    """The controller answered with its own end or error code (.code)."""


class NoAnswerError(PlcwireError):
    """No answer (RESULT_NO_RESPONSE) or no TCP connection (RESULT_CONNECT_TIMEOUT)."""


def error_for(code, operation="", done=None):
    """The exception of the right class for a failed result."""
    name, _ = describe(code)
    if name == "CONTROLLER_END_CODE":
        return ControllerError(code, operation, done)
    if name in ("RESULT_NO_RESPONSE", "RESULT_CONNECT_TIMEOUT"):
        return NoAnswerError(code, operation, done)
    return PlcwireError(code, operation, done)
