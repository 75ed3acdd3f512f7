// Windows of the class library: the handle maps, subclassing and one message dispatch.
#include "platform/afx/afxwin.h"

#include <map>
#include <memory>

namespace {

// Leads from an attached window to its CWnd. The map does not own the objects: Attach adds an
// entry and Detach removes it. As a function-local static it is built on first use, so objects
// made during start-up can already rely on it.
std::map<HWND, CWnd*>& permanentMap() {
    static std::map<HWND, CWnd*> map;
    return map;
}

// Wrappers made for windows the program never attached; they live while their window does.
std::map<HWND, std::unique_ptr<CWnd>>& temporaryMap() {
    static std::map<HWND, std::unique_ptr<CWnd>> map;
    return map;
}

struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The message now being handled, kept so that Default() can pass it on without arguments.
// AfxWndProc sets and restores it.
SentMessage& currentMessage() {
    static SentMessage sent{};
    return sent;
}

}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root of the chains: a lone end row, and a null base pointer that stops the search.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks from the object's own class to its bases and stops at the first row that fits, so a
// derived row hides a base row for the same message. With FALSE, *result is left untouched.
BOOL CCmdTarget::OnCmdMsgMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const bool command = message == WM_COMMAND;
    const UINT code = HIWORD(wParam);
    const UINT id = LOWORD(wParam);
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->thunk != nullptr; ++entry) {
            if (entry->nMessage != message) continue;
            // WM_COMMAND carries the notification code in the high word of wParam and the id in
            // the low word. For 0x000103E9 the code is 1 and the id 1001, so a row needs nCode 1
            // and a range that includes 1001.
            if (command && (entry->nCode != code || id < entry->nID || id > entry->nLastID)) continue;
            *result = entry->thunk(this, wParam, lParam);
            return TRUE;
        }
    }
    return FALSE;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

const CWnd CWnd::wndTopMost(HWND_TOPMOST);

// Only the object registered for the window destroys it; temporary wrappers leave theirs alone.
// The derived parts are already gone here, so messages sent during the destruction reach CWnd's
// own methods, not overrides.
CWnd::~CWnd() {
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
        ::DestroyWindow(m_hWnd);
        Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
    auto it = permanentMap().find(window);
    return it != permanentMap().end() ? it->second : nullptr;
}

// Returns the attached object if there is one, else a temporary wrapper shared by all callers. A
// wrapper must not be deleted or stored: a later call may drop it once its window is gone.
CWnd* CWnd::FromHandle(HWND window) {
    if (window == nullptr) return nullptr;
    if (CWnd* permanent = FromHandlePermanent(window)) return permanent;
    auto& temporaries = temporaryMap();
    for (auto it = temporaries.begin(); it != temporaries.end();) {
        it = ::IsWindow(it->first) ? std::next(it) : temporaries.erase(it);
    }
    auto& slot = temporaries[window];
    if (!slot) {
        // make_unique could not reach this private constructor.
        slot.reset(new CWnd(window));
    }
    return slot.get();
}

CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }

BOOL CWnd::Attach(HWND window) {
    // Refuses null, and an object that already holds a window, whose old map entry would otherwise
    // stay behind.
    if (window == nullptr || m_hWnd != nullptr) return FALSE;
    m_hWnd = window;
    permanentMap()[window] = this;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND window = m_hWnd;
    if (window != nullptr) permanentMap().erase(window);
    m_hWnd = nullptr;
    return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
    // Attaching comes first, so that AfxWndProc finds this object as soon as it becomes the
    // window's procedure.
    if (!Attach(window)) return FALSE;
    m_pfnSuper =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<INT_PTR>(&AfxWndProc)));
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(window);
    if (wnd == nullptr) return ::DefWindowProcA(window, message, wParam, lParam);
    SentMessage& current = currentMessage();
    // A handler may send another message and so re-enter here. The outer message is put back
    // afterwards, so that a later Default() in the outer handler still passes on its own message.
    const SentMessage saved = current;
    current = {window, message, wParam, lParam};
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    current = saved;
    // WM_NCDESTROY is the last message a window gets. The map is asked again because a handler may
    // have detached or deleted the object; comparing the pointer does not touch it.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == wnd) {
        if (wnd->m_pfnSuper != nullptr)
            ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<INT_PTR>(wnd->m_pfnSuper));
        wnd->Detach();
        // Comes last because an override may delete the object; nothing after it uses wnd.
        wnd->PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return OnCmdMsgMap(message, wParam, lParam, result);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed control falls back to its former procedure, or it would lose its built-in
    // behaviour.
    if (m_pfnSuper != nullptr) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Meant to be called while a message is being handled. It passes on the values as received, not as
