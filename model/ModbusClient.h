#pragma once
// The Modbus RTU master of the field link: one serial port, one request/answer exchange at a time,
// every outcome a 16-bit result code and every step a line in the communication log.
#include "SerialPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Result codes. Field jobs carry them in the low half of their results; pages show them in hex.
// A port that stays missing: the failed tries to open it are logged as one line this often.
constexpr int64_t kOpenFailureSummaryMs = 60000;
constexpr uint16_t kMbOk = 0x0000;
constexpr uint16_t kMbOpenFailed = 0x0100;      // the port cannot be opened (open log line only)
constexpr uint16_t kMbNotOpen = 0x0101;         // the port is not open
constexpr uint16_t kMbRequestTooLong = 0x0102;  // request PDU longer than 253 bytes
constexpr uint16_t kMbWriteFailed = 0x0103;     // the request could not be written completely
constexpr uint16_t kMbBadFunction = 0x0104;     // the operation does not take that function code; nothing sent
constexpr uint16_t kMbGetStateFailed = 0x0200;  // the port's settings cannot be read (open log line only)
constexpr uint16_t kMbNoAnswer = 0x0201;        // fewer than 5 bytes received
constexpr uint16_t kMbSetStateFailed = 0x0201;  // the port's settings were not accepted (open log line only)
constexpr uint16_t kMbCrcError = 0x0202;
constexpr uint16_t kMbWrongSlave = 0x0203;            // the answer comes from another slave address
constexpr uint16_t kMbAnswerTooLong = 0x0204;         // the answer PDU is longer than the caller's buffer
constexpr uint16_t kMbWrongFunction = 0x0300;         // neither the request's function nor its exception
constexpr uint16_t kMbException = 0x0300;             // + exception code of the addressed device
constexpr uint16_t kMbBadLength = 0x0401;             // the answer has not the expected length
constexpr uint16_t kMbBadContent = 0x0402;            // echo, byte count, sub-function or status byte differ
constexpr uint16_t kMbPageStatus = 0x0403;            // paged table: status byte not 1
constexpr uint16_t kMbPageNumber = 0x0404;            // paged table: another page number
constexpr uint16_t kMbLengthField = 0x0405;           // a length field disagrees with the answer's length
constexpr uint16_t kMbNameTooLong = 0x0406;           // a group name is longer than the caller's buffer
constexpr uint16_t kMbNameUnterminated = 0x0407;      // a group name lacks its terminating zero
constexpr uint16_t kMbForwardWrongFunction = 0x0500;  // forwarded: inner function neither request's nor exception
constexpr uint16_t kMbForwardException = 0x0500;      // + exception code of a forwarded-to module

// The buffer the callers of the paged tables hold, in bytes.
constexpr uint32_t kMbTableCapacity = 8192;

// One end of a push & link link: the module's group address, object code and identification code.
struct TLinkModule {
    uint8_t Group = 0;
    uint16_t ObjectCode = 0;
    uint64_t Id = 0;
};

// Largest RTU frame (address, 253-byte PDU, CRC) and PDU.
constexpr uint32_t kMbMaxFrame = 256;
constexpr uint32_t kMbMaxPdu = 253;

// Opens a port by name; the client uses the real serial port unless a test hands it another.
using TPortOpener = std::function<SerialOpenResult(const std::string& name)>;

class TModbusClient {
public:
    TModbusClient();
    explicit TModbusClient(TPortOpener opener);
    ~TModbusClient();
    TModbusClient(const TModbusClient&) = delete;
    TModbusClient& operator=(const TModbusClient&) = delete;

    // "auto" in any case stands for the port of an attached Interface (empty when there is none).
    void SetPort(const std::string& name);
    const std::string& PortName() const { return portName_; }
    bool Open();
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // One request/answer exchange. expectedLength is the expected answer PDU length on entry (0 when
    // unknown) and the received one on success; lengthPosition (1-based frame position, 0 = none)
    // and lengthMultiplier say where the answer announces the rest of its length.
    uint16_t Transact(uint8_t slave, const uint8_t* request, uint32_t requestLength, uint8_t* answer,
                      uint32_t answerCapacity, uint32_t& expectedLength, uint32_t lengthPosition = 0,
                      uint32_t lengthMultiplier = 0);

