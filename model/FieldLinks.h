#pragma once
// The push & link table as read from the Interface: pairs of identification codes.
#include <cstdint>
#include <string>
#include <vector>

constexpr uint64_t kNoIdCode = 0xFFFFFFFFFFFFFFFFull;

struct TFieldLink {
    uint64_t IdCode1 = 0;
    uint64_t IdCode2 = 0;
    bool Empty = false;  // either id code is all ones: an unused record
};

struct TFieldLinks {
    std::vector<TFieldLink> Items;
    uint32_t Count() const { return static_cast<uint32_t>(Items.size()); }
};

// The links read refused with exception 1 (step 3): the Interface keeps no links table, so the field
// holds no links; asked again it answers the same.
constexpr uint32_t kResultNoLinksTable = 0x00030301;

// One item per 16-byte record. False, with links untouched and error naming the fault, when the
// data ends inside a record.
bool ParseLinkTable(const uint8_t* data, uint32_t length, TFieldLinks& links, std::string* error);

// Link modes of TModuleSets::LinkModules.
constexpr int kLinkMode = 0;
constexpr int kUnlinkMode = 1;
constexpr int kStartProgrammingMode = 2;
constexpr int kStopProgrammingMode = 3;
