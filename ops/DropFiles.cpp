// A file dropped from the shell onto the log is added to the temporary folder.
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
    AddLogLine("Reading ... " + strItem);
    RefreshLog();
    if (nLength >= MAX_PATH || !source.CopyTo(destination, 1)) {
        AddLogLine(strItem + "  *** ERRROR READING***");
        BeepIfEnabled(50, 300);
        ErrorBoxIfEnabled(strItem + "\nRead Error");
    }
    RefreshLog();
    BeepIfEnabled(880, 10);
    EnableOperationButtons(TRUE);
    ::DragFinish(hDropInfo);
}
