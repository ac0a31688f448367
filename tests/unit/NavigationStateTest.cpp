// The Linux engine's navigation bookkeeping on its own: sequences of WebKit's events, in the
// order WebKit sends them, and the runtime events that must come out.
#include "NavigationState.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using engine::TNavigationKind;
using engine::TNavigationState;
using engine::TPolicyRequest;

// Gives the statuses used in the cases readable names for the log. Another status appears as its
// number, so a wrong one still shows up in a failed comparison.
std::string StatusName(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN: return "unknown";
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED: return "certificate-expired";
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT: return "cannot-connect";
    case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED: return "cancelled";
    case COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR: return "unexpected";
    case COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED: return "credentials";
    default: return std::to_string(static_cast<int>(status));
  }
}

// The web view as the bookkeeping sees it: an address, handlers that may cancel, close the view
// or navigate, and a main loop for the later same-document check. Everything asked is logged.
class TRecorder final : public engine::TNavigationEvents {
 public:
  // Returned by ViewUri. Steps that move the address set it before they call the state, which may
  // ask for it during that call.
  std::string Uri;
  std::set<std::string> Cancel;  // addresses whose NavigationStarting a handler cancels
  // Compared with the whole entry, id included, so a case can close the view at one exact event.
  std::string CloseOn;           // a log entry after which a handler closes the view
  bool NavigateOnProcessFailed = false;
  // The state takes the recorder in its constructor, so this pointer can only be filled in
  // afterwards. It must be set before the first event, since SourceChanged and ProcessFailed use
  // it without a check.
  TNavigationState* State = nullptr;
  std::vector<std::string> Log;
  // Checks asked for and not yet run. Counting them, instead of running them at once, lets a case
  // place other events in between, as the main loop would.
  int LaterChecks = 0;

  // Read by RunSteps between steps and available to the state between events. A close during
  // SourceChanged must therefore hold back the ContentLoading that would follow in the same call.
  bool Closed() override { return FClosed; }
  std::string ViewUri() override { return Uri; }
  // Returning true cancels. The log then shows how that was carried out: "ignored" when a policy
  // decision was still open, "stopped" when the load had already begun.
  bool NavigationStarting(const std::string& uri, bool user, bool redirect, UINT64 id) override {
    Add("starting " + std::to_string(id) + " " + uri + (user ? " user" : "") + (redirect ? " redirect" : ""));
    return Cancel.count(uri) > 0;
  }
  // Frames draw their ids from the same sequence as main navigations: after page A with id 1, a
  // frame gets 2 and the next main navigation 3. The two unnamed flags are not logged, so no case
  // checks them.
  bool FrameNavigationStarting(const std::string& uri, bool, bool, UINT64 id) override {
    Add("frame " + std::to_string(id) + " " + uri);
    return Cancel.count(uri) > 0;
  }
  // The status is written for failures only; a successful completion logs "ok" whatever status
  // came with it.
  void NavigationCompleted(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) override {
    Add("completed " + std::to_string(id) + (success ? " ok" : " failed " + StatusName(status)));
  }
  // Asks the state for its source during the event, as a handler would. The log thus also proves
  // that the source is already the new one when the event is raised.
  void SourceChanged(bool isNewDocument) override {
    Add(std::string(isNewDocument ? "source new " : "source same ") + State->Source());
  }
  void ContentLoading(bool isErrorPage, UINT64 id) override {
    Add(std::string(isErrorPage ? "loading error page " : "loading ") + std::to_string(id));
  }
  void ProcessFailed() override {
    Add("process failed");
    // Calls back into the state while it is still inside ProcessTerminated. The state must notice
    // this, because a recovery page would replace the page the host has just asked for.
    if (NavigateOnProcessFailed) State->HostNavigates();
  }
  void IgnoreDecision() override { Add("ignored"); }
  void StopLoading() override { Add("stopped"); }
  void CheckSameDocumentLater() override { ++LaterChecks; }

 private:
  // The entry is logged before the view closes, so the event that caused the close is the last one
  // the recorder should add.
  void Add(const std::string& entry) {
    Log.push_back(entry);
    if (entry == CloseOn) FClosed = true;
  }
  bool FClosed = false;
};

