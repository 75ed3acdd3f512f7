// The kit's actor: the presence probe of a path.
#pragma once

#include "platform/unc/UncPath.h"

class UncStandardActor {
public:
    // Writes 1 or 0 into *present. A path without a final name ("a:", "a:\x\") is present when
    // its attributes can be read; one with a name ("a:\data") when a search finds it and it is
    // not a folder. Returns 0, or the system error that made the probe fail.
    int Exists(UncPath path, int* present);

    // Writes 1 into *isProtected when no emptying may start at the folder, and returns why:
    // ERROR_ACCESS_DENIED for the system's root folder, the user's home folder or a folder that
    // holds either; ERROR_CANT_RESOLVE_FILENAME when its path below the drive's own folder
    // passes through a symbolic link. Otherwise writes 0 and returns 0.
    int IsProtected(UncPath folder, int* isProtected);
};