    static uint16_t Crc16(const uint8_t* bytes, uint32_t count);

    // Functions 1 and 2: bits receives floor((quantity - 1) / 8) + 1 bytes, first bit in bit 0.
    uint16_t ReadBits(uint8_t slave, uint8_t function, uint16_t start, uint16_t quantity, uint8_t* bits);
    // Functions 3 and 4.
    uint16_t ReadRegisters(uint8_t slave, uint8_t function, uint16_t start, uint16_t quantity, uint16_t* values);
    // Function 7.
    uint16_t ReadExceptionStatus(uint8_t slave, uint8_t& status);
    // Functions 5 (the first bit byte non-zero switches the coil on) and 15.
    uint16_t WriteCoils(uint8_t slave, uint8_t function, uint16_t address, uint16_t quantity, const uint8_t* bits);
    // Functions 6 and 16.
    uint16_t WriteRegisters(uint8_t slave, uint8_t function, uint16_t address, uint16_t quantity,
                            const uint16_t* values);

    // Vendor functions of the Interface, sent directly. Sessions take the function code (0x64 service,
    // 0x67 configuration, 0x68 diagnostic, 0x69 private) and, when entering, an optional 4-byte code.
    uint16_t InterfaceSession(uint8_t slave, uint8_t function, bool enter, const char* code = nullptr);
    uint16_t ServiceSession(uint8_t slave, bool enter);
    uint16_t ConfigurationSession(uint8_t slave, bool enter);
    uint16_t DiagnosticSession(uint8_t slave, bool enter);
    uint16_t PrivateSession(uint8_t slave, bool enter);
    // Reads a table page by page into buffer (capacity bytes); length receives its size.
    uint16_t ReadPagedTable(uint8_t slave, uint8_t subFunction, uint8_t* buffer, uint32_t& length,
                            uint32_t capacity = kMbTableCapacity);
    uint16_t ReadConfiguration(uint8_t slave, uint8_t* buffer, uint32_t& length, uint32_t capacity = kMbTableCapacity);
    uint16_t ReadLinks(uint8_t slave, uint8_t* buffer, uint32_t& length, uint32_t capacity = kMbTableCapacity);
    uint16_t ReadInterfaceObjectCode(uint8_t slave, uint16_t& objectCode);
    // Stores at most count 32-bit values and sets count to the number stored.
    uint16_t ReadInterfaceVersions(uint8_t slave, uint32_t* values, uint32_t& count);
    uint16_t AssignInterfaceAddress(uint8_t slave, uint8_t address);
    // Group names: capacity counts 16-bit units with the terminating zero (callers pass 17).
    uint16_t ReadInterfaceGroupName(uint8_t slave, uint8_t group, char16_t* name, uint32_t capacity);
    uint16_t WriteInterfaceGroupName(uint8_t slave, uint8_t group, std::u16string_view name);
    uint16_t ReadDisplayGroupName(uint8_t slave, uint8_t displayGroup, uint16_t displayObjectCode, uint8_t group,
                                  char16_t* name, uint32_t capacity);
    uint16_t WriteDisplayGroupName(uint8_t slave, uint8_t displayGroup, uint16_t displayObjectCode, uint8_t group,
                                   std::u16string_view name);
    // Display group 0 sends directly to the slave, any other forwards to that display.
    uint16_t ReadGroupName(uint8_t slave, uint8_t displayGroup, uint16_t displayObjectCode, uint8_t group,
                           char16_t* name, uint32_t capacity);
    uint16_t WriteGroupName(uint8_t slave, uint8_t displayGroup, uint16_t displayObjectCode, uint8_t group,
                            std::u16string_view name);

