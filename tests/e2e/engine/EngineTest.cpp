// The Linux engine against the real WebKitGTK: creation chain, navigation
// events, page messages, scripts, process failure, keys, bounds and closing.
#include "EngineFixture.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <signal.h>
#include <unistd.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

// One NavigationCompleted event. A value-initialised one has Success false, which is what
// NavigateAndWait returns when no completion came.
struct TCompletion {
  bool Success;
  COREWEBVIEW2_WEB_ERROR_STATUS Status;
  UINT64 Id;
};

// One WebMessageReceived event. StringResult is the result code of asking for the message as a
// string: S_OK with Text filled when the page posted a string, a failure with Text empty when it
// posted something else, such as an object. Json is filled in both cases.
struct TMessage {
  std::string Source;
  std::string Json;
  HRESULT StringResult;
  std::string Text;
};

// The engine with the events the tests look at recorded.
class EngineTest : public TEngineFixture {
 protected:
  // CreateWebView calls this last, before the test body starts, so the first navigation of a test
  // is already recorded. Each handler appends to its own vector in order of arrival, and the tests
  // wait for those vectors to grow. One token serves all the registrations because none of them is
  // removed.
  void Subscribe() override {
    EventRegistrationToken token{};
    FWebView->add_NavigationStarting(
        Handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
              LPWSTR uri = nullptr;
              args->get_Uri(&uri);
              const std::string text = Take(uri);
              FStarted.push_back(text);
              // A URL with "/blocked" anywhere in it is cancelled for each test that uses this
              // class. It is recorded first, so FStarted counts cancelled navigations too.
              if (text.find("/blocked") != std::string::npos) args->put_Cancel(TRUE);
              return S_OK;
            })
            .get(),
        &token);
    FWebView->add_NavigationCompleted(
        Handler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
              TCompletion c{};
              BOOL success = FALSE;
              args->get_IsSuccess(&success);
              c.Success = success != FALSE;
              args->get_WebErrorStatus(&c.Status);
              args->get_NavigationId(&c.Id);
              FCompleted.push_back(c);
              return S_OK;
            })
            .get(),
        &token);
    FWebView->add_ContentLoading(
        Handler<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs* args) {
              BOOL errorPage = FALSE;
              args->get_IsErrorPage(&errorPage);
              FContentLoadingErrorPage.push_back(errorPage != FALSE);
              return S_OK;
            })
            .get(),
        &token);
    FWebView->add_SourceChanged(
        Handler<ICoreWebView2SourceChangedEventHandler, ICoreWebView2*, ICoreWebView2SourceChangedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2SourceChangedEventArgs* args) {
              BOOL isNew = FALSE;
              args->get_IsNewDocument(&isNew);
              LPWSTR source = nullptr;
              // The address is read from the web view, not from the event, so the entry also shows
              // that get_Source is already up to date when the event is raised.
              FWebView->get_Source(&source);
              FSources.push_back(Take(source) + (isNew ? " new" : " same"));
              return S_OK;
            })
            .get(),
        &token);
    FWebView->add_WebMessageReceived(
        Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
              TMessage m;
              LPWSTR text = nullptr;
              args->get_Source(&text);
              m.Source = Take(text);
              args->get_WebMessageAsJson(&text);
              m.Json = Take(text);
              // The pointer still holds the JSON text that was already given to Take. Clearing it
              // lets the null test below tell whether TryGetWebMessageAsString supplied a string
              // of its own.
              text = nullptr;
              m.StringResult = args->TryGetWebMessageAsString(&text);
              m.Text = text ? Take(text) : "";
              FMessages.push_back(m);
              return S_OK;
            })
            .get(),
        &token);
    FWebView->add_ProcessFailed(
        Handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
              COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
              args->get_ProcessFailedKind(&kind);
              FProcessFailures.push_back(kind);
              return S_OK;
            })
            .get(),
        &token);
  }

  // Navigates and waits for that navigation's completion.
  TCompletion NavigateAndWait(const std::string& url) {
    // The count is taken before Navigate, so earlier completions cannot end the wait. With two
    // recorded, it waits for a third and returns that one. A timeout fails the test without
    // stopping it and returns a zeroed TCompletion, whose Success is false.
    const std::size_t before = FCompleted.size();
    EXPECT_EQ(FWebView->Navigate(W(url).c_str()), S_OK) << url;
    EXPECT_TRUE(RunUntil([&] { return FCompleted.size() > before; })) << url;
    return FCompleted.size() > before ? FCompleted.back() : TCompletion{};
  }

  TPageServer FServer;
  std::vector<std::string> FStarted;
  std::vector<TCompletion> FCompleted;
  // One entry per ContentLoading event, true for an error page. The tests search or count the true
  // entries, not their positions.
  std::vector<bool> FContentLoadingErrorPage;
  // Each entry is the address followed by " new" for a new document or " same" for a move within
  // the current one.
  std::vector<std::string> FSources;
  std::vector<TMessage> FMessages;
  std::vector<COREWEBVIEW2_PROCESS_FAILED_KIND> FProcessFailures;
};

