#pragma once
// Told of every text a canvas draws (on the GUI thread); empty normally. What a page shows in
// words can be read from it.
#include <functional>
#include <string>

extern std::function<void(const std::string&)> vgOnTextDrawn;
