/*
 * Checks the pauses between logged requests and turns records and violations into text. CheckGaps
 * passes each pair of neighbours to ViolatesGap, so the log must be in order of arrival.
 * FormatRecord and FormatViolation only read what was recorded and judge nothing anew.
 */
#include "RequestLog.h"

#include <algorithm>
#include <cstdio>

namespace fieldsim {

bool ViolatesGap(const RequestRecord& previous, const RequestRecord& current, int64_t toleranceMs, GapViolation& v)
{
    // Failure is tested first, so a broadcast that failed owes 600 ms, not 150.
    const int64_t required = previous.failed ? kFailureGapMs : previous.broadcast ? kBroadcastGapMs : 0;
    // With an earliest time of 990, a stamp of 1050 and the next request at 1590, the gap is 600
    // and passes; from the stamp it would be 540.
    const int64_t from = previous.earliestMs >= 0 ? std::min(previous.earliestMs, previous.timeMs) : previous.timeMs;
    const int64_t gap = current.timeMs - from;
    // With a tolerance of 2, a gap of 598 passes for 600 and 597 does not. On false, v is left
    // untouched.
    if (required == 0 || gap + toleranceMs >= required)
        return false;
    v.gapMs = gap;
    v.requiredMs = required;
    v.reason = previous.failed ? "after a failed request" : "after a broadcast";
    return true;
}

std::vector<GapViolation> CheckGaps(const std::vector<RequestRecord>& log, int64_t toleranceMs)
{
    std::vector<GapViolation> violations;
    for (size_t i = 1; i < log.size(); ++i) {
        GapViolation v;
        if (ViolatesGap(log[i - 1], log[i], toleranceMs, v)) {
            // ViolatesGap sees only the pair, so the position is filled in here.
            v.index = i;
            violations.push_back(v);
        }
    }
    return violations;
}

std::string Hex(const Bytes& bytes)
{
    std::string text;
    // Room for a space, two digits and the terminating zero.
    char buffer[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, i ? " %02X" : "%02X", bytes[i]);
        text += buffer;
    }
    return text;
}

std::string FormatRecord(const RequestRecord& r)
{
    char head[160];
    std::snprintf(head, sizeof head, "%lld ms  slave %u  fc 0x%02X", static_cast<long long>(r.timeMs), r.slave,
                  r.function);
    std::string line = head;
    if (r.sub >= 0) {
        std::snprintf(head, sizeof head, " sub 0x%02X", r.sub);
        line += head;
    }
    if (r.innerFunction >= 0) {
        std::snprintf(head, sizeof head, "  inner 0x%02X", r.innerFunction);
        line += head;
        if (r.innerSub >= 0) {
            std::snprintf(head, sizeof head, " 0x%02X", r.innerSub);
            line += head;
        }
    }
    if (r.broadcast)
        line += "  broadcast";
    line += "  " + r.outcome;
    if (r.sessionViolation)
        line += "  OUTSIDE SESSION";
    if (r.tooSoon)
        line += "  TOO SOON";
    line += "  -> " + Hex(r.request) + "  <- " + Hex(r.answer);
    return line;
}

std::string FormatViolation(const GapViolation& v)
{
    char text[160];
    std::snprintf(text, sizeof text, "GAP request %zu came %lld ms %s (%lld ms required)", v.index,
                  static_cast<long long>(v.gapMs), v.reason.c_str(), static_cast<long long>(v.requiredMs));
    return text;
}

}  // namespace fieldsim