TEST_F(EngineTest, EachNavigationCompletesOnceWithItsOutcome) {
  FServer.Add("/ok.html", "<title>ok</title><p>fine</p>");
  FServer.Add("/missing.html", "<p>gone</p>", 404);
  // The address names a port that ClosedPort picked to have no listener, so the connection itself
  // is refused.
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  // The 404 page counts as a failure although the server answered, and as the connection worked
  // its status is UNKNOWN, the same value that goes with success. Success must therefore be
  // compared as well as Status. The last case repeats the first to show that a good load still
  // works after three kinds of failure.
  struct TCase {
    std::string Url;
    bool Success;
    COREWEBVIEW2_WEB_ERROR_STATUS Status;
  } cases[] = {
      {FServer.Url("/ok.html"), true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN},
      {refused, false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT},
      {FServer.Url("/missing.html"), false, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN},
      {FServer.Url("/blocked.html"), false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED},
      {FServer.Url("/ok.html"), true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN},
  };
  std::size_t expectedCompletions = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Url);
    const TCompletion done = NavigateAndWait(c.Url);
    ++expectedCompletions;
    EXPECT_EQ(done.Success, c.Success);
    EXPECT_EQ(done.Status, c.Status);
    // Completions so far: one per navigation, none for the error page that
    // follows a failed load (it would show up before the next completion).
    EXPECT_EQ(FCompleted.size(), expectedCompletions);
  }
  // All five navigations raise NavigationStarting, the cancelled one included, and the error page
  // after a failed load must not add a sixth.
  EXPECT_EQ(FStarted.size(), std::size(cases));
  for (const auto& path : FServer.Requests()) EXPECT_NE(path, "/blocked.html") << "a cancelled navigation reached the server";
  // The refused load showed the error page and reported it as such.
  EXPECT_NE(std::find(FContentLoadingErrorPage.begin(), FContentLoadingErrorPage.end(), true),
            FContentLoadingErrorPage.end());
  // The last case loaded /ok.html, so the source must name it and not an address left from a
  // failed or cancelled load.
  LPWSTR source = nullptr;
  ASSERT_EQ(FWebView->get_Source(&source), S_OK);
  EXPECT_EQ(Take(source), FServer.Url("/ok.html"));
}

TEST_F(EngineTest, EscapesThatAreNotUtf8LoadAsGivenAndUnloadableUrlsFail) {
  // The bytes FF FE E9 are not valid UTF-8, and %00 is an escaped null. The last target has an
  // ampersand and a raw bar in its path with no question mark. Decoding and encoding any of these
  // again could change them, so the server must see the same characters that were passed to
  // Navigate.
  const std::string targets[] = {"/plain.html?q=%FF%FE%E9", "/plain.html?%00x",
                                 "/trips/Autumn_Part2.json&n=%FF%FE%E9|Ben"};
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    FServer.Add(target, "<p>here</p>");
    EXPECT_TRUE(NavigateAndWait(FServer.Url(target)).Success);
    // A successful load alone would not show that the address was kept, so the request the server
    // recorded is compared with the target.
    const auto requests = FServer.Requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), target), requests.end()) << "not requested as given";
  }
  // Refused at once, or accepted and then completed as a failure: never silence.
  const std::string unloadable[] = {"http://exa mple.invalid/", "http://[::1/", "nosuchscheme:thing",
                                    "http://127.0.0.1:99999/", "http://%FF.invalid/"};
  for (const auto& url : unloadable) {
    SCOPED_TRACE(url);
    // Taken anew for each address, as an address refused at once adds no completion while an
    // accepted one must add one.
    const std::size_t before = FCompleted.size();
    const HRESULT hr = FWebView->Navigate(W(url).c_str());
    // An immediate refusal has to be E_INVALIDARG. There is then no completion to wait for, so the
    // loop goes on to the next address.
    if (hr != S_OK) {
      EXPECT_EQ(hr, E_INVALIDARG);
      continue;
    }
    ASSERT_TRUE(RunUntil([&] { return FCompleted.size() > before; }, 20)) << "accepted, never completed";
    EXPECT_FALSE(FCompleted.back().Success);
  }
}

TEST_F(EngineTest, SameDocumentNavigationChangesTheSourceOnly) {
  FServer.Add("/page.html", "<p id=a>a</p>");
  NavigateAndWait(FServer.Url("/page.html"));
  // Drops the entry made by loading /page.html, so that the first one afterwards belongs to
  // pushState.
  FSources.clear();
  Execute("history.pushState({}, '', '/moved.html'); 1");
  ASSERT_TRUE(RunUntil([&] { return !FSources.empty(); }));
  // The server has no /moved.html: pushState changes the address without a request, so the entry
  // must end in " same".
  EXPECT_EQ(FSources.front(), FServer.Url("/moved.html") + " same");
}

