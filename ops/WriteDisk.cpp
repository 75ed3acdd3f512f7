// Writing the temporary folder onto the disk path: "Copy To Disk" on the operator's request,
// WriteDisk for every disk of a multiple-copy session. Both run one procedure.
#include "ui/FolderLock.h"
#include "ui/MainDlg.h"
#include "ui/OperationScope.h"

namespace {

// The volume that holds a path: its own drive letter, or the current drive's.
HANDLE OpenVolumeOf(const CString& strPath) {
    char szVolume[] = "\\\\.\\C:";
    if (strPath.GetLength() >= 2 && strPath[1] == ':') {
        szVolume[4] = strPath[0];
    } else {
        char szCurrent[MAX_PATH] = "";
        ::GetCurrentDirectoryA(MAX_PATH, szCurrent);
        szVolume[4] = szCurrent[0];
    }
    return ::CreateFileA(szVolume, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
}

// True while the drive still holds the medium the volume was opened on.
BOOL IsSameMedium(HANDLE hVolume) {
    DWORD dwReturned = 0;
    return ::DeviceIoControl(hVolume, IOCTL_STORAGE_CHECK_VERIFY, nullptr, 0, nullptr, 0, &dwReturned, nullptr);
}

}  // namespace

void CMainDlg::OnCopyToDisk() {
    COperationScope operation(*this);
    if (!UpdateData(TRUE)) return;
    CopyTempToDisk(FALSE, 0);
}

int CMainDlg::WriteDisk(int fileCount) { return CopyTempToDisk(TRUE, fileCount); }

// bSession: called by the multiple-copy session (WriteDisk), which locks the buttons, beeps
// and verifies itself; the result tells it whether the disk failed.
int CMainDlg::CopyTempToDisk(BOOL bSession, int nFileCount) {
    int bError = 0;
    ClearLog();
    int nTopLine = 0;
    if (!bSession) {
        EnableOperationButtons(FALSE);
        UncIterator counting("C:\\CopyTemp\\*.*", 0);
        nFileCount = CountFiles(counting);
    }
    // Another process may not fill or empty the folder while it is written out.
    CFolderLock tempLock(*this, "C:\\CopyTemp", FALSE);
    UncIterator source("C:\\CopyTemp\\*.*", 0);
    source.Start(m_bFiles, m_bDirectories, m_bRecursive, m_bDepthFirst);
    SetProgressRange(0, nFileCount);
    int nFile = 0;
    SetProgressPos(0);

    m_strDiskPath = TrimSeparator(m_strDiskPath, "\\");
    // An empty path would name the root of the hard disk that holds the temporary folder.
    if (m_strDiskPath.IsEmpty()) {
        source.Close();
        AfxMessageBox("No disk path is given.\nType the drive or folder to write to, for example a:\\", MB_OK);
        if (bSession) return 1;
        EnableOperationButtons(TRUE);
        return 0;
    }
    UncPath destination(m_strDiskPath + "\\", 0);
    const CString strDestination = destination.FullText();
    const BOOL bFloppy = IsFloppyDrive(m_strDiskPath);
    // A target that may not be emptied is not written either; in a session the disk fails.
    if (m_bDeleteBeforeCopy && RefuseDangerousLocation(m_strDiskPath)) {
        source.Close();
        if (bSession) return 1;
        EnableOperationButtons(TRUE);
        return 0;
    }
    // The medium in the drive now is the one this write is for: its flush answers for every file,
    // and once the drive holds another one (or none) every file left fails.
    HANDLE hVolume = OpenVolumeOf(m_strDiskPath);

    if (m_bDeleteBeforeCopy) {
        if (!bFloppy && AfxMessageBox("Are sure to delete files from \n" + m_strDiskPath, MB_OKCANCEL) == IDCANCEL) {
            ::CloseHandle(hVolume);
            if (bSession) return 0;
            EnableOperationButtons(TRUE);
            return 0;
        }
        UncIterator deleting(strDestination + "*.*", 0);
        AddLogLine("Deleting ... " + deleting.FullText());
        RefreshLog();
        deleting.Start(1, 1, 1, 0);
        while (!deleting.IsEnd()) {
            AddLogLine("Deleting ... " + deleting.FullText());
            deleting.Remove(1);
            deleting.Next();
        }
        deleting.Close();
    }
    if (!bFloppy && AfxMessageBox("Are sure to copy files to \n" + m_strDiskPath, MB_OKCANCEL) == IDCANCEL) {
        ::CloseHandle(hVolume);
        EnableOperationButtons(TRUE);
        return 0;
    }

    m_nDisks++;
    UpdateData(FALSE);
    StartAnimation();
    auto reportWriteError = [&](const CString& strItem, const CString& strFolder) {
        AddLogLine(strItem + " to " + strFolder + "  *** ERROR WRITING ***");
        BeepIfEnabled(50, 300);
        ErrorBoxIfEnabled("Write Error\n");
        bError = 1;
    };
    const int nTopLength = CString("C:\\CopyTemp\\").GetLength();
    // A tree is never written into itself, nor into a folder that holds it.
    const BOOL bOverlap = m_bRecursive && TreesOverlap(strDestination, "C:\\CopyTemp\\");
    if (bOverlap) reportWriteError("C:\\CopyTemp\\", strDestination);
    std::vector<CString> failedFolders;
    while (!bOverlap && !source.IsEnd()) {
        const CString strItem = source.FullText();
        // The folder this item goes into: the disk's own for a file of the top folder.
        const CString strFolder = MirrorFolderOf(strItem, nTopLength, strDestination);
        if (IsFolderItem(strItem)) {
            // Made before its contents; when it cannot be, they fail with it.
            if (LiesBelowAny(failedFolders, strItem) || !IsSameMedium(hVolume) ||
                !MakeMirrorFolder(MirrorOf(strItem, nTopLength, strDestination))) {
                reportWriteError(strItem, strFolder);
                failedFolders.push_back(strItem);
            }
            source.Next();
            continue;
        }
        nFile++;
        SetProgressPos(nFile);
        AddLogLine("Writing ... " + strItem + " to " + strFolder);
        RefreshLog();
        if (LiesBelowAny(failedFolders, strItem) || !IsSameMedium(hVolume) || !source.CopyTo(UncPath(strFolder, 0), 1))
            reportWriteError(strItem, strFolder);
        ScrollLog(nTopLine);
        nTopLine++;
        RefreshLog();
        if (CheckCancel()) {
            bError = 1;
            break;
        }
        source.Next();
    }
    SetProgressPos(0);
    source.Close();
    if (m_bRecursive && !bOverlap) CopyFolderTimes("C:\\CopyTemp\\*.*", strDestination, failedFolders);
    // Nothing is called written before it is on the disk itself.
    if (hVolume != INVALID_HANDLE_VALUE && !::FlushFileBuffers(hVolume)) {
        AddLogLine(strDestination + "  *** ERROR WRITING ***");
        BeepIfEnabled(50, 300);
        ErrorBoxIfEnabled("Write Error\n");
        bError = 1;
    }
    // Kept until this very medium is left safe to pull.
    if (m_hWrittenVolume != INVALID_HANDLE_VALUE) ::CloseHandle(m_hWrittenVolume);
    m_hWrittenVolume = hVolume;
    if (!bSession) BeepIfEnabled(440, 100);
    AddLogLine("End Of Copy");
    AddLogLine("");
    RefreshLog();
    if (!bSession) {
        if (m_bVerify) VerifyDisk(nFile);
        EjectDisk();
        EnableOperationButtons(TRUE);
    }
    StopAnimation();
    return bSession ? bError : 0;
}

// Leaves the medium of the last write safe to pull, when its drive can give it back: unmounted
// once all written data is on it, then powered off or ejected. Returns 1 when it stays mounted.
int CMainDlg::EjectDisk() {
    if (m_hWrittenVolume == INVALID_HANDLE_VALUE) return 0;
    int bError = 0;
    DWORD dwReturned = 0;
    if (::DeviceIoControl(m_hWrittenVolume, FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0, &dwReturned, nullptr)) {
        const BOOL bEjected = ::DeviceIoControl(m_hWrittenVolume, IOCTL_STORAGE_EJECT_MEDIA, nullptr, 0, nullptr, 0,
                                                &dwReturned, nullptr);
        AddLogLine((bEjected ? "Ejected ... " : "Unmounted ... ") + m_strDiskPath + " (safe to remove)");
        RefreshLog();
    } else if (::GetLastError() != ERROR_NOT_SUPPORTED && ::GetLastError() != ERROR_NOT_READY) {
        // Not supported: a drive of folders; not ready: the medium has already gone.
        AddLogLine(m_strDiskPath + "  *** ERROR EJECTING ***");
        RefreshLog();
        BeepIfEnabled(50, 300);
        ErrorBoxIfEnabled("Eject Error\n");
        bError = 1;
    }
    ::CloseHandle(m_hWrittenVolume);
    m_hWrittenVolume = INVALID_HANDLE_VALUE;
    return bError;
}
