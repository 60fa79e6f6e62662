#pragma once
// Numbers a person types or reads, in the user's locale: its decimal separator is read through a
// locale object of its own (newlocale / nl_langinfo_l), so the process locale never changes and
// files, streams and wire texts keep their ".".
#include <string>
#include <string_view>

// The decimal separator of a POSIX locale name ("de_DE.UTF-8"); "." for "C", "POSIX", an empty name
// and a locale that cannot be loaded.
std::string DecimalSeparatorOf(const std::string& posixName);

// The user's decimal separator: from LC_ALL, else LC_NUMERIC, else LANG (the first that is set).
std::string UserDecimalSeparator();

// "%.*f" of Value with the separator Sep in place of the point; zero never carries a sign.
std::string FormatFixed(double Value, int Digits, std::string_view Sep);

// Reads a decimal number written with the separator Sep or the other of point and comma, at most
// one of them (blanks around it and between digit groups, a sign and an exponent allowed); false,
// Value untouched, when Text is not such a number as a whole.
bool ParseLocaleNumber(std::string_view Text, std::string_view Sep, double& Value);
