/*
 * Returns the caller's default text for every section and key.
 */
#include "UiTextHandler.h"

std::string TUiTextHandler::GetText(std::string_view, std::string_view, std::string_view defaultText) const
{
    return std::string(defaultText);
}