// One event from WebKit, or the host's doing, as the glue hands it over.
struct TStep {
  // One plain struct serves all kinds of step; a kind uses the fields it needs and leaves the rest
  // at their defaults. The functions below fill them by position, so the order of the fields
  // matters.
  enum class TKind {
    HostNavigates, Policy, Started, Committed, Finished, Failed, TlsFailed, UriMoved, Idle, Died, Reload, CancelFor,
    CloseOn, NavigateOnProcessFailed
  } Kind;
  std::string Uri;
  TNavigationKind Navigation = TNavigationKind::Other;
  bool Flag = false;  // policy: user gesture; failure: no built-in error page; death: ended on request
  bool Redirect = false;
  unsigned Http = 200;
  COREWEBVIEW2_WEB_ERROR_STATUS Status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
};

TStep Host() { return {TStep::TKind::HostNavigates, ""}; }
// Without a kind and a gesture this is what a script's or a subframe's navigation looks like. The
// state has to tell them apart by what follows: a load start or an address change means the main
// frame.
TStep Policy(std::string uri, TNavigationKind kind = TNavigationKind::Other, bool gesture = false) {
  return {TStep::TKind::Policy, std::move(uri), kind, gesture};
}
TStep Redirect(std::string uri) {
  TStep step{TStep::TKind::Policy, std::move(uri)};
  step.Redirect = true;
  return step;
}
// WebKit moves the view's address as a load starts and commits.
TStep Started(std::string uri) { return {TStep::TKind::Started, std::move(uri)}; }
TStep Committed(std::string uri) { return {TStep::TKind::Committed, std::move(uri)}; }
// A load that failed also finishes, and the cases pass 0 as its HTTP status then. With 404 or 401
// the load itself worked and the navigation still completes as failed.
TStep Finished(unsigned http = 200) {
  TStep step{TStep::TKind::Finished, ""};
  step.Http = http;
  return step;
}
// `noErrorPages` travels in Flag, and RunSteps turns it round before handing it to LoadFailed.
TStep Failed(COREWEBVIEW2_WEB_ERROR_STATUS status, bool noErrorPages = false) {
  TStep step{TStep::TKind::Failed, "", TNavigationKind::Other, noErrorPages};
  step.Status = status;
  return step;
}
// Comes before the general failure of the same load. The status given here must win: the case
// follows it with an unknown error and still expects "certificate-expired".
TStep TlsFailed(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  TStep step{TStep::TKind::TlsFailed, ""};
  step.Status = status;
  return step;
}
// Moves the address without a load. The state cannot know yet whether a load start will follow, so
// the change counts as same-document only once Idle has run the check.
TStep UriMoved(std::string uri) { return {TStep::TKind::UriMoved, std::move(uri)}; }
// The main loop runs what was posted.
TStep Idle() { return {TStep::TKind::Idle, ""}; }
// `onRequest` says the process was ended deliberately; ProcessFailed is still raised, but no
// recovery page follows.
TStep Died(bool onRequest = false) { return {TStep::TKind::Died, "", TNavigationKind::Other, onRequest}; }
TStep Reload() { return {TStep::TKind::Reload, ""}; }
TStep CancelFor(std::string uri) { return {TStep::TKind::CancelFor, std::move(uri)}; }
TStep CloseOn(std::string entry) { return {TStep::TKind::CloseOn, std::move(entry)}; }
TStep NavigateOnProcessFailed() { return {TStep::TKind::NavigateOnProcessFailed, ""}; }

constexpr auto kCannotConnect = COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT;
constexpr auto kCancelled = COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;

