/*
 * Maps errno values to user texts: the listed ones are looked up through TextHandler, with full
 * disk and exceeded quota sharing an entry, as do EACCES and EPERM.
 */
#include "ErrorReason.h"

#include "UiTextHandler.h"

#include <cerrno>
#include <cstring>

std::string ErrorReasonText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return TextHandler.GetText("Common", "ErrorNoSpace", "No space left on device");
    case EACCES:
    case EPERM: return TextHandler.GetText("Common", "ErrorNoPermission", "Permission denied");
    case EROFS: return TextHandler.GetText("Common", "ErrorReadOnly", "Read-only file system");
    case ENOENT: return TextHandler.GetText("Common", "ErrorNotFound", "No such file or directory");
    case EIO: return TextHandler.GetText("Common", "ErrorInputOutput", "Input/output error");
    // strerror may reuse its buffer; the returned string holds a copy.
    default: return std::strerror(error);
    }
}
