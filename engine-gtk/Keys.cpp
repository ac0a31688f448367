// The browser keys and mouse buttons a user expects of the runtime, after
// the host has had AcceleratorKeyPressed: F5/Ctrl+R reload
// (ProcessFailure.cpp), Ctrl+plus/minus/0 zoom (Zoom.cpp), Alt+Left/Right
// and the keyboard's Back/Forward keys go back and forward, Ctrl+P prints
// (Printing.cpp). AreBrowserAcceleratorKeysEnabled turns the keys off; the
// mouse's back and forward buttons (8 and 9) stay, as with the runtime.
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

gboolean OnButtonSignal(GtkWidget*, GdkEventButton* event, TWebView* self) {
  return Guarded(self, [&] { return self->OnMouseButton(event); });
}
gboolean OnScrollSignal(GtkWidget*, GdkEventScroll* event, TWebView* self) {
  return Guarded(self, [&] { return self->OnScroll(event); });
}
gboolean OnLinkPolicySignal(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            TWebView* self) {
  return Guarded(self, [&] { return self->OnLinkPolicy(decision, type); });
}
void OnDocumentLoadSignal(WebKitWebView*, WebKitLoadEvent event, TWebView* self) {
  Guarded(self, [&] {
    self->OnDocumentChanged(event);
    return FALSE;
  });
}
void OnDocumentGoneSignal(WebKitWebView*, WebKitWebProcessTerminationReason, TWebView* self) {
  Guarded(self, [&] {
    self->OnDocumentChanged(WEBKIT_LOAD_COMMITTED);  // the document went with its process
    return FALSE;
  });
}

}  // namespace

// Connected before the navigation bookkeeping's own handlers (WebView.cpp),
// so that a default may take a signal before it counts as a navigation.
void TWebView::ConnectDefaults(GtkWidget* view) {
  g_signal_connect(view, "button-press-event", G_CALLBACK(OnButtonSignal), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(OnButtonSignal), this);
  g_signal_connect(view, "scroll-event", G_CALLBACK(OnScrollSignal), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnLinkPolicySignal), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnDocumentLoadSignal), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnDocumentGoneSignal), this);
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
      case GDK_KEY_p:
        if (state != GDK_CONTROL_MASK) return false;
        g_debug("print key");
        {
          ComPtr<TWebView> keep(this);
          PostToMainLoop([keep] { keep->RunPrintDialog(); });
        }
        return true;
      default: return false;
    }
  }
  const bool back = (state == GDK_MOD1_MASK && (key == GDK_KEY_Left || key == GDK_KEY_KP_Left)) ||
                    (state == 0 && key == GDK_KEY_Back);
  const bool forward = (state == GDK_MOD1_MASK && (key == GDK_KEY_Right || key == GDK_KEY_KP_Right)) ||
                       (state == 0 && key == GDK_KEY_Forward);
  if (back) GoBack();
  if (forward) GoForward();
  return back || forward;
}

gboolean TWebView::OnMouseButton(const GdkEventButton* event) {
  if (FClosed || (event->button != 8 && event->button != 9)) return FALSE;
  // The page sees neither half of the click: WebKit would take the release
  // for a click on the link under the pointer.
  if (event->type != GDK_BUTTON_PRESS) return TRUE;
  if (event->button == 8)
    GoBack();
  else
    GoForward();
  return TRUE;
}

}  // namespace engine
