// "Multiple Copy": the manual loop, one disk after another on the operator's word, and the
// start of a seeking session that the disk-change watch then runs.
#include "ui/MainDlg.h"
#include "ui/OperationScope.h"

void CMainDlg::OnMultipleCopy() {
    COperationScope operation(*this);
    if (!UpdateData(TRUE)) return;
    m_nDisks = 0;
    UpdateData(FALSE);

    if (m_bSeekNextDisk) {
        if (IsFloppyDrive(m_strDiskPath)) {
            // Returns as soon as the timer is set; its ticks do the writing after this handler has
            // ended.
            StartSeeking();
            return;
        }
        AfxMessageBox("Hard drive doesn't support seeking", MB_OK);
        m_bSeekNextDisk = 0;
        UpdateData(FALSE);
    }

    EnableOperationButtons(FALSE);
    UncIterator counting("C:\\CopyTemp\\*.*", 0);
    const int n = CountFiles(counting);
    for (;;) {
        int r = WriteDisk(n);
        // WriteDisk reports success as 0 but VerifyDisk as 1, so the result is turned round: a
        // defect disk's 0 becomes r = 1 and ends the loop.
        if (m_bVerify && r == 0) r = VerifyDisk(n) == 0 ? 1 : 0;
        // Called after a failed write too, since it also closes the volume handle that the write
        // left open.
        if (EjectDisk()) r = 1;
        if (r != 0) break;
        BeepIfEnabled(220, 100);
        BeepIfEnabled(880, 100);
        if (AfxMessageBox("Insert new disk and press OK\n", MB_OKCANCEL) == IDCANCEL) break;
    }
    BeepIfEnabled(440, 100);
    BeepIfEnabled(220, 100);
    EnableOperationButtons(TRUE);
}

void CMainDlg::StartSeeking() {
    UncIterator counting("C:\\CopyTemp\\*.*", 0);
    m_nFileCount = CountFiles(counting);
    m_prompt.m_bCancelled = 0;
    StartSession();
}

int CMainDlg::StartSession() {
    m_prompt.m_bCancelled = 0;
    m_nTicks = 0;
    m_prompt.m_status.SetWindowText("Starting session");
    m_prompt.ShowWindow(SW_SHOW);
    // The wait for insertion comes first, so a disk already in the drive is written at the first
    // tick.
    SetTimer(IDT_INSERTION, INSERTION_PERIOD, nullptr);
    return 1;
}
