// Folder trees for "Include sub-folders": where a walk's items land below a destination, the
// folders they need, the folder times once their contents are written, and what a disk lacks.
#include "ui/MainDlg.h"

// A walk reports a folder with its separator at the end.
BOOL CMainDlg::IsFolderItem(const CString& strItem) { return strItem.Right(1) == "\\"; }

CString CMainDlg::MirrorOf(const CString& strItem, int nTopLength, const CString& strDestination) {
    return strDestination + strItem.Mid(nTopLength);
}

// The folder the item goes into: the destination itself for an item of the top folder.
CString CMainDlg::MirrorFolderOf(const CString& strItem, int nTopLength, const CString& strDestination) {
    const CString strPath = IsFolderItem(strItem) ? strItem.Left(strItem.GetLength() - 1) : strItem;
    const int nSeparator = strPath.ReverseFind('\\');
    if (nSeparator < nTopLength) return strDestination;
    return strDestination + strPath.Mid(nTopLength, nSeparator + 1 - nTopLength);
}

// A folder that is there already counts as made; a file of that name does not.
BOOL CMainDlg::MakeMirrorFolder(const CString& strFolder) {
    if (::CreateDirectoryA(strFolder, nullptr)) return TRUE;
    const DWORD attributes = ::GetFileAttributesA(strFolder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A folder of a tree that could not be made where it belongs (a file or a link is in the way)
// takes nothing: what lies below it fails too, so no copy ever goes elsewhere through a link.
BOOL CMainDlg::LiesBelowAny(const std::vector<CString>& folders, const CString& strItem) {
    for (const CString& strFolder : folders) {
        if (strItem.GetLength() > strFolder.GetLength() && strItem.Left(strFolder.GetLength()) == strFolder)
            return TRUE;
    }
    return FALSE;
}

// Writing into a folder changes its time, so the times follow in a walk of their own once
// every file is in place. Folders that could not be made, and what lies below them, are left
// alone.
void CMainDlg::CopyFolderTimes(CString strSourcePattern, CString strDestination,
                               const std::vector<CString>& failedFolders) {
    const int nTopLength = strSourcePattern.ReverseFind('\\') + 1;
    UncIterator folders(strSourcePattern, 0);
    folders.Start(0, 1, 1, 0);
    while (!folders.IsEnd()) {
        const CString strItem = folders.FullText();
        if (!LiesBelowAny(failedFolders, strItem))
            folders.CopyFolderTimesTo(UncPath(MirrorOf(strItem, nTopLength, strDestination), 0));
        folders.Next();
    }
    folders.Close();
}

// With sub-folders left out the operator is told how many were, so none goes missing unseen.
void CMainDlg::ReportSubfoldersLeftOut(CString strSourcePattern) {
    UncIterator folders(strSourcePattern, 0);
    int nFolders = 0;
    folders.Start(0, 1, 0, 0);
    while (!folders.IsEnd()) {
        nFolders++;
        folders.Next();
    }
    folders.Close();
    if (nFolders == 0) return;
    CString strLine;
    strLine.Format("Not read: %d sub-folder%s (Include sub-folders is off)", nFolders, nFolders == 1 ? "" : "s");
    AddLogLine(strLine);
}

// A tree copied into a folder inside itself would meet its own copies and grow by a level each
// time, so no tree is walked that holds its destination or lies inside it.
BOOL CMainDlg::TreesOverlap(const CString& strFirst, const CString& strSecond) {
    char szFirst[MAX_PATH] = "";
    char szSecond[MAX_PATH] = "";
    const DWORD nFirst = ::GetFullPathNameA(strFirst, MAX_PATH, szFirst, nullptr);
    const DWORD nSecond = ::GetFullPathNameA(strSecond, MAX_PATH, szSecond, nullptr);
    if (nFirst == 0 || nFirst >= MAX_PATH || nSecond == 0 || nSecond >= MAX_PATH) return FALSE;
    CString first(szFirst);
    CString second(szSecond);
    if (!IsFolderItem(first)) first += '\\';
    if (!IsFolderItem(second)) second += '\\';
    const int nLength = first.GetLength() < second.GetLength() ? first.GetLength() : second.GetLength();
    return ::lstrcmpiA(first.Left(nLength), second.Left(nLength)) == 0;
}
