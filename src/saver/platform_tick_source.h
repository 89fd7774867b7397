// The renderer's clock during a run: the platform's own GetTickCount, so that the picture is
// seeded from the same clock the run loop measures its frame rate with.
#pragma once

#include "render/tick_source.h"

namespace vt {

class PlatformTickSource final : public TickSource {
public:
    uint32_t GetTickCount() override;
};

}  // namespace vt
