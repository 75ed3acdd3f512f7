// The application object and the class library's start-up.
#include <cstring>

#include "platform/afx/afxwin.h"
#include "platform/win32/layer.h"

namespace {

CWinApp* theApplication = nullptr;

// The executable's file name without folder and extension, as the class library names the
// application when no name is given.
CString applicationNameFrom(const char* modulePath) {
    const char* name = modulePath;
    for (const char* p = modulePath; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    }
    CString result(name);
    const int dot = result.Find('.');
    return dot >= 0 ? result.Left(dot) : result;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR appName) {
    if (appName != nullptr) {
        m_appName = appName;
        m_pszAppName = m_appName;
    }
    theApplication = this;
}

CWinApp::~CWinApp() {
    if (theApplication == this) theApplication = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::DoMessageBox(LPCTSTR text, UINT type, UINT) {
    // A box whose caller names no icon gets the exclamation mark.
    if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
    // The box is owned by the innermost modal dialog, as the class library's safe owner is the
    // main window's last active pop-up: a dialog under its own box takes no clicks.
    HWND owner = win32::activeModalWindow();
    if (owner == nullptr && m_pMainWnd != nullptr && ::IsWindow(m_pMainWnd->m_hWnd)) owner = m_pMainWnd->m_hWnd;
    return ::MessageBoxA(owner, text, m_pszAppName, type);
}

BOOL CWinApp::Enable3dControlsStatic() {
    // Every desktop draws the controls with its own three-dimensional look already.
    return TRUE;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
    CString text;
    text.Format("%d", value);
    return WriteProfileString(section, entry, text);
}

BOOL CWinApp::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
    return ::WritePrivateProfileStringA(section, entry, value, m_pszProfileName);
}

UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
    return ::GetPrivateProfileIntA(section, entry, defaultValue, m_pszProfileName);
}

CWinApp* AfxGetApp() { return theApplication; }

CWnd* AfxGetMainWnd() { return theApplication != nullptr ? theApplication->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return ::GetModuleHandleA(nullptr); }

HINSTANCE AfxGetResourceHandle() { return ::GetModuleHandleA(nullptr); }

int AfxMessageBox(LPCTSTR text, UINT type, UINT helpId) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return ::MessageBoxA(nullptr, text, nullptr, type);
    return app->DoMessageBox(text, type, helpId);
}

int AfxWinMain(const char* commandLine) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return -1;
    // Missing disks and files fail at once, without the system's prompts.
    ::SetErrorMode(::SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    app->m_hInstance = ::GetModuleHandleA(nullptr);
    app->m_commandLine = commandLine != nullptr ? commandLine : "";
    app->m_lpCmdLine = app->m_commandLine;
    char module[MAX_PATH] = {0};
    ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    if (app->m_pszAppName == nullptr) {
        app->m_appName = applicationNameFrom(module);
        app->m_pszAppName = app->m_appName;
    }
    app->m_profileName = app->m_appName + ".INI";
    app->m_pszProfileName = app->m_profileName;
    if (!app->InitInstance()) return app->ExitInstance();
    // This program runs everything inside InitInstance; an application that returns TRUE
    // has nothing further to run here.
    return app->ExitInstance();
}
