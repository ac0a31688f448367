// The navigation bookkeeping of the web view, apart from WebKit: WebKit's policy decisions and
// load signals come in as plain values, and the runtime's NavigationStarting, ContentLoading,
// SourceChanged and NavigationCompleted go out through TNavigationEvents, one completion per
// main-frame navigation. WebView.cpp holds only the glue between WebKit and this.
#pragma once

#include "abi/WebView2.h"

#include <optional>
#include <string>

namespace engine {

// The kind of navigation WebKit asks a policy decision for.
enum class TNavigationKind { Other, LinkClicked, FormSubmitted, FormResubmitted, BackForward, Reload };

struct TPolicyRequest {
  std::string Uri;
  TNavigationKind Kind = TNavigationKind::Other;
  bool UserGesture = false;
  bool Redirect = false;
};

// What the bookkeeping asks of the web view. Each call that reaches the host's handlers returns
// after they have run, and the view may have been closed meanwhile.
class TNavigationEvents {
 public:
  virtual ~TNavigationEvents() = default;
  virtual bool Closed() = 0;
  // The view's address now, empty when it has none.
  virtual std::string ViewUri() = 0;
  // Each returns whether a handler cancelled the navigation.
  virtual bool NavigationStarting(const std::string& uri, bool userInitiated, bool redirected, UINT64 id) = 0;
  virtual bool FrameNavigationStarting(const std::string& uri, bool userInitiated, bool redirected, UINT64 id) = 0;
  virtual void NavigationCompleted(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) = 0;
  virtual void SourceChanged(bool isNewDocument) = 0;
  virtual void ContentLoading(bool isErrorPage, UINT64 id) = 0;
  virtual void ProcessFailed() = 0;
  // Refuses the policy decision being asked for.
  virtual void IgnoreDecision() = 0;
  // Stops the load in progress.
  virtual void StopLoading() = 0;
  // Calls CheckSameDocument from the main loop, once the current signal has settled.
  virtual void CheckSameDocumentLater() = 0;
};

class TNavigationState {
 public:
  explicit TNavigationState(TNavigationEvents& events) : FEvents(events) {}

  // The address the runtime reports as the source.
  const std::string& Source() const { return FSource; }

  // The host started a navigation (Navigate, NavigateToString, GoBack, GoForward, a reload): the
  // next policy decision is the main frame's.
  void HostNavigates() { FHostNavigation = true; }

  // WebKit's policy decision for a navigation of some frame. Returns whether the decision has
  // been dealt with (ignored, or the view closed); otherwise WebKit decides as it would.
  bool DecidePolicy(const TPolicyRequest& request);

  // WebKit's load signals for the main frame.
  void LoadStarted();
  void LoadCommitted();
  // `httpStatus` is the main resource's status code, 0 when there is none.
  void LoadFinished(unsigned httpStatus);
  void LoadFailedWithTlsErrors(COREWEBVIEW2_WEB_ERROR_STATUS status);
  // Returns whether to show an error page in place of the failed page; the caller then shows it
  // and calls ErrorPageComing.
  bool LoadFailed(bool provisional, COREWEBVIEW2_WEB_ERROR_STATUS status, bool builtInErrorPageEnabled);
  // A page of ours (an error or recovery page) is about to load for the navigation that failed.
  void ErrorPageComing() { FExpectErrorPage = true; }

  // The view's address moved; outside a load that is a same-document navigation.
  void UriChanged();
  void CheckSameDocument();

  // The page's process died. Completes the navigations it cut off, raises ProcessFailed and
  // returns the address the recovery page stands for, unless no recovery page is to be shown
  // (the host navigated from its handler, or the process was ended on request).
  std::optional<std::string> ProcessTerminated(bool endedOnRequest);
  // The recovery page is about to load in place of `uri`.
  void RecoveryPageComing(const std::string& uri);
  // A reload by the host or the browser keys: the page the recovery page stands for, to be loaded
  // afresh; empty when the shown page is to be reloaded.
  std::string Reload();

 private:
  // A main-frame load runs Provisional -> Committed -> Idle.
  enum class TPhase { Idle, Provisional, Committed };
  struct TNavigation {
    UINT64 Id = 0;
    bool Active = false;
    bool SameDocument = false;
  };

  bool IsMainFrameNavigation(const TPolicyRequest& request);
  bool IsSameDocument(const std::string& uri);
  void Complete(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status);

  TNavigationEvents& FEvents;
  TPhase FPhase = TPhase::Idle;
  TNavigation FPending;          // decided in a policy decision, waiting for its load
  TNavigation FCurrent;          // the main-frame load in progress
  TNavigation FErrorNavigation;  // failed, completes when its error page is up
  COREWEBVIEW2_WEB_ERROR_STATUS FErrorStatus = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  UINT64 FNextNavigationId = 0;
  bool FHostNavigation = false;   // a host navigation is about to ask for policy
  bool FExpectErrorPage = false;  // our error page's load is coming next
  bool FLoadIsErrorPage = false;
  bool FLoadFailed = false;
  COREWEBVIEW2_WEB_ERROR_STATUS FFailStatus = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  bool FTlsFailure = false;
  COREWEBVIEW2_WEB_ERROR_STATUS FTlsStatus = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  std::string FSource = "about:blank";
  std::string FRecoveryUri;  // the page whose process died, while its recovery page is up
};

}  // namespace engine
