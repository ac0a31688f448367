#include "NavigationState.h"

#include <utility>

namespace engine {
namespace {

std::string StripFragment(const std::string& uri) {
  const auto hash = uri.find('#');
  return hash == std::string::npos ? uri : uri.substr(0, hash);
}

}  // namespace

bool TNavigationState::IsSameDocument(const std::string& uri) {
  return uri.find('#') != std::string::npos && StripFragment(uri) == StripFragment(FEvents.ViewUri());
}

void TNavigationState::Complete(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  FEvents.NavigationCompleted(id, success, status);
}

// WebKit asks for a policy decision for every frame's navigation without saying which frame it
// is. A decision counts as the main frame's when the host started it, when it is a history or
// reload navigation, a user's link click or form submission, a redirect of the main frame's
// provisional load, or a fragment change of the current page. A main-frame load that started
// without such a decision gets its NavigationStarting when WebKit reports the load (cancelling it
// then stops the load).
bool TNavigationState::IsMainFrameNavigation(const TPolicyRequest& request) {
  if (std::exchange(FHostNavigation, false)) return true;
  switch (request.Kind) {
    case TNavigationKind::BackForward:
    case TNavigationKind::Reload: return true;
    case TNavigationKind::LinkClicked:
    case TNavigationKind::FormSubmitted:
    case TNavigationKind::FormResubmitted:
      if (request.UserGesture) return true;
      break;
    case TNavigationKind::Other: break;
  }
  if (request.Redirect && FPhase == TPhase::Provisional) return true;
  return IsSameDocument(request.Uri);
}

bool TNavigationState::DecidePolicy(const TPolicyRequest& request) {
  if (!IsMainFrameNavigation(request)) {
    const bool cancelled =
        FEvents.FrameNavigationStarting(request.Uri, request.UserGesture, request.Redirect, ++FNextNavigationId);
    if (FEvents.Closed()) return true;
    if (!cancelled) return false;
    FEvents.IgnoreDecision();
    return true;
  }

  const bool redirectOfCurrent = request.Redirect && FPhase == TPhase::Provisional && FCurrent.Active;
  const UINT64 id = redirectOfCurrent ? FCurrent.Id : ++FNextNavigationId;
  const bool cancelled = FEvents.NavigationStarting(request.Uri, request.UserGesture, request.Redirect, id);
  if (FEvents.Closed()) return true;
  if (cancelled) {
    FEvents.IgnoreDecision();
    // A cancelled fresh navigation never reaches WebKit's load signals, so it completes here; a
    // cancelled redirect fails its load and completes there.
    if (!redirectOfCurrent) Complete(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
    return true;
  }
  if (!redirectOfCurrent) FPending = {id, true, IsSameDocument(request.Uri)};
  return false;
}

void TNavigationState::LoadStarted() {
  FPhase = TPhase::Provisional;
  FHostNavigation = false;
  FLoadFailed = false;
  FTlsFailure = false;
  FLoadIsErrorPage = std::exchange(FExpectErrorPage, false);
  if (FLoadIsErrorPage) return;  // belongs to the navigation that failed
  if (FPending.Active && !FPending.SameDocument) {
    FCurrent = std::exchange(FPending, TNavigation{});
    return;
  }
  FPending = {};
  FCurrent = {++FNextNavigationId, true, false};
  const bool cancelled = FEvents.NavigationStarting(FEvents.ViewUri(), false, false, FCurrent.Id);
  if (!FEvents.Closed() && cancelled) FEvents.StopLoading();
}

void TNavigationState::LoadCommitted() {
  FPhase = TPhase::Committed;
  if (!FLoadIsErrorPage) FRecoveryUri.clear();
  const std::string uri = FEvents.ViewUri();
  if (uri != FSource) {
    FSource = uri;
    FEvents.SourceChanged(true);
    if (FEvents.Closed()) return;
  }
  FEvents.ContentLoading(FLoadIsErrorPage, FLoadIsErrorPage ? FErrorNavigation.Id : FCurrent.Id);
}

void TNavigationState::LoadFinished(unsigned httpStatus) {
  FPhase = TPhase::Idle;
  if (std::exchange(FLoadIsErrorPage, false)) {
    // The failed navigation completes once its error page is up, so a host that navigates from
    // the completion does not race the page.
    if (FErrorNavigation.Active) {
      const TNavigation failed = std::exchange(FErrorNavigation, TNavigation{});
      Complete(failed.Id, false, FErrorStatus);
    }
    return;
  }
  if (!FCurrent.Active) return;
  const UINT64 id = std::exchange(FCurrent, TNavigation{}).Id;
  bool success = !FLoadFailed;
  COREWEBVIEW2_WEB_ERROR_STATUS status = FLoadFailed ? FFailStatus : COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  // An HTTP error answer is a failed navigation, as the runtime reports it.
  if (success && httpStatus >= 400) {
    success = false;
    status = httpStatus == 401   ? COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED
             : httpStatus == 407 ? COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED
                                 : COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  }
  if (!success && FExpectErrorPage) {
    FErrorNavigation = {id, true, false};
    FErrorStatus = status;
    return;
  }
  Complete(id, success, status);
}

void TNavigationState::LoadFailedWithTlsErrors(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  FTlsFailure = true;
  FTlsStatus = status;
}

bool TNavigationState::LoadFailed(bool provisional, COREWEBVIEW2_WEB_ERROR_STATUS status,
                                  bool builtInErrorPageEnabled) {
  if (FLoadIsErrorPage) return false;  // our own error page failed: nothing more to show
  FLoadFailed = true;
  FFailStatus = FTlsFailure ? FTlsStatus : status;
  return provisional && FCurrent.Active && builtInErrorPageEnabled &&
         FFailStatus != COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
}

void TNavigationState::UriChanged() {
  // The address moves at the start of every load; only a change outside a load is a
  // same-document navigation (fragment, pushState). Look once the current signal has settled, as
  // the load may be announced right after.
  if (FPhase == TPhase::Provisional || FExpectErrorPage || FHostNavigation) return;
  FEvents.CheckSameDocumentLater();
}

void TNavigationState::CheckSameDocument() {
  if (FPhase == TPhase::Provisional || FExpectErrorPage) return;
  if (FPending.Active && !FPending.SameDocument) return;  // a new document is on its way
  const std::string uri = FEvents.ViewUri();
  if (uri.empty() || uri == FSource) return;
  FSource = uri;
  FEvents.SourceChanged(false);
  if (FEvents.Closed()) return;
  if (FPending.Active && FPending.SameDocument) {
    const UINT64 id = std::exchange(FPending, TNavigation{}).Id;
    Complete(id, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
  }
}

std::optional<std::string> TNavigationState::ProcessTerminated(bool endedOnRequest) {
  const std::string uri = FRecoveryUri.empty() ? FSource : FRecoveryUri;
  // A load cut off by the crash gets its one completion now.
  FPhase = TPhase::Idle;
  FLoadIsErrorPage = false;
  FExpectErrorPage = false;
  FPending = {};
  if (FErrorNavigation.Active) {
    const TNavigation failed = std::exchange(FErrorNavigation, TNavigation{});
    Complete(failed.Id, false, FErrorStatus);
    if (FEvents.Closed()) return std::nullopt;
  }
  if (FCurrent.Active) {
    const UINT64 id = std::exchange(FCurrent, TNavigation{}).Id;
    Complete(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR);
    if (FEvents.Closed()) return std::nullopt;
  }
  FHostNavigation = false;
  FEvents.ProcessFailed();
  if (FEvents.Closed() || FHostNavigation) return std::nullopt;  // the host has moved on by itself
  // Ended on the embedder's own request: whoever asked decides what follows.
  if (endedOnRequest) return std::nullopt;
  return uri;
}

void TNavigationState::RecoveryPageComing(const std::string& uri) {
  FRecoveryUri = uri;
  FExpectErrorPage = true;
}

std::string TNavigationState::Reload() {
  FHostNavigation = true;
  return FRecoveryUri;
}

}  // namespace engine
