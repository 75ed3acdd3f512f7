// DOS wildcard matching of one name: '*' and '?', case-insensitive, with the platform's dot rules.
#pragma once

#include <string_view>

namespace host {

// "*.*" also matches names without a dot ("README"), "X.*" matches "X", and a pattern ending in
// "." ("*.") matches only names without an extension. "." and ".." count as names without one.
bool matchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace host