// the handler may have changed them.
LRESULT CWnd::Default() {
    const SentMessage& current = currentMessage();
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Builds a fresh exchange for each run, so an earlier failure has no effect on this one. FALSE
// means that a field failed.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return exchange.m_bFailed ? FALSE : TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowTextA(m_hWnd, text); }

void AfxGetWindowText(HWND window, CString& text) {
    // For "abc" the length is 3, so 4 characters are lent, for the text and its terminator;
    // ReleaseBuffer then cuts the string back to 3.
    const int length = ::GetWindowTextLengthA(window);
    ::GetWindowTextA(window, text.GetBuffer(length + 1), length + 1);
    text.ReleaseBuffer();
}

void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }

void CWnd::ClientToScreen(LPRECT rect) const {
    POINT topLeft{rect->left, rect->top};
    POINT bottomRight{rect->right, rect->bottom};
    ::ClientToScreen(m_hWnd, &topLeft);
    ::ClientToScreen(m_hWnd, &bottomRight);
    *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // A null insertAfter becomes a null handle, which Win32 reads as HWND_TOP.
    return ::SetWindowPos(m_hWnd, insertAfter != nullptr ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

BOOL CWnd::RedrawWindow(LPCRECT rect, HRGN region, UINT flags) { return ::RedrawWindow(m_hWnd, rect, region, flags); }

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

// With revert set, Win32 resets the menu and returns null, so the result here is nullptr too.
CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT period, TIMERPROC callback) {
    return ::SetTimer(m_hWnd, id, period, callback);
}
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
    // A null caption takes the application's name, which needs an application object to exist.
    return ::MessageBoxA(m_hWnd, text, caption != nullptr ? caption : AfxGetApp()->m_pszAppName, type);
}

// These defaults hand the message on through Default(), which knows the original values, so their
// own parameters go unused.
void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

// BeginPaint validates the update region; without it Windows would keep sending WM_PAINT.
CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }
CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }

CMenu::~CMenu() { delete m_subMenus; }

BOOL CMenu::LoadMenu(UINT id) {
    m_hMenu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
    return m_hMenu != nullptr;
}

BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr) return FALSE;
    const BOOL done = ::DestroyMenu(m_hMenu);
    // Cleared so that a second call returns FALSE instead of passing on a dead handle.
    m_hMenu = nullptr;
    return done;
}

// All submenus share one wrapper owned by this menu: a second call redirects the pointer returned
// by the first, and the destructor deletes it.
CMenu* CMenu::GetSubMenu(int position) const {
    HMENU sub = ::GetSubMenu(m_hMenu, position);
    if (sub == nullptr) return nullptr;
    if (m_subMenus == nullptr) m_subMenus = new CMenu;
    m_subMenus->m_hMenu = sub;
    return m_subMenus;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR caption) { return ::AppendMenuA(m_hMenu, flags, id, caption); }

UINT CMenu::CheckMenuItem(UINT id, UINT check) { return static_cast<UINT>(::CheckMenuItem(m_hMenu, id, check)); }

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner != nullptr ? owner->m_hWnd : nullptr, rect);
}

CMenu* CMenu::FromHandle(HMENU menu) {
    // Menus the program did not load are wrapped per handle, as windows are.
    static std::map<HMENU, std::unique_ptr<CMenu>> wrappers;
    if (menu == nullptr) return nullptr;
    // The same handle gives the same object each time. The table owns the wrappers, so callers
    // must not delete them.
    auto& slot = wrappers[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
    }
    return slot.get();
}
