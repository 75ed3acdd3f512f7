/*
 * Lets the operator walk folders and drives in a list box that DlgDirListA fills. A selection runs
 * EnterSelection, which stores the entry's full path in m_strPath and then fills the list again
 * from there. That path is the dialog's result, and a refused entry leaves it as it was.
 */
#include "ui/DirectoryDlg.h"

#include <cstring>

#include "ui/MainDlg.h"

namespace {

const char kListSpec[] = "*.$$8";
const UINT kListFlags = DDL_DRIVES | DDL_DIRECTORY;
const int kNameLength = 64;
const int kPathLength = 255;

}  // namespace

BEGIN_MESSAGE_MAP(CDirectoryDlg, CDialog)
    ON_LBN_SELCHANGE(IDC_DIRECTORY_LIST, OnSelChangeList)
    ON_LBN_DBLCLK(IDC_DIRECTORY_LIST, OnDblClkList)
END_MESSAGE_MAP()

CDirectoryDlg::CDirectoryDlg(CWnd* parent) : CDialog(IDD, parent) { m_strPath = ""; }

void CDirectoryDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_DIRECTORY_LIST, m_listDirectories);
}

BOOL CDirectoryDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    char spec[MAX_PATH];
    // DlgDirListA may write to the buffer it is given, so it gets a copy of the constant.
    lstrcpyA(spec, kListSpec);
    ::DlgDirListA(m_hWnd, spec, IDC_DIRECTORY_LIST, IDC_DIRECTORY_PATH, kListFlags);
    return TRUE;
}

void CDirectoryDlg::OnSelChangeList() { EnterSelection(); }

void CDirectoryDlg::OnDblClkList() {
    UpdateData(TRUE);
    EnterSelection();
}

// Enters the selected folder or drive. A name or path that does not fit the dialog's
// buffers is refused rather than cut, since a cut one would name another folder.
void CDirectoryDlg::EnterSelection() {
    char name[MAX_PATH] = "";
    ::DlgDirSelectExA(m_hWnd, name, sizeof name, IDC_DIRECTORY_LIST);
    if (name[0] == '\0') return;
    // The backslash that ends a folder's name counts too: 62 characters plus it make 63 and pass,
    // 63 plus it are refused.
    if (std::strlen(name) >= kNameLength) {
        AfxMessageBox(CString("This folder's name is too long to be entered:\n") + name, MB_OK);
        return;
    }
    char full[kPathLength];
    // Must come before DlgDirListA, which changes the current directory that a relative name is
    // resolved against.
    const DWORD length = ::GetFullPathNameA(name, kPathLength, full, nullptr);
    if (length == 0 || length >= static_cast<DWORD>(kPathLength)) {
        AfxMessageBox(CString("This folder's path is too long to be entered:\n") + name, MB_OK);
        return;
    }
    m_strPath.Format("%s", full);
    lstrcatA(name, kListSpec);
    ::DlgDirListA(m_hWnd, name, IDC_DIRECTORY_LIST, IDC_DIRECTORY_PATH, kListFlags);
}
