// The engine's geometry value types. The records themselves live with the
// device layer, which needs them too (platform/MathTypes.h).
#pragma once

#include "platform/MathTypes.h"
