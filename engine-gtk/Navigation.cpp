// WebKit's policy decisions and load signals handed to the navigation
// bookkeeping (NavigationState.cpp) as plain values, and its requests carried
// out: the runtime's NavigationStarting, ContentLoading, SourceChanged and
// NavigationCompleted raised, decisions ignored, loads stopped.
#define G_LOG_DOMAIN "brisvane-engine"
#include "Features.h"

#include "EventArgs.h"
#include "WebView.h"
#include "text/Escapes.h"

#include <string>
#include <utility>

namespace engine {

// WebKit returns null before the first load and keeps ownership of the text, so callers get a
// copy.
std::string ViewUri(WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri ? uri : "";
}

namespace {

// WebKit and GIO error domains onto the runtime's web error status.
COREWEBVIEW2_WEB_ERROR_STATUS MapLoadError(const GError* error) {
  if (!error) return COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  // The domain is compared before the code, since each domain numbers its errors on its own and
  // the same code means different things in two of them.
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED: return COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
      case WEBKIT_NETWORK_ERROR_TRANSPORT: return COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED;
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: return COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR;
      default: return COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR;
    }
  }
  if (error->domain == WEBKIT_POLICY_ERROR) {
    if (error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
      return COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
    return COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR;
  }
  // Any resolver failure counts as an unresolved name, whatever its code.
  if (error->domain == G_RESOLVER_ERROR) return COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED;
  if (error->domain == G_TLS_ERROR) return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED: return COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
      case G_IO_ERROR_CONNECTION_REFUSED: return COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT;
      case G_IO_ERROR_TIMED_OUT: return COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE: return COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE;
      case G_IO_ERROR_CONNECTION_CLOSED: return COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET;
      case G_IO_ERROR_HOST_NOT_FOUND: return COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED;
      case G_IO_ERROR_PROXY_AUTH_FAILED:
      case G_IO_ERROR_PROXY_NEED_AUTH: return COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED;
      default: return COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR;
    }
  }
  // The HTTP library's own errors, matched by name so we need not link it.
  if (error->domain == g_quark_try_string("soup-session-error-quark")) {
    return error->code == 3 /* too many redirects */
               ? COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED
               : COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE;
  }
  return COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
}

COREWEBVIEW2_WEB_ERROR_STATUS MapTlsErrors(GTlsCertificateFlags errors) {
  // Several flags can be set at once and the first match wins: a certificate both expired and
  // issued for another host is reported as expired.
  if (errors & G_TLS_CERTIFICATE_REVOKED) return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED;
  if (errors & G_TLS_CERTIFICATE_EXPIRED) return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED;
  if (errors & G_TLS_CERTIFICATE_BAD_IDENTITY)
    return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT;
  return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID;
}

}  // namespace

// --- glue between WebKit and the bookkeeping ----------------------------------

namespace {

// Gives the bookkeeping a value of its own, so it needs no WebKit types. Types without a
// counterpart become Other.
TNavigationKind KindOf(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return TNavigationKind::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return TNavigationKind::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return TNavigationKind::FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return TNavigationKind::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return TNavigationKind::Reload;
    default: return TNavigationKind::Other;
  }
}

}  // namespace

// This and the overrides down to CheckSameDocumentLater are what FState calls back while it works
// through a decision or a load signal.
bool TNavigationGlue::Closed() { return View().Closed(); }

// The qualifier is needed: inside the class the bare name finds this method, which would call
// itself.
std::string TNavigationGlue::ViewUri() { return engine::ViewUri(View().WebKitView()); }

