// A file dropped from the shell onto the log is added to the temporary folder; with folder
// trees taken, a dropped folder is added whole.
#include <vector>

#include "ui/FolderLock.h"
#include "ui/MainDlg.h"
#include "ui/OperationScope.h"

void CMainDlg::OnDropFiles(HDROP hDropInfo) {
    if (m_nOperationsRunning > 0) {
        // Handled in the middle of another operation it would unlock that one's buttons.
        m_pendingDrops.push_back(hDropInfo);
        return;
    }
    HandleDrop(hDropInfo);
}

// Only posts: the drop runs from the queue, as a step of its own, never inside the operation.
COperationScope::~COperationScope() {
    if (--m_dialog.m_nOperationsRunning == 0 && !m_dialog.m_pendingDrops.empty())
        m_dialog.PostMessage(CMainDlg::WM_PENDING_DROP);
}

LRESULT CMainDlg::OnPendingDrop(WPARAM, LPARAM) {
    // An operation that began since the post ends with a post of its own.
    if (m_nOperationsRunning > 0 || m_pendingDrops.empty()) return 0;
    HDROP drop = m_pendingDrops.front();
    m_pendingDrops.erase(m_pendingDrops.begin());
    HandleDrop(drop);
    return 0;
}

void CMainDlg::HandleDrop(HDROP hDropInfo) {
    COperationScope operation(*this);
    // The whole name is taken: a cut path could name another file that exists.
    const UINT nLength = ::DragQueryFileA(hDropInfo, 0, nullptr, 0);
    if (nLength == 0) {
        ::DragFinish(hDropInfo);
        return;
    }
    std::vector<char> name(nLength + 1, '\0');
    ::DragQueryFileA(hDropInfo, 0, name.data(), nLength + 1);
    if (!UpdateData(TRUE)) {
        ::DragFinish(hDropInfo);
        return;
    }
    EnableOperationButtons(FALSE);
    ::CreateDirectoryA("C:\\CopyTemp", nullptr);
    CFolderLock tempLock(*this, "C:\\CopyTemp", TRUE);
    UncIterator source(name.data(), 0);
    UncPath destination("C:\\CopyTemp\\", 0);
    const CString strItem = source.FullText();
    const DWORD attributes = nLength < MAX_PATH ? ::GetFileAttributesA(strItem) : INVALID_FILE_ATTRIBUTES;
    if (m_bRecursive && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        DropFolderTree(strItem);
    } else {
        AddLogLine("Reading ... " + strItem);
        RefreshLog();
        if (nLength >= MAX_PATH || !source.CopyTo(destination, 1)) ReportDropError(strItem);
    }
    RefreshLog();
    BeepIfEnabled(880, 10);
    EnableOperationButtons(TRUE);
    ::DragFinish(hDropInfo);
}

void CMainDlg::ReportDropError(const CString& strItem) {
    AddLogLine(strItem + "  *** ERRROR READING***");
    BeepIfEnabled(50, 300);
    ErrorBoxIfEnabled(strItem + "\nRead Error");
}

// The folder arrives under its own name in the temporary folder (a drive's root straight in
// it), each file logged as it is read; folder times follow once all is in place.
void CMainDlg::DropFolderTree(const CString& strFolder) {
    const CString strPath = IsFolderItem(strFolder) ? strFolder.Left(strFolder.GetLength() - 1) : strFolder;
    const CString strName = strPath.Mid(strPath.ReverseFind('\\') + 1);
    const BOOL bRoot = strName.IsEmpty() || strName.Find(':') >= 0;
    const CString strTop = bRoot ? CString("C:\\CopyTemp\\") : "C:\\CopyTemp\\" + strName + "\\";
    if (TreesOverlap(strPath + "\\", "C:\\CopyTemp\\")) {
        ReportDropError(strFolder);
        return;
    }
    if (!MakeMirrorFolder(strTop)) {
        ReportDropError(strFolder);
        return;
    }
    const CString strPattern = strPath + "\\*.*";
    const int nTopLength = strPath.GetLength() + 1;
    std::vector<CString> failedFolders;
    UncIterator tree(strPattern, 0);
    tree.Start(m_bFiles, m_bDirectories, m_bRecursive, m_bDepthFirst);
    while (!tree.IsEnd()) {
        const CString strItem = tree.FullText();
        if (IsFolderItem(strItem)) {
            if (LiesBelowAny(failedFolders, strItem) || !MakeMirrorFolder(MirrorOf(strItem, nTopLength, strTop))) {
                ReportDropError(strItem);
                failedFolders.push_back(strItem);
            }
        } else {
            AddLogLine("Reading ... " + strItem);
            RefreshLog();
            if (LiesBelowAny(failedFolders, strItem) ||
                !tree.CopyTo(UncPath(MirrorFolderOf(strItem, nTopLength, strTop), 0), 1))
                ReportDropError(strItem);
        }
        tree.Next();
    }
    tree.Close();
    CopyFolderTimes(strPattern, strTop, failedFolders);
    if (!bRoot) UncIterator(strPath, 0).CopyFolderTimesTo(UncPath(strTop, 0));
}
