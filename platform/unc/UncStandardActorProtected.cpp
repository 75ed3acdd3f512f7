#include "platform/unc/UncStandardActor.h"

#include "platform/win32/files_support.h"

int UncStandardActor::IsProtected(UncPath folder, int* isProtected) {
    *isProtected = win32::isProtectedFolder(folder.FullText().c_str()) ? 1 : 0;
    return 0;
}
