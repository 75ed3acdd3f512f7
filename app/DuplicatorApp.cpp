/*
 * Starts the program through one global application object, whose InitInstance shows the main
 * dialog modally and ends the program once it closes.
 */
#include "app/DuplicatorApp.h"

#include "ui/MainDlg.h"

CDuplicatorApp::CDuplicatorApp() = default;

CDuplicatorApp::~CDuplicatorApp() = default;

CDuplicatorApp theApp;

namespace {

// True when the blank-separated command line holds the option.
BOOL HasOption(CString commandLine, LPCTSTR option) {
    const CString strOption(option);
    // Blanks added at both ends let an option match as the first or last word, but not inside a
    // longer one.
    commandLine = " " + commandLine + " ";
    return commandLine.Find(" " + strOption + " ") >= 0;
}

}  // namespace

BOOL CDuplicatorApp::InitInstance() {
    Enable3dControlsStatic();
    WriteProfileInt("Settings ", "QuitNormal", 0);
    {
        CMainDlg dlg;
        dlg.m_bIncludeSubfolders =
            GetProfileInt("Settings ", "IncludeSubfolders", 0) != 0 || HasOption(m_lpCmdLine, "--subfolders") ? 1 : 0;
        m_pMainWnd = &dlg;
        dlg.DoModal();
    }
    m_pMainWnd = nullptr;
    return FALSE;
}
