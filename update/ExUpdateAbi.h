#pragma once
/* The entry points of the extra-component update library "<program stem>U.so" beside the program.
 * Each takes one record in natural C layout and returns a 32-bit result. The first field of every
 * record is the version of its layout (0 for this one). Texts are zero-terminated UTF-16, valid during
 * the call; an empty text is an empty string, never a null pointer.
 *   ExUpdate_Init, ExUpdate_IsSoftwareUpdated: 0 lets the cycle go on.
 *   ExUpdate_UpdateFwzFiles: 0 new firmware files, 1 up to date, 2 and 3 nothing to report. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EXUPDATE_LAYOUT_VERSION 0u

typedef struct ExUpdateInitRecord {
    uint32_t Version;
    const uint16_t* BrandKey;
    const uint16_t* ProductName;
    const uint16_t* VersionText;
    uint32_t Reserved; /* 0 */
} ExUpdateInitRecord;

typedef struct ExUpdateSoftwareRecord {
    uint32_t Version;
    const uint16_t* ProductKey;
    const uint16_t* VersionText; /* "1.02.03.00" */
    int32_t Revision;
    uint32_t AllowFlags;
    const uint16_t* LogPath;
} ExUpdateSoftwareRecord;

typedef struct ExUpdateFwzRecord {
    uint32_t Version;
    const uint16_t* ResourcePath;
    const uint16_t* FirmwareDir;
    uint32_t FwzOption; /* 0 */
    const uint16_t* StorageDir;
    const uint16_t* LogPath;
} ExUpdateFwzRecord;

typedef int32_t (*ExUpdate_InitFn)(const ExUpdateInitRecord*);
typedef int32_t (*ExUpdate_IsSoftwareUpdatedFn)(const ExUpdateSoftwareRecord*);
typedef int32_t (*ExUpdate_UpdateFwzFilesFn)(const ExUpdateFwzRecord*);

#ifdef __cplusplus
}
#endif
