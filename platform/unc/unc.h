// The path kit: paths, walks and the presence probe.
#pragma once

#include "platform/unc/UncIterator.h"
#include "platform/unc/UncPath.h"
#include "platform/unc/UncStandardActor.h"
