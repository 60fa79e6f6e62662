// The vendor functions of the Interface and of the modules behind it, built on the client's
// transaction: sessions, paged tables, versions, addresses, group names and the forwarding
// function 0x42 that carries a request to one module or to all of them.
#include "ModbusClient.h"

#include "CommLog.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Pause owed after a failed exchange on the paths that end in FinishForwarded. Finish in
// ModbusClient.cpp uses its own constant of the same name and value, so a change here alone makes
// the two kinds of failure wait differently.
constexpr uint32_t kFailureDelayMs = 600;
constexpr uint32_t kBroadcastDelayMs = 150;  // modules need the time to act on a broadcast
constexpr uint8_t kForward = 0x42;
constexpr uint32_t kForwardHeader = 8;  // 42, length (16 bit), 00, group, object code (16 bit), 00
// Function code, two length bytes and one byte more: the length field of this answer must
// therefore read 1.
constexpr uint32_t kBroadcastAnswer = 4;
// Size of the local answer buffer in ModuleRequest. Transact delivers at most a 253-byte PDU, so
// an answer of unannounced length fits.
constexpr uint32_t kUnknownForwardCapacity = 255;

constexpr char kPrivateCode[] = "KQ71";
constexpr char kFactoryCode[] = "ZW38";

using Bytes = std::vector<uint8_t>;

