/*
 * Answers questions about an open folder and keeps the answers in mutable members, so holders of a
 * const SharedFd share them.
 */
#include "platform/host/fd.h"

#include <sys/vfs.h>

#include "platform/host/drives.h"

namespace host {

const std::optional<OpenFolder::Identity>& OpenFolder::identity() const {
    if (!identityAsked_) {
        // Marked before the asking, so a failure is kept as empty too.
        identityAsked_ = true;
        identity_ = identityOf(get());
    }
    return identity_;
}

long OpenFolder::fileSystemType() const {
    if (!fileSystemType_) {
        struct statfs system {};
        if (::fstatfs(get(), &system) != 0) return 0;  // asked again next time: nothing is known
        fileSystemType_ = static_cast<long>(system.f_type);
    }
    return *fileSystemType_;
}

}  // namespace host