TEST_F(EngineTest, PageMessagesArriveOncePerPostWithTextAndSendingFrame) {
  // The frame posts an object and the top page a string, so one load covers both outcomes of
  // TryGetWebMessageAsString as well as both senders.
  FServer.Add("/frame.html", "<script>chrome.webview.postMessage({n: 1, s: 'x'});</script>");
  FServer.Add("/top.html", "<script>chrome.webview.postMessage('JIGIDI_MODE=guest');</script>"
                           "<iframe src='/frame.html'></iframe>");
  NavigateAndWait(FServer.Url("/top.html"));
  // The messages are waited for separately, since the completion of the page says nothing about
  // whether both have arrived.
  ASSERT_TRUE(RunUntil([&] { return FMessages.size() >= 2; }));
  const TMessage* top = nullptr;
  const TMessage* frame = nullptr;
  // Sorts by sender, as the test does not fix which of the two comes first. Whatever does not come
  // from the top page counts as the frame's, and its address is checked below. The pointers refer
  // into FMessages and are good only until it is changed.
  for (const auto& m : FMessages) (m.Source == FServer.Url("/top.html") ? top : frame) = &m;
  ASSERT_NE(top, nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(top->Json, "\"JIGIDI_MODE=guest\"");
  EXPECT_EQ(top->StringResult, S_OK);
  EXPECT_EQ(top->Text, "JIGIDI_MODE=guest");
  EXPECT_EQ(frame->Source, FServer.Url("/frame.html"));
  EXPECT_EQ(frame->Json, "{\"n\":1,\"s\":\"x\"}");
  // An object has no string form here, so the string call fails while the JSON above is still
  // delivered.
  EXPECT_EQ(frame->StringResult, E_INVALIDARG);

  // The page cannot reach the engine's own channel to forge a sender.
  EXPECT_EQ(Execute("typeof (window.webkit && window.webkit.messageHandlers.brisvane)").second, "\"undefined\"");
  // Two posts in a row are two events.
  FMessages.clear();
  // Both posts happen in one script, so they are queued together; merging or swapping them would
  // break the checks by index. The closing 0 gives the script a plain result.
  Execute("chrome.webview.postMessage('one'); chrome.webview.postMessage('two'); 0");
  ASSERT_TRUE(RunUntil([&] { return FMessages.size() >= 2; }));
  EXPECT_EQ(FMessages[0].Text, "one");
  EXPECT_EQ(FMessages[1].Text, "two");

  // Escapes in the JSON come back as the text the page posted, surrogate pairs included.
  FMessages.clear();
  // The C++ literal is unescaped first and the JavaScript one second, so the page posts a quote, a
  // backslash, a line break and the letter U+00E9. The pair d83d de00 combines to 0x10000 + 0x3D *
  // 0x400 + 0x200 = 0x1F600, one character. The d800 before the full stop has no partner and must
  // arrive as the replacement character U+FFFD.
  Execute("chrome.webview.postMessage('q\"b\\\\s\\n\\u00e9 \\ud83d\\ude00 \\ud800.'); 0");
  ASSERT_TRUE(RunUntil([&] { return FMessages.size() >= 1; }));
  EXPECT_EQ(FMessages[0].Text, "q\"b\\s\n\u00e9 \U0001F600 \uFFFD.");
}

TEST_F(EngineTest, AFloodOfPageMessagesIsBoundedAndKeepsItsOrder) {
  FServer.Add("/blank.html", "<p>x</p>");
  NavigateAndWait(FServer.Url("/blank.html"));
  // Posted in one turn of the page: the host cannot take any of them before the last is posted,
  // so all beyond the bound on waiting messages are dropped in the page.
  Execute("for (let i = 0; i < 6000; i++) chrome.webview.postMessage(String(i)); 0");
  // Of the 6000 posts, numbers 0 to 4095 get through and the other 1904 are dropped.
  ASSERT_TRUE(RunUntil([&] { return FMessages.size() >= 4096; }));
  // Nothing more is on its way, and once the host's answers have reached the page a message posted
  // gets through again. Until they have, the page still counts its backlog and drops, so the test
  // posts again every half second until one arrives.
  auto posted = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  // The starting time lies a second back, which is more than the 500 ms interval, so the first
  // pass posts at once. Execute waits in a RunUntil of its own inside this one; a message that
  // arrives during it is seen when the condition is next evaluated.
  ASSERT_TRUE(RunUntil([&] {
    if (!FMessages.empty() && FMessages.back().Text == "after") return true;
    if (std::chrono::steady_clock::now() - posted >= std::chrono::milliseconds(500)) {
      posted = std::chrono::steady_clock::now();
      Execute("chrome.webview.postMessage('after'); 0");
    }
    return false;
  }));
  ASSERT_GT(FMessages.size(), 4096u);
  // ASSERT stops at the first wrong number. If one early message were lost, each later one would
  // be off by one and could fail thousands of times.
  for (std::size_t i = 0; i < 4096; ++i) ASSERT_EQ(FMessages[i].Text, std::to_string(i));
  // More than one "after" may arrive, because a second can be posted before the first is seen. Any
  // number from the flood here would mean that the bound let it through late.
  for (std::size_t i = 4096; i < FMessages.size(); ++i) EXPECT_EQ(FMessages[i].Text, "after") << i;
}

TEST_F(EngineTest, ExecuteScriptReturnsJsonOrAFailure) {
  FServer.Add("/blank.html", "<p>x</p>");
  NavigateAndWait(FServer.Url("/blank.html"));
  // Json is null for the scripts that must fail; for those only the result code is checked, not
  // the text that comes with it. A script that yields undefined is a success whose JSON is null,
  // which must not be mistaken for a failure.
  struct TCase {
    const char* Script;
    bool Succeeds;
    const char* Json;
  } cases[] = {
      {"1 + 1", true, "2"},
      // One key: WebKit's serialisation does not keep a stable key order across evaluations.
      {"({a: [1, 'x', null]})", true, "{\"a\":[1,\"x\",null]}"},
      {"'quote\" \\u00e9'", true, "\"quote\\\" \u00e9\""},
      {"undefined", true, "null"},
      {"throw new Error('boom')", false, nullptr},
      {"this is not javascript", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    const auto result = Execute(c.Script);
    // Only success or failure is compared, so the test does not depend on which failure code a
    // thrown error or a syntax error gives.
    EXPECT_EQ(SUCCEEDED(result.first), c.Succeeds);
    if (c.Json) {
      EXPECT_EQ(result.second, c.Json);
    }
  }
}

// Without a handler the engine adds a last statement of its own to the script; the script must
// still run as written, its top-level declarations included, whatever its last line is.
TEST_F(EngineTest, ExecuteScriptWithoutAHandlerRunsTheScriptAsWritten) {
  FServer.Add("/blank.html", "<p>x</p>");
  NavigateAndWait(FServer.Url("/blank.html"));
  // Check runs after Script and reads back what it left behind. Each script that sets window.ran
  // uses a different value, so one left by an earlier case cannot pass. A statement added on the
  // same line as the comment would be swallowed by it, and a script wrapped in a function or block
  // would hide the let from the next script. After the throw, the check only shows that scripts
  // still run.
  struct TCase {
    const char* Script;
    const char* Check;
    const char* Json;
  } cases[] = {
      {"window.ran = 'plain'", "window.ran", "\"plain\""},
      {"window.ran = 'commented' // the last line is a comment", "window.ran", "\"commented\""},
      {"let kept = 'let'; window.ran = kept;", "kept + ' ' + window.ran", "\"let let\""},
      {"throw new Error('nobody hears this')", "1 + 1", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    // With no handler there is no completion to wait for. The Execute that follows does the
    // waiting, and relies on the two scripts running in the order they were given.
    EXPECT_EQ(FWebView->ExecuteScript(W(c.Script).c_str(), nullptr), S_OK);
    const auto result = Execute(c.Check);
    EXPECT_EQ(result.first, S_OK);
    EXPECT_EQ(result.second, c.Json);
  }
}

TEST_F(EngineTest, DocumentCreatedScriptsRunBeforePageScriptsUntilRemoved) {
  // The inline script runs while the page is being parsed, so it sees window.__early only if the
  // registered script ran before it.
  FServer.Add("/page.html", "<script>chrome.webview.postMessage('page saw ' + window.__early);</script>");
  // An empty id also stands for a completion that has not come, both in the check straight after
  // the call and in the wait.
  std::string id;
  auto onAdded = Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
      [&](HRESULT hr, LPCWSTR scriptId) {
        EXPECT_EQ(hr, S_OK);
        id = U(scriptId);
        return S_OK;
      });
  ASSERT_EQ(FWebView->AddScriptToExecuteOnDocumentCreated(W("window.__early = 'early';").c_str(), onAdded.get()), S_OK);
  EXPECT_TRUE(id.empty()) << "completion ran inside the call";
  ASSERT_TRUE(RunUntil([&] { return !id.empty(); }));
  // The script applies to documents created from now on, so a page has to be loaded after the
  // registration has completed.
  NavigateAndWait(FServer.Url("/page.html"));
  ASSERT_TRUE(RunUntil([&] { return !FMessages.empty(); }));
  EXPECT_EQ(FMessages.back().Text, "page saw early");

  EXPECT_EQ(FWebView->RemoveScriptToExecuteOnDocumentCreated(W(id).c_str()), S_OK);
  // Removing an id that was never given out also reports S_OK, so the result code does not tell
  // whether a script was removed. The second load below does that.
  EXPECT_EQ(FWebView->RemoveScriptToExecuteOnDocumentCreated(W("no such id").c_str()), S_OK);
  // Without this the wait below would end at once on the message from the first load.
  FMessages.clear();
  NavigateAndWait(FServer.Url("/page.html"));
  ASSERT_TRUE(RunUntil([&] { return !FMessages.empty(); }));
  // JavaScript joins a missing property to a string as "undefined", which shows that the removed
  // script no longer ran.
  EXPECT_EQ(FMessages.back().Text, "page saw undefined");
}

TEST_F(EngineTest, KilledWebProcessRaisesProcessFailed) {
  FServer.Add("/page.html", "<p>alive</p>");
  NavigateAndWait(FServer.Url("/page.html"));
  ASSERT_NE(View(), nullptr);
  // Here WebKit ends its own process on request. The recovery test below kills the process from
  // outside instead.
  webkit_web_view_terminate_web_process(View());
  ASSERT_TRUE(RunUntil([&] { return !FProcessFailures.empty(); }));
  // The end of one process must be reported once, not once per signal or per resource it held.
  EXPECT_EQ(FProcessFailures.size(), 1u);
  EXPECT_EQ(FProcessFailures.front(), COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  // The view recovers on the next navigation.
  EXPECT_TRUE(NavigateAndWait(FServer.Url("/page.html")).Success);
}

// Kills this process's web content processes, as a crash or the OOM killer would.
int KillWebProcesses() {
  int killed = 0;
  GDir* dir = g_dir_open("/proc", 0, nullptr);
  // With no /proc the count is 0, which the callers' ASSERT_GT turns into a failed test.
  if (!dir) return 0;
  const std::string parent = std::to_string(getpid());
  while (const char* name = g_dir_read_name(dir)) {
    gchar* stat = nullptr;
    // Only the numeric entries of /proc are processes. One may exit between the listing and the
    // read, so a file that cannot be read is skipped like any other entry.
    if (!g_ascii_isdigit(name[0]) ||
        !g_file_get_contents(("/proc/" + std::string(name) + "/stat").c_str(), &stat, nullptr, nullptr))
      continue;
    // "pid (comm) state ppid ...": the name may hold spaces, so read after its last ')'.
    const std::string text = stat;
    g_free(stat);
    // From "4242 (WebKitWebProces) S 4200 ..." this keeps " S 4200 ...", which gives the state S
    // and the parent 4200. If there is no bracket the fields stay empty and match no parent.
    const auto close = text.rfind(')');
    std::istringstream rest(close == std::string::npos ? "" : text.substr(close + 1));
    std::string state, ppid;
    rest >> state >> ppid;
    // Linux keeps only 15 characters of a process name, so WebKitWebProcess shows up without its
    // last letter. The parent check limits the kill to direct children of this test program and
    // spares other browsers on the machine.
    if (ppid == parent && text.find("(WebKitWebProces") != std::string::npos) {
      kill(static_cast<pid_t>(std::stoi(name)), SIGKILL);
      ++killed;
    }
  }
  g_dir_close(dir);
  return killed;
}

TEST_F(EngineTest, DeadWebProcessLeavesARecoveryPageUnlessTheHostNavigates) {
  FServer.Add("/page.html", "<title>alive</title><p>alive</p>");
  FServer.Add("/elsewhere.html", "<title>elsewhere</title><p>elsewhere</p>");
  // The title tells which page is showing, as the recovery page has one of its own. WebKit returns
  // null before a title is known, and that becomes an empty string. View is asked on each call, so
  // no widget pointer is kept.
  auto title = [this] {
    const char* text = webkit_web_view_get_title(View());
    return std::string(text ? text : "");
  };
  // Counts how often the server was asked for a path. This tells a real reload from a page
  // restored without a request.
  auto requests = [this](const std::string& path) {
    const auto all = FServer.Requests();
    return std::count(all.begin(), all.end(), path);
  };
  NavigateAndWait(FServer.Url("/page.html"));
  // The title may come after the completion. Waiting for it also makes sure that the later change
  // to the recovery title is a change.
  ASSERT_TRUE(RunUntil([&] { return title() == "alive"; }));
  // The number of completions before the kill. The recovery page must leave it unchanged, and the
  // reload must raise it.
  const std::size_t completions = FCompleted.size();
  ASSERT_GT(KillWebProcesses(), 0);
  ASSERT_TRUE(RunUntil([&] { return title() == "Page stopped working"; }));
  EXPECT_EQ(FProcessFailures.size(), 1u);
  EXPECT_EQ(FCompleted.size(), completions) << "the recovery page is no navigation of its own";
  LPWSTR source = nullptr;
  // The recovery page must not replace the source: the host still sees the address of the page
  // that was lost, and Reload depends on it.
  ASSERT_EQ(FWebView->get_Source(&source), S_OK);
  EXPECT_EQ(Take(source), FServer.Url("/page.html"));

  // Reload loads the lost page afresh.
  ASSERT_EQ(FWebView->Reload(), S_OK);
  ASSERT_TRUE(RunUntil([&] { return title() == "alive"; }));
  // One request from the first load and one from the reload.
  EXPECT_EQ(requests("/page.html"), 2);
  ASSERT_TRUE(RunUntil([&] { return FCompleted.size() > completions; }));
  EXPECT_TRUE(FCompleted.back().Success);

  // A host that navigates from its ProcessFailed handler gets its page, not ours.
  EventRegistrationToken token{};
  // This handler is added to the one from Subscribe, which goes on recording. It navigates while
  // the event is still being raised, so the engine has to notice the new navigation before it puts
  // up its recovery page.
  FWebView->add_ProcessFailed(
      Handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>(
          [this](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs*) {
            return sender->Navigate(W(FServer.Url("/elsewhere.html")).c_str());
          })
          .get(),
      &token);
  // Taken before the second kill, so that the comparison at the end finds any error page started
  // after it.
  const auto errorPages = std::count(FContentLoadingErrorPage.begin(), FContentLoadingErrorPage.end(), true);
  ASSERT_GT(KillWebProcesses(), 0);
  ASSERT_TRUE(RunUntil([&] { return title() == "elsewhere"; }));
  bool settled = false;  // a recovery page started anyway would be up by then
  // Returning G_SOURCE_REMOVE makes the timer fire once. It writes through a pointer to a local
  // variable, so the test must stay in this function until it has fired, which the next wait does.
  g_timeout_add(1000, [](gpointer flag) { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; }, &settled);
  RunUntil([&] { return settled; });
  EXPECT_EQ(title(), "elsewhere");
  EXPECT_EQ(std::count(FContentLoadingErrorPage.begin(), FContentLoadingErrorPage.end(), true), errorPages);
}

TEST_F(EngineTest, HostAnswersScriptDialogsWhenDefaultDialogsAreOff) {
  ComPtr<ICoreWebView2Settings> settings;
  ASSERT_EQ(FWebView->get_Settings(settings.put()), S_OK);
  // With the default dialogs off, confirm and prompt go to the ScriptDialogOpening handler instead
  // of opening a window that nobody would answer here.
  ASSERT_EQ(settings->put_AreDefaultScriptDialogsEnabled(FALSE), S_OK);
  std::vector<std::string> asked;
  // The deferral and the event arguments are kept outside the handler, because the third dialog is
  // answered after the handler has returned.
  ComPtr<ICoreWebView2Deferral> deferral;
  ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs> deferredArgs;
  EventRegistrationToken token{};
  ASSERT_EQ(FWebView->add_ScriptDialogOpening(
                Handler<ICoreWebView2ScriptDialogOpeningEventHandler, ICoreWebView2*,
                        ICoreWebView2ScriptDialogOpeningEventArgs*>(
                    [&](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
                      LPWSTR message = nullptr;
                      args->get_Message(&message);
                      asked.push_back(Take(message));
                      if (asked.back() == "later?") {  // answered after the event, from the loop
                        deferredArgs = ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs>(args);
                        // Returns with the dialog still open. The deferral keeps the page waiting
                        // until Complete is called on it.
                        return args->GetDeferral(deferral.put());
                      }
                      args->put_ResultText(W("from the host").c_str());
                      args->Accept();
                      return S_OK;
                    })
                    .get(),
                &token),
            S_OK);
  // The three calls block the page one after another and the message is posted only when all have
  // answers, so its array holds the three results in order.
  FServer.Add("/ask.html",
              "<script>chrome.webview.postMessage([confirm('sure?'), prompt('row?', 'x'), prompt('later?', 'y')]);"
              "</script>");
  FMessages.clear();
  // NavigateAndWait would not do here: the script blocks while the page loads, so the load cannot
  // finish until the deferred answer below is given.
  ASSERT_EQ(FWebView->Navigate(W(FServer.Url("/ask.html")).c_str()), S_OK);
  ASSERT_TRUE(RunUntil([&] { return deferral.get() != nullptr; }));
  EXPECT_TRUE(FMessages.empty()) << "the page waits for the deferred answer";
  // The text and the acceptance are set first, since Complete lets the page go on with whatever
  // answer has been given by then.
  deferredArgs->put_ResultText(W("decided later").c_str());
  deferredArgs->Accept();
  ASSERT_EQ(deferral->Complete(), S_OK);
  ASSERT_TRUE(RunUntil([&] { return !FMessages.empty(); }));
  // Accepting the confirm gives true, and the result text set for it has no effect. Each prompt
  // returns the host's text instead of its default, x or y.
  EXPECT_EQ(FMessages.back().Json, "[true,\"from the host\",\"decided later\"]");
  EXPECT_EQ(asked, (std::vector<std::string>{"sure?", "row?", "later?"}));
}

TEST_F(EngineTest, BoundsAndVisibilityPlaceTheViewInTheFixed) {
  ASSERT_NE(View(), nullptr);
  // RECT holds edges, not a size: the width is 330 - 10 = 320 and the height 260 - 20 = 240.
  ASSERT_EQ(FController->put_Bounds(RECT{10, 20, 330, 260}), S_OK);
  // Starts at -1, a value none of the checks expects, so a property that was not filled in cannot
  // pass.
  int x = -1, y = -1, width = -1, height = -1;
  gtk_container_child_get(GTK_CONTAINER(FFixed), GTK_WIDGET(View()), "x", &x, "y", &y, nullptr);
  // Reads the size the engine asked for, which is set at once. The size actually allocated would
  // depend on a later layout pass.
  gtk_widget_get_size_request(GTK_WIDGET(View()), &width, &height);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  RECT bounds{};
  ASSERT_EQ(FController->get_Bounds(&bounds), S_OK);
  EXPECT_EQ(bounds.right, 330);

  ASSERT_EQ(FController->put_IsVisible(FALSE), S_OK);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(View())));
  ASSERT_EQ(FController->put_IsVisible(TRUE), S_OK);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(View())));
}

