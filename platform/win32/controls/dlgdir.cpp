// Directory listings for dialog list boxes: sub-folders as [name], the parent as [..],
// drives as [-x-], and the folder listed in a static control.
#include <cctype>
#include <cstring>
#include <string>

#include "platform/host/drives.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace {

void addLine(HWND list, const std::string& line) {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

// A drive that fails to open for a reason other than ERROR_INVALID_DRIVE still counts as mapped,
// so it stays in the listing.
bool isMapped(char letter) {
    DWORD error = 0;
    return host::openDriveRoot(letter, error).has_value() || error != ERROR_INVALID_DRIVE;
}

}  // namespace

// Changes the process's current folder as a lasting effect; the searches and the static text below
// depend on it. pathSpec is also rewritten, so it must be writable and have room for "*.*" even
// when it came in empty.
int DlgDirListA(HWND dialog, LPSTR pathSpec, int listBox, int staticPath, UINT fileType) {
    if (pathSpec == nullptr) return FALSE;
    std::string spec = pathSpec;
    // Everything up to the last "\" or ":" is the folder: "c:\docs\*.txt" gives "c:\docs\" and
    // "*.txt", while "*.txt" alone leaves the current folder as it is.
    const std::size_t split = spec.find_last_of("\\:");
    std::string pattern = split == std::string::npos ? spec : spec.substr(split + 1);
    std::string folder = split == std::string::npos ? std::string() : spec.substr(0, split + 1);
    if (pattern.empty()) pattern = "*.*";
    // The listing enters the named folder, or the named drive's current folder.
    if (!folder.empty() && !SetCurrentDirectoryA(folder.c_str())) return FALSE;
    std::strcpy(pathSpec, pattern.c_str());

    HWND list = GetDlgItem(dialog, listBox);
    if (list != nullptr) {
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) addLine(list, found.cFileName);
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        if ((fileType & DDL_DIRECTORY) != 0) {
            // Sub-folders are searched with "*.*" rather than the caller's pattern, so a listing
            // of "*.txt" still offers every folder to move to. The "." entry is dropped and ".."
            // is kept as the way up.
            search = FindFirstFileA("*.*", &found);
            if (search != INVALID_HANDLE_VALUE) {
                do {
                    const bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                    if (directory && std::strcmp(found.cFileName, ".") != 0)
                        addLine(list, std::string("[") + found.cFileName + "]");
                } while (FindNextFileA(search, &found));
                FindClose(search);
            }
        }
        if ((fileType & DDL_DRIVES) != 0) {
            for (char letter = 'A'; letter <= 'Z'; ++letter) {
                if (isMapped(letter)) addLine(list, std::string("[-") + static_cast<char>(std::tolower(letter)) + "-]");
            }
        }
    }
    if (staticPath != 0) {
        char current[MAX_PATH] = "";
        GetCurrentDirectoryA(MAX_PATH, current);
        SetDlgItemTextA(dialog, staticPath, current);
    }
    return TRUE;
}

// Returns TRUE for a folder or drive and FALSE for a file. FALSE also comes back when nothing is
// selected, and then the buffer is empty.
BOOL DlgDirSelectExA(HWND dialog, LPSTR buffer, int size, int listBox) {
    if (buffer == nullptr || size <= 0) return FALSE;
    buffer[0] = '\0';
    HWND list = GetDlgItem(dialog, listBox);
    const auto selection = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    if (selection < 0) return FALSE;
    const auto length = static_cast<std::size_t>(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(selection), 0));
    // LB_GETTEXT writes a terminating zero after the text; it lands on the string's own
    // terminator, so length characters are enough.
    std::string entry(length, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(selection), reinterpret_cast<LPARAM>(entry.data()));
    std::string name = entry;
    BOOL directory = FALSE;
    // The drive form must be tested first, because "[-c-]" also fits the folder form below. It
    // becomes "c:".
    if (entry.size() == 5 && entry.compare(0, 2, "[-") == 0 && entry.compare(3, 2, "-]") == 0) {
        name = std::string(1, entry[2]) + ":";
        directory = TRUE;
    } else if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') {
        // "[docs]" becomes "docs\" and "[..]" becomes "..\". The closing separator, like a drive's
        // colon, makes DlgDirListA read the whole text as a folder and list it with "*.*".
        name = entry.substr(1, entry.size() - 2) + "\\";
        directory = TRUE;
    }
    // A name longer than size - 1 characters is cut, and the buffer still ends in a zero.
    lstrcpynA(buffer, name.c_str(), size);
    return directory;
}