// High byte first, the order of the 16-bit fields in these requests; only the frame's CRC, which
// Transact adds, goes low byte first.
void Put16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// Appends eight bytes, highest first. The shift is signed because the loop ends when it drops from
// 0 to -8; an unsigned one would wrap and go on.
void Put64(Bytes& out, uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Reads two bytes without a check, so the caller must have compared the answer's length first.
uint16_t Get16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Serves the log lines only: a function code that is not listed is logged as "unknown" and still
// sent.
const char* SessionName(uint8_t function)
{
    switch (function) {
    case 0x64: return "service";
    case 0x66: return "factory";
    case 0x67: return "configuration";
    case 0x68: return "diagnostic";
    case 0x69: return "private";
    case 0x6B: return "powerbus";
    default: return "unknown";
    }
}

// Builds function, 00 to enter or 01 to exit, then the access code. A code is added only on entry
// and without its terminating zero, so a four-character code makes a 6-byte request, while an exit
// or a null code makes 2 bytes.
Bytes SessionRequest(uint8_t function, bool enter, const char* code)
{
    const std::string_view access = enter && code ? std::string_view(code) : std::string_view();
    Bytes request(2 + access.size());
    request[0] = function;
    request[1] = static_cast<uint8_t>(enter ? 0x00 : 0x01);
    std::copy(access.begin(), access.end(), request.begin() + 2);
    return request;
}

// A versions answer: 68 05 n, then n words holding n/2 32-bit values. The count is checked against
// the answer's length before any value is read.
uint16_t TakeVersions(const uint8_t* pdu, uint32_t length, uint32_t* values, uint32_t& count)
{
    // Three header bytes and three 32-bit values make 15 bytes, the least that is accepted. This
    // also rules out a count of zero, which would go with a length of 3.
    if (length < 15)
        return kMbBadLength;
    const uint32_t words = pdu[2];
    // Six words are three 32-bit values, and only whole groups of three are accepted: 6 or 12
    // words pass, 8 do not.
    if (words % 6 != 0)
        return kMbBadContent;
    // Ties the announced count to the bytes received, so the loop below stays inside the answer: 6
    // words need exactly 15 bytes.
    if (length != 2 * words + 3)
        return kMbLengthField;
    // On entry count is the room in values, on success the number stored. Twelve words carry six
    // values; with room for four, the first four are stored and the others dropped without an
    // error. On a failure count keeps its entry value.
    const uint32_t stored = std::min(words / 2, count);
    for (uint32_t i = 0; i < stored; ++i) {
        const uint8_t* v = pdu + 3 + 4 * i;
        // The casts come before the shifts because a plain byte is promoted to a signed int, and a
        // top byte of 0x80 or more shifted by 24 would run into the sign bit.
        values[i] = static_cast<uint32_t>(v[0]) << 24 | static_cast<uint32_t>(v[1]) << 16 |
                    static_cast<uint32_t>(v[2]) << 8 | v[3];
    }
    count = stored;
    return kMbOk;
}

// A group-name answer: 67 08 n 00 group, then n - 2 characters and a zero unit. The length is
// checked before the bytes it must hold are read.
uint16_t TakeGroupName(const uint8_t* pdu, uint32_t length, uint8_t group, char16_t* name, uint32_t capacity)
{
    // Read before the length check below, so callers must pass at least two bytes.
    if (pdu[1] != 0x08)
        return kMbBadContent;
    // Five header bytes and the zero unit of an empty name make 7. Together with the exact length
    // check further down this gives words >= 2, which keeps words - 2 from wrapping.
    if (length < 7)
        return kMbLengthField;
    if (pdu[3] != 0x00 || pdu[4] != group)
        return kMbBadContent;
    // The count covers the 00/group word, the characters and the zero unit. The name "AB" gives 4,
    // a length of 2 * 4 + 3 = 11, characters at bytes 5 to 8 and the zero at bytes 9 and 10.
    const uint32_t words = pdu[2];
    if (length != 2 * words + 3)
        return kMbLengthField;
    // Zero capacity is tested first because capacity - 1 would wrap to a huge limit. A capacity of
    // 17 admits 16 characters, the last unit being kept for the zero.
    if (capacity == 0 || words - 2 > capacity - 1)
        return kMbNameTooLong;
    if (pdu[2 * words + 1] != 0 || pdu[2 * words + 2] != 0)
        return kMbNameUnterminated;
    // Runs over words - 1 units, the characters plus their terminating zero: for a count of 4,
    // name[0] and name[1] are characters and name[2] is the zero. Nothing is written to name until
    // every check has passed.
    for (uint32_t i = 0; i < words - 1; ++i)
        name[i] = static_cast<char16_t>(Get16(pdu + 5 + 2 * i));
    return kMbOk;
}

Bytes GroupNameReadRequest(uint8_t group)
{
    return {0x67, 0x08, 0x00, group};
}

// Counts the 00/group word and the zero unit besides the characters, so "AB" announces 4 and makes
// 11 bytes. The count is cut to one byte, but a name long enough to overflow it makes a request
// above 253 bytes, which Transact refuses with kMbRequestTooLong before sending. That limit is 123
// characters sent directly and 119 when forwarded, the forward header taking 8 bytes.
Bytes GroupNameWriteRequest(uint8_t group, std::u16string_view name)
{
    Bytes request{0x67, 0x07, static_cast<uint8_t>(name.size() + 2), 0x00, group};
    for (char16_t c : name)
        Put16(request, static_cast<uint16_t>(c));
    // The zero is added here because a string view need not be followed by one.
    Put16(request, 0);
    return request;
}

}  // namespace

// Ends an operation that went through ModuleRequest. Unlike Finish it leaves delay_ alone on
// success, since ModuleRequest has already set it to 150 ms after a broadcast or to 0 otherwise;
// using Finish here would clear the pause the modules need. A failure overrides either value with
// 600 ms.
uint16_t TModbusClient::FinishForwarded(uint16_t result)
{
    CommLog("  Result: 0x%04X", result);
    if (result != kMbOk)
        delay_ = kFailureDelayMs;
    return result;
}

// ---- Interface sessions -------------------------------------------------------------------------

uint16_t TModbusClient::InterfaceSession(uint8_t slave, uint8_t function, bool enter, const char* code)
{
    CommLog("- %s %s session", enter ? "Enter" : "Exit", SessionName(function));
    const Bytes request = SessionRequest(function, enter, code);
    uint8_t answer[kMbMaxPdu];
    // The answer is only the function and the enter/exit byte, so the expected length stays 2 even
    // when the request carries an access code.
    uint32_t length = 2;
    uint16_t result =
        Transact(slave, request.data(), static_cast<uint32_t>(request.size()), answer, sizeof answer, length);
    if (result == kMbOk) {
        // Transact accepts a valid frame that is shorter or longer than expected and reports its
        // real length, so the length has to be compared here. The second byte must echo the
        // request, or an exit could be taken for an entry.
        if (length != 2)
            result = kMbBadLength;
        else if (answer[0] != request[0] || answer[1] != request[1])
            result = kMbBadContent;
    }
    return Finish(result);
}

