// A fresh folder of a test's own under $TMPDIR (or /tmp), made with mkdtemp.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace testsupport {

// `prefix` names the kind of test, as in "tandrel-drives"; throws when no folder can be made.
inline std::string makeTemporaryFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder from " + pattern);
    return pattern;
}

}  // namespace testsupport
