/*
 * Probes a path in one of two ways, chosen by whether it has a final name, and keeps the answer
 * apart from the error code.
 */
#include "platform/unc/UncStandardActor.h"

#include "platform/win32/winbase.h"

int UncStandardActor::Exists(UncPath path, int* present) {
    std::string text = path.FullText();
    int found = 0;
    int status = 0;
    if (path.Name().empty() && path.Extension().empty()) {
        if (GetFileAttributesA(text.c_str()) != INVALID_FILE_ATTRIBUTES) found = 1;
        else status = static_cast<int>(GetLastError());
    } else {
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA(text.c_str(), &data);
        if (search != INVALID_HANDLE_VALUE) {
            // A folder of that name gives found 0 and status 0, so a zero return alone does not
            // mean present.
            found = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
            FindClose(search);
        } else {
            status = static_cast<int>(GetLastError());
        }
    }
    if (present) *present = found;
    return status;
}
