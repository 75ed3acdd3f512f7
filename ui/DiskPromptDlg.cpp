#include "ui/DiskPromptDlg.h"

BEGIN_MESSAGE_MAP(CDiskPromptDlg, CDialog)
    ON_BN_CLICKED(IDC_PROMPT_CANCEL, OnCancel)
END_MESSAGE_MAP()

CDiskPromptDlg::CDiskPromptDlg(CWnd* parent) : CDialog(IDD, parent) {}

CDiskPromptDlg::~CDiskPromptDlg() = default;

BOOL CDiskPromptDlg::Create() {
    m_bCancelled = 0;
    return CDialog::Create(IDD, CWnd::GetDesktopWindow());
}

void CDiskPromptDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_PROMPT_STATUS, m_status);
}

BOOL CDiskPromptDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(SW_HIDE);
    return TRUE;
}

// Enter takes the hidden default OK even while the Cancel button has the focus: that button
// is the only control that can hold it, and Enter must hide the window, not stop the run.
BOOL CDiskPromptDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CDiskPromptDlg::OnCancel() { m_bCancelled = 1; }

void CDiskPromptDlg::ShowMessage(CString text) { AfxMessageBox(text, MB_OK); }