TEST_F(EngineTest, AcceleratorKeysReachTheHostFirstWithWindowsKeyData) {
  ASSERT_NE(View(), nullptr);
  struct TSeen {
    COREWEBVIEW2_KEY_EVENT_KIND Kind;
    UINT Key;
    INT LParam;
  };
  std::vector<TSeen> seen;
  EventRegistrationToken token{};
  ASSERT_EQ(FController->add_AcceleratorKeyPressed(
                Handler<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                        ICoreWebView2AcceleratorKeyPressedEventArgs*>(
                    [&](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                      TSeen s{};
                      args->get_KeyEventKind(&s.Kind);
                      args->get_VirtualKey(&s.Key);
                      args->get_KeyEventLParam(&s.LParam);
                      seen.push_back(s);
                      if (s.Key == 0x74) args->put_Handled(TRUE);  // F5 is the host's
                      return S_OK;
                    })
                    .get(),
                &token),
            S_OK);

  // Emits the key signal directly on the WebKit view, so the test needs neither keyboard focus nor
  // a real key press. The return value is what the signal's handlers reported: true if one of them
  // stopped the key.
  auto send = [&](GdkEventType type, guint keyval, GdkModifierType state) {
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // Looks up a hardware key code in the current keymap, because a real event carries one and the
    // scan code checked below has to come from the event. A key the layout lacks gets code 0.
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count);
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free releases the event's window, so the event needs a reference of its own.
    // Without it the view's window would lose one with each key sent.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(View()))));
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
    g_free(keys);
    gboolean handled = FALSE;
    g_signal_emit_by_name(View(), type == GDK_KEY_PRESS ? "key-press-event" : "key-release-event", event, &handled);
    gdk_event_free(event);
    return handled != FALSE;
  };

  // A handled key stops the emission before WebKit's own handler sees it.
  EXPECT_TRUE(send(GDK_KEY_PRESS, GDK_KEY_F5, static_cast<GdkModifierType>(0)));
  EXPECT_TRUE(send(GDK_KEY_RELEASE, GDK_KEY_F5, static_cast<GdkModifierType>(0)));
  // Only the host's list matters for these two, so the return values are ignored. Ctrl+A is
  // reported to the host and the plain x is not, which makes three entries: F5 down, F5 up and
  // Ctrl+A.
  send(GDK_KEY_PRESS, GDK_KEY_a, GDK_CONTROL_MASK);
  send(GDK_KEY_PRESS, GDK_KEY_x, static_cast<GdkModifierType>(0));  // types a character: the page's
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].Kind, COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN);
  EXPECT_EQ(seen[0].Key, 0x74u);
  EXPECT_EQ((static_cast<unsigned>(seen[0].LParam) >> 16) & 0xFF, 0x3Fu);  // F5's scan code
  // Bit 31 is the transition flag of the Windows key data, and it is 0 while a key goes down.
  EXPECT_EQ(static_cast<unsigned>(seen[0].LParam) >> 31, 0u);
  EXPECT_EQ(seen[1].Kind, COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP);
  // For a key going up, bit 30 (the key was down before) and bit 31 (it is being released) are
  // both set, so the top two bits read as 3.
  EXPECT_EQ(static_cast<unsigned>(seen[1].LParam) >> 30, 3u);
  // The virtual key of a letter is its capital, although the event was sent with the lower-case a.
  EXPECT_EQ(seen[2].Key, static_cast<UINT>('A'));
  EXPECT_EQ(FController->remove_AcceleratorKeyPressed(token), S_OK);
  EXPECT_EQ(FController->remove_AcceleratorKeyPressed(token), S_OK);  // twice is harmless
}

