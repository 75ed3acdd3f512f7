// The main dialog: construction, data exchange, initialisation and its own small handlers.
#include "ui/MainDlg.h"

#include "ui/AboutDlg.h"
#include "ui/DirectoryDlg.h"
#include "ui/OperationScope.h"

BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
    ON_WM_CONTEXTMENU()
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_COPYTODISK, OnCopyToDisk)
    ON_BN_CLICKED(IDC_COPYFROMDISK, OnCopyFromDisk)
    ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_MULTIPLECOPY, OnMultipleCopy)
    ON_WM_TIMER()
    ON_COMMAND(ID_DELETEDISK_A, OnDeleteDiskA)
    ON_COMMAND(ID_DELETEDISK_B, OnDeleteDiskB)
    ON_COMMAND(ID_DELETEDISK_PATH, OnDeleteDiskPath)
    ON_COMMAND(ID_DELETEDISK_TEMPORARY, OnDeleteDiskTemporary)
    ON_WM_DROPFILES()
    ON_MESSAGE(WM_PENDING_DROP, OnPendingDrop)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CMainDlg::CMainDlg(CWnd* parent) : CDialog(IDD, parent) {
    // These defaults reach the controls with the first data exchange, except the temporary path
    // and the two walk flags, which OnInitDialog replaces beforehand.
    m_strDiskPath = "";
    m_bDirectories = 0;
    m_bFiles = 1;
    m_bRecursive = 0;
    m_bDepthFirst = 0;
    m_strTempPath = "";
    m_bErrorBox = 0;
    m_bBeep = 1;
    m_bVerify = 0;
    m_bSeekNextDisk = 0;
    m_bDeleteBeforeCopy = 0;
    m_nDisks = 0;
    m_bIncludeSubfolders = 0;
    m_hIcon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
    m_bCancel = 0;
    // COperationScope counts up from here, so zero has to mean that no operation runs.
    m_nOperationsRunning = 0;
    // Marks that no volume is held; the destructor closes any other value.
    m_hWrittenVolume = INVALID_HANDLE_VALUE;
    // The prompt's parent is the desktop, so it can be created before this dialog has a window of
    // its own.
    m_prompt.Create();
}

CMainDlg::~CMainDlg() {
    m_prompt.DestroyWindow();
    if (m_hWrittenVolume != INVALID_HANDLE_VALUE) ::CloseHandle(m_hWrittenVolume);
    // Drops still waiting own memory from the shell, which DragFinish releases.
    for (HDROP drop : m_pendingDrops) ::DragFinish(drop);
}

void CMainDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_ANIMATE, m_animate);
    DDX_Control(exchange, IDC_PROGRESS, m_progress);
    DDX_Control(exchange, IDC_LOG, m_listLog);
    DDX_Text(exchange, IDC_DISKPATH, m_strDiskPath);
    DDX_Check(exchange, IDC_DIRECTORIES, m_bDirectories);
    DDX_Check(exchange, IDC_FILES, m_bFiles);
    DDX_Check(exchange, IDC_RECURSIVE, m_bRecursive);
    DDX_Check(exchange, IDC_DEPTHFIRST, m_bDepthFirst);
    DDX_Text(exchange, IDC_TEMPPATH, m_strTempPath);
    DDX_Check(exchange, IDC_ERRORBOX, m_bErrorBox);
    DDX_Check(exchange, IDC_BEEP, m_bBeep);
    DDX_Check(exchange, IDC_VERIFY, m_bVerify);
    DDX_Check(exchange, IDC_SEEKNEXTDISK, m_bSeekNextDisk);
    DDX_Check(exchange, IDC_DELETEBEFORECOPY, m_bDeleteBeforeCopy);
    DDX_Text(exchange, IDC_DISKCOUNT, m_nDisks);
}

