// The kernel subset: files on DOS paths, errors, the profile, tones and time.
#pragma once

// The error codes and file attributes are the host's own (dos_codes.h), handed on from here.
#include "platform/host/dos_codes.h"
#include "platform/win32/windef.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define OPEN_EXISTING 3
// Opens a folder as a file, to lock it.
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001u
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002u

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-1)))

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

DWORD GetLastError();
void SetLastError(DWORD error);

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL DeleteFileA(LPCSTR path);
BOOL CopyFileA(LPCSTR existing, LPCSTR destination, BOOL failIfExists);
DWORD GetFileAttributesA(LPCSTR path);
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE search);
// Only volumes (\\.\A:), to flush what was written onto them and to dismount them, and folders
// (with FILE_FLAG_BACKUP_SEMANTICS), to lock them against other processes, open as files here.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
BOOL FlushFileBuffers(HANDLE file);
// Device controls of an open volume. The medium check fails with ERROR_MEDIA_CHANGED once the
// drive holds another medium, ERROR_NOT_READY once it holds none.
#define IOCTL_STORAGE_CHECK_VERIFY 0x002D4800u
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;
BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                     LPOVERLAPPED overlapped);
// A removable-media drive's volume is left safe to pull with the dismount (once what was written
// has reached the medium) and then the eject (a power-off, an eject or the detaching of a loop
// device); other drives answer ERROR_NOT_SUPPORTED.
#define FSCTL_DISMOUNT_VOLUME 0x00090020u
#define IOCTL_STORAGE_EJECT_MEDIA 0x002D4808u
// A lock on a whole folder between processes, shared or exclusive; it waits for the other
// processes' locks unless LOCKFILE_FAIL_IMMEDIATELY says otherwise (ERROR_LOCK_VIOLATION).
// The byte range and the overlapped structure are not used.
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD lowBytes, DWORD highBytes, LPOVERLAPPED overlapped);
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD lowBytes, DWORD highBytes, LPOVERLAPPED overlapped);
BOOL CloseHandle(HANDLE handle);
DWORD GetFullPathNameA(LPCSTR name, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000
UINT SetErrorMode(UINT mode);

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);

BOOL Beep(DWORD frequency, DWORD duration);
void Sleep(DWORD milliseconds);
DWORD GetTickCount();

int lstrlenA(LPCSTR text);
LPSTR lstrcpyA(LPSTR destination, LPCSTR source);
LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int length);
LPSTR lstrcatA(LPSTR destination, LPCSTR source);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
LPSTR CharNextA(LPCSTR text);
BOOL IsDBCSLeadByte(BYTE c);