uint16_t TModbusClient::ServiceSession(uint8_t slave, bool enter)
{
    return InterfaceSession(slave, 0x64, enter);
}

uint16_t TModbusClient::ConfigurationSession(uint8_t slave, bool enter)
{
    return InterfaceSession(slave, 0x67, enter);
}

uint16_t TModbusClient::DiagnosticSession(uint8_t slave, bool enter)
{
    return InterfaceSession(slave, 0x68, enter);
}

// The code is passed for both directions; SessionRequest leaves it out when the session is left.
uint16_t TModbusClient::PrivateSession(uint8_t slave, bool enter)
{
    return InterfaceSession(slave, 0x69, enter, kPrivateCode);
}

// ---- Paged tables -------------------------------------------------------------------------------

uint16_t TModbusClient::ReadPagedTable(uint8_t slave, uint8_t subFunction, uint8_t* buffer, uint32_t& length,
                                       uint32_t capacity)
{
    // Set before the first request so that a failure on page 1 returns 0. A failure on a later
    // page leaves the size of the pages already copied, so the buffer is a whole table only when
    // the result is kMbOk.
    length = 0;
    // Pages are numbered from 1. The loop ends at page 255 at the latest, because the last-page
    // number in the answer is a single byte and cannot exceed it; the page byte in the request
    // therefore does not wrap.
    for (uint32_t page = 1;; ++page) {
        const uint8_t request[] = {0x68, subFunction, 0x00, static_cast<uint8_t>(page)};
        uint8_t answer[kMbMaxPdu];
        // Zero again for each page: Transact overwrites it with the received length, which would
        // otherwise become the next page's expected length. Position 7 in the frame is PDU byte 6,
        // as the slave address comes first. With a count of 3, Transact has 7 bytes, reads 3 * 2 +
        // 2 more including the CRC, and returns a 12-byte PDU.
        uint32_t received = 0;
        // The answer's byte 6 counts the words that follow.
        const uint16_t result = Transact(slave, request, sizeof request, answer, sizeof answer, received, 7, 2);
        // Returned without Finish; the callers wrap the whole table in it, so the log gets one
        // result line per table and not one per page.
        if (result != kMbOk)
            return result;
        // The length test comes first because this line and the status check below read answer[1]
        // and answer[2].
        if (received < 3 || answer[1] != subFunction)
            return kMbBadContent;
        // Checked before the page number and the word count, so that a short answer with a bad
        // status is reported by its status and not as a length error.
        if (answer[2] != 0x01)
            return kMbPageStatus;
        if (received > 3 && answer[3] != page)
            return kMbPageNumber;
        // The header must be complete before its count byte is read. A count of 3 words needs
        // exactly 12 bytes, which keeps the copy below inside the received answer.
        if (received < 6 || received != 2u * answer[5] + 6)
            return kMbLengthField;
        // Since length stays at or below capacity, the subtraction below cannot wrap, whereas
        // adding up first and comparing would need its own overflow check.
        const uint32_t bytes = 2u * answer[5];
        // A table that does not fit is an error, never a silently shortened table.
        if (bytes > capacity - length)
            return kMbAnswerTooLong;
        std::memcpy(buffer + length, answer + 6, bytes);
        length += bytes;
        // This byte is the number of the last page: with 3, pages 1 and 2 go round again and page
        // 3 ends the table. A value of 0 ends it after the first page.
        if (answer[4] <= page)
            return kMbOk;
    }
}

uint16_t TModbusClient::ReadConfiguration(uint8_t slave, uint8_t* buffer, uint32_t& length, uint32_t capacity)
{
    CommLog("- Read configuration");
    // Finish sets the pause for the next request from the outcome of the whole table.
    return Finish(ReadPagedTable(slave, 0x29, buffer, length, capacity));
}

