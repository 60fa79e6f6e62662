#pragma once
// The commands of the live view and the grid view, one rule for both pages: the breaker's Open and
// Close, the contactor's Energize and the generic Output 1 and Output 2.

class TModuleSet;
class TvgForm;

// Writes the set's command variable Variable through the live loop, the page waiting (its window
// turning) until the loop has written it. "Open" and "Close" write true on a set with a breaker
// state function (word 0 bit 0x1); any other command, and those on a set without one, the negation
// of the value stored now. No set, no name or a variable the set lacks: nothing. A failed write is
// not reported: the next refresh shows what the field holds.
void SendSetCommand(TvgForm* Page, TModuleSet* Set, const char* Variable);
