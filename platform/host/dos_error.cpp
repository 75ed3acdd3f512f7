/*
 * Folds the many errno values into a few DOS codes with one stateless switch, where the caller
 * decides what a missing name means.
 */
#include "platform/host/dos_error.h"

#include <cerrno>

namespace host {

DWORD dosErrorFromErrno(int error, DWORD whenMissing) {
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return whenMissing;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
    case EBUSY:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
    case EILSEQ: return ERROR_INVALID_NAME;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE: return ERROR_NOT_READY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    // Errors without a case of their own end here too, so an unknown failure is still reported as
    // a failure.
    case EIO:
    default: return ERROR_WRITE_FAULT;
    }
}

}  // namespace host
