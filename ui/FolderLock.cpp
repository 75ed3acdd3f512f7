/*
 * Opens the folder and asks for the lock in the constructor; on a lock violation it logs one line
 * and tries again about every 100 ms. If the folder cannot be opened, the handle stays invalid and
 * the destructor has nothing to release.
 */
#include "ui/FolderLock.h"

CFolderLock::CFolderLock(CMainDlg& dialog, LPCSTR lpszFolder, BOOL bExclusive)
    : m_hFolder(::CreateFileA(lpszFolder, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {
    // A folder that is not there yet holds nothing to guard.
    if (m_hFolder == INVALID_HANDLE_VALUE) return;
    // Failing at once keeps the wait in the loop below, where messages are drained between
    // attempts.
    const DWORD dwFlags = LOCKFILE_FAIL_IMMEDIATELY | (bExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (::LockFileEx(m_hFolder, dwFlags, 0, MAXDWORD, MAXDWORD, nullptr)) return;
    if (::GetLastError() != ERROR_LOCK_VIOLATION) return;
    dialog.AddLogLine(CString("Waiting ... ") + lpszFolder + " is in use by another process");
    dialog.RefreshLog();
    do {
        dialog.PumpMessages();
        ::Sleep(100);
    } while (!::LockFileEx(m_hFolder, dwFlags, 0, MAXDWORD, MAXDWORD, nullptr) &&
             ::GetLastError() == ERROR_LOCK_VIOLATION);
}

CFolderLock::~CFolderLock() {
    if (m_hFolder == INVALID_HANDLE_VALUE) return;
    ::UnlockFileEx(m_hFolder, 0, MAXDWORD, MAXDWORD, nullptr);
    ::CloseHandle(m_hFolder);
}