uint16_t TModbusClient::ReadLinks(uint8_t slave, uint8_t* buffer, uint32_t& length, uint32_t capacity)
{
    CommLog("- Read links");
    return Finish(ReadPagedTable(slave, 0x30, buffer, length, capacity));
}

// ---- Interface information ----------------------------------------------------------------------

uint16_t TModbusClient::ReadInterfaceObjectCode(uint8_t slave, uint16_t& objectCode)
{
    CommLog("- Read interface object code");
    const uint8_t request[] = {0x68, 0x03};
    uint8_t answer[kMbMaxPdu];
    // Function, sub-function, a status byte that must be 1, and the 16-bit object code. On any
    // failure objectCode keeps the caller's value.
    uint32_t length = 5;
    uint16_t result = Transact(slave, request, sizeof request, answer, sizeof answer, length);
    if (result == kMbOk) {
        if (length != 5)
            result = kMbBadLength;  // the code is read only from a whole answer
        else if (answer[2] != 0x01)
            result = kMbBadContent;
        else
            objectCode = Get16(answer + 3);
    }
    return Finish(result);
}

uint16_t TModbusClient::ReadInterfaceVersions(uint8_t slave, uint32_t* values, uint32_t& count)
{
    CommLog("- Read interface versions");
    const uint8_t request[] = {0x68, 0x05};
    uint8_t answer[kMbMaxPdu];
    // The length depends on how many values the device reports, so Transact takes it from frame
    // byte 4, the word count. For 6 words the first 5 bytes include one byte past the count, so 6
    // * 2 + 2 - 1 = 13 more are read: 18 in the frame, 15 in the PDU that TakeVersions checks.
    uint32_t length = 0;
    uint16_t result = Transact(slave, request, sizeof request, answer, sizeof answer, length, 4, 2);
    if (result == kMbOk)
        result = TakeVersions(answer, length, values, count);
    return Finish(result);
}

uint16_t TModbusClient::AssignInterfaceAddress(uint8_t slave, uint8_t address)
{
    CommLog("- Assign address to interface");
    const uint8_t request[] = {0x69, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, address};
    uint8_t answer[kMbMaxPdu];
    // The answer repeats request bytes 1 to 5 but not the new address, so success means the write
    // was acknowledged, not that the address was read back. Transact also requires this answer to
    // come from the old slave address; one sent from the new address would give kMbWrongSlave.
    uint32_t length = 6;
    uint16_t result = Transact(slave, request, sizeof request, answer, sizeof answer, length);
    if (result == kMbOk) {
        if (length != 6)
            result = kMbBadLength;
        else if (std::memcmp(answer + 1, request + 1, 5) != 0)
            result = kMbBadContent;
    }
    return Finish(result);
}

// ---- Group names --------------------------------------------------------------------------------

uint16_t TModbusClient::ReadGroupName(uint8_t slave, uint8_t displayGroup, uint16_t displayObjectCode, uint8_t group,
                                      char16_t* name, uint32_t capacity)
{
    // Shared by the interface and display variants. It neither logs a result nor sets the failure
    // pause; each caller does so with the finisher that suits its path.
    const Bytes request = GroupNameReadRequest(group);
    uint8_t answer[kMbMaxPdu];
    // Zero lets the answer announce its own length: on the direct path through the word count at
    // frame byte 4, on the forwarded path through the forward header's length field.
    uint32_t length = 0;
    uint16_t result;
    if (displayGroup == 0) {
        result =
            Transact(slave, request.data(), static_cast<uint32_t>(request.size()), answer, sizeof answer, length, 4, 2);
    } else {
        result = ModuleRequest(slave, displayGroup, displayObjectCode, request.data(),
                               static_cast<uint32_t>(request.size()), answer, sizeof answer, length);
    }
    if (result != kMbOk)
        return result;
    // A forwarded answer may carry an empty inner part and still be reported as kMbOk, and
    // TakeGroupName reads its second byte before it checks the length.
    if (length < 2)
        return kMbLengthField;
    return TakeGroupName(answer, length, group, name, capacity);
}

