// Verifying a written disk: every file of its top folder is read back into C:\CopyVer.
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
    while (!disk.IsEnd()) {
        nFile++;
        SetProgressPos(nFile);
        const CString strItem = disk.FullText();
        AddLogLine("Verifying ... " + strItem);
        RefreshLog();
        if (disk.CopyTo(UncPath("C:\\CopyVer\\", 0), 1)) {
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
            AddLogLine(strItem + "  *** ERRROR READING***");
            BeepIfEnabled(50, 300);
            BeepIfEnabled(40, 300);
            result = 0;
            ErrorBoxIfEnabled(strItem + "\nVerify Error");
            AddLogLine("  *** DISK IS DEFECT ***");
            RefreshLog();
            break;
        }
    }
    SetProgressRange(0, nFile);
    SetProgressPos(0);
    disk.Close();
    if (result == 1) {
        AddLogLine("VERIFY DISK OK");
        RefreshLog();
    }
    return result;
}
