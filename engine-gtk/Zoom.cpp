// Zoom as the runtime offers it: Ctrl+plus (also Ctrl+= and the keypad's
// plus), Ctrl+minus and Ctrl+0 (Keys.cpp), and Ctrl with the mouse wheel,
// in the runtime's steps, unless IsZoomControlEnabled is off. The zoom level
// is WebKit's page zoom; every change raises ZoomFactorChanged (WebView.cpp).
#define G_LOG_DOMAIN "brisvane-engine"
#include "WebView.h"

#include "Zoom.h"

#include <cmath>

namespace engine {

bool TWebView::StepZoom(int direction) {
  if (!FSettings->ZoomControlEnabled()) return false;
  WebKitWebView* view = WEBKIT_WEB_VIEW(FView.get());
  const double next = NextZoomStep(webkit_web_view_get_zoom_level(view), direction);
  g_debug("zoom step %d to %.2f", direction, next);
  webkit_web_view_set_zoom_level(view, next);
  return true;
}

gboolean TWebView::OnScroll(const GdkEventScroll* event) {
  if (FClosed) return FALSE;
  const auto state = event->state & gtk_accelerator_get_default_mod_mask();
  if (state != GDK_CONTROL_MASK || !FSettings->ZoomControlEnabled()) {
    FZoomScroll = 0;
    return FALSE;
  }
  switch (event->direction) {
    case GDK_SCROLL_UP: return ToBool(StepZoom(+1));
    case GDK_SCROLL_DOWN: return ToBool(StepZoom(-1));
    case GDK_SCROLL_SMOOTH: {
      // A wheel notch travels 1.0; a touchpad sends many small moves, which
      // add up to a step each notch's worth.
      FZoomScroll += event->delta_y;
      while (std::fabs(FZoomScroll) >= 1.0) {
        const int direction = FZoomScroll < 0 ? +1 : -1;
        FZoomScroll += direction;
        StepZoom(direction);
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace engine
