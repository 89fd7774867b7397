/*
 * Bounds a refresh rate before dividing, so periods stay within 2..50 ms.
 */
#include "platform/common/frame_pacing.h"

namespace vt {

double UsableRefreshHz(double hz) { return hz >= 20 && hz <= 500 ? hz : DEFAULT_REFRESH_HZ; }

int64_t RefreshPeriodNs(double hz) { return static_cast<int64_t>(1e9 / UsableRefreshHz(hz)); }

}  // namespace vt
