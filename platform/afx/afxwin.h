// The class-library subset the program is written against: the application object, windows
// and dialogs with message maps, data exchange, control wrappers and message boxes.
#pragma once

#include "platform/afx/afxstr.h"
#include "platform/win32/windows.h"

class CCmdTarget;
class CWnd;
class CDataExchange;

// Message maps: each entry calls its handler through a small thunk made by the ON_ macros.
typedef LRESULT (*AFX_THUNK)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// One table row. For WM_COMMAND the notification code and the id range, both ends included, must
// match too; for other messages they are not compared.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    // Null marks the end of the table, so a real row must have a thunk.
    AFX_THUNK thunk;
};

struct AFX_MSGMAP {
    // A function rather than a table pointer, so a base table is built when the search first asks
    // for it, whatever the order of static initialisation.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The map macros are laid out as the table rows they expand to.
// clang-format off
#define DECLARE_MESSAGE_MAP()                   \
protected:                                      \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens GetThisMessageMap and its row array, which END_MESSAGE_MAP must close. Rows are tried in
// the order written. The row macros rely on the local name ThisClass, and the end macro on
// TheBaseClass.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                  \
        using ThisClass [[maybe_unused]] = theClass;                                   \
        using TheBaseClass = baseClass;                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                        \
    {0, 0, 0, 0, nullptr}};                                                                      \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                          \
    }

// A lambda without captures converts to the plain function pointer AFX_THUNK. The call text brings
// its own return statement.
#define AFX_THUNK_OF(call) \
    [](CCmdTarget* target, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) -> LRESULT { call; }
// The downcast holds because the search starts at the map of the object's own class and moves only
// to its bases.
#define AFX_THIS static_cast<ThisClass*>(target)

// Matches code 0, which menu items send. BN_CLICKED is 0 as well, so a button click with this id
// also fits.
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AFX_THUNK_OF(AFX_THIS->memberFxn(); return 0)},
#define ON_CONTROL(code, id, memberFxn) \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AFX_THUNK_OF(AFX_THIS->memberFxn(); return 0)},
// The handler gets both raw parameters, and its return value becomes the result of the message.
#define ON_MESSAGE(message, memberFxn) \
    {static_cast<UINT>(message), 0, 0, 0, AFX_THUNK_OF(return AFX_THIS->memberFxn(wParam, lParam))},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AFX_THUNK_OF(AFX_THIS->OnPaint(); return 0)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AFX_THUNK_OF(AFX_THIS->OnTimer(static_cast<UINT_PTR>(wParam)); return 0)},
#define ON_WM_SYSCOMMAND() \
    {WM_SYSCOMMAND, 0, 0, 0, AFX_THUNK_OF(AFX_THIS->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0)},
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0, 0, AFX_THUNK_OF(return reinterpret_cast<LRESULT>(AFX_THIS->OnQueryDragIcon()))},
#define ON_WM_DROPFILES() {WM_DROPFILES, 0, 0, 0, AFX_THUNK_OF(AFX_THIS->OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0)},
// The coordinates are read as signed numbers: a screen left of the main one gives negative
// positions, and a menu asked for by keyboard gives -1, -1.
#define ON_WM_CONTEXTMENU()                                                                                  \
    {WM_CONTEXTMENU, 0, 0, 0,                                                                                \
     AFX_THUNK_OF(AFX_THIS->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),                 \
                                          CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return 0)},
// clang-format on

struct CPoint : POINT {
    CPoint() : POINT{0, 0} {}
    CPoint(int x0, int y0) : POINT{x0, y0} {}
};

// The right and bottom edges lie just outside the area: CRect(10, 20, 110, 70) is 100 wide and 50
// high.
struct CRect : RECT {
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CPoint TopLeft() const { return CPoint(left, top); }
    // Lets a CRect be passed to Win32 calls without taking its address.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

class CObject {
public:
    virtual ~CObject() = default;
};

// Base of the classes that handle messages by table. The static GetThisMessageMap belongs to one
// class, while the virtual GetMessageMap picks the table of the object's actual class.
class CCmdTarget : public CObject {
protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

public:
    // Finds the handler of a message along the chain of maps, most derived first.
    BOOL OnCmdMsgMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

// A thin wrapper round a menu handle. Destroying the object does not destroy the menu; that takes
// DestroyMenu.
class CMenu : public CObject {
public:
    HMENU m_hMenu = nullptr;
    ~CMenu() override;
    BOOL LoadMenu(UINT id);
    BOOL DestroyMenu();
    CMenu* GetSubMenu(int position) const;
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR caption = nullptr);
    UINT CheckMenuItem(UINT id, UINT check);
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
    static CMenu* FromHandle(HMENU menu);

private:
    // Made by the first successful GetSubMenu, and mutable because that method is const.
    mutable CMenu* m_subMenus = nullptr;
};

// Ties a C++ object to a window handle. A message passes through AfxWndProc, WindowProc and
// OnWndMsg, which searches the maps; what no row handles goes on to DefWindowProc.
class CWnd : public CCmdTarget {
    DECLARE_MESSAGE_MAP()

public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    ~CWnd() override;
    // A copy would hold the same handle while the permanent map knows only one object for it.
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    static CWnd* FromHandle(HWND window);
    static CWnd* FromHandlePermanent(HWND window);
    static CWnd* GetDesktopWindow();
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    BOOL Attach(HWND window);
    HWND Detach();
    BOOL SubclassWindow(HWND window);
    virtual BOOL DestroyWindow();

