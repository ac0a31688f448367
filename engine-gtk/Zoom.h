// The zoom factors a user steps through with Ctrl+plus, Ctrl+minus and the
// Ctrl+wheel, and the range a zoom factor is held to: the runtime's own.
#pragma once

namespace engine {

constexpr double kMinZoomFactor = 0.25;
constexpr double kMaxZoomFactor = 5.0;

// A zoom factor the host may ask for: positive and finite.
bool IsValidZoomFactor(double zoom);

// A valid zoom factor brought into [kMinZoomFactor, kMaxZoomFactor].
double ClampZoomFactor(double zoom);

// The next step from `current`: the nearest step above it (direction > 0) or
// below it (direction < 0), staying at the ends of the range; 1.0 for 0.
double NextZoomStep(double current, int direction);

}  // namespace engine
