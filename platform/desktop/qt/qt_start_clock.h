// How long the process has run, from the kernel's record of its start.
#pragma once

namespace desktop::qt {

long long millisecondsSinceProcessStart();

}  // namespace desktop::qt
