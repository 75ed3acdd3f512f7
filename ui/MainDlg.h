// The main dialog: every option, path and control the operator touches, and every disk
// operation as a member operation.
#pragma once

#include <vector>

#include "platform/afx/afxcmn.h"
#include "platform/afx/afxwin.h"
#include "platform/unc/unc.h"
#include "res/resource.h"
#include "ui/DiskPromptDlg.h"

class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CWnd* parent = nullptr);
    ~CMainDlg() override;

    enum { IDD = IDD_TANDREL_DIALOG };

    // The seeking session's two waits, each a timer ticking at its period for at most so many
    // ticks before a pause: first for the written disk to come out, then for the next to go in.
    enum { IDT_REMOVAL = 1, IDT_INSERTION = 2 };
    enum { REMOVAL_PERIOD = 1000, INSERTION_PERIOD = 1500 };
    enum { REMOVAL_TICKS = 30, INSERTION_TICKS = 20 };
    // Posted when the outermost operation ends with drops waiting: each one is handled in turn.
    enum { WM_PENDING_DROP = WM_APP + 1 };

    CDiskPromptDlg m_prompt;
    int m_bCancel;
    int m_nFileCount;
    int m_nTicks;
    CAnimateCtrl m_animate;
    CProgressCtrl m_progress;
    CListBox m_listLog;
    CString m_strDiskPath;
    int m_bDirectories;
    int m_bFiles;
    int m_bRecursive;
    int m_bDepthFirst;
    CString m_strTempPath;
    int m_bErrorBox;
    int m_bBeep;
    int m_bVerify;
    int m_bSeekNextDisk;
    int m_bDeleteBeforeCopy;
    int m_nDisks;
    // "Include sub-folders": every disk walk takes whole folder trees (folders and recursion
    // on); off, only the files of a disk's top folder.
    int m_bIncludeSubfolders;

    void EnableOperationButtons(BOOL enable);

    // Operation feedback.
    void ClearLog();
    void AddLogLine(CString text);
    void RefreshLog();
    void ScrollLog(int index);
    void StartAnimation();
    void StopAnimation();
    void SetProgressRange(int lower, int upper);
    int SetProgressPos(int pos);
    void PumpMessages();
    int CheckCancel();
    int CountFiles(UncIterator iterator);
    static CString TrimSeparator(CString path, CString separator);
    static BOOL IsFloppyDrive(const CString& strPath);
    void BeepIfEnabled(DWORD frequency, DWORD duration);
    void ErrorBoxIfEnabled(CString text);

    // Disk operations.
    int WriteDisk(int fileCount);
    int VerifyDisk(int fileCount);
    int EjectDisk();
    void DeleteAllFiles(CString location);
    void WriteNextDisk();
    void StartSeeking();
    int StartSession();

protected:
    HICON m_hIcon;
    // Drops that arrive while another operation runs wait here until it ends.
    std::vector<HDROP> m_pendingDrops;
    int m_nOperationsRunning;
    // The medium the last write went to, held until it is left safe to pull.
    HANDLE m_hWrittenVolume;

    friend class COperationScope;

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL PreTranslateMessage(MSG* message) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnIncludeSubfolders();
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnContextMenu(CWnd* window, CPoint point);
    void OnCopyToDisk();
    void OnCopyFromDisk();
    void OnBrowse();
    void OnMultipleCopy();
    void OnTimer(UINT_PTR id);
    void OnDeleteDiskA();
    void OnDeleteDiskB();
    void OnDeleteDiskPath();
    void OnDeleteDiskTemporary();
    void OnDropFiles(HDROP drop);
    LRESULT OnPendingDrop(WPARAM wParam, LPARAM lParam);

    // Folder trees: a walk's item below its top folder (nTopLength characters of its text)
    // has a mirror below a destination folder ("C:\CopyTemp\", "a:\").
    static BOOL IsFolderItem(const CString& strItem);
    static CString MirrorOf(const CString& strItem, int nTopLength, const CString& strDestination);
    static CString MirrorFolderOf(const CString& strItem, int nTopLength, const CString& strDestination);
    static BOOL MakeMirrorFolder(const CString& strFolder);
    static BOOL LiesBelowAny(const std::vector<CString>& folders, const CString& strItem);
    static BOOL TreesOverlap(const CString& strFirst, const CString& strSecond);
    void CopyFolderTimes(CString strSourcePattern, CString strDestination, const std::vector<CString>& failedFolders);
    void ReportSubfoldersLeftOut(CString strSourcePattern);
    void DropFolderTree(const CString& strFolder);
    void ReportDropError(const CString& strItem);

    int CopyTempToDisk(BOOL bSession, int nFileCount);
    int CountTickAndProbe(UINT_PTR nIDEvent, UINT nPeriod, int nLastTick, CString strWait, UncPath probe);
    BOOL EmptyFolderQuietly(CString strFolder);
    void HandleDrop(HDROP drop);
    BOOL RefuseDangerousLocation(const CString& location);

    DECLARE_MESSAGE_MAP()
};
