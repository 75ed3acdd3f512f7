// The application object: writes its profile value and runs the main dialog.
#pragma once

#include "platform/afx/afxwin.h"

class CDuplicatorApp : public CWinApp {
public:
    CDuplicatorApp();
    ~CDuplicatorApp() override;
    BOOL InitInstance() override;
};
