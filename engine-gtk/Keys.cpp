// The browser keys a user expects of the runtime, after the host has had
// AcceleratorKeyPressed: F5/Ctrl+R reload (ProcessFailure.cpp),
// Ctrl+plus/minus/0 zoom (Zoom.cpp).
// AreBrowserAcceleratorKeysEnabled turns the keys off.
#define G_LOG_DOMAIN "brisvane-engine"
#include "WebView.h"

#include <gdk/gdkkeysyms.h>

namespace engine {
namespace {

template <class F>
gboolean Guarded(TWebView* self, F&& body) {
  ComPtr<TWebView> keep(self);
  try {
    return body();
  } catch (...) {
    return FALSE;
  }
}

gboolean OnScrollSignal(GtkWidget*, GdkEventScroll* event, TWebView* self) {
  return Guarded(self, [&] { return self->OnScroll(event); });
}

}  // namespace

// Connected before the navigation bookkeeping's own handlers (WebView.cpp),
// so that a default may take a signal before it counts as a navigation.
void TWebView::ConnectDefaults(GtkWidget* view) {
  g_signal_connect(view, "scroll-event", G_CALLBACK(OnScrollSignal), this);
}

bool TWebView::OnDefaultKey(const GdkEventKey* event) {
  if (!FSettings->BrowserAcceleratorKeysEnabled()) return false;
  if (OnBrowserKey(event)) return true;
  const auto state = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = event->keyval;
  if (state == GDK_CONTROL_MASK || state == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
    // Ctrl+plus is Ctrl+Shift+= on most layouts; Ctrl+= zooms in as well.
    switch (key) {
      case GDK_KEY_plus:
      case GDK_KEY_equal:
      case GDK_KEY_KP_Add: return StepZoom(+1);
      case GDK_KEY_minus:
      case GDK_KEY_underscore:
      case GDK_KEY_KP_Subtract: return StepZoom(-1);
      case GDK_KEY_0:
      case GDK_KEY_KP_0: return state == GDK_CONTROL_MASK && StepZoom(0);
      default: return false;
    }
  }
  return false;
}

}  // namespace engine
