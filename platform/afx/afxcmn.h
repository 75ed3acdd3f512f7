// Wrappers of the common controls: each call sends one message.
#pragma once

#include "platform/afx/afxwin.h"

class CProgressCtrl : public CWnd {
public:
    // Both limits travel as 16-bit halves of one LPARAM, so neither may exceed 32767.
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    int SetPos(int position) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position))); }
};

class CAnimateCtrl : public CWnd {
public:
    // The id goes in place of a name pointer, with the module that holds the resource in wParam.
    BOOL Open(UINT resourceId) {
        return static_cast<BOOL>(SendMessage(ACM_OPENA, reinterpret_cast<WPARAM>(AfxGetResourceHandle()),
                                             reinterpret_cast<LPARAM>(MAKEINTRESOURCE(resourceId))));
    }
    // The frame numbers are packed as 16-bit halves; a repeat of -1 plays until Stop.
    BOOL Play(UINT from, UINT to, UINT repeat) {
        return static_cast<BOOL>(SendMessage(ACM_PLAY, repeat, MAKELPARAM(from, to)));
    }
    BOOL Stop() { return static_cast<BOOL>(SendMessage(ACM_STOP)); }
};
