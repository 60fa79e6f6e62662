#pragma once
// The simulator's record of every request it saw, and the check of the pauses a client must keep.
#include "Rtu.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fieldsim {

struct RequestRecord {
    int64_t timeMs = 0;  // monotonic time of arrival
    // The earliest the first byte can have come, when that is known to be before `timeMs` (a stamp
    // taken after a late wake-up), else -1. A pause owed after this request counts from here.
    int64_t earliestMs = -1;
    uint8_t slave = 0;
    uint8_t function = 0;
    int sub = -1;            // byte 1 of a vendor request, -1 when none
    int innerFunction = -1;  // forwarded requests: the inner function and its byte 1
    int innerSub = -1;
    bool broadcast = false;         // forwarded to every module
    bool failed = false;            // the client gets no success from this request
    bool sessionViolation = false;  // outside the session it needs: unanswered (but in the lenient mode)
    bool tooSoon = false;           // before the pause the client owes: unanswered (but in the lenient mode)
    bool faulted = false;           // a fault rule fired on it
    Bytes request;                  // the frame as received (empty for a frame whose CRC failed)
    Bytes answer;                   // the frame as sent, all chunks, empty when silent
    std::string outcome;            // "answer", "exception 0x02", "silent", "fault bad_crc", ...
};

// A request that came sooner than the client's delay rule allows: 150 ms after a successful broadcast,
// 600 ms after a failed request, counted between the starts of two requests: from the earliest the
// first one can have come to the latest stamp of the second, so that no late stamp makes a pause
// kept look short.
struct GapViolation {
    size_t index = 0;  // the request that came too soon
    int64_t gapMs = 0;
    int64_t requiredMs = 0;
    std::string reason;
};

constexpr int64_t kBroadcastGapMs = 150;
constexpr int64_t kFailureGapMs = 600;
// Stamps are whole milliseconds, each cut down on its own: a pause kept to the microsecond may show
// as one less. A client that keeps no pause, or lost the one it owed, comes far sooner.
constexpr int64_t kGapToleranceMs = 2;

// Whether `current` came too soon after `previous`; the violation is filled in when it did.
bool ViolatesGap(const RequestRecord& previous, const RequestRecord& current, int64_t toleranceMs,
                 GapViolation& violation);
std::vector<GapViolation> CheckGaps(const std::vector<RequestRecord>& log, int64_t toleranceMs = kGapToleranceMs);

// One line per record: time, slave, function, outcome and both frames in hexadecimal.
std::string FormatRecord(const RequestRecord& record);
std::string FormatViolation(const GapViolation& violation);
std::string Hex(const Bytes& bytes);

}  // namespace fieldsim
