/*
 * Turns the single code from win32::emptyingRefusal into both a flag and a return value;
 * isProtected must not be null.
 */
#include "platform/unc/UncStandardActor.h"

#include "platform/win32/files/files.h"

int UncStandardActor::IsProtected(UncPath folder, int* isProtected) {
    const DWORD refusal = win32::emptyingRefusal(folder.FullText().c_str());
    *isProtected = refusal != ERROR_SUCCESS ? 1 : 0;
    return static_cast<int>(refusal);
}
