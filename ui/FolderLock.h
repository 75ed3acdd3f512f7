// A lock on one of the working folders against other Tandrel processes, held while the object
// lives: exclusive to fill or empty the folder, shared to read from it. A process that must wait
// says so in its log and waits, keeping its window alive.
#pragma once

#include "ui/MainDlg.h"

class CFolderLock {
public:
    CFolderLock(CMainDlg& dialog, LPCSTR lpszFolder, BOOL bExclusive);
    ~CFolderLock();
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

private:
    HANDLE m_hFolder;
};
