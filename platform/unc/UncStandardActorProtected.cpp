#include "platform/host/emptying_guard.h"
#include "platform/unc/UncStandardActor.h"

int UncStandardActor::IsProtected(UncPath folder, int* isProtected) {
    const DWORD refusal = host::emptyingRefusal(folder.FullText());
    *isProtected = refusal != ERROR_SUCCESS ? 1 : 0;
    return static_cast<int>(refusal);
}
