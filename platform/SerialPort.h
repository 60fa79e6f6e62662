#pragma once
// A serial port for the field link: raw 8N1 at 38400 baud, held exclusively, with total time-outs
// on every read and write. The field layer sees only ISerialPort, so tests and fuzzers can stand a
// fake port in its place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Clock;

// Outcome of one read or write call: the bytes moved, and whether the call itself succeeded. A call
// that runs into its time-out succeeds with fewer bytes; a failed call may still have moved some.
struct SerialIo {
    size_t Count = 0;
    bool Ok = true;
};

class ISerialPort {
public:
    virtual ~ISerialPort() = default;
    // Drops whatever waits in the transmit and receive queues.
    virtual void Purge() = 0;
    // Writes count bytes, giving up when timeoutMs have passed since the call began.
    virtual SerialIo Write(const uint8_t* data, size_t count, int timeoutMs) = 0;
    // Reads until count bytes have arrived or timeoutMs have passed since the call began.
    virtual SerialIo Read(uint8_t* buffer, size_t count, int timeoutMs) = 0;
    // How long one byte takes on the line behind the port, in microseconds; 0 when the port
    // delivers at once (a stand-in without a line).
    virtual int64_t ByteTimeUs() const { return 0; }
};

// A serial line at 38400 baud, 10 bits a byte.
constexpr int64_t kSerialByteTimeUs = 10 * 1'000'000 / 38400;

// Pseudo-terminals have no line of their own and count as delivering at once, unless a line
// emulator paces them (benchmarks and tests through an exact line switch this on).
void SetPseudoTerminalsPaced(bool paced);

// The clock a port's time-outs are counted on; nullptr (the default) counts them in steady real time.
// With another clock the wait still sleeps on the device, looking at the clock every few
// milliseconds, so an answer ends it at once and a silent line ends it when that clock has moved on
// by the time-out: a test on a fake clock decides when silence has lasted long enough.
void SetSerialTimeoutClock(Clock* clock);
// The clock the line's own pauses count on (a client's delay after a failure or a broadcast): the
// one a test put in place for the time-outs, else DefaultClock().
Clock& SerialLineClock();

// Where opening a port stopped.
enum class SerialOpenStep {
    Done,      // open and configured
    Open,      // the device could not be opened (missing, busy, held by another)
    GetState,  // its settings could not be read (not a terminal)
    SetState,  // its settings were not accepted
};

struct SerialOpenResult {
    std::unique_ptr<ISerialPort> Port;  // set only when Step is Done
    SerialOpenStep Step = SerialOpenStep::Open;
    int Error = 0;  // errno of the failing call
};

// The device path for a port name: a bare name such as "ttyACM0" lives in /dev, a name with a
// slash is a path already.
std::string SerialDevicePath(const std::string& name);

// Whether the name leads to a character device now (a link is followed): a port that works although
// the port list does not show it, such as a link to a pseudo-terminal.
bool SerialPortPresent(const std::string& name);

// Opens the port read/write and exclusively (a second opener fails, also as root), raw, 38400 8N1,
// no flow control, DTR and RTS on where the device has modem lines.
SerialOpenResult OpenSerialPort(const std::string& name);

// The system's text for an errno value.
std::string SystemErrorText(int error);
