// The small top-most status window of a seeking multiple-copy session.
#pragma once

#include "platform/afx/afxwin.h"
#include "res/resource.h"

class CDiskPromptDlg : public CDialog {
public:
    explicit CDiskPromptDlg(CWnd* parent = nullptr);
    ~CDiskPromptDlg() override;

    enum { IDD = IDD_DISKPROMPT };

    CStatic m_status;
    // Create clears it and OnCancel sets it to 1 without closing the window, so a cancel shows
    // only here.
    int m_bCancelled;

    // Leaves the window hidden, since OnInitDialog hides it; showing it is a separate step.
    BOOL Create();
    void ShowMessage(CString text);
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    DECLARE_MESSAGE_MAP()
};
