#pragma once
// The live variables loop: one communication thread walks every set, module and variable over and
// over, serves the requests queued by the pages, performs the single pending write and reads what
// is due in blocks. The member functions it consists of are declared with their classes
// (TModuleSets, TModuleSet, TModule, TVariable); this header holds what the loop and the export
// share beyond them.
#include "ModbusClient.h"

#include <cstdint>

class TCommThread;

// The bus is shared by everything: a pause after every write and every block read.
constexpr int64_t kLoopPauseMs = 10;
// A live loop reads something of every module at least this often, so each module's status is
// current whatever the pages poll.
constexpr int64_t kPresencePeriodMs = 1000;
// ... and a module that did not answer, this often.
constexpr int64_t kSilentPresencePeriodMs = 5000;
// Pause after each variable that WritePersistent writes.
constexpr int64_t kPersistentPauseMs = 1;
// Longest wait of a write through the pending-write slot: the loop first finishes what it does (a
// block read, a diagnostic-LED sequence or a group-name write: at most a dozen exchanges of under
// two seconds each), then writes with up to three tries.
constexpr int64_t kSlotWriteTimeoutMs = 60000;

// The value does not fit the variable's register format; nothing was sent.
constexpr uint16_t kMbBadValue = 0x0107;
// The live loop did not take the write from the slot in time (or ended); nothing was sent.
constexpr uint16_t kMbLoopTimeout = 0x0108;

// Waits until pauseMs have passed since the end of the client's last answer, on an absolute deadline,
// so that the pause neither starts late nor adds the wake-up's lateness.
void PauseAfterAnswer(const TModbusClient& client, int64_t pauseMs);

// Releases the loop's communication thread: asks it to end, waits for it, writes the loop's END
// line and destroys it. The project's thread field holds it with this function.
void ReleaseLoopThread(TCommThread* thread);

// The diagnostic-LED sequence of one module forwarded through the Interface at slave: service and
// diagnostic session, the LED, then the service session left in every case. 0, or the failed
// step << 16 | the client's code.
uint32_t DiagnosticLedSequence(TModbusClient& client, uint8_t slave, uint8_t group, uint16_t objectCode, bool on);
