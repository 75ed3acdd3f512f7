#include "app/DuplicatorApp.h"

#include "ui/MainDlg.h"

CDuplicatorApp::CDuplicatorApp() = default;

CDuplicatorApp::~CDuplicatorApp() = default;

CDuplicatorApp theApp;

BOOL CDuplicatorApp::InitInstance() {
    Enable3dControlsStatic();
    WriteProfileInt("Settings ", "QuitNormal", 0);
    {
        CMainDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
    }
    m_pMainWnd = nullptr;
    return FALSE;
}
