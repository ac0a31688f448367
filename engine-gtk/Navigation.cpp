// Navigation bookkeeping: WebKit's policy decisions and load signals turned
// into the runtime's NavigationStarting, ContentLoading, SourceChanged and
// NavigationCompleted, one completion per main-frame navigation.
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

std::string StripFragment(const std::string& uri) {
  const auto hash = uri.find('#');
  return hash == std::string::npos ? uri : uri.substr(0, hash);
}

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

// --- navigation bookkeeping ------------------------------------------------
//
// WebKit asks for a policy decision for every frame's navigation without
// saying which frame it is. A decision counts as the main frame's when the
// host started it, when it is a history or reload navigation, a user's link
// click or form submission, a redirect of the main frame's provisional load,
// or a fragment change of the current page. A main-frame load that started
// without such a decision gets its NavigationStarting when WebKit reports
// the load (cancelling it then stops the load).

bool TWebView::IsMainFrameNavigation(WebKitNavigationAction* action, const std::string& uri) {
  if (std::exchange(FApiNavigation, false)) return true;
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return true;
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      if (webkit_navigation_action_is_user_gesture(action)) return true;
      break;
    default: break;
  }
  if (webkit_navigation_action_is_redirect(action) && FPhase == TPhase::Provisional) return true;
  const std::string current = ViewUri(WEBKIT_WEB_VIEW(FView.get()));
  return uri.find('#') != std::string::npos && StripFragment(uri) == StripFragment(current);
}

