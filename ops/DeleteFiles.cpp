// The pop-up menu and its "Delete Disk" commands: each empties one place, item by item,
// stopping at the first item that cannot be deleted.
#include "ui/FolderLock.h"
#include "ui/MainDlg.h"
#include "ui/OperationScope.h"

void CMainDlg::OnContextMenu(CWnd*, CPoint point) {
    CMenu menu;
    if (!menu.LoadMenu(IDR_POPUP_MENU)) return;
    CMenu* pPopup = menu.GetSubMenu(0);
    CWnd* pWndPopupOwner = this;
    while (pWndPopupOwner->GetStyle() & WS_CHILD) pWndPopupOwner = pWndPopupOwner->GetParent();
    pPopup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, pWndPopupOwner);
    menu.DestroyMenu();
}

BOOL CMainDlg::PreTranslateMessage(MSG* pMsg) {
    const bool bShiftF10 = (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && pMsg->wParam == VK_F10 &&
                           (GetKeyState(VK_SHIFT) & ~1) != 0;
    if (bShiftF10 || pMsg->message == WM_CONTEXTMENU) {
        CRect rect;
        GetClientRect(rect);
        ClientToScreen(rect);
        CPoint point(rect.left + 5, rect.top + 5);
        OnContextMenu(nullptr, point);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Nothing ever empties the root of the host, the operator's home folder or a folder that holds
// either, nor a folder reached through a link, nor the root of the current drive that an empty
// path would name. Every emptying asks here first; a refusal is shown whatever the options say.
BOOL CMainDlg::RefuseDangerousLocation(const CString& location) {
    if (TrimSeparator(location, "\\").IsEmpty()) {
        AfxMessageBox("No disk path is given.\nType the drive or folder to delete from, for example a:\\", MB_OK);
        return TRUE;
    }
    int bProtected = 0;
    const int nReason = UncStandardActor().IsProtected(UncPath(TrimSeparator(location, "\\") + "\\", 0), &bProtected);
    if (bProtected) {
        const CString strWhy = nReason == ERROR_CANT_RESOLVE_FILENAME
                                   ? "\nIts path passes through a symbolic link."
                                   : "\nIt is the system's root folder or your home folder.";
        AfxMessageBox("Cannot delete " + location + strWhy, MB_OK);
        return TRUE;
    }
    return FALSE;
}

void CMainDlg::OnDeleteDiskA() {
    COperationScope operation(*this);
    if (RefuseDangerousLocation("A:")) return;
    if (AfxMessageBox("Are sure to delete all files from A:\\", MB_YESNO) == IDYES) DeleteAllFiles("A:");
}

void CMainDlg::OnDeleteDiskB() {
    COperationScope operation(*this);
    if (RefuseDangerousLocation("B:")) return;
    if (AfxMessageBox("Are sure to delete all files from B:\\", MB_YESNO) == IDYES) DeleteAllFiles("B:");
}

void CMainDlg::OnDeleteDiskPath() {
    COperationScope operation(*this);
    UpdateData(TRUE);
    if (RefuseDangerousLocation(m_strDiskPath)) return;
    if (AfxMessageBox("Are sure to delete all files from " + m_strDiskPath, MB_YESNO) == IDYES)
        DeleteAllFiles(m_strDiskPath);
}

void CMainDlg::OnDeleteDiskTemporary() {
    COperationScope operation(*this);
    UpdateData(TRUE);
    if (RefuseDangerousLocation("C:\\CopyTemp")) return;
    if (AfxMessageBox("Are sure to delete all files from C:\\CopyTemp", MB_YESNO) == IDYES) {
        CFolderLock tempLock(*this, "C:\\CopyTemp", TRUE);
        DeleteAllFiles("C:\\CopyTemp");
    }
}

void CMainDlg::DeleteAllFiles(CString location) {
    const CString strPattern = TrimSeparator(location, "\\") + "\\*.*";
    UncIterator walk(strPattern, 0);
    ClearLog();
    int nItem = 0;
    AddLogLine("Deleting ... from  " + location);
    RefreshLog();
    walk.Start(1, 1, 1, 0);
    while (!walk.IsEnd()) {
        AddLogLine("Deleting ... " + walk.FullText());
        RefreshLog();
        if (!walk.Remove(1)) {
            AfxMessageBox("Cannot delete " + location, MB_OK);
            AddLogLine("....Cannot be deleted ");
            break;
        }
        ScrollLog(nItem);
        nItem++;
        if (CheckCancel()) {
            AddLogLine(" *** User Cancel ***");
            RefreshLog();
            break;
        }
        walk.Next();
    }
    walk.Close();
    AddLogLine("Finished ! ");
    AddLogLine("");
    RefreshLog();
}