    virtual BOOL PreTranslateMessage(MSG* message);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after the object is detached on WM_NCDESTROY, so an object on the heap can delete
    // itself in an override.
    virtual void PostNcDestroy() {}
    // UpdateData runs this one method for both directions. The order of the DDX_ calls in an
    // override decides which field is checked first.
    virtual void DoDataExchange(CDataExchange*) {}
    LRESULT Default();

    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const;
    DWORD GetStyle() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL ShowWindow(int command);
    BOOL IsIconic() const;
    void SetWindowText(LPCTSTR text);
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    BOOL RedrawWindow(LPCRECT rect = nullptr, HRGN region = nullptr, UINT flags = RDW_INVALIDATE | RDW_ERASE);
    HICON SetIcon(HICON icon, BOOL big);
    CMenu* GetSystemMenu(BOOL revert) const;
    UINT_PTR SetTimer(UINT_PTR id, UINT period, TIMERPROC callback);
    BOOL KillTimer(UINT_PTR id);
    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

    // Not a real window: it carries the HWND_TOPMOST value for SetWindowPos.
    static const CWnd wndTopMost;

protected:
    // These handlers are not virtual: one in a derived class is reached through a row in that
    // class's own message map.
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnContextMenu(CWnd* window, CPoint point);
    void OnDropFiles(HDROP drop);
    HCURSOR OnQueryDragIcon();

    // The procedure that was in place before SubclassWindow. While it is null, unhandled messages
    // go to DefWindowProcA.
    WNDPROC m_pfnSuper = nullptr;
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);

private:
    // Sets the handle without entering it in the permanent map, so the destructor leaves the
    // window alone.
    explicit CWnd(HWND window) : m_hWnd(window) {}
};

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Ties EndPaint to the end of the object's life. Copying is barred, since a copy would end the
// same painting twice.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    HDC m_hDC = nullptr;

private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps{};
};

class CDialog : public CWnd {
    DECLARE_MESSAGE_MAP()

public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* message) override;

protected:
    UINT m_nIDHelp;
    CWnd* m_pParentWnd;
    int m_nModalResult = -1;
    bool m_bContinueModal = false;
    friend INT_PTR AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
};

INT_PTR AfxDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// This and the next two classes add no behaviour of their own; they give a control member a type,
// and DDX_Control can bind it to its window.
class CStatic : public CWnd {};

class CButton : public CWnd {};

class CEdit : public CWnd {};

class CListBox : public CWnd {
public:
    // Returns the new item's index, or a negative value when the list box cannot add it.
    int AddString(LPCTSTR text) {
        return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
};

// Data exchange between a dialog's members and its controls.
class CDataExchange {
public:
    // A new exchange starts without a failure. The dialog must outlive it, as only the pointer is
    // kept.
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    HWND PrepareCtrl(int id);
    void Fail();

    // TRUE reads the controls into the members, FALSE writes the members to the controls.
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    bool m_bFailed = false;

private:
    // The field looked up last, which is where Fail puts the focus.
    HWND m_hWndLastControl = nullptr;
};

void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
void DDX_Text(CDataExchange* exchange, int id, CString& value);
void DDX_Text(CDataExchange* exchange, int id, int& value);
void DDX_Check(CDataExchange* exchange, int id, int& value);

// The constructor registers the object as the one AfxGetApp returns, and the destructor withdraws
// it. AfxWinMain sets the instance, command line and profile name just before InitInstance, so a
// derived constructor cannot use them yet.
class CWinApp : public CCmdTarget {
    DECLARE_MESSAGE_MAP()

public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // AfxMessageBox comes through here when an application object exists, so an override changes
    // those boxes too.
    virtual int DoMessageBox(LPCTSTR text, UINT type, UINT helpId);

    BOOL Enable3dControlsStatic();
    BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
    BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
    // The result is unsigned: a default of -1 comes back as 4294967295 unless it is cast to int.
    UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);

    CWnd* m_pMainWnd = nullptr;
    // Null after construction without a name, until AfxWinMain takes one from the executable's
    // file name.
    const char* m_pszAppName = nullptr;
    const char* m_pszProfileName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    // The program's own command-line options, separated by blanks.
    const char* m_lpCmdLine = "";

private:
    // These strings own the text that the public name, profile and command-line pointers refer to;
    // changing one can leave its pointer dangling.
    CString m_appName;
    CString m_profileName;
    CString m_commandLine;
    friend int AfxWinMain(const char* commandLine);
};

// Null when no application object exists.
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
// Copies a window's whole text into `text`.
void AfxGetWindowText(HWND window, CString& text);

// The class library's main routine: runs the application object's start-up with the
// program's own options (the layer's are taken off before).
int AfxWinMain(const char* commandLine = "");
