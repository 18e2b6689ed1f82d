// The web view's side of the paint choice, shared by the program and the benchmark's floor so
// that both paint the same way.
#pragma once

#include <webkit2/webkit2.h>

#include "host/paint_path.h"

namespace nimbra {

// Compositing emulates GL on the CPU there: every frame, even one blinking caret, meant the
// whole window composited again, and a typed letter waited behind the frame in flight.
inline void ApplyPaintChoice(WebKitSettings* settings, const PaintChoice& paint) {
    if (paint.cpu) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
}

}  // namespace nimbra
