// Dialogs of the class library: modal runs with their own loop and pre-translation,
// modeless ones created from the same templates.
#include "platform/afx/afxwin.h"
#include "platform/win32/layer.h"

// Runs template-based dialogs either modally, through a message loop inside DoModal, or modelessly
// through Create. Both pass the object as the creation parameter, so AfxDlgProc can tie it to its
// window at WM_INITDIALOG and call OnInitDialog. OnOK and OnCancel end in EndDialog, which stores
// the result and clears m_bContinueModal; the loop watches that flag, and DoModal then destroys
// the window and returns the result.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

// Offers a message to the windows from its target up to the top, as the class library's
// pump does before translating and dispatching it.
BOOL preTranslate(MSG* message) {
    for (HWND window = message->hwnd; window != nullptr; window = ::GetParent(window)) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(window)) {
            if (wnd->PreTranslateMessage(message)) return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    if (m_hWnd != nullptr) DestroyWindow();
}

INT_PTR AfxDlgProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    // The window is attached before OnInitDialog runs, so code called from there can use m_hWnd;
    // one already in the permanent map is not subclassed again.
    if (CWnd::FromHandlePermanent(window) == nullptr) dialog->SubclassWindow(window);
    return dialog->OnInitDialog();
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDHelp = templateId;
    m_pParentWnd = parent;
    const DialogTemplate* dialog = FindDialogTemplate(AfxGetResourceHandle(), static_cast<int>(templateId));
    HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
    HWND window =
        ::CreateDialogIndirectParamA(AfxGetInstanceHandle(), dialog, owner, AfxDlgProc, reinterpret_cast<LPARAM>(this));
    return window != nullptr;
}

INT_PTR CDialog::DoModal() {
    const DialogTemplate* dialog = FindDialogTemplate(AfxGetResourceHandle(), static_cast<int>(m_nIDHelp));
    if (dialog == nullptr) return -1;
    // The owner is the given parent, else the main window unless that is this dialog.
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    if (owner == nullptr && AfxGetMainWnd() != nullptr && AfxGetMainWnd() != this) owner = AfxGetMainWnd()->m_hWnd;
    // An owner found disabled stays disabled at the end too: a dialog opened over another modal
    // one must not re-enable what the outer one disabled.
    const bool disabledOwner = owner != nullptr && ::IsWindowEnabled(owner);
    if (disabledOwner) ::EnableWindow(owner, FALSE);

    // Set before creation because OnInitDialog runs during it and may call EndDialog; the loop is
    // then skipped and that result kept. -1 remains when creation fails or the loop ends without
    // EndDialog.
    m_nModalResult = -1;
    m_bContinueModal = true;
    HWND window =
        win32::createModalDialog(AfxGetInstanceHandle(), dialog, owner, AfxDlgProc, reinterpret_cast<LPARAM>(this));
    if (window != nullptr && m_bContinueModal) {
        win32::ModalScope scope(window);
        ::ShowWindow(window, SW_SHOWNORMAL);
        HWND focus = ::GetFocus();
        if (focus == nullptr || (focus != window && ::GetParent(focus) != window)) {
            if (HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE)) ::SetFocus(first);
        }
        MSG message;
        while (m_bContinueModal && ::IsWindow(window)) {
            // WM_QUIT is posted again so that the loop outside this one ends as well.
            if (!::GetMessageA(&message, nullptr, 0, 0)) {
                ::PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            if (!preTranslate(&message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageA(&message);
            }
        }
    }
    // The owner is enabled before the dialog goes, as Windows could otherwise hand activation to
    // some other window.
    if (disabledOwner) ::EnableWindow(owner, TRUE);
    if (m_hWnd != nullptr) DestroyWindow();
    if (owner != nullptr && ::IsWindow(owner)) ::SendMessageA(owner, WM_SETFOCUS, 0, 0);
    return m_nModalResult;
}

void CDialog::EndDialog(int result) {
    // Only the first call of a modal run sets the result; WM_NULL then wakes a loop blocked in
    // GetMessageA so that it sees the flag.
    if (m_bContinueModal) {
        m_nModalResult = result;
        m_bContinueModal = false;
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
    }
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed transfer from the controls keeps the dialog open.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* message) {
    // Keyboard and mouse input for this dialog goes through the dialog manager.
    const bool keyboard = message->message >= WM_KEYDOWN && message->message <= WM_SYSCHAR;
    const bool mouse = message->message >= WM_MOUSEMOVE && message->message <= WM_RBUTTONUP;
    if (!keyboard && !mouse) return FALSE;
    return ::IsDialogMessageA(m_hWnd, message);
}