TEST_F(EngineTest, ClosedWebViewRefusesWorkAndLeavesTheParent) {
  // TearDown closes the same controller again, so Close has to accept being called more than once;
  // the last check here covers that as well.
  ASSERT_EQ(FController->Close(), S_OK);
  // Closing takes the WebKit view out of the GtkFixed, so the host's window is left without a dead
  // child.
  EXPECT_EQ(View(), nullptr);
  EXPECT_EQ(FWebView->Navigate(W("http://127.0.0.1/").c_str()), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
  ICoreWebView2* again = nullptr;
  EXPECT_EQ(FController->get_CoreWebView2(&again), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
  // A refused call must not hand out a pointer, as a caller that looks only at the pointer would
  // go on to use it.
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(FController->Close(), S_OK);
}

TEST_F(EngineTest, QueryInterfaceAnswersTheWebViewChainOnly) {
  EXPECT_TRUE(FWebView.query<ICoreWebView2_4>());
  EXPECT_TRUE(FWebView.query<ICoreWebView2_2>());
  // Each numbered interface extends the one before it, so answering for ICoreWebView2_5 would
  // promise methods beyond those of ICoreWebView2_4. A host finds out what it can use by asking,
  // and has to get a null pointer here.
  EXPECT_FALSE(FWebView.query<ICoreWebView2_5>());
  EXPECT_FALSE(FWebView.query<ICoreWebView2Controller>());
  ComPtr<ICoreWebView2Settings> settings;
  ASSERT_EQ(FWebView->get_Settings(settings.put()), S_OK);
  // Starts as FALSE so that the TRUE must come from the engine. It is still TRUE when the error
  // page setting is read, so the FALSE must come from there too.
  BOOL enabled = FALSE;
  EXPECT_EQ(settings->get_IsScriptEnabled(&enabled), S_OK);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(settings->put_IsBuiltInErrorPageEnabled(FALSE), S_OK);
  EXPECT_EQ(settings->get_IsBuiltInErrorPageEnabled(&enabled), S_OK);
  EXPECT_FALSE(enabled);
}

// Works on the loader alone, with no window or controller, as the folder is dealt with when the
// environment is made.
TEST(EngineEnvironment, UserDataFolderProblemsAreReportedNotFatal) {
  const std::string base = NewTempFolder();
  const std::string file = base + "/plain-file";
  g_file_set_contents(file.c_str(), "x", 1, nullptr);
  struct TCase {
    std::string Folder;
    HRESULT Expected;
  } cases[] = {
      {file, E_ACCESSDENIED},                       // a file where the folder should be
      {base + "/nested/deeper", S_OK},              // created with its parents
      {base + "/odd name \xE2\x98\x83", S_OK},      // non-ASCII
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder);
    // The same pending value the fixture uses. None of the cases expects it, so it marks a
    // completion that has not come.
    HRESULT result = static_cast<HRESULT>(0x8000000Au);
    auto onEnvironment = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                 ICoreWebView2Environment*>([&](HRESULT hr, ICoreWebView2Environment*) {
      result = hr;
      return S_OK;
    });
    // The call returns S_OK even for the folder that cannot be used; the failure arrives through
    // the completion.
    ASSERT_EQ(Loader().CreateWithOptions(nullptr, W(c.Folder).c_str(), nullptr, onEnvironment.get()), S_OK);
    ASSERT_TRUE(RunUntil([&] { return result != static_cast<HRESULT>(0x8000000Au); }));
    EXPECT_EQ(result, c.Expected);
    if (c.Expected == S_OK) {
      // The nested case starts with neither of its two levels present, so success without a folder
      // on disk would be noticed here.
      EXPECT_TRUE(g_file_test(c.Folder.c_str(), G_FILE_TEST_IS_DIR));
    }
  }
  // With no handler there is nowhere to deliver a result, so the call itself has to fail.
  EXPECT_EQ(Loader().CreateWithOptions(nullptr, nullptr, nullptr, nullptr), E_POINTER);
}

TEST(EngineEnvironment, ControllerHostsItselfInAFixedNotYetShown) {
  TPageServer server;
  server.Add("/page.html", "<title>shown later</title>");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  // Guards the premise of the test: nothing has shown the window, so the GtkFixed has no GDK
  // window yet when the controller is made in it.
  ASSERT_FALSE(gtk_widget_get_realized(fixed));

  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  // Declared before the environment handler because that one passes it on. Both must stay alive
  // until the controller has arrived.
  auto onController = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                              ICoreWebView2Controller*>([&](HRESULT hr, ICoreWebView2Controller* c) {
    EXPECT_EQ(hr, S_OK);
    controller = ComPtr<ICoreWebView2Controller>(c);
    return S_OK;
  });
  auto onEnvironment = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                               ICoreWebView2Environment*>([&](HRESULT hr, ICoreWebView2Environment* env) {
    EXPECT_EQ(hr, S_OK);
    environment = ComPtr<ICoreWebView2Environment>(env);
    // Starts the controller from inside the environment's completion, where the fixture waits for
    // the one before starting the other. If no environment came there is nothing to start, and the
    // wait below reports it.
    return env ? env->CreateCoreWebView2Controller(reinterpret_cast<HWND>(fixed), onController.get()) : S_OK;
  });
  ASSERT_EQ(Loader().CreateWithOptions(nullptr, W(NewTempFolder()).c_str(), nullptr, onEnvironment.get()), S_OK);
  ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(controller); }));
  ComPtr<ICoreWebView2> webView;
  ASSERT_EQ(controller->get_CoreWebView2(webView.put()), S_OK);
  bool completed = false;
  EventRegistrationToken token{};
  webView->add_NavigationCompleted(
      Handler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>(
          [&](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
            completed = true;
            return S_OK;
          })
          .get(),
      &token);
  // Navigates while the window is still hidden and shows it only afterwards, so the load must
  // survive the view being realized in between.
  ASSERT_EQ(webView->Navigate(W(server.Url("/page.html")).c_str()), S_OK);
  gtk_widget_show_all(window);
  ASSERT_TRUE(RunUntil([&] { return completed; }));
  // The title may be announced just after the load finishes.
  std::string title;
  EXPECT_TRUE(RunUntil([&] {
    LPWSTR text = nullptr;
    // A failing call ends the wait instead of repeating until the timeout. The title is then still
    // empty, and the comparison below fails.
    if (FAILED(webView->get_DocumentTitle(&text))) return true;
    title = Take(text);
    return !title.empty();
  }));
  EXPECT_EQ(title, "shown later");
  // Closes before destroying the window, in the same order as the fixture's TearDown.
  controller->Close();
  gtk_widget_destroy(window);
}

