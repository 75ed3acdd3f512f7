// The disk-change watch of a seeking session: timer 1 waits for the written disk to be taken
// out, timer 2 for the next disk to go in. Every step with a message loop of its own runs with
// both timers stopped, so ticks never nest.
#include "ui/MainDlg.h"
#include "ui/OperationScope.h"

void CMainDlg::OnTimer(UINT_PTR nIDEvent) {
    m_strDiskPath = TrimSeparator(m_strDiskPath, "\\");
    UncPath probe(0);
    probe = m_strDiskPath;
    UncStandardActor actor;
    int bPresent = 0;
    CString strStatus;

    if (nIDEvent == 1) {
        m_nTicks++;
        if (m_nTicks > 30) {
            m_nTicks = 0;
            m_prompt.ShowWindow(SW_HIDE);
            KillTimer(1);
            m_prompt.ShowMessage("Remove the disk from drive (Pause)");
            SetTimer(1, 1000, nullptr);
        }
        strStatus.Format("Remove the disk from drive (%d/30)", m_nTicks);
        m_prompt.m_status.SetWindowText(strStatus);
        m_prompt.ShowWindow(SW_SHOW);
        actor.Exists(probe, &bPresent);
        if (m_prompt.m_bCancelled) {
            KillTimer(1);
            m_prompt.ShowWindow(SW_HIDE);
        }
        if (!bPresent && !m_prompt.m_bCancelled) {
            KillTimer(1);
            SetTimer(2, 1500, nullptr);
            m_nTicks = 0;
            ::Beep(100, 40);
        }
    } else if (nIDEvent == 2) {
        m_nTicks++;
        if (m_nTicks > 20) {
            m_nTicks = 0;
            m_prompt.ShowWindow(SW_HIDE);
            KillTimer(2);
            m_prompt.ShowMessage("Insert new disk (Pause)");
            SetTimer(2, 1500, nullptr);
        }
        strStatus.Format("Insert new disk (%d/20)", m_nTicks);
        m_prompt.m_status.SetWindowText(strStatus);
        m_prompt.ShowWindow(SW_SHOW);
        actor.Exists(probe, &bPresent);
        if (m_prompt.m_bCancelled) {
            KillTimer(2);
            m_prompt.ShowWindow(SW_HIDE);
        }
        if (bPresent) {
            m_prompt.ShowWindow(SW_HIDE);
            KillTimer(2);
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
    if (r == 0) {
        BeepIfEnabled(220, 100);
        BeepIfEnabled(880, 100);
        m_prompt.m_status.SetWindowText("Copying finished");
        m_prompt.ShowWindow(SW_SHOW);
        BeepIfEnabled(440, 100);
        BeepIfEnabled(220, 100);
        m_nTicks = 0;
        SetTimer(1, 1000, nullptr);
    } else {
        AfxMessageBox("Copying Cancelled\n", MB_OK);
    }
    EnableOperationButtons(TRUE);
}
