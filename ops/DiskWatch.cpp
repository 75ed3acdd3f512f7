// The disk-change watch of a seeking session: IDT_REMOVAL waits for the written disk to be taken
// out, IDT_INSERTION for the next disk to go in. Every step with a message loop of its own runs with
// both timers stopped, so ticks never nest.
#include "ui/MainDlg.h"
#include "ui/OperationScope.h"

// One tick of a wait: counts it, pauses with a box when the count has run out, shows the count
// and probes the drive; a Cancel in the prompt stops the wait. Returns whether a disk is in.
int CMainDlg::CountTickAndProbe(UINT_PTR nIDEvent, UINT nPeriod, int nLastTick, CString strWait, UncPath probe) {
    m_nTicks++;
    if (m_nTicks > nLastTick) {
        m_nTicks = 0;
        m_prompt.ShowWindow(SW_HIDE);
        KillTimer(nIDEvent);
        m_prompt.ShowMessage(strWait + " (Pause)");
        SetTimer(nIDEvent, nPeriod, nullptr);
    }
    CString strStatus;
    strStatus.Format("%s (%d/%d)", static_cast<LPCTSTR>(strWait), m_nTicks, nLastTick);
    m_prompt.m_status.SetWindowText(strStatus);
    m_prompt.ShowWindow(SW_SHOW);
    int bPresent = 0;
    UncStandardActor().Exists(probe, &bPresent);
    if (m_prompt.m_bCancelled) {
        KillTimer(nIDEvent);
        m_prompt.ShowWindow(SW_HIDE);
    }
    return bPresent;
}

void CMainDlg::OnTimer(UINT_PTR nIDEvent) {
    m_strDiskPath = TrimSeparator(m_strDiskPath, "\\");
    UncPath probe(0);
    probe = m_strDiskPath;

    if (nIDEvent == IDT_REMOVAL) {
        const int bPresent =
            CountTickAndProbe(IDT_REMOVAL, REMOVAL_PERIOD, REMOVAL_TICKS, "Remove the disk from drive", probe);
        if (!bPresent && !m_prompt.m_bCancelled) {
            KillTimer(IDT_REMOVAL);
            SetTimer(IDT_INSERTION, INSERTION_PERIOD, nullptr);
            m_nTicks = 0;
            ::Beep(100, 40);
        }
    } else if (nIDEvent == IDT_INSERTION) {
        if (CountTickAndProbe(IDT_INSERTION, INSERTION_PERIOD, INSERTION_TICKS, "Insert new disk", probe)) {
            m_prompt.ShowWindow(SW_HIDE);
            KillTimer(IDT_INSERTION);
            WriteNextDisk();
            ::Beep(200, 40);
        }
    }
    CDialog::OnTimer(nIDEvent);
}

void CMainDlg::WriteNextDisk() {
    COperationScope operation(*this);
    if (!UpdateData(TRUE)) return;
    EnableOperationButtons(FALSE);
    int r = WriteDisk(m_nFileCount);
    if (m_bVerify && r == 0) r = VerifyDisk(m_nFileCount) == 0 ? 1 : 0;
    if (EjectDisk()) r = 1;
    if (r == 0) {
        BeepIfEnabled(220, 100);
        BeepIfEnabled(880, 100);
        m_prompt.m_status.SetWindowText("Copying finished");
        m_prompt.ShowWindow(SW_SHOW);
        BeepIfEnabled(440, 100);
        BeepIfEnabled(220, 100);
        m_nTicks = 0;
        SetTimer(IDT_REMOVAL, REMOVAL_PERIOD, nullptr);
    } else {
        AfxMessageBox("Copying Cancelled\n", MB_OK);
    }
    EnableOperationButtons(TRUE);
}
