#pragma once
// The communication log: one text file per run in the application-data folder, into which every
// field job, Modbus operation and frame is written, each line stamped with the local time. Lines
// go through a 1024-byte buffer unless the nobuflog switch is given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Opens the run's log file for appending when it is not open. The file name is fixed by the first
// opening of the run; a file that cannot be opened leaves the log closed and its lines dropped.
void OpenCommLog();

// Writes one line from a printf-style format, stamped "hh:nn:ss.zzz  " and ended by CR LF.
void CommLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes one stamped line of ready text.
void WriteCommLog(std::string_view text);

// Writes out the buffer and closes the file; the next line opens it again and appends.
void CloseCommLog();

// Each byte as two upper-case hex digits, separated by one blank ("01 03 00"); empty for no bytes.
std::string HexDump(const uint8_t* bytes, size_t count);

// The run's log file name; empty until the log was first opened.
std::string CommLogFileName();

// Closes the log and forgets its file name, as if the run had just begun. For tests.
void ResetCommLog();
