// "Open directory": picks the disk path by entering folders and drives.
#pragma once

#include "platform/afx/afxwin.h"
#include "res/resource.h"

class CDirectoryDlg : public CDialog {
public:
    explicit CDirectoryDlg(CWnd* parent = nullptr);
    enum { IDD = IDD_DIRECTORY };

    CString m_strPath;
    CListBox m_listDirectories;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    void OnSelChangeList();
    void OnDblClkList();
    void EnterSelection();

    DECLARE_MESSAGE_MAP()
};