uint16_t TModbusClient::WriteGroupName(uint8_t slave, uint8_t displayGroup, uint16_t displayObjectCode, uint8_t group,
                                       std::u16string_view name)
{
    const Bytes request = GroupNameWriteRequest(group, name);
    uint8_t answer[kMbMaxPdu];
    // A write is answered by function and sub-function alone; neither the group nor the name comes
    // back to be compared.
    uint32_t length = 2;
    uint16_t result;
    if (displayGroup == 0) {
        result = Transact(slave, request.data(), static_cast<uint32_t>(request.size()), answer, sizeof answer, length);
    } else {
        result = ModuleRequest(slave, displayGroup, displayObjectCode, request.data(),
                               static_cast<uint32_t>(request.size()), answer, sizeof answer, length);
    }
    if (result != kMbOk)
        return result;
    if (length != 2)
        return kMbBadLength;
    // The first byte needs no check here: Transact or ModuleRequest has already matched it to the
    // request's function.
    if (answer[1] != 0x07)
        return kMbBadContent;
    return kMbOk;
}

uint16_t TModbusClient::ReadInterfaceGroupName(uint8_t slave, uint8_t group, char16_t* name, uint32_t capacity)
{
    CommLog("- Read group name from interface (group address: %u)", group);
    // Display group 0 selects the direct path, so Finish is the right ending: no forwarding pause
    // has to be kept.
    return Finish(ReadGroupName(slave, 0, 0, group, name, capacity));
}

uint16_t TModbusClient::WriteInterfaceGroupName(uint8_t slave, uint8_t group, std::u16string_view name)
{
    CommLog("- Write group name to interface (group address: %u)", group);
    return Finish(WriteGroupName(slave, 0, 0, group, name));
}

uint16_t TModbusClient::ReadDisplayGroupName(uint8_t slave, uint8_t displayGroup, uint16_t displayObjectCode,
                                             uint8_t group, char16_t* name, uint32_t capacity)
{
    CommLog("- Read group name from display (display address: %u, display object code: 0x%04X group address: %u)",
            displayGroup, displayObjectCode, group);
    // ModuleRequest has set the pause for a forwarded exchange, and this ending preserves it on
    // success.
    return FinishForwarded(ReadGroupName(slave, displayGroup, displayObjectCode, group, name, capacity));
}

uint16_t TModbusClient::WriteDisplayGroupName(uint8_t slave, uint8_t displayGroup, uint16_t displayObjectCode,
                                              uint8_t group, std::u16string_view name)
{
    CommLog("- Write group name to display (display address: %u, display object code: 0x%04X group address: %u)",
            displayGroup, displayObjectCode, group);
    return FinishForwarded(WriteGroupName(slave, displayGroup, displayObjectCode, group, name));
}

// ---- Forwarding ---------------------------------------------------------------------------------