    // Forwarding (function 0x42) of an inner request to one module, or to all of them with group 0
    // and object code 0. innerAnswerLength is the expected inner answer length on entry (0 when
    // unknown) and the received one on return; innerCapacity bounds what is copied.
    uint16_t ModuleRequest(uint8_t slave, uint8_t group, uint16_t objectCode, const uint8_t* innerRequest,
                           uint32_t innerRequestLength, uint8_t* innerAnswer, uint32_t innerCapacity,
                           uint32_t& innerAnswerLength);
    // Module sessions: 0x64 service, 0x66 factory, 0x67 configuration, 0x68 diagnostic, 0x6B powerbus.
    uint16_t ModuleSession(uint8_t slave, uint8_t group, uint16_t objectCode, uint8_t function, bool enter,
                           const char* code = nullptr);
    uint16_t ModuleServiceSession(uint8_t slave, uint8_t group, uint16_t objectCode, bool enter);
    uint16_t ModuleFactorySession(uint8_t slave, uint8_t group, uint16_t objectCode, bool enter);
    uint16_t ModuleConfigurationSession(uint8_t slave, uint8_t group, uint16_t objectCode, bool enter);
    uint16_t ModuleDiagnosticSession(uint8_t slave, uint8_t group, uint16_t objectCode, bool enter);
    uint16_t ModulePowerbusSession(uint8_t slave, uint8_t group, uint16_t objectCode, bool enter);
    uint16_t ReadModuleVersions(uint8_t slave, uint8_t group, uint16_t objectCode, uint32_t* values, uint32_t& count);
    uint16_t SetModuleDiagnosticLed(uint8_t slave, uint8_t group, uint16_t objectCode, bool on);
    uint16_t AssignModuleAddress(uint8_t slave, uint64_t id, uint8_t address);
    uint16_t AssignModuleDipSwitchConfig(uint8_t slave, uint64_t id, uint8_t configuration);
    // state receives the answer's s2 byte (0: dip switches not configured), second its s1 byte.
    uint16_t ReadDipSwitchState(uint8_t slave, uint8_t group, uint16_t objectCode, uint64_t id, uint8_t& state,
                                uint8_t& second);
    // Trigger address 0 prepares the module for a link test; any other tests the link.
    uint16_t TestLink(uint8_t slave, uint8_t group, uint16_t objectCode, uint16_t triggerAddress);
    uint16_t StartLinkProgramming(uint8_t slave);
    uint16_t LinkModules(uint8_t slave, const TLinkModule& module1, const TLinkModule& module2, bool link);

    // The pause kept between the start of the previous request and the next one.
    uint32_t Delay() const { return delay_; }
    // When that pause ends, on the line's clock, in microseconds; 0 when none is owed. The next client
    // on the port knows nothing of it: whoever gives the port up waits it out.
    int64_t PauseEndUs() const { return delay_ != 0 ? lastSendLineUs_ + static_cast<int64_t>(delay_) * 1000 : 0; }
    // When the last exchange's reading ended (its answer's last byte, or the time-out), in the
    // clock's microseconds: the live loop's pauses count from there.
    int64_t AnswerEndUs() const { return answerEndUs_; }

private:
    // Closes a port whose device has gone, keeping its name.
    void DropPort();
    uint16_t Finish(uint16_t result);
    // Sends a read of quantity items from start and checks the answer carries byteCount data bytes,
    // which go to data; the result is not logged.
    uint16_t ReadBlock(uint8_t slave, uint8_t function, uint16_t start, uint16_t quantity, uint32_t byteCount,
                       uint8_t* data);
    uint16_t FinishWrite(uint8_t slave, const std::vector<uint8_t>& request);
    uint16_t FinishForwarded(uint16_t result);
    uint16_t Broadcast(uint8_t slave, const std::vector<uint8_t>& inner);

    std::unique_ptr<ISerialPort> handle_;
    std::string portName_;
    int64_t lastSendLineUs_ = 0;  // on the line's clock, for the delay
    int64_t lastSendUs_ = 0;
    int64_t answerEndUs_ = 0;
    uint32_t delay_ = 0;
    TPortOpener opener_;
    // The port whose opening keeps failing, the tries not logged since, and when it was last logged.
    std::string failingPort_;
    uint32_t unloggedOpenFailures_ = 0;
    int64_t failureLoggedMs_ = 0;
};
