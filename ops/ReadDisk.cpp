// "Copy from disk": empties the temporary folder and reads every file of the disk path's
// folder into it.
#include "ui/FolderLock.h"
#include "ui/MainDlg.h"
#include "ui/OperationScope.h"

// Deletes every file below the folder, and each sub-folder that is empty when the walk reaches
// it (with folder trees taken, after its contents); nothing is logged and failures are left
// alone. A folder that may not be emptied is refused with its box before anything goes, and
// FALSE comes back.
BOOL CMainDlg::EmptyFolderQuietly(CString strFolder) {
    if (RefuseDangerousLocation(strFolder)) return FALSE;
    UncIterator clearing(strFolder + "\\*.*", 0);
    // A folder tree is taken whole: a folder reported after its contents goes too, so no
    // empty folder of an earlier tree is written out as if it were part of the next.
    clearing.Start(1, 1, 1, m_bRecursive ? 1 : 0);
    while (!clearing.IsEnd()) {
        clearing.Remove(1);
        clearing.Next();
    }
    clearing.Close();
    return TRUE;
}

void CMainDlg::OnCopyFromDisk() {
    COperationScope operation(*this);
    if (!UpdateData(TRUE)) return;
    int nTopLine = 0;
    ClearLog();
    EnableOperationButtons(FALSE);

    m_strDiskPath = TrimSeparator(m_strDiskPath, "\\");
    const CString strSource = m_strDiskPath + "\\*.*";

    // A temporary folder that may not be emptied takes no new master either: it would mix
    // with what it holds.
    SECURITY_ATTRIBUTES security{12, nullptr, FALSE};
    const BOOL bCreated = ::CreateDirectoryA("C:\\CopyTemp", &security);
    // Held until the folder is full: no other process writes out a folder half read.
    CFolderLock tempLock(*this, "C:\\CopyTemp", TRUE);
    if (!bCreated && !EmptyFolderQuietly("C:\\CopyTemp")) {
        EnableOperationButtons(TRUE);
        return;
    }

    UncIterator reading(strSource, 0);
    UncIterator counting(strSource, 0);
    // A tree that holds the temporary folder, or lies in it, is not read.
    const BOOL bOverlap = m_bRecursive && TreesOverlap(m_strDiskPath + "\\", "C:\\CopyTemp\\");
    const int n = bOverlap ? 0 : CountFiles(counting);
    if (!bOverlap) reading.Start(m_bFiles, m_bDirectories, m_bRecursive, m_bDepthFirst);
    SetProgressRange(0, n);
    SetProgressPos(0);
    m_nDisks = 0;
    UpdateData(FALSE);
    StartAnimation();

    auto reportReadError = [this](const CString& strItem) {
        AddLogLine(strItem + "  *** ERRROR READING***");
        AddLogLine("");
        BeepIfEnabled(50, 300);
        ErrorBoxIfEnabled(strItem + "\nRead Error\n");
    };
    // Below the disk's top folder a tree keeps its shape in the temporary folder.
    const int nTopLength = strSource.GetLength() - 3;
    int nItem = 0;
    std::vector<CString> failedFolders;
    if (bOverlap) reportReadError(m_strDiskPath + "\\");
    while (!bOverlap && !reading.IsEnd()) {
        const CString strItem = reading.FullText();
        if (IsFolderItem(strItem)) {
            // A folder comes before its contents; one that cannot be made fails them too.
            if (LiesBelowAny(failedFolders, strItem) ||
                !MakeMirrorFolder(MirrorOf(strItem, nTopLength, "C:\\CopyTemp\\"))) {
                reportReadError(strItem);
                failedFolders.push_back(strItem);
            }
            reading.Next();
            continue;
        }
        nItem++;
        SetProgressPos(nItem);
        AddLogLine("Reading ... " + strItem);
        RefreshLog();
        UncPath destination(0);
        destination = MirrorFolderOf(strItem, nTopLength, "C:\\CopyTemp\\");
        if (LiesBelowAny(failedFolders, strItem) || !reading.CopyTo(destination, 1)) reportReadError(strItem);
        ScrollLog(nTopLine);
        nTopLine++;
        RefreshLog();
        if (CheckCancel()) break;
        reading.Next();
    }
    SetProgressRange(0, nItem);
    SetProgressPos(0);
    reading.Close();
    if (m_bRecursive) {
        if (!bOverlap) CopyFolderTimes(strSource, "C:\\CopyTemp\\", failedFolders);
    } else {
        ReportSubfoldersLeftOut(strSource);
    }
    AddLogLine("End Of Reading");
    AddLogLine("");
    RefreshLog();
    BeepIfEnabled(880, 100);
    EnableOperationButtons(TRUE);
    StopAnimation();
}