TEST(EngineLoader, ComparesVersionsAndReportsItsOwn) {
  ASSERT_NE(Loader().Compare, nullptr);
  struct TCase {
    const char* A;
    const char* B;
    HRESULT Hr;
    int Result;
  } cases[] = {
      {"117.0.2045.28", "117.0.2045.28", S_OK, 0},
      {"117.0.2045.28", "118.0.1.1", S_OK, -1},
      {"2.50.6", "2.9", S_OK, 1},
      {"1.2", "1.2.0.0", S_OK, 0},
      {"120.0.1 beta", "120.0.1", S_OK, 0},
      {"abc", "1.0", E_INVALIDARG, 0},
      {"", "1.0", E_INVALIDARG, 0},
      {"1.0.0.0.0", "1.0", E_INVALIDARG, 0},  // as the Windows loader: at most four numbers
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.A) + " vs " + c.B);
    // 7 is not a result a comparison gives, so a call that reports S_OK without writing its result
    // fails the check.
    int result = 7;
    EXPECT_EQ(Loader().Compare(W(c.A).c_str(), W(c.B).c_str(), &result), c.Hr);
    if (c.Hr == S_OK) {
      EXPECT_EQ(result, c.Result);
    }
  }
  EXPECT_EQ(Loader().Compare(u"1.0", u"1.0", nullptr), E_INVALIDARG);
  LPWSTR version = nullptr;
  ASSERT_EQ(Loader().Version(nullptr, &version), S_OK);
  // Copies the text before the pointer goes to Take, as the comparison further down needs it
  // again.
  const std::u16string own(version);
  EXPECT_EQ(Take(version), std::to_string(webkit_get_major_version()) + "." +
                               std::to_string(webkit_get_minor_version()) + "." +
                               std::to_string(webkit_get_micro_version()));
  // What it reports is a version that it compares.
  int result = 7;
  EXPECT_EQ(Loader().Compare(own.c_str(), u"2.0", &result), S_OK);
  // The engine's own version is a WebKitGTK one, which is above 2.0, so the first argument must
  // come out as the greater.
  EXPECT_EQ(result, 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Keep WebKit's per-user files inside a scratch folder.
  const std::string home = NewTempFolder();
  // These must be set before GTK or WebKit first asks for the folders, because GLib looks them up
  // once and keeps the answer. TRUE overwrites values from the user's session, so a test run does
  // not touch the real profile.
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    const std::string path = home + "/" + name;
    g_mkdir_with_parents(path.c_str(), 0700);
    g_setenv(name, path.c_str(), TRUE);
  }
  // GTK takes its own options out of argc and argv first, and GoogleTest then parses what is left.
  // The tests make widgets, which needs GTK initialised before any of them runs.
  gtk_init(&argc, &argv);
  ::testing::InitGoogleTest(&argc, argv);
  // The download test below main runs too, as TEST_F registers its test during static
  // initialisation, before main starts.
  return RUN_ALL_TESTS();
}