// The order matters: values set before CDialog::OnInitDialog go out with its data exchange, which
// also attaches the control members. The animation can therefore be opened only after it, and the
// disk path, set later still, needs the closing UpdateData(FALSE) to appear.
BOOL CMainDlg::OnInitDialog() {
    m_strTempPath = "C:\\CopyTemp";
    m_bDirectories = m_bIncludeSubfolders;
    m_bRecursive = m_bIncludeSubfolders;
    CDialog::OnInitDialog();
    m_animate.Open(IDR_BUSY_CLIP);
    m_strDiskPath = "a:\\";

    CString strSubfoldersMenu;
    strSubfoldersMenu.LoadString(IDS_SUBFOLDERS);
    if (!strSubfoldersMenu.IsEmpty()) {
        // FALSE returns this window's own copy of the system menu, which may be changed; TRUE
        // would reset it to the default.
        CMenu* pSysMenu = GetSystemMenu(FALSE);
        pSysMenu->AppendMenu(MF_SEPARATOR);
        pSysMenu->AppendMenu(MF_STRING | (m_bIncludeSubfolders ? MF_CHECKED : MF_UNCHECKED), IDM_SUBFOLDERS,
                             strSubfoldersMenu);
    }
    CString strAboutMenu;
    strAboutMenu.LoadString(IDS_ABOUTBOX);
    if (!strAboutMenu.IsEmpty()) {
        CMenu* pSysMenu = GetSystemMenu(FALSE);
        pSysMenu->AppendMenu(MF_SEPARATOR);
        pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    UpdateData(FALSE);
    return TRUE;
}

void CMainDlg::OnSysCommand(UINT id, LPARAM lParam) {
    // Windows uses the low four bits of a system command itself, so they are masked off: 0xF012 is
    // compared as 0xF010. Both menu ids must have those bits clear to match.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else if ((id & 0xFFF0) == IDM_SUBFOLDERS) {
        OnIncludeSubfolders();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CMainDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        // Centres the icon, with an odd pixel rounded up: a width of 37 and an icon of 32 give (37
        // - 32 + 1) / 2 = 3.
        const int x = (rect.Width() - cxIcon + 1) / 2;
        const int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

// The hidden iteration boxes take the new values; an operation reads them at its start, so
// one that runs now keeps the walk it began with.
void CMainDlg::OnIncludeSubfolders() {
    m_bIncludeSubfolders = m_bIncludeSubfolders ? 0 : 1;
    GetSystemMenu(FALSE)->CheckMenuItem(IDM_SUBFOLDERS,
                                        MF_BYCOMMAND | (m_bIncludeSubfolders ? MF_CHECKED : MF_UNCHECKED));
    // Only the boxes change here; m_bDirectories and m_bRecursive follow at the next
    // UpdateData(TRUE).
    GetDlgItem(IDC_DIRECTORIES)->SendMessage(BM_SETCHECK, static_cast<WPARAM>(m_bIncludeSubfolders));
    GetDlgItem(IDC_RECURSIVE)->SendMessage(BM_SETCHECK, static_cast<WPARAM>(m_bIncludeSubfolders));
    AfxGetApp()->WriteProfileInt("Settings ", "IncludeSubfolders", m_bIncludeSubfolders);
}

void CMainDlg::OnBrowse() {
    // Reads the controls first, so that the UpdateData(FALSE) after a choice does not put old
    // values over what the operator has typed.
    UpdateData(TRUE);
    CDirectoryDlg dialog;
    // OK without entering a folder gives this same path back. The list does not follow it: it
    // opens on the current directory.
    dialog.m_strPath = m_strDiskPath;
    if (dialog.DoModal() == IDOK) {
        m_strDiskPath = dialog.m_strPath;
        UpdateData(FALSE);
    }
}

// Windows asks for this cursor while the minimised window is dragged.
HCURSOR CMainDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

// Does not call the base class, so cancelling never closes the dialog. CheckCancel drains
// messages, returns the flag and clears it, which is how a running operation learns of the
// request.
void CMainDlg::OnCancel() { m_bCancel = 1; }

// IDOK is switched along with the copy buttons because its handler, the base OnOK, ends the
// dialog. IDCANCEL is left out, so an operation can still be cancelled while these are off.
void CMainDlg::EnableOperationButtons(BOOL enable) {
    GetDlgItem(IDOK)->EnableWindow(enable);
    GetDlgItem(IDC_COPYFROMDISK)->EnableWindow(enable);
    GetDlgItem(IDC_COPYTODISK)->EnableWindow(enable);
}