// Runs the steps as the glue in Navigation.cpp and ProcessFailure.cpp does, and returns the log.
std::vector<std::string> RunSteps(const std::vector<TStep>& steps) {
  // The recorder is declared first because the state refers to it for its whole life, and the
  // pointer back is set before any step runs.
  TRecorder out;
  TNavigationState state(out);
  out.State = &state;
  for (const TStep& step : steps) {
    // Looked at between steps, so the step that closes the view still runs to its end. That is why
    // "handled" can follow the entry that closed it.
    if (out.Closed()) break;  // a closed view hears nothing more from WebKit
    switch (step.Kind) {
      case TStep::TKind::HostNavigates: state.HostNavigates(); break;
      case TStep::TKind::Policy: {
        TPolicyRequest request;
        request.Uri = step.Uri;
        request.Kind = step.Navigation;
        request.UserGesture = step.Flag;
        request.Redirect = step.Redirect;
        // "handled" comes from this loop and not from the recorder. It means the state has settled
        // the decision itself, because a handler cancelled the navigation or closed the view.
        if (state.DecidePolicy(request)) out.Log.push_back("handled");
        break;
      }
      case TStep::TKind::Started: out.Uri = step.Uri; state.LoadStarted(); break;
      case TStep::TKind::Committed: out.Uri = step.Uri; state.LoadCommitted(); break;
      case TStep::TKind::Finished: state.LoadFinished(step.Http); break;
      case TStep::TKind::Failed:
        // A true result asks for an error page. ErrorPageComing announces it, so the next Started
        // and Committed belong to that page and keep the failed navigation's id; its Finished step
        // then raises the delayed completion. A cancelled load gets no such page.
        if (state.LoadFailed(true, step.Status, !step.Flag)) {
          out.Log.push_back("error page");
          state.ErrorPageComing();
        }
        break;
      case TStep::TKind::TlsFailed: state.LoadFailedWithTlsErrors(step.Status); break;
      case TStep::TKind::UriMoved: out.Uri = step.Uri; state.UriChanged(); break;
      case TStep::TKind::Idle:
        // Counts down after each call, so a check that asks for another one is followed up in the
        // same idle step.
        for (; out.LaterChecks > 0; --out.LaterChecks) state.CheckSameDocument();
        break;
      case TStep::TKind::Died:
        if (const auto lost = state.ProcessTerminated(step.Flag)) {
          out.Log.push_back("recovery page for " + *lost);
          state.RecoveryPageComing(*lost);
        }
        break;
      case TStep::TKind::Reload: {
        // Empty means the page shown can simply be reloaded. On a recovery page it is the address
        // of the lost page, which has to be loaded as a new navigation; once that has finished,
        // Reload returns empty again.
        const std::string lost = state.Reload();
        out.Log.push_back(lost.empty() ? "reload" : "load " + lost);
        break;
      }
      case TStep::TKind::CancelFor: out.Cancel.insert(step.Uri); break;
      case TStep::TKind::CloseOn: out.CloseOn = step.Uri; break;
      case TStep::TKind::NavigateOnProcessFailed: out.NavigateOnProcessFailed = true; break;
    }
  }
  return out.Log;
}

// A first page, loaded by the host, before the case's own steps.
std::vector<TStep> AfterPageA(std::vector<TStep> steps) {
  std::vector<TStep> all = {Host(), Policy("http://a/"), Started("http://a/"), Committed("http://a/"), Finished()};
  all.insert(all.end(), steps.begin(), steps.end());
  return all;
}
const std::vector<std::string> kPageALog = {"starting 1 http://a/", "source new http://a/", "loading 1", "completed 1 ok"};
// Puts page A's four entries in front, so a case lists just what its own steps add. Use it
// together with AfterPageA, or the ids and the start of the log will not match.
std::vector<std::string> AfterPageALog(std::vector<std::string> entries) {
  std::vector<std::string> all = kPageALog;
  all.insert(all.end(), entries.begin(), entries.end());
  return all;
}

struct TCase {
  const char* Name;
  std::vector<TStep> Steps;
  // Compared as a whole and in order, so an extra event fails a case just as a missing one does.
  std::vector<std::string> Expected;
};

