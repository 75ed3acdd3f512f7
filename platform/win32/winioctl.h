// Device control of volumes: what a program needs to leave a removable medium safe to pull.
#pragma once

#include "platform/win32/winbase.h"

// Unmounts the volume's file system, once what was written has reached the medium.
#define FSCTL_DISMOUNT_VOLUME 0x00090020u
// Powers off or ejects the medium of a dismounted volume.
#define IOCTL_STORAGE_EJECT_MEDIA 0x002D4808u

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                     LPOVERLAPPED overlapped);
