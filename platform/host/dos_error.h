// Host failures (errno) in the DOS error codes that GetLastError reports.
#pragma once

#include "platform/host/dos_codes.h"

namespace host {

// `whenMissing` is the code for ENOENT: a missing file and a missing folder differ on DOS.
DWORD dosErrorFromErrno(int error, DWORD whenMissing = ERROR_FILE_NOT_FOUND);

}  // namespace host