bool TNavigationGlue::NavigationStarting(const std::string& uri, bool userInitiated, bool redirected,
                                                   UINT64 id) {
  // With nobody listening nothing can cancel, so the arguments are not built.
  if (View().FNavigationStarting.Empty()) return false;
  auto args = MakeCom<TCoreNavigationStartingEventArgs>(uri, userInitiated, redirected, id);
  View().FNavigationStarting.Fire(View().Sender(),
                                  static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
  // Read once the handlers have returned; a cancel set later has no effect on this navigation.
  return args->Cancelled();
}

// Takes the same arguments as the main event, but has its own list of handlers, so a host that
// listens only to the main one hears nothing of frames.
bool TNavigationGlue::FrameNavigationStarting(const std::string& uri, bool userInitiated,
                                                        bool redirected, UINT64 id) {
  if (View().FFrameNavigationStarting.Empty()) return false;
  auto args = MakeCom<TCoreNavigationStartingEventArgs>(uri, userInitiated, redirected, id);
  View().FFrameNavigationStarting.Fire(View().Sender(),
                                       static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
  return args->Cancelled();
}

// The id is the bookkeeping's and lets the host match this event with the NavigationStarting that
// carried the same one.
void TNavigationGlue::NavigationCompleted(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  if (View().FNavigationCompleted.Empty()) return;
  auto args = MakeCom<TCoreNavigationCompletedEventArgs>(success, status, id);
  View().FNavigationCompleted.Fire(View().Sender(),
                                   static_cast<ICoreWebView2NavigationCompletedEventArgs*>(args.get()));
}

void TNavigationGlue::SourceChanged(bool isNewDocument) {
  if (View().FSourceChanged.Empty()) return;
  auto args = MakeCom<TCoreSourceChangedEventArgs>(isNewDocument);
  View().FSourceChanged.Fire(View().Sender(),
                             static_cast<ICoreWebView2SourceChangedEventArgs*>(args.get()));
}

void TNavigationGlue::ContentLoading(bool isErrorPage, UINT64 id) {
  if (View().FContentLoading.Empty()) return;
  auto args = MakeCom<TCoreContentLoadingEventArgs>(isErrorPage, id);
  View().FContentLoading.Fire(View().Sender(),
                              static_cast<ICoreWebView2ContentLoadingEventArgs*>(args.get()));
}

void TNavigationGlue::ProcessFailed() {
  // The kind is fixed: this path reports only a web process that has ended.
  auto args = MakeCom<TCoreProcessFailedEventArgs>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  View().FProcessFailed.Fire(View().Sender(),
                             static_cast<ICoreWebView2ProcessFailedEventArgs*>(args.get()));
}

void TNavigationGlue::IgnoreDecision() {
  // The pointer is set only while OnDecidePolicy runs, so outside it the call does nothing.
  if (FPolicyDecision) webkit_policy_decision_ignore(FPolicyDecision);
}

void TNavigationGlue::StopLoading() { webkit_web_view_stop_loading(View().WebKitView()); }

// Puts the check off to a later turn of the main loop, after the current signal handler has
// returned. The captured reference keeps the view alive until then, and with it this object and
// FState; the view may have been closed meanwhile, so that is asked again.
void TNavigationGlue::CheckSameDocumentLater() {
  ComPtr<TWebView> keep(&View());
  PostToMainLoop([keep, this] {
    if (!keep->Closed()) FState.CheckSameDocument();
  });
}

void TNavigationGlue::Connect(GtkWidget* view) {
  engine::Connect<&TNavigationGlue::OnDecidePolicy>(view, "decide-policy", this);
  engine::Connect<&TNavigationGlue::OnLoadChanged>(view, "load-changed", this);
  engine::Connect<&TNavigationGlue::OnLoadFailed>(view, "load-failed", this);
  engine::Connect<&TNavigationGlue::OnLoadFailedWithTlsErrors>(view, "load-failed-with-tls-errors", this);
  engine::Connect<&TNavigationGlue::OnUriChanged>(view, "notify::uri", this);
}

gboolean TNavigationGlue::OnDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  // New-window and response decisions are not for this class; FALSE passes them on to the other
  // handlers and WebKit's default.
  if (View().Closed() || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  TPolicyRequest asked;
  asked.Uri = request ? webkit_uri_request_get_uri(request) : "";
  asked.Kind = KindOf(action);
  asked.UserGesture = webkit_navigation_action_is_user_gesture(action);
  asked.Redirect = webkit_navigation_action_is_redirect(action);
  g_debug("navigation policy %s", asked.Uri.c_str());
  // The host's handler may run a main loop of its own, in which WebKit can ask about another
  // navigation. The outer decision is set aside and put back, so IgnoreDecision acts on the one
  // being asked about.
  WebKitPolicyDecision* outer = std::exchange(FPolicyDecision, decision);
  bool handled = false;
  try {
    handled = FState.DecidePolicy(asked);
  } catch (...) {
    // Put back here as well, or the member would go on pointing at a decision WebKit may release.
    FPolicyDecision = outer;
    throw;
  }
  FPolicyDecision = outer;
  // TRUE tells WebKit the decision has been dealt with; FALSE lets its default go ahead.
  return handled ? TRUE : FALSE;
}

void TNavigationGlue::OnLoadChanged(WebKitLoadEvent event) {
  if (View().Closed()) return;
  WebKitWebView* view = View().WebKitView();
  g_debug("load-changed %d %s", static_cast<int>(event), engine::ViewUri(view).c_str());
  switch (event) {
    case WEBKIT_LOAD_STARTED: FState.LoadStarted(); return;
    // Nothing to do: the bookkeeping learns of redirects from the Redirect flag of the policy
    // request.
    case WEBKIT_LOAD_REDIRECTED: return;
    case WEBKIT_LOAD_COMMITTED: FState.LoadCommitted(); return;
    case WEBKIT_LOAD_FINISHED: {
      WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
      // A load can end without a resource or a response; the bookkeeping then gets status 0.
      WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
      FState.LoadFinished(response ? webkit_uri_response_get_status_code(response) : 0);
      return;
    }
  }
}

gboolean TNavigationGlue::OnLoadFailedWithTlsErrors(char*, GTlsCertificate*, GTlsCertificateFlags errors) {
  // The flags say what is wrong with the certificate, while MapLoadError can only call a TLS error
  // an invalid certificate. So the finer status is handed over before load-failed arrives.
  FState.LoadFailedWithTlsErrors(MapTlsErrors(errors));
  return FALSE;  // WebKit goes on to load-failed
}

gboolean TNavigationGlue::OnLoadFailed(WebKitLoadEvent event, char* uri, GError* error) {
  g_debug("load-failed %d %s: %s", static_cast<int>(event), uri ? uri : "", error ? error->message : "");
  // TRUE even for a closed view, which keeps WebKit from loading its own error page there.
  if (View().Closed()) return TRUE;
  // Provisional means the failure came before the commit, at the started or redirected stage, when
  // the old document is still in place.
  const bool provisional = event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED;
  // The host's setting goes in with the failure, and the bookkeeping's answer decides whether our
  // page is shown.
  if (FState.LoadFailed(provisional, MapLoadError(error), View().Settings().BuiltInErrorPageEnabled()))
    ShowErrorPage(uri ? uri : "", error);
  return TRUE;  // we show our own page (or none), never WebKit's
}

void TNavigationGlue::OnUriChanged(GParamSpec*) {
  if (View().Closed()) return;
  // The address changes with ordinary loads as well as with moves inside a document, and the
  // bookkeeping has to tell them apart.
  FState.UriChanged();
}

void TNavigationGlue::Reload(bool bypassCache) {
  WebKitWebView* view = View().WebKitView();
  // Asked for every reload. It returns an address only when the recovery page is showing;
  // bypassCache then plays no part, as the page is loaded and not reloaded.
  const std::string lost = FState.Reload();
  if (!lost.empty()) {
    // The recovery page stands in for the lost one: load that page afresh.
    webkit_web_view_load_uri(view, lost.c_str());
  } else if (bypassCache) {
    webkit_web_view_reload_bypass_cache(view);
  } else {
    webkit_web_view_reload(view);
  }
}

void TNavigationGlue::ShowErrorPage(const std::string& uri, const GError* error) {
  // The address and the message are escaped, so that any markup in them shows as text and does not
  // become part of the page.
  const std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Page not available</title></head>"
      "<body style=\"font-family:sans-serif;margin:2em\"><h1>This page could not be loaded</h1><p>" +
      text::HtmlEscaped(uri) + "</p><p>" + text::HtmlEscaped(error && error->message ? error->message : "") +
      "</p></body></html>";
  // Has to come before the load, so that the bookkeeping can take the signals that follow for the
  // error page and not for a new navigation.
  FState.ErrorPageComing();
  // The failed address goes in as the content's URI, so the view reports that address and not a
  // blank one while the error page shows.
  webkit_web_view_load_alternate_html(View().WebKitView(), html.c_str(), uri.c_str(), nullptr);
}

}  // namespace engine
