#pragma once
// A moment as the user's locale writes a date and time, through a locale object of its own: the
// process locale (setlocale) is never touched, so other threads' number formatting stays as it was.
#include <ctime>
#include <string>

// The local date and time of T in the date-time form ("%c") of the locale named by LocaleName;
// an empty name takes the user's locale from the environment (LC_ALL, LC_TIME, LANG). A name the
// system does not know falls back to the C locale.
std::string LocaleDateTimeText(std::time_t T, const std::string& LocaleName = {});
