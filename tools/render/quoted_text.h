// The render tool's messages quote their arguments as every program here does (base/).
#pragma once

#include "base/quoted_text.h"

namespace vt::render_tool {
using vt::Quoted;
}  // namespace vt::render_tool