uint16_t TModbusClient::ModuleRequest(uint8_t slave, uint8_t group, uint16_t objectCode, const uint8_t* innerRequest,
                                      uint32_t innerRequestLength, uint8_t* innerAnswer, uint32_t innerCapacity,
                                      uint32_t& innerAnswerLength)
{
    // Only both zeros together mean all modules; group 0 with an object code is handled as a
    // request to one module, whose answer is checked.
    const bool broadcast = group == 0 && objectCode == 0;
    Bytes request{kForward};
    // Counts the bytes after the length field: the five header bytes that follow and the inner
    // request. An inner request of 2 bytes gives 7 and a PDU of 10. The inner request may have up
    // to 245 bytes; above that Transact returns kMbRequestTooLong and sends nothing.
    Put16(request, static_cast<uint16_t>(innerRequestLength + 5));
    request.push_back(0x00);
    request.push_back(group);
    Put16(request, objectCode);
    request.push_back(0x00);
    request.insert(request.end(), innerRequest, innerRequest + innerRequestLength);

    // Saved because the caller's variable is cleared before the exchange, so that a failed
    // exchange reports no inner answer.
    const uint32_t expectedInner = innerAnswerLength;
    uint8_t answer[kUnknownForwardCapacity];
    uint32_t capacity, length, position = 0, multiplier = 0;
    if (broadcast) {
        capacity = length = kBroadcastAnswer;
    } else if (expectedInner != 0) {
        // The inner length grows by the 8 header bytes, 2 becoming 10. The cap keeps the capacity
        // given to Transact within the local buffer.
        capacity = length = std::min(expectedInner + kForwardHeader, kUnknownForwardCapacity);
    } else {
        // The low byte of the answer's length field (its byte 2) says how much follows.
        capacity = kUnknownForwardCapacity;
        length = 0;
        // Frame byte 4 is PDU byte 2, and it counts bytes, not words, hence the multiplier of 1.
        // For an inner answer of 15 bytes it reads 20; after the first 5 bytes 20 + 2 - 1 = 21
        // more are read, giving a PDU of 23, which is 8 + 15.
        position = 4;
        multiplier = 1;
    }
    innerAnswerLength = 0;
    uint16_t result = Transact(slave, request.data(), static_cast<uint32_t>(request.size()), answer, capacity, length,
                               position, multiplier);
    // Set after Transact, which has just waited out the previous pause, and whatever the result,
    // so that the 150 ms also hold when the broadcast's answer is missing. FinishForwarded then
    // raises the pause to 600 ms on a failure.
    delay_ = broadcast ? kBroadcastDelayMs : 0;
    if (result != kMbOk)
        return result;
    if (!broadcast && expectedInner != 0 && length != expectedInner + kForwardHeader)
        return kMbBadLength;
    // The low length byte must match what arrived: 1 for the 4-byte broadcast answer, 7 for a
    // 10-byte one.
    if (length < 3 || answer[2] != length - 3)
        return kMbLengthField;
    // A broadcast is only acknowledged by the slave and brings no module's answer. innerAnswer
    // stays untouched and innerAnswerLength 0, so callers must not inspect their buffer.
    if (broadcast)
        return kMbOk;
    // The header must be complete before it is read, and it must name the module that was asked.
    // This also keeps the subtraction below from wrapping.
    if (length < kForwardHeader || answer[4] != group || Get16(answer + 5) != objectCode)
        return kMbBadContent;

    const uint32_t innerLength = length - kForwardHeader;
    if (innerLength > innerCapacity)
        return kMbAnswerTooLong;
    std::memcpy(innerAnswer, answer + kForwardHeader, innerLength);
    // Set before the function is checked, so an inner exception leaves its bytes and length with
    // the caller as well.
    innerAnswerLength = innerLength;
    const uint8_t function = innerRequestLength > 0 ? innerRequest[0] : 0;
    // An empty inner answer passes as kMbOk; a caller that gave no expected length must check for
    // it. An exception repeats the function with the top bit set: for function 0x67 the bytes E7
    // 02 become 0x0502. These codes differ from the 0x03xx ones, which tell that the slave itself
    // refused.
    if (innerLength > 0 && innerAnswer[0] != function) {
        if (innerLength >= 2 && (innerAnswer[0] & 0x7F) == function)
            return static_cast<uint16_t>(kMbForwardException + innerAnswer[1]);
        return kMbForwardWrongFunction;
    }
    return kMbOk;
}

// The null buffer with capacity 0 is allowed because ModuleRequest returns before its copy when
// group and object code are both 0.
uint16_t TModbusClient::Broadcast(uint8_t slave, const Bytes& inner)
{
    uint32_t none = 0;
    return ModuleRequest(slave, 0, 0, inner.data(), static_cast<uint32_t>(inner.size()), nullptr, 0, none);
}

// ---- Module operations --------------------------------------------------------------------------

uint16_t TModbusClient::ModuleSession(uint8_t slave, uint8_t group, uint16_t objectCode, uint8_t function, bool enter,
                                      const char* code)
{
    CommLog("- %s %s module session", enter ? "Enter" : "Exit", SessionName(function));
    const Bytes inner = SessionRequest(function, enter, code);
    uint8_t answer[kMbMaxPdu];
    uint32_t length = 2;
    uint16_t result = ModuleRequest(slave, group, objectCode, inner.data(), static_cast<uint32_t>(inner.size()), answer,
                                    sizeof answer, length);
    // After a broadcast the answer buffer has not been filled, so the echo can be compared only
    // for a single module.
    const bool broadcast = group == 0 && objectCode == 0;
    if (result == kMbOk && !broadcast && (length < 2 || answer[0] != inner[0] || answer[1] != inner[1]))
        result = kMbBadContent;
    return FinishForwarded(result);
}

