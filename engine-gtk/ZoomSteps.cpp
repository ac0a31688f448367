#include "Zoom.h"

#include <cmath>
#include <iterator>

namespace engine {
namespace {

// The steps of the runtime's zoom menu and keys.
constexpr double kSteps[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                             1.25, 1.5,  1.75, 2.0, 2.5,  3.0, 4.0, 5.0};
// A factor set from elsewhere (put_ZoomFactor, 1.1000001 after a round trip)
// counts as the step it is this close to.
constexpr double kSlack = 0.005;

}  // namespace

bool IsValidZoomFactor(double zoom) { return std::isfinite(zoom) && zoom > 0.0; }

double ClampZoomFactor(double zoom) {
  if (zoom < kMinZoomFactor) return kMinZoomFactor;
  if (zoom > kMaxZoomFactor) return kMaxZoomFactor;
  return zoom;
}

double NextZoomStep(double current, int direction) {
  if (direction == 0) return 1.0;
  if (!IsValidZoomFactor(current)) return 1.0;
  if (direction > 0) {
    for (double step : kSteps)
      if (step > current + kSlack) return step;
    return kMaxZoomFactor;
  }
  for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
    if (*it < current - kSlack) return *it;
  return kMinZoomFactor;
}

}  // namespace engine
