// "Copy from disk": empties the temporary folder and reads every file of the disk path's
// folder into it.
#include "ui/FolderLock.h"
#include "ui/MainDlg.h"
#include "ui/OperationScope.h"

// Deletes every file below the folder, and each sub-folder that is empty when the walk reaches
// it; nothing is logged and failures are left alone. A folder that may not be emptied is
// refused with its box before anything goes, and FALSE comes back.
BOOL CMainDlg::EmptyFolderQuietly(CString strFolder) {
    if (RefuseDangerousLocation(strFolder)) return FALSE;
    UncIterator clearing(strFolder + "\\*.*", 0);
    clearing.Start(1, 1, 1, 0);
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
    const int n = CountFiles(counting);
    reading.Start(m_bFiles, m_bDirectories, m_bRecursive, m_bDepthFirst);
    SetProgressRange(0, n);
    SetProgressPos(0);
    m_nDisks = 0;
    UpdateData(FALSE);
    StartAnimation();

    int nItem = 0;
    while (!reading.IsEnd()) {
        nItem++;
        SetProgressPos(nItem);
        const CString strItem = reading.FullText();
        AddLogLine("Reading ... " + strItem);
        RefreshLog();
        UncPath destination(0);
        destination = "C:\\CopyTemp\\";
        if (!reading.CopyTo(destination, 1)) {
            AddLogLine(strItem + "  *** ERRROR READING***");
            AddLogLine("");
            BeepIfEnabled(50, 300);
            ErrorBoxIfEnabled(strItem + "\nRead Error\n");
        }
        ScrollLog(nTopLine);
        nTopLine++;
        RefreshLog();
        if (CheckCancel()) break;
        reading.Next();
    }
    SetProgressRange(0, nItem);
    SetProgressPos(0);
    reading.Close();
    AddLogLine("End Of Reading");
    AddLogLine("");
    RefreshLog();
    BeepIfEnabled(880, 100);
    EnableOperationButtons(TRUE);
    StopAnimation();
}