TEST(NavigationState, TurnsWebKitEventSequencesIntoTheRuntimesEvents) {
  // Most rows follow one pattern: a policy step gives the start, a commit the source and loading
  // events, a finish the completion. A source event is left out when the address stays the same,
  // as in a reload. In the network error row the first Finished(0) logs nothing, because
  // completion 1 waits for the error page. Recovery pages load with id 0 and raise no completion,
  // as no navigation of the host's or the page's stands behind them.
  const TCase cases[] = {
      {"a host navigation: one start, a new document, one completion",
       {Host(), UriMoved("http://a/"), Policy("http://a/"), Started("http://a/"), Committed("http://a/"), Finished(),
        Idle()},
       kPageALog},
      {"a redirect keeps the navigation's id",
       {Host(), Policy("http://a/"), Started("http://a/"), Redirect("http://b/"), Committed("http://b/"), Finished()},
       {"starting 1 http://a/", "starting 1 http://b/ redirect", "source new http://b/", "loading 1", "completed 1 ok"}},
      {"two redirects, then an HTTP error answer",
       {Host(), Policy("http://a/"), Started("http://a/"), Redirect("http://b/"), Redirect("http://c/"),
        Committed("http://c/"), Finished(404)},
       {"starting 1 http://a/", "starting 1 http://b/ redirect", "starting 1 http://c/ redirect",
        "source new http://c/", "loading 1", "completed 1 failed unknown"}},
      {"401 asks for credentials",
       {Host(), Policy("http://a/"), Started("http://a/"), Committed("http://a/"), Finished(401)},
       {"starting 1 http://a/", "source new http://a/", "loading 1", "completed 1 failed credentials"}},
      {"a network error completes once its error page is up",
       {Host(), Policy("http://a/"), Started("http://a/"), Failed(kCannotConnect), Finished(0), Started("http://a/"),
        Committed("http://a/"), Finished()},
       {"starting 1 http://a/", "error page", "source new http://a/", "loading error page 1",
        "completed 1 failed cannot-connect"}},
      {"without the built-in error page a network error completes at once",
       {Host(), Policy("http://a/"), Started("http://a/"), Failed(kCannotConnect, true), Finished(0)},
       {"starting 1 http://a/", "completed 1 failed cannot-connect"}},
      {"a certificate error reports the certificate's fault",
       {Host(), Policy("https://a/"), Started("https://a/"), TlsFailed(COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED),
        Failed(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN), Finished(0), Started("https://a/"), Committed("https://a/"),
        Finished()},
       {"starting 1 https://a/", "error page", "source new https://a/", "loading error page 1",
        "completed 1 failed certificate-expired"}},
      {"a cancelled navigation completes as cancelled without loading",
       {CancelFor("http://a/"), Host(), Policy("http://a/")},
       {"starting 1 http://a/", "ignored", "completed 1 failed cancelled", "handled"}},
      {"a cancelled redirect completes when its load fails",
       {CancelFor("http://b/"), Host(), Policy("http://a/"), Started("http://a/"), Redirect("http://b/"),
        Failed(kCancelled), Finished(0)},
       {"starting 1 http://a/", "starting 1 http://b/ redirect", "ignored", "handled", "completed 1 failed cancelled"}},
      {"a load the page started gets its start when it begins; cancelling stops it",
       AfterPageA({Policy("http://c/"), CancelFor("http://c/"), Started("http://c/"), Failed(kCancelled), Finished(0)}),
       AfterPageALog({"frame 2 http://c/", "starting 3 http://c/", "stopped", "completed 3 failed cancelled"})},
      {"a subframe's navigation raises only the frame's start, and may be refused",
       AfterPageA({Policy("http://ads/"), CancelFor("http://ads/2"), Policy("http://ads/2")}),
       AfterPageALog({"frame 2 http://ads/", "frame 3 http://ads/2", "ignored", "handled"})},
      {"stop: the load fails as cancelled, with no error page",
       AfterPageA({Host(), Policy("http://b/"), Started("http://b/"), Failed(kCancelled), Finished(0)}),
       AfterPageALog({"starting 2 http://b/", "completed 2 failed cancelled"})},
      {"stop after the commit: the page stays, the navigation fails",
       AfterPageA({Host(), Policy("http://b/"), Started("http://b/"), Committed("http://b/"), Failed(kCancelled),
                   Finished()}),
       AfterPageALog({"starting 2 http://b/", "source new http://b/", "loading 2", "completed 2 failed cancelled"})},
      {"a fragment navigation by the host completes as same-document",
       AfterPageA({Host(), UriMoved("http://a/#x"), Policy("http://a/#x"), UriMoved("http://a/#x"), Idle()}),
       AfterPageALog({"starting 2 http://a/#x", "source same http://a/#x", "completed 2 ok"})},
      {"a fragment link the user clicks, and one a script follows",
       AfterPageA({Policy("http://a/#y", TNavigationKind::LinkClicked, true), UriMoved("http://a/#y"), Idle(),
                   Policy("http://a/#z"), UriMoved("http://a/#z"), Idle()}),
       AfterPageALog({"starting 2 http://a/#y user", "source same http://a/#y", "completed 2 ok",
                      "starting 3 http://a/#z", "source same http://a/#z", "completed 3 ok"})},
      {"pushState changes the source without a navigation",
       AfterPageA({UriMoved("http://a/b"), Idle(), UriMoved("http://a/b"), Idle()}),
       AfterPageALog({"source same http://a/b"})},
      {"an address change at a load's start is no same-document navigation",
       AfterPageA({Host(), Policy("http://b/"), UriMoved("http://b/"), Started("http://b/"), Idle(),
                   Committed("http://b/"), Finished()}),
       AfterPageALog({"starting 2 http://b/", "source new http://b/", "loading 2", "completed 2 ok"})},
      {"reload: a new navigation of the same page, no source change",
       AfterPageA({Reload(), Policy("http://a/", TNavigationKind::Reload), Started("http://a/"), Committed("http://a/"),
                   Finished()}),
       AfterPageALog({"reload", "starting 2 http://a/", "loading 2", "completed 2 ok"})},
      {"back and forward are the main frame's",
       AfterPageA({Policy("http://z/", TNavigationKind::BackForward), Started("http://z/"), Committed("http://z/"),
                   Finished()}),
       AfterPageALog({"starting 2 http://z/", "source new http://z/", "loading 2", "completed 2 ok"})},
      {"process death mid-load: the load fails, then the recovery page for the page shown",
       AfterPageA({Host(), Policy("http://b/"), Started("http://b/"), Died(), Started("http://a/"),
                   Committed("http://a/"), Finished()}),
       AfterPageALog({"starting 2 http://b/", "completed 2 failed unexpected", "process failed",
                      "recovery page for http://a/", "loading error page 0"})},
      {"reloading the recovery page loads the lost page afresh",
       AfterPageA({Died(), Started("http://a/"), Committed("http://a/"), Finished(), Reload(), Policy("http://a/"),
                   Started("http://a/"), Committed("http://a/"), Finished(), Reload()}),
       AfterPageALog({"process failed", "recovery page for http://a/", "loading error page 0", "load http://a/",
                      "starting 2 http://a/", "loading 2", "completed 2 ok", "reload"})},
      {"a second death on the recovery page stands for the same lost page",
       AfterPageA({Died(), Started("http://a/"), Committed("http://a/"), Finished(), Died()}),
       AfterPageALog({"process failed", "recovery page for http://a/", "loading error page 0", "process failed",
                      "recovery page for http://a/"})},
      {"process death while a failed load waits for its error page",
       {Host(), Policy("http://a/"), Started("http://a/"), Failed(kCannotConnect), Finished(0), Died()},
       {"starting 1 http://a/", "error page", "completed 1 failed cannot-connect", "process failed",
        "recovery page for about:blank"}},
      {"a process ended on request gets no recovery page", AfterPageA({Died(true)}),
       AfterPageALog({"process failed"})},
      {"the host navigating from ProcessFailed gets no recovery page",
       AfterPageA({NavigateOnProcessFailed(), Died(), Policy("http://b/")}),
       AfterPageALog({"process failed", "starting 2 http://b/"})},
      {"a handler that closes the view ends the sequence",
       {CloseOn("starting 1 http://a/"), Host(), Policy("http://a/"), Started("http://a/")},
       {"starting 1 http://a/", "handled"}},
      {"closing from SourceChanged raises no ContentLoading",
       {CloseOn("source new http://a/"), Host(), Policy("http://a/"), Started("http://a/"), Committed("http://a/")},
       {"starting 1 http://a/", "source new http://a/"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each row runs on a fresh recorder and state, so ids start at 1 again and rows can be added
    // or moved freely.
    EXPECT_EQ(RunSteps(c.Steps), c.Expected);
  }
}

TEST(NavigationState, TheSourceFollowsCommitsAndSameDocumentChangesOnly) {
  TRecorder out;
  TNavigationState state(out);
  out.State = &state;
  // The source before anything has committed. It is also the address a recovery page stands for if
  // the process dies during the very first load.
  EXPECT_EQ(state.Source(), "about:blank");
  state.HostNavigates();
  // Filled by position: address, kind, then the two flags, both false here. RunSteps sets the same
  // fields by name.
  state.DecidePolicy({"http://a/", TNavigationKind::Other, false, false});
  out.Uri = "http://a/";
  state.LoadStarted();
  EXPECT_EQ(state.Source(), "about:blank") << "a load that has only started is not the source";
  state.LoadCommitted();
  EXPECT_EQ(state.Source(), "http://a/");
  state.LoadFinished(200);
  out.Uri = "http://a/#top";
  // Only asks for a later check, which the recorder counts and does not run. The old source must
  // hold until then, since a load start could still turn this into an ordinary navigation.
  state.UriChanged();
  EXPECT_EQ(state.Source(), "http://a/") << "not before the change has settled";
  // Called by hand in place of the main loop. No load has started since the address moved, so the
  // change is taken as same-document and the source follows it.
  state.CheckSameDocument();
  EXPECT_EQ(state.Source(), "http://a/#top");
}

}  // namespace
