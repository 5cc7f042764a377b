// The former catch-all of small helpers, now in the files named for what
// they hold. New code includes the part it needs; this header remains for
// code written against the old name.
#pragma once

#include "core/FileNames.h"
#include "core/Messages.h"
#include "core/Numbers.h"
#include "core/Random.h"
#include "core/RegistrySettings.h"
