// Marks a disk operation as running for as long as its handler runs. When the outermost one
// ends with drops waiting, it posts WM_PENDING_DROP, so none is lost and none runs inside it.
#pragma once

#include "ui/MainDlg.h"

class COperationScope {
public:
    explicit COperationScope(CMainDlg& dialog) : m_dialog(dialog) { m_dialog.m_nOperationsRunning++; }
    ~COperationScope();
    COperationScope(const COperationScope&) = delete;
    COperationScope& operator=(const COperationScope&) = delete;

private:
    CMainDlg& m_dialog;
};
