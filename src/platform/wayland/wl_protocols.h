// The protocol headers of the Wayland backend, in one place: libwayland's own and the ones
// wayland-scanner generates at build time. The layer-shell header names a request's parameter
// `namespace`, a C++ keyword, so it is read with the word renamed.
#pragma once

#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
