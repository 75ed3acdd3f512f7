// Data exchange: members to controls and back. A failed field shows the class library's
// message, puts the focus on the field and fails the whole exchange; later fields are left.
#include <cctype>
#include <cstdlib>

#include "platform/afx/afxwin.h"

HWND CDataExchange::PrepareCtrl(int id) {
    // Remembered for every field, so that Fail knows which one to return to.
    m_hWndLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    return m_hWndLastControl;
}

void CDataExchange::Fail() {
    m_bFailed = true;
    if (m_hWndLastControl != nullptr) ::SetFocus(m_hWndLastControl);
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
    // A control that is already bound is skipped, so later runs do not subclass it twice. For an
    // unknown id the null handle makes Attach refuse.
    if (exchange->m_bFailed || control.m_hWnd != nullptr) return;
    control.SubclassWindow(exchange->PrepareCtrl(id));
}

void DDX_Text(CDataExchange* exchange, int id, CString& value) {
    if (exchange->m_bFailed) return;
    HWND control = exchange->PrepareCtrl(id);
    if (exchange->m_bSaveAndValidate) {
        AfxGetWindowText(control, value);
    } else {
        ::SetWindowTextA(control, value);
    }
}

namespace {

// Reads a decimal integer with optional blanks around it and an optional sign.
bool parseInteger(const char* text, int& value) {
    while (*text == ' ' || *text == '\t') ++text;
    // Kept from before the sign, so that strtol reads the sign as well.
    const char* start = text;
    if (*text == '+' || *text == '-') ++text;
    // Refuses "", "-" and "- 5". The cast is needed because isdigit must not be given a negative
    // char.
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    char* end = nullptr;
    const long parsed = std::strtol(start, &end, 10);
    while (*end == ' ' || *end == '\t') ++end;
    // "12a" stops strtol at the letter and is refused, with value left unchanged. The lower limit
    // is written as a subtraction because 2147483648 need not fit a long.
    if (*end != '\0' || parsed < -2147483647L - 1 || parsed > 2147483647L) return false;
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace

void DDX_Text(CDataExchange* exchange, int id, int& value) {
    if (exchange->m_bFailed) return;
    HWND control = exchange->PrepareCtrl(id);
    if (exchange->m_bSaveAndValidate) {
        CString text;
        AfxGetWindowText(control, text);
        if (!parseInteger(text, value)) {
            // The box comes first, so that the focus set by Fail is not taken away by it.
            AfxMessageBox("Please enter an integer.");
            exchange->Fail();
        }
    } else {
        CString text;
        text.Format("%d", value);
        ::SetWindowTextA(control, text);
    }
}

void DDX_Check(CDataExchange* exchange, int id, int& value) {
    if (exchange->m_bFailed) return;
    HWND control = exchange->PrepareCtrl(id);
    if (exchange->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
    } else {
        // The check states are 0, 1 and 2. Another value, such as 5, becomes 0 in the member
        // itself, not just in the control.
        if (value < 0 || value > 2) value = 0;
        ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}
