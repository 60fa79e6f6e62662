#pragma once
// Small helpers shared by the whole program.
#include <initializer_list>
#include <string>
#include <string_view>

// Splits text at separator into the given slots in order; parts left when the slots run out are
// dropped. Returns the number of parts stored.
int SplitText(std::string_view text, char separator, std::initializer_list<std::string*> slots);
