// Operation feedback: the log, the progress bar, the busy animation, message draining,
// cancel polling, counting, path trimming and the optional tones and boxes.
#include "ui/MainDlg.h"

void CMainDlg::ClearLog() { m_listLog.ResetContent(); }

void CMainDlg::AddLogLine(CString text) { m_listLog.AddString(text); }

void CMainDlg::RefreshLog() { m_listLog.RedrawWindow(nullptr, nullptr, RDW_UPDATENOW); }

void CMainDlg::ScrollLog(int index) { m_listLog.SetTopIndex(index); }

// From the first frame to the last (-1), over and over (-1).
void CMainDlg::StartAnimation() { m_animate.Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1)); }

// Stopped on the first frame.
void CMainDlg::StopAnimation() {
    m_animate.Stop();
    m_animate.Play(0, 0, 0);
}

void CMainDlg::SetProgressRange(int lower, int upper) {
    m_progress.SetRange(static_cast<short>(lower), static_cast<short>(upper));
}

int CMainDlg::SetProgressPos(int pos) {
    PumpMessages();
    return LOWORD(m_progress.SetPos(pos));
}

void CMainDlg::PumpMessages() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!::IsDialogMessageA(m_hWnd, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

int CMainDlg::CheckCancel() {
    PumpMessages();
    const int cancel = m_bCancel;
    m_bCancel = 0;
    return cancel;
}

int CMainDlg::CountFiles(UncIterator iterator) {
    int count = 0;
    iterator.Start(m_bFiles, m_bDirectories, m_bRecursive, m_bDepthFirst);
    if (iterator.IsEnd()) return 0;
    for (;;) {
        // Folders of a tree are walked, not counted: the count is of files to copy.
        if (!IsFolderItem(iterator.FullText().c_str())) count++;
        if (CheckCancel()) break;
        iterator.Next();
        if (iterator.IsEnd()) break;
    }
    return count;
}

CString CMainDlg::TrimSeparator(CString path, CString separator) {
    if (path.IsEmpty()) return path;
    const int length = separator.GetLength();
    if (path.Left(length) == separator) path = path.Mid(length);
    // The code page has no lead bytes, so the last character is never a trail byte.
    if (!path.IsEmpty() && path.Right(length) == separator) path = path.Left(path.GetLength() - length);
    return path;
}

// The floppy test: the path's first character is exactly a, A, b or B.
BOOL CMainDlg::IsFloppyDrive(const CString& strPath) {
    const CString strDrive = strPath.Left(1);
    return strDrive == "a" || strDrive == "A" || strDrive == "b" || strDrive == "B";
}

void CMainDlg::BeepIfEnabled(DWORD frequency, DWORD duration) {
    if (m_bBeep) ::Beep(frequency, duration);
}

void CMainDlg::ErrorBoxIfEnabled(CString text) {
    if (m_bErrorBox) AfxMessageBox(text, MB_OK, 0);
}