UINT64 TWebView::RaiseNavigationStarting(const std::string& uri, bool userInitiated, bool redirected, UINT64 id,
                                         bool* cancelled) {
  *cancelled = false;
  if (FNavigationStarting.Empty()) return id;
  auto args = MakeCom<TNavigationStartingEventArgs>(uri, userInitiated, redirected, id);
  FNavigationStarting.Fire(static_cast<ICoreWebView2*>(this),
                           static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
  *cancelled = args->Cancelled();
  return id;
}

void TWebView::RaiseNavigationCompleted(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  if (FNavigationCompleted.Empty()) return;
  auto args = MakeCom<TNavigationCompletedEventArgs>(success, status, id);
  FNavigationCompleted.Fire(static_cast<ICoreWebView2*>(this),
                            static_cast<ICoreWebView2NavigationCompletedEventArgs*>(args.get()));
}

void TWebView::RaiseSourceChanged(bool isNewDocument) {
  if (FSourceChanged.Empty()) return;
  auto args = MakeCom<TSourceChangedEventArgs>(isNewDocument);
  FSourceChanged.Fire(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2SourceChangedEventArgs*>(args.get()));
}

gboolean TWebView::OnDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (FClosed || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = request ? webkit_uri_request_get_uri(request) : "";
  const bool userInitiated = webkit_navigation_action_is_user_gesture(action);
  const bool redirect = webkit_navigation_action_is_redirect(action);

  const bool mainFrame = IsMainFrameNavigation(action, uri);
  g_debug("navigation policy %s main-frame %d", uri.c_str(), mainFrame);
  if (!mainFrame) {
    if (FFrameNavigationStarting.Empty()) return FALSE;
    auto args = MakeCom<TNavigationStartingEventArgs>(uri, userInitiated, redirect, ++FNextNavigationId);
    FFrameNavigationStarting.Fire(static_cast<ICoreWebView2*>(this),
                                  static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
    if (FClosed) return TRUE;
    if (args->Cancelled()) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  const bool redirectOfCurrent = redirect && FPhase == TPhase::Provisional && FCurrent.Active;
  const UINT64 id = redirectOfCurrent ? FCurrent.Id : ++FNextNavigationId;
  bool cancelled = false;
  RaiseNavigationStarting(uri, userInitiated, redirect, id, &cancelled);
  if (FClosed) return TRUE;
  if (cancelled) {
    webkit_policy_decision_ignore(decision);
    // A cancelled fresh navigation never reaches WebKit's load signals, so it
    // completes here; a cancelled redirect fails its load and completes there.
    if (!redirectOfCurrent) RaiseNavigationCompleted(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
    return TRUE;
  }
  if (!redirectOfCurrent) {
    const std::string current = ViewUri(WEBKIT_WEB_VIEW(FView.get()));
    FPending = {id, true, uri.find('#') != std::string::npos && StripFragment(uri) == StripFragment(current)};
  }
  return FALSE;
}

void TWebView::OnLoadChanged(WebKitLoadEvent event) {
  if (FClosed) return;
  WebKitWebView* view = WEBKIT_WEB_VIEW(FView.get());
  g_debug("load-changed %d %s (error page %d, current %d)", static_cast<int>(event), ViewUri(view).c_str(),
          FExpectErrorPage || FLoadIsErrorPage, FCurrent.Active);
  switch (event) {
    case WEBKIT_LOAD_STARTED: {
      FPhase = TPhase::Provisional;
      FApiNavigation = false;
      FLoadFailed = false;
      FTlsFailure = false;
      FLoadIsErrorPage = std::exchange(FExpectErrorPage, false);
      if (FLoadIsErrorPage) return;  // belongs to the navigation that failed
      if (FPending.Active && !FPending.SameDocument) {
        FCurrent = FPending;
        FPending = {};
        return;
      }
      FPending = {};
      FCurrent = {++FNextNavigationId, true, false};
      bool cancelled = false;
      RaiseNavigationStarting(ViewUri(view), false, false, FCurrent.Id, &cancelled);
      if (!FClosed && cancelled) webkit_web_view_stop_loading(view);
      return;
    }
    case WEBKIT_LOAD_REDIRECTED:
      return;
    case WEBKIT_LOAD_COMMITTED: {
      FPhase = TPhase::Committed;
      if (!FLoadIsErrorPage) FRecoveryUri.clear();
      const std::string uri = ViewUri(view);
      if (uri != FSource) {
        FSource = uri;
        RaiseSourceChanged(true);
        if (FClosed) return;
      }
      if (!FContentLoading.Empty()) {
        auto args = MakeCom<TContentLoadingEventArgs>(
            FLoadIsErrorPage, FLoadIsErrorPage ? FErrorNavigation.Id : FCurrent.Id);
        FContentLoading.Fire(static_cast<ICoreWebView2*>(this),
                             static_cast<ICoreWebView2ContentLoadingEventArgs*>(args.get()));
      }
      return;
    }
    case WEBKIT_LOAD_FINISHED: {
      FPhase = TPhase::Idle;
      if (std::exchange(FLoadIsErrorPage, false)) {
        // The failed navigation completes once its error page is up, so a
        // host that navigates from the completion does not race the page.
        if (FErrorNavigation.Active) {
          const TNavigation failed = std::exchange(FErrorNavigation, TNavigation{});
          RaiseNavigationCompleted(failed.Id, false, FErrorStatus);
        }
        return;
      }
      if (!FCurrent.Active) return;
      const UINT64 id = FCurrent.Id;
      FCurrent = {};
      bool success = !FLoadFailed;
      COREWEBVIEW2_WEB_ERROR_STATUS status = FLoadFailed ? FFailStatus : COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
      if (success) {
        // An HTTP error answer is a failed navigation, as the runtime reports it.
        WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
        WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
        const guint code = response ? webkit_uri_response_get_status_code(response) : 0;
        if (code >= 400) {
          success = false;
          status = code == 401   ? COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED
                   : code == 407 ? COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED
                                 : COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        }
      }
      if (!success && FExpectErrorPage) {
        FErrorNavigation = {id, true, false};
        FErrorStatus = status;
        return;
      }
      RaiseNavigationCompleted(id, success, status);
      return;
    }
  }
}

gboolean TWebView::OnLoadFailedWithTlsErrors(GTlsCertificateFlags errors) {
  FTlsFailure = true;
  FTlsStatus = MapTlsErrors(errors);
  return FALSE;  // WebKit goes on to load-failed
}

gboolean TWebView::OnLoadFailed(WebKitLoadEvent event, const char* uri, GError* error) {
  g_debug("load-failed %d %s: %s", static_cast<int>(event), uri ? uri : "", error ? error->message : "");
  if (FClosed) return TRUE;
  if (FLoadIsErrorPage) return TRUE;  // our own error page failed: nothing more to show
  FLoadFailed = true;
  FFailStatus = FTlsFailure ? FTlsStatus : MapLoadError(error);
  const bool provisional = event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED;
  if (provisional && FCurrent.Active && FSettings->BuiltInErrorPageEnabled() &&
      FFailStatus != COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED)
    ShowErrorPage(uri ? uri : "", error);
  return TRUE;  // we show our own page (or none), never WebKit's
}

void TWebView::OnUriChanged() {
  if (FClosed) return;
  // The URI moves at the start of every load; only a change outside a load
  // is a same-document navigation (fragment, pushState). Look once the
  // current signal has settled, as the load may be announced right after.
  if (FPhase == TPhase::Provisional || FExpectErrorPage || FApiNavigation) return;
  ComPtr<TWebView> keep(this);
  PostToMainLoop([keep] { keep->CheckSameDocumentChange(); });
}

void TWebView::CheckSameDocumentChange() {
  if (FClosed || FPhase == TPhase::Provisional || FExpectErrorPage) return;
  if (FPending.Active && !FPending.SameDocument) return;  // a new document is on its way
  const std::string uri = ViewUri(WEBKIT_WEB_VIEW(FView.get()));
  if (uri.empty() || uri == FSource) return;
  FSource = uri;
  RaiseSourceChanged(false);
  if (FClosed) return;
  if (FPending.Active && FPending.SameDocument) {
    const UINT64 id = FPending.Id;
    FPending = {};
    RaiseNavigationCompleted(id, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
  }
}

}  // namespace engine
