#include "platform/host/drives.h"
#include "platform/unc/UncStandardActor.h"

int UncStandardActor::IsProtected(UncPath folder, int* isProtected) {
    *isProtected = host::isProtectedFolder(folder.FullText()) ? 1 : 0;
    return 0;
}