uint16_t TModbusClient::ModuleServiceSession(uint8_t slave, uint8_t group, uint16_t objectCode, bool enter)
{
    return ModuleSession(slave, group, objectCode, 0x64, enter);
}

// As with the private session, the access code goes out only on entry.
uint16_t TModbusClient::ModuleFactorySession(uint8_t slave, uint8_t group, uint16_t objectCode, bool enter)
{
    return ModuleSession(slave, group, objectCode, 0x66, enter, kFactoryCode);
}

uint16_t TModbusClient::ModuleConfigurationSession(uint8_t slave, uint8_t group, uint16_t objectCode, bool enter)
{
    return ModuleSession(slave, group, objectCode, 0x67, enter);
}

uint16_t TModbusClient::ModuleDiagnosticSession(uint8_t slave, uint8_t group, uint16_t objectCode, bool enter)
{
    return ModuleSession(slave, group, objectCode, 0x68, enter);
}

uint16_t TModbusClient::ModulePowerbusSession(uint8_t slave, uint8_t group, uint16_t objectCode, bool enter)
{
    return ModuleSession(slave, group, objectCode, 0x6B, enter);
}

uint16_t TModbusClient::ReadModuleVersions(uint8_t slave, uint8_t group, uint16_t objectCode, uint32_t* values,
                                           uint32_t& count)
{
    CommLog("- Read module versions (group address: %u, object code: 0x%04X)", group, objectCode);
    const uint8_t inner[] = {0x68, 0x05};
    uint8_t answer[kMbMaxPdu];
    // Zero makes ModuleRequest follow the length in the forward header. TakeVersions then checks
    // the inner answer by the same rules as the interface's own.
    uint32_t length = 0;
    uint16_t result = ModuleRequest(slave, group, objectCode, inner, sizeof inner, answer, sizeof answer, length);
    if (result == kMbOk)
        result = TakeVersions(answer, length, values, count);
    return FinishForwarded(result);
}

uint16_t TModbusClient::SetModuleDiagnosticLed(uint8_t slave, uint8_t group, uint16_t objectCode, bool on)
{
    CommLog("- Turn %s module diagnostic led (group address: %u, object code: 0x%04X)", on ? "on" : "off", group,
            objectCode);
    const uint8_t inner[] = {0x68, 0x15, static_cast<uint8_t>(on ? 0x01 : 0x00)};
    uint8_t answer[kMbMaxPdu];
    // The module repeats the whole inner request, so the on/off byte is confirmed too. That needs
    // one addressed module: a broadcast leaves length at 0 and ends as kMbBadContent.
    uint32_t length = sizeof inner;
    uint16_t result = ModuleRequest(slave, group, objectCode, inner, sizeof inner, answer, sizeof answer, length);
    if (result == kMbOk && (length != sizeof inner || std::memcmp(answer, inner, sizeof inner) != 0))
        result = kMbBadContent;
    return FinishForwarded(result);
}

// The request goes to all modules and carries the id code of the one it is meant for, so the
// module's present group address is not needed. Success means the slave acknowledged the
// broadcast, not that the module took the address.
uint16_t TModbusClient::AssignModuleAddress(uint8_t slave, uint64_t id, uint8_t address)
{
    CommLog("- Assign address to module (id code: %016llx)", static_cast<unsigned long long>(id));
    // The 05 counts the words that follow: one for 00 and the address, four for the 64-bit id
    // code.
    Bytes inner{0x67, 0x24, 0x05, 0x00, address};
    Put64(inner, id);
    return FinishForwarded(Broadcast(slave, inner));
}

uint16_t TModbusClient::AssignModuleDipSwitchConfig(uint8_t slave, uint64_t id, uint8_t configuration)
{
    CommLog("- Assign dip-switch configuration to module (id code: %016llx)", static_cast<unsigned long long>(id));
    // Same layout as the address assignment, with another sub-function and the configuration in
    // the place of the address.
    Bytes inner{0x67, 0x28, 0x05, 0x00, configuration};
    Put64(inner, id);
    return FinishForwarded(Broadcast(slave, inner));
}

