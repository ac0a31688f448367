// Keeps a web view referenced while handlers or connections use it, and logs what signal handlers
// throw.
#define G_LOG_DOMAIN "brisvane-engine"
#include "Feature.h"

#include "WebView.h"

namespace engine {

TViewHold::TViewHold(TWebView& view) : FView(view) { FView.AddRef(); }

TViewHold::~TViewHold() { FView.Release(); }

void HoldView(TWebView& view) { view.AddRef(); }

void LetGoOfView(TWebView& view) { view.Release(); }

void WarnSignalThrew(gpointer instance, const char* what) {
  // GLib has a hint only while the instance is emitting; without one the warning says "a signal".
  const GSignalInvocationHint* hint = instance ? g_signal_get_invocation_hint(instance) : nullptr;
  const char* signal = hint ? g_signal_name(hint->signal_id) : nullptr;
  g_warning("a handler of %s threw (%s); the signal goes on unhandled", signal ? signal : "a signal", what);
}

}  // namespace engine
