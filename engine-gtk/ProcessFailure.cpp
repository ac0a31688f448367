// When the page's web process dies (a crash, a kill, or WebKit stopping it
// at the memory limit set in Engine.cpp): ProcessFailed, then, unless the
// host navigated from its handler, a page saying so with a way to reload,
// as the runtime shows. F5 and Ctrl+R reload at any time, the runtime's
// browser keys, unless the host handled the key in AcceleratorKeyPressed.
#define G_LOG_DOMAIN "brisvane-engine"
#include "WebView.h"

#include "EventArgs.h"
#include "Texts.h"
#include "text/Escapes.h"

#include <memory>
#include <string>
#include <utility>

namespace engine {
namespace {

const char* Cause(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return _("It used more memory than it is allowed.");
    case WEBKIT_WEB_PROCESS_CRASHED: return _("Its process ended unexpectedly.");
    default: return _("Its process was ended.");
  }
}

// WebKit's own script dialog (drawn over the view, its type not public)
// outlives the page that opened it: it would keep asking on behalf of a dead
// page, over the page that says so, and its answer would reach nobody.
void CloseOrphanedDialogs(GtkWidget* view) {
  gtk_container_forall(GTK_CONTAINER(view), [](GtkWidget* child, gpointer) {
    if (g_str_equal(G_OBJECT_TYPE_NAME(child), "WebKitScriptDialogImpl")) gtk_widget_destroy(child);
  }, nullptr);
}

}  // namespace

void TWebView::OnWebProcessTerminated(WebKitWebProcessTerminationReason reason) {
  if (FClosed) return;
  g_debug("web process terminated (%d)", static_cast<int>(reason));
  CloseOrphanedDialogs(FView.get());
  // A process ended on the embedder's own request gets no recovery page.
  const auto lost = FNavigation.ProcessTerminated(reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API);
  if (lost) ShowRecoveryPage(*lost, reason);
}

void TWebView::OnResponsiveChanged() {
  if (FClosed || webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(FView.get()))) return;
  auto args = MakeCom<TCoreProcessFailedEventArgs>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
  FProcessFailed.Fire(static_cast<ICoreWebView2*>(this),
                      static_cast<ICoreWebView2ProcessFailedEventArgs*>(args.get()));
}

// Loaded like the error page: no navigation of its own, ContentLoading says
// it is an error page. Its link loads the lost page again, even with
// scripts off.
void TWebView::ShowRecoveryPage(const std::string& uri, WebKitWebProcessTerminationReason reason) {
  const std::string target = uri.empty() ? "about:blank" : uri;
  using text::HtmlEscaped;
  const std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + HtmlEscaped(_("Page stopped working")) +
      "</title></head><body style=\"font-family:sans-serif;margin:2em;background:#fff;color:#222\">"
      "<h1>" + HtmlEscaped(_("This page stopped working")) + "</h1><p>" + HtmlEscaped(Cause(reason)) +
      "</p><p>" + HtmlEscaped(target) + "</p><p><a id=\"reload\" href=\"" + HtmlEscaped(target) +
      "\" style=\"display:inline-block;padding:.5em 1.5em;border:1px solid #888;border-radius:4px;"
      "color:#000;background:#eee;text-decoration:none\">" + HtmlEscaped(_("Reload")) + "</a></p>"
      "<p>" + HtmlEscaped(_("Or press F5 to reload the page.")) + "</p></body></html>";
  FNavigation.RecoveryPageComing(uri);
  webkit_web_view_load_alternate_html(WEBKIT_WEB_VIEW(FView.get()), html.c_str(), target.c_str(), nullptr);
}

void TWebView::ReloadPage(bool bypassCache) {
  WebKitWebView* view = WEBKIT_WEB_VIEW(FView.get());
  const std::string lost = FNavigation.Reload();
  if (!lost.empty()) {
    // The recovery page stands in for the lost one: load that page afresh.
    webkit_web_view_load_uri(view, lost.c_str());
  } else if (bypassCache) {
    webkit_web_view_reload_bypass_cache(view);
  } else {
    webkit_web_view_reload(view);
  }
}

// F5 and Ctrl+R reload; with Shift, or Ctrl+F5, past the cache.
bool TWebView::OnBrowserKey(const GdkEventKey* event) {
  const auto state = event->state & gtk_accelerator_get_default_mod_mask();
  const bool ctrl = (state & GDK_CONTROL_MASK) != 0;
  const bool shift = (state & GDK_SHIFT_MASK) != 0;
  if (state & ~(GDK_CONTROL_MASK | GDK_SHIFT_MASK)) return false;
  const guint key = gdk_keyval_to_lower(event->keyval);
  const bool f5 = key == GDK_KEY_F5;
  const bool ctrlR = ctrl && key == GDK_KEY_r;
  if (!f5 && !ctrlR) return false;
  g_debug("reload key");
  ReloadPage(shift || (f5 && ctrl));
  return true;
}

}  // namespace engine
