/*
 * Passes each reading straight through from Win(), holding no state.
 */
#include "saver/platform_tick_source.h"

#include "platform/window_services.h"
#include "platform/platform.h"

namespace vt {

uint32_t PlatformTickSource::GetTickCount() { return Win().GetTickCount(); }

}  // namespace vt
