// A walk over the items a wildcard path matches, with copy and removal of the current item.
#pragma once

#include <memory>
#include <string>

#include "platform/unc/UncPath.h"

class UncIterator {
public:
    // Nothing is searched yet: until Start the current item is the text itself.
    explicit UncIterator(const char* wildcardText, int url = 0);
    // A copy takes only the text and is not started.
    UncIterator(const UncIterator& other);
    UncIterator& operator=(const UncIterator& other);
    ~UncIterator();

    // Makes the first qualifying item current; 1 when there is one. A missing folder, an empty
    // drive or an unreadable folder leave the walk at its end, with no error.
    // The program's own temporary files are never items; a walk of files and folders of a
    // whole tree (an emptying walk) removes the stale ones it meets.
    // Recursive walks report every entry of a folder before entering its sub-folders (in
    // listing order, each walked whole before the next); depthFirst reports a folder after its
    // contents instead. Links are items, never followed; no other mount is entered, nor the
    // host's root folder, the user's home folder or a folder that holds either.
    int Start(int files, int directories, int recursive, int depthFirst);
    bool IsEnd() const;
    int Next();
    void Close();

    // The folder's text and the name as the file system has it; a folder item ends in "\".
    std::string FullText() const;
    // Copies the current file; a destination ending in "\" receives the item's own name.
    // 1 on success, 0 on failure (a folder item, a read-only destination with overwrite 1, a
    // destination file with overwrite 0, a missing destination folder).
    // A destination path of MAX_PATH characters or more fails (ERROR_FILENAME_EXCED_RANGE): a
    // name is never cut to fit.
    int CopyTo(UncPath destination, int overwrite);
    // Gives the folder the destination names the current item's times; 1 on success.
    int CopyFolderTimesTo(UncPath destination);
    // Reads the current file back into the folder `destination` as CopyTo does, from the medium
    // itself, and compares it while reading with the file of its name in the folder `master`:
    // 1 when it was read whole and is the same (or the master has no such file), 2 when it was
    // read whole and differs, 0 when it could not be read or written.
    int VerifyTo(UncPath destination, UncPath master);
    // A file is deleted (force 1 takes a read-only one too, as if its attribute had been cleared
    // first, with no change to the file itself); a folder is removed only when empty. Nothing is
    // removed by a walk that started at a folder no emptying may start at (see
    // UncStandardActor::IsProtected); before Start, the same holds for the text's folder.
    int Remove(int force);

private:
    struct Walk;

    std::string text;
    int url;
    std::unique_ptr<Walk> walk;
};
