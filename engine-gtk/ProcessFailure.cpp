// Recovery after the web process ends (ProcessFailure.h).
#define G_LOG_DOMAIN "brisvane-engine"
#include "Features.h"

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

void TRecovery::Connect(GtkWidget* view) {
  engine::Connect<&TRecovery::OnWebProcessTerminated>(view, "web-process-terminated", this);
  engine::Connect<&TRecovery::OnResponsiveChanged>(view, "notify::is-web-process-responsive", this);
}

void TRecovery::OnWebProcessTerminated(WebKitWebProcessTerminationReason reason) {
  if (View().Closed()) return;
  g_debug("web process terminated (%d)", static_cast<int>(reason));
  CloseOrphanedDialogs(View().Widget());
  // A process ended on the embedder's own request gets no recovery page.
  const auto lost = View().Navigation().State().ProcessTerminated(reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API);
  if (lost) ShowRecoveryPage(*lost, reason);
}

void TRecovery::OnResponsiveChanged(GParamSpec*) {
  if (View().Closed() || webkit_web_view_get_is_web_process_responsive(View().WebKitView())) return;
  auto args = MakeCom<TCoreProcessFailedEventArgs>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
  View().FProcessFailed.Fire(View().Sender(),
                             static_cast<ICoreWebView2ProcessFailedEventArgs*>(args.get()));
}

// Loaded like the error page: no navigation of its own, ContentLoading says
// it is an error page. Its link loads the lost page again, even with
// scripts off.
void TRecovery::ShowRecoveryPage(const std::string& uri, WebKitWebProcessTerminationReason reason) {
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
  View().Navigation().State().RecoveryPageComing(uri);
  webkit_web_view_load_alternate_html(View().WebKitView(), html.c_str(), target.c_str(), nullptr);
}

}  // namespace engine
