// Verifying a written disk: every file of its top folder, or of its whole tree with folder
// trees taken, is read back into C:\CopyVer; a tree must also hold all of the temporary folder's.
#include "ui/MainDlg.h"

int CMainDlg::VerifyDisk(int fileCount) {
    int result = 1;
    m_strDiskPath = TrimSeparator(m_strDiskPath, "\\");
    int nTopLine = m_listLog.GetCount();

    // A verification folder that may not be emptied leaves the disk unverified, and so failed.
    if (!::CreateDirectoryA("C:\\CopyVer", nullptr) && !EmptyFolderQuietly("C:\\CopyVer")) return 0;

    UncIterator disk(m_strDiskPath + "\\*.*", 0);
    disk.Start(m_bFiles, m_bDirectories, m_bRecursive, m_bDepthFirst);
    SetProgressRange(0, fileCount);
    int nFile = 0;
    SetProgressPos(0);
    const int nTopLength = m_strDiskPath.GetLength() + 1;
    auto reportDefect = [&](const CString& strItem) {
        AddLogLine(strItem + "  *** ERRROR READING***");
        BeepIfEnabled(50, 300);
        BeepIfEnabled(40, 300);
        result = 0;
        ErrorBoxIfEnabled(strItem + "\nVerify Error");
        AddLogLine("  *** DISK IS DEFECT ***");
        RefreshLog();
    };
    // A tree that holds the verification folder, or lies in it, cannot be read back into it.
    const BOOL bOverlap = m_bRecursive && TreesOverlap(m_strDiskPath + "\\", "C:\\CopyVer\\");
    if (bOverlap) reportDefect(m_strDiskPath + "\\");
    while (!bOverlap && !disk.IsEnd()) {
        const CString strItem = disk.FullText();
        if (IsFolderItem(strItem)) {
            // Its read-back copies need the folder; a failure shows in them.
            MakeMirrorFolder(MirrorOf(strItem, nTopLength, "C:\\CopyVer\\"));
            disk.Next();
            continue;
        }
        nFile++;
        SetProgressPos(nFile);
        AddLogLine("Verifying ... " + strItem);
        RefreshLog();
        if (disk.CopyTo(UncPath(MirrorFolderOf(strItem, nTopLength, "C:\\CopyVer\\"), 0), 1)) {
            ScrollLog(nTopLine);
            nTopLine++;
            RefreshLog();
            if (CheckCancel()) {
                AddLogLine(" *** User Cancel ***");
                RefreshLog();
                result = 0;
                break;
            }
            disk.Next();
        } else {
            reportDefect(strItem);
            break;
        }
    }
    SetProgressRange(0, nFile);
    SetProgressPos(0);
    disk.Close();
    // A tree that read back whole may still lack a folder or file that was written.
    CString strMissing;
    if (result == 1 && m_bRecursive && FindMissingOnDisk(m_strDiskPath + "\\", strMissing)) reportDefect(strMissing);
    if (result == 1) {
        AddLogLine("VERIFY DISK OK");
        RefreshLog();
    }
    return result;
}
