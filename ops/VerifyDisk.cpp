// Verifying a written disk: every file of its top folder, or of its whole tree with folder
// trees taken, is read back into C:\CopyVer from the medium itself and compared, while it is
// read, with its master in C:\CopyTemp. A file that cannot be read, differs from its master, or
// that the disk lacks (a folder of a tree too), fails the disk.
#include <vector>

#include "ui/FolderLock.h"
#include "ui/MainDlg.h"

namespace {

// Takes the name out of the list of names read back: the same name first, else one that differs
// only in case, since a disk that does not tell case apart may show the name it already had.
BOOL TakeName(std::vector<CString>& names, const CString& strName) {
    for (int pass = 0; pass < 2; pass++) {
        for (auto it = names.begin(); it != names.end(); ++it) {
            if (pass == 0 ? *it == strName : ::lstrcmpiA(*it, strName) == 0) {
                names.erase(it);
                return TRUE;
            }
        }
    }
    return FALSE;
}

}  // namespace

int CMainDlg::VerifyDisk(int fileCount) {
    int result = 1;
    m_strDiskPath = TrimSeparator(m_strDiskPath, "\\");
    int nTopLine = m_listLog.GetCount();

    const BOOL bCreated = ::CreateDirectoryA("C:\\CopyVer", nullptr);
    // Two processes verifying at once would compare each other's files, and the masters may not
    // change while they are compared.
    CFolderLock verifyLock(*this, "C:\\CopyVer", TRUE);
    CFolderLock mastersLock(*this, "C:\\CopyTemp", FALSE);
    // A verification folder that may not be emptied leaves the disk unverified, and so failed.
    if (!bCreated && !EmptyFolderQuietly("C:\\CopyVer")) return 0;

    // The disk fails: its own line, the two tones, the optional box and the defect line.
    auto FailDisk = [&](const CString& strLine, const CString& strItem) {
        AddLogLine(strLine);
        BeepIfEnabled(50, 300);
        BeepIfEnabled(40, 300);
        result = 0;
        ErrorBoxIfEnabled(strItem + "\nVerify Error");
        AddLogLine("  *** DISK IS DEFECT ***");
        RefreshLog();
    };

    // Names below the disk's top folder: a file's name, or its path in a tree.
    const int nTopLength = m_strDiskPath.GetLength() + 1;
    std::vector<CString> namesRead;
    UncIterator disk(m_strDiskPath + "\\*.*", 0);
    disk.Start(m_bFiles, m_bDirectories, m_bRecursive, m_bDepthFirst);
    SetProgressRange(0, fileCount);
    int nFile = 0;
    SetProgressPos(0);
    BOOL bCancelled = FALSE;
    // A tree that holds the verification folder, or lies in it, cannot be read back into it.
    const BOOL bOverlap = m_bRecursive && TreesOverlap(m_strDiskPath + "\\", "C:\\CopyVer\\");
    if (bOverlap) FailDisk(m_strDiskPath + "\\  *** ERRROR READING***", m_strDiskPath + "\\");
    while (!bOverlap && !disk.IsEnd()) {
        const CString strItem = disk.FullText();
        if (IsFolderItem(strItem)) {
            // Its read-back copies need the folder; a failure shows in them.
            MakeMirrorFolder(MirrorOf(strItem, nTopLength, "C:\\CopyVer\\"));
            namesRead.push_back(strItem.Mid(nTopLength));
            disk.Next();
            continue;
        }
        nFile++;
        SetProgressPos(nFile);
        AddLogLine("Verifying ... " + strItem);
        RefreshLog();
        const int nRead = disk.VerifyTo(UncPath(MirrorFolderOf(strItem, nTopLength, "C:\\CopyVer\\"), 0),
                                        UncPath(MirrorFolderOf(strItem, nTopLength, "C:\\CopyTemp\\"), 0));
        if (nRead == 1) {
            namesRead.push_back(strItem.Mid(nTopLength));
            ScrollLog(nTopLine);
            nTopLine++;
            RefreshLog();
            if (CheckCancel()) {
                AddLogLine(" *** User Cancel ***");
                RefreshLog();
                result = 0;
                bCancelled = TRUE;
                break;
            }
            disk.Next();
        } else {
            FailDisk(strItem + (nRead == 2 ? "  *** DIFFERS FROM C:\\CopyTemp ***" : "  *** ERRROR READING***"),
                     strItem);
            break;
        }
    }
    SetProgressRange(0, nFile);
    SetProgressPos(0);
    disk.Close();

    // Every master file (and in a tree every master folder) must have been read back from the disk.
    if (result == 1 && !bCancelled) {
        const CString strMasterTop = "C:\\CopyTemp\\";
        UncIterator masters(strMasterTop + "*.*", 0);
        masters.Start(m_bFiles, m_bDirectories, m_bRecursive, m_bDepthFirst);
        while (!masters.IsEnd()) {
            const CString strName = CString(masters.FullText()).Mid(strMasterTop.GetLength());
            if (!TakeName(namesRead, strName)) {
                const CString strItem = m_strDiskPath + "\\" + strName;
                FailDisk(strItem + "  *** MISSING ON DISK ***", strItem);
                break;
            }
            masters.Next();
        }
        masters.Close();
    }
    if (result == 1) {
        AddLogLine("VERIFY DISK OK");
        RefreshLog();
    }
    return result;
}