uint16_t TModbusClient::ReadDipSwitchState(uint8_t slave, uint8_t group, uint16_t objectCode, uint64_t id,
                                           uint8_t& state, uint8_t& second)
{
    CommLog("- Read dip-switches state (group address: %u, object code: 0x%04X, id code: %016llx)", group, objectCode,
            static_cast<unsigned long long>(id));
    Bytes inner{0x6B, 0x22, 0x04};
    Put64(inner, id);
    uint8_t answer[kMbMaxPdu];
    // Function, sub-function, a count of 1 and the two state bytes.
    uint32_t length = 5;
    uint16_t result = ModuleRequest(slave, group, objectCode, inner.data(), static_cast<uint32_t>(inner.size()), answer,
                                    sizeof answer, length);
    if (result == kMbOk) {
        if (length != 5 || answer[0] != 0x6B || answer[1] != 0x22 || answer[2] != 0x01) {
            result = kMbBadContent;
        } else {
            // The s1 byte comes first on the wire, though state, the s2 byte, is the first output
            // parameter. Both outputs keep their values on a failure.
            second = answer[3];
            state = answer[4];
        }
    }
    return FinishForwarded(result);
}

uint16_t TModbusClient::TestLink(uint8_t slave, uint8_t group, uint16_t objectCode, uint16_t triggerAddress)
{
    const bool test = triggerAddress != 0;
    if (test)
        CommLog("- Test link (group address: %u, object code: 0x%04X, trigger address: 0x%04X)", group, objectCode,
                triggerAddress);
    else
        CommLog("- Prepare module to link test (group address: %u, object code: 0x%04X)", group, objectCode);
    // The third byte selects the operation: 0x12 tests, 0x13 prepares. The trigger address is sent
    // in both cases, as 0 when preparing, so the request has 7 bytes either way.
    Bytes inner{0x66, 0x12, static_cast<uint8_t>(test ? 0x12 : 0x13), 0x00, 0x02};
    Put16(inner, triggerAddress);
    uint8_t answer[kMbMaxPdu];
    // The module must repeat all 7 bytes, so an answer to the other operation or for another
    // trigger address is rejected.
    uint32_t length = static_cast<uint32_t>(inner.size());
    uint16_t result = ModuleRequest(slave, group, objectCode, inner.data(), static_cast<uint32_t>(inner.size()), answer,
                                    sizeof answer, length);
    if (result == kMbOk && (length != inner.size() || std::memcmp(answer, inner.data(), inner.size()) != 0))
        result = kMbBadContent;
    return FinishForwarded(result);
}

uint16_t TModbusClient::StartLinkProgramming(uint8_t slave)
{
    CommLog("- Start P&L programming");
    // As for every broadcast here, kMbOk covers only the slave's acknowledgement; the 150 ms pause
    // then holds back the next request while the modules act.
    return FinishForwarded(Broadcast(slave, {0x67, 0x30}));
}

uint16_t TModbusClient::LinkModules(uint8_t slave, const TLinkModule& module1, const TLinkModule& module2, bool link)
{
    CommLog(
        "- %s modules (group address 1: %u, object code 1: 0x%04X, id code 1: %016llx, group address 2: %u, "
        "object code 2: 0x%04X, id code 2: %016llx",
        link ? "Link" : "Unlink", module1.Group, module1.ObjectCode, static_cast<unsigned long long>(module1.Id),
        module2.Group, module2.ObjectCode, static_cast<unsigned long long>(module2.Id));
    Bytes inner{0x67, 0x34, static_cast<uint8_t>(link ? 0x10 : 0x11)};
    // Each module takes 11 bytes, group, object code and id code, with module1 first. The inner
    // request is therefore 3 + 22 = 25 bytes, and 33 with the forward header.
    for (const TLinkModule* m : {&module1, &module2}) {
        inner.push_back(m->Group);
        Put16(inner, m->ObjectCode);
        Put64(inner, m->Id);
    }
    return FinishForwarded(Broadcast(slave, inner));
}