// Downloads land in the user's download folder under a name of their own; DownloadStarting sees
// that name and may cancel, which leaves nothing behind.
TEST_F(EngineTest, DownloadsAreSavedBesideExistingFilesOrCancelledWithoutATrace) {
  // The user's download folder is named by user-dirs.dirs in the configuration folder, so the test
  // points XDG_CONFIG_HOME at a folder with a file of its own. The web view already exists by
  // then, so the engine has to look the folder up when a download starts.
  const std::string config = NewTempFolder();
  const std::string folder = NewTempFolder();
  g_setenv("XDG_CONFIG_HOME", config.c_str(), TRUE);
  ASSERT_TRUE(g_file_set_contents((config + "/user-dirs.dirs").c_str(),
                                  ("XDG_DOWNLOAD_DIR=\"" + folder + "\"\n").c_str(), -1, nullptr));
  // Takes the name the server will suggest, so a download that overwrote it would show up as lost
  // "mine" content.
  ASSERT_TRUE(g_file_set_contents((folder + "/blob.bin").c_str(), "mine", -1, nullptr));

  struct TCase {
    bool Cancel;
    // Sorted by name: the space in "blob (1).bin" comes before the dot in "blob.bin".
    std::vector<std::string> Files;  // the folder afterwards, as name=content
  } cases[] = {
      {true, {"blob.bin=mine"}},
      {false, {"blob (1).bin=payload", "blob.bin=mine"}},
  };
  // The attachment header makes the engine download the reply instead of showing it.
  FServer.Add("/blob.bin", "payload", 200, "application/zip",
              "Content-Disposition: attachment; filename=\"blob.bin\"\r\n");
  auto webView4 = FWebView.query<ICoreWebView2_4>();
  ASSERT_TRUE(webView4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Cancel ? "cancelled" : "saved");
    std::string offered;
    // Kept after the handler returns, since the state of the download is polled through it.
    ComPtr<ICoreWebView2DownloadOperation> operation;
    EventRegistrationToken token{};
    webView4->add_DownloadStarting(
        Handler<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*>(
            [&](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
              LPWSTR path = nullptr;
              args->get_ResultFilePath(&path);
              offered = Take(path);
              args->get_DownloadOperation(operation.put());
              if (c.Cancel) args->put_Cancel(TRUE);
              return S_OK;
            })
            .get(),
        &token);
    // The test waits for the download and not for a completion, so it does not use
    // NavigateAndWait.
    FWebView->Navigate(W(FServer.Url("/blob.bin")).c_str());
    ASSERT_TRUE(RunUntil([&] { return operation != nullptr; }));
    // The free name is offered in both cases, so it is chosen before the host decides whether to
    // cancel.
    EXPECT_EQ(offered, folder + "/blob (1).bin");
    // Waits for the download to leave the in-progress state, whether it finished or was cancelled.
    // Listing the folder earlier could find a partial file.
    ASSERT_TRUE(RunUntil([&] {
      COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
      operation->get_State(&state);
      return state != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    }));
    std::vector<std::string> files;
    GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
    // If the folder cannot be opened the loop does not run, and the empty list fails the
    // comparison. Each entry carries its content, so a leftover or a changed file shows as well as
    // a missing one.
    while (const char* name = dir ? g_dir_read_name(dir) : nullptr) {
      gchar* content = nullptr;
      g_file_get_contents((folder + "/" + name).c_str(), &content, nullptr, nullptr);
      files.push_back(std::string(name) + "=" + (content ? content : ""));
      g_free(content);
    }
    if (dir) g_dir_close(dir);
    // A directory listing comes in no fixed order, so it is sorted to match the expected lists.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.Files);
    // Frees the name again so that each case starts with blob.bin alone. After the cancelled
    // download there is nothing to remove, and the result is ignored.
    g_unlink((folder + "/blob (1).bin").c_str());
    // The handler refers to variables of this pass of the loop, so it has to be gone before the
    // next download starts.
    webView4->remove_DownloadStarting(token);
  }
  g_unsetenv("XDG_CONFIG_HOME");
}
