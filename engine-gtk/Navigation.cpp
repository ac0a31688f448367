// WebKit's policy decisions and load signals handed to the navigation
// bookkeeping (NavigationState.cpp) as plain values, and its requests carried
// out: the runtime's NavigationStarting, ContentLoading, SourceChanged and
// NavigationCompleted raised, decisions ignored, loads stopped.
#define G_LOG_DOMAIN "brisvane-engine"
#include "WebView.h"

#include "EventArgs.h"

#include <string>
#include <utility>

namespace engine {

std::string ViewUri(WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri ? uri : "";
}

namespace {

// WebKit and GIO error domains onto the runtime's web error status.
COREWEBVIEW2_WEB_ERROR_STATUS MapLoadError(const GError* error) {
  if (!error) return COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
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
  if (errors & G_TLS_CERTIFICATE_REVOKED) return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED;
  if (errors & G_TLS_CERTIFICATE_EXPIRED) return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED;
  if (errors & G_TLS_CERTIFICATE_BAD_IDENTITY)
    return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT;
  return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID;
}

}  // namespace

// --- glue between WebKit and the bookkeeping ----------------------------------

namespace {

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

bool TWebView::TNavigationGlue::Closed() { return FOwner.FClosed; }

std::string TWebView::TNavigationGlue::ViewUri() { return engine::ViewUri(WEBKIT_WEB_VIEW(FOwner.FView.get())); }

bool TWebView::TNavigationGlue::NavigationStarting(const std::string& uri, bool userInitiated, bool redirected,
                                                   UINT64 id) {
  if (FOwner.FNavigationStarting.Empty()) return false;
  auto args = MakeCom<TCoreNavigationStartingEventArgs>(uri, userInitiated, redirected, id);
  FOwner.FNavigationStarting.Fire(static_cast<ICoreWebView2*>(&FOwner),
                                  static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
  return args->Cancelled();
}

bool TWebView::TNavigationGlue::FrameNavigationStarting(const std::string& uri, bool userInitiated,
                                                        bool redirected, UINT64 id) {
  if (FOwner.FFrameNavigationStarting.Empty()) return false;
  auto args = MakeCom<TCoreNavigationStartingEventArgs>(uri, userInitiated, redirected, id);
  FOwner.FFrameNavigationStarting.Fire(static_cast<ICoreWebView2*>(&FOwner),
                                       static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
  return args->Cancelled();
}

void TWebView::TNavigationGlue::NavigationCompleted(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  if (FOwner.FNavigationCompleted.Empty()) return;
  auto args = MakeCom<TCoreNavigationCompletedEventArgs>(success, status, id);
  FOwner.FNavigationCompleted.Fire(static_cast<ICoreWebView2*>(&FOwner),
                                   static_cast<ICoreWebView2NavigationCompletedEventArgs*>(args.get()));
}

void TWebView::TNavigationGlue::SourceChanged(bool isNewDocument) {
  if (FOwner.FSourceChanged.Empty()) return;
  auto args = MakeCom<TCoreSourceChangedEventArgs>(isNewDocument);
  FOwner.FSourceChanged.Fire(static_cast<ICoreWebView2*>(&FOwner),
                             static_cast<ICoreWebView2SourceChangedEventArgs*>(args.get()));
}

void TWebView::TNavigationGlue::ContentLoading(bool isErrorPage, UINT64 id) {
  if (FOwner.FContentLoading.Empty()) return;
  auto args = MakeCom<TCoreContentLoadingEventArgs>(isErrorPage, id);
  FOwner.FContentLoading.Fire(static_cast<ICoreWebView2*>(&FOwner),
                              static_cast<ICoreWebView2ContentLoadingEventArgs*>(args.get()));
}

void TWebView::TNavigationGlue::ProcessFailed() {
  auto args = MakeCom<TCoreProcessFailedEventArgs>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  FOwner.FProcessFailed.Fire(static_cast<ICoreWebView2*>(&FOwner),
                             static_cast<ICoreWebView2ProcessFailedEventArgs*>(args.get()));
}

void TWebView::TNavigationGlue::IgnoreDecision() {
  if (FOwner.FPolicyDecision) webkit_policy_decision_ignore(FOwner.FPolicyDecision);
}

void TWebView::TNavigationGlue::StopLoading() { webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(FOwner.FView.get())); }

void TWebView::TNavigationGlue::CheckSameDocumentLater() {
  ComPtr<TWebView> keep(&FOwner);
  PostToMainLoop([keep] { keep->CheckSameDocumentChange(); });
}

gboolean TWebView::OnDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (FClosed || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  TPolicyRequest asked;
  asked.Uri = request ? webkit_uri_request_get_uri(request) : "";
  asked.Kind = KindOf(action);
  asked.UserGesture = webkit_navigation_action_is_user_gesture(action);
  asked.Redirect = webkit_navigation_action_is_redirect(action);
  g_debug("navigation policy %s", asked.Uri.c_str());
  WebKitPolicyDecision* outer = std::exchange(FPolicyDecision, decision);
  bool handled = false;
  try {
    handled = FNavigation.DecidePolicy(asked);
  } catch (...) {
    FPolicyDecision = outer;
    throw;
  }
  FPolicyDecision = outer;
  return handled ? TRUE : FALSE;
}

void TWebView::OnLoadChanged(WebKitLoadEvent event) {
  if (FClosed) return;
  WebKitWebView* view = WEBKIT_WEB_VIEW(FView.get());
  g_debug("load-changed %d %s", static_cast<int>(event), ViewUri(view).c_str());
  switch (event) {
    case WEBKIT_LOAD_STARTED: FNavigation.LoadStarted(); return;
    case WEBKIT_LOAD_REDIRECTED: return;
    case WEBKIT_LOAD_COMMITTED: FNavigation.LoadCommitted(); return;
    case WEBKIT_LOAD_FINISHED: {
      WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
      WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
      FNavigation.LoadFinished(response ? webkit_uri_response_get_status_code(response) : 0);
      return;
    }
  }
}

gboolean TWebView::OnLoadFailedWithTlsErrors(GTlsCertificateFlags errors) {
  FNavigation.LoadFailedWithTlsErrors(MapTlsErrors(errors));
  return FALSE;  // WebKit goes on to load-failed
}

gboolean TWebView::OnLoadFailed(WebKitLoadEvent event, const char* uri, GError* error) {
  g_debug("load-failed %d %s: %s", static_cast<int>(event), uri ? uri : "", error ? error->message : "");
  if (FClosed) return TRUE;
  const bool provisional = event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED;
  if (FNavigation.LoadFailed(provisional, MapLoadError(error), FSettings->BuiltInErrorPageEnabled()))
    ShowErrorPage(uri ? uri : "", error);
  return TRUE;  // we show our own page (or none), never WebKit's
}

void TWebView::OnUriChanged() {
  if (FClosed) return;
  FNavigation.UriChanged();
}

void TWebView::CheckSameDocumentChange() {
  if (FClosed) return;
  FNavigation.CheckSameDocument();
}

}  // namespace engine
