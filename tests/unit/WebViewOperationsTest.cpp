// The browser control's operations against the scriptable engine: navigation before and after
// creation, scripts, the shown address, bounds, visibility, the pass-throughs to the runtime, the
// settings properties, DevTools-protocol subscriptions and closing the browser process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "FramelessForm.h"
#include "fake/FakeEngine.h"
#include "platform/Forms.h"
#include "webhost/FileStream.h"
#include "webhost/WebViewControl.h"

using fake::Event;
using fake::FakeRuntime;
using webhost::EWebViewError;
using webhost::TBrowserControlState;
using webhost::TCustomWebViewControl;
using webhost::TWebViewControl;

namespace {

// Goes through platform::String because the decoder returns that type, then copies it element by
// element by iterator range, so embedded control characters and non-ASCII text reach the control
// as they stand.
WString W(const std::string& utf8) {
  const platform::String text = platform::FromUtf8(utf8);
  return WString(text.begin(), text.end());
}

// The inverse of W. Passing pointer and size takes the length from the string itself, so nothing
// depends on a terminator.
std::string Utf8(const WString& text) { return platform::ToUtf8(platform::StringView(text.data(), text.size())); }

// Exposes the system command the form passes down to its children.
class TTestControl : public TWebViewControl {
 public:
  using TWebViewControl::TWebViewControl;
  using TCustomWebViewControl::SysCommand;
};

// A form holding one control, as the main window does; created only when a test says so.
struct Host {
  // Members are initialized in declaration order: the fake runtime exists before the form and
  // control do, and the control's initializer can use the finished form pointer.
  FakeRuntime runtime;
  platform::TForm* form = new TFramelessForm(nullptr);
  // Built with the form as its constructor argument and never deleted here; the destructor frees
  // the form alone, so tests must not free the control themselves.
  TTestControl* control = new TTestControl(form);
  std::vector<std::string> messageBoxes;

  // The handler captures `this`, which is why copying is deleted below and why the destructor has
  // to uninstall it. Tests that expect an error report read it from messageBoxes instead of facing
  // a dialog.
  explicit Host(int width = 800, int height = 600) {
    platform::SetMessageBoxHandler([this](platform::TWinControl*, const platform::String& text,
                                          const platform::String&, unsigned) {
      messageBoxes.push_back(platform::ToUtf8(text));
      return 1;
    });
    // The form gets its size before the control is parented and aligned, so the control fills a
    // client area of exactly width by height. The bounds tests rely on that, expecting 800 by 600
    // by default.
    form->SetBounds(0, 0, width, height);
    control->SetParent(form);
    control->SetAlign(platform::TAlign::alClient);
  }
  ~Host() {
    // The form goes first, while the handler is still installed, so a message raised during
    // teardown is still captured. Only then is the handler dropped, before its captured pointer
    // dangles.
    platform::FreeComponent(form);
    platform::SetMessageBoxHandler({});
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  void Create() {
    // CreateWebView only starts the work. The fake runtime queues its completions, and RunPending
    // delivers them, so without the second call the state would stay at Creating.
    control->CreateWebView();
    runtime.RunPending();
    // A failed ASSERT returns from this helper only, not from the test that called it, so that
    // test carries on with its next statement.
    ASSERT_EQ(control->BrowserControlState(), TBrowserControlState::Created);
  }
};

// A folder of its own under the system's temporary folder, removed afterwards.
struct TempFolder {
  std::filesystem::path path;
  // The name joins the process id and the running test's name, so parallel processes and different
  // tests do not share a folder. It needs a running test, because current_test_info() is null
  // outside one, and two instances in one test would share the same path.
  TempFolder() {
    path = std::filesystem::temp_directory_path() /
           ("brisvane-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    // A leftover folder under the same name, for example from an earlier process with the same id,
    // is emptied so the test starts without old files.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    // The error_code overload keeps the destructor from throwing when something cannot be removed,
    // such as a file still open on Windows.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  WString File(const std::string& name) const { return W((path / name).string()); }
};

// Binary mode keeps line endings as written. A file that cannot be opened yields an empty string,
// the same as an empty file.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- Navigate and ExecuteScript

TEST(WebViewNavigate, BeforeCreationStartsItKeepsTheLastNonBlankUrlAndReturnsFalse) {
  Host host;
  EXPECT_FALSE(host.control->Navigate(W("http://first/")));
  // Navigate itself started the creation, and it stays unfinished because the runtime's queue has
  // not been run yet.
  EXPECT_EQ(host.control->BrowserControlState(), TBrowserControlState::Creating);
  EXPECT_EQ(host.runtime.EnvironmentRequests.size(), 1u);

  // Later calls while creating only replace the stored URL; blank ones leave it.
  for (const char* blank : {"", " ", "\t\r\n", "\x01 \x1f \x20"}) {
    SCOPED_TRACE(testing::PrintToString(blank));
    EXPECT_FALSE(host.control->Navigate(W(blank)));
  }
  EXPECT_FALSE(host.control->Navigate(W("  http://padded/  ")));
  EXPECT_FALSE(host.control->Navigate(W("")));
  EXPECT_EQ(host.runtime.EnvironmentRequests.size(), 1u) << "one creation only";
  EXPECT_EQ(host.runtime.CountPrefix("Navigate("), 0) << "nothing reaches a runtime that has no web view";

  host.runtime.RunPending();
  EXPECT_EQ(host.runtime.CountPrefix("Navigate("), 1);
  EXPECT_EQ(host.runtime.Count("Navigate(  http://padded/  )"), 1) << "stored untrimmed";
}

TEST(WebViewNavigate, AfterAFailedCreationStoresTheUrlWithoutStartingOver) {
  Host host;
  host.control->SetOnCreateWebViewCompleted([](TCustomWebViewControl*, HRESULT) {});
  // Set before CreateWebView, though it takes effect only when RunPending delivers the
  // environment's completion; the request itself is accepted.
  host.runtime.EnvironmentCompletedResult = E_FAIL;
  host.control->CreateWebView();
  host.runtime.RunPending();
  ASSERT_EQ(host.control->BrowserControlState(), TBrowserControlState::Failed);
  // False means only that nothing was navigated now. The URL is kept all the same, as the second
  // creation below shows.
  EXPECT_FALSE(host.control->Navigate(W("http://later/")));
  EXPECT_EQ(host.runtime.EnvironmentRequests.size(), 1u) << "only from None does Navigate start creation";

  // Failed is not a final state: an explicit CreateWebView starts over, whereas Navigate does not.
  host.runtime.EnvironmentCompletedResult = S_OK;
  host.control->CreateWebView();
  host.runtime.RunPending();
  EXPECT_EQ(host.runtime.Count("Navigate(http://later/)"), 1) << "the stored URL is loaded by the next creation";
}

TEST(WebViewNavigate, WithAWebViewPassesTheUrlUnchangedAndReportsRefusal) {
  Host host;
  host.Create();
  // The blank check guards only the stored URL. Once a web view exists the text goes straight
  // through, and the runtime decides whether it is acceptable.
  EXPECT_TRUE(host.control->Navigate(W("   ")));
  EXPECT_EQ(host.runtime.Count("Navigate(   )"), 1) << "a blank URL reaches the runtime as given";
  EXPECT_TRUE(host.control->Navigate(W(" http://a/ ")));
  EXPECT_EQ(host.runtime.Count("Navigate( http://a/ )"), 1);

  // The runtime's immediate answer decides both the return value and LastErrorCode; no completion
  // has to be run for either.
  host.runtime.NavigateResult = E_INVALIDARG;
  EXPECT_FALSE(host.control->Navigate(W("bad")));
  EXPECT_EQ(host.control->LastErrorCode(), E_INVALIDARG);
}

TEST(WebViewExecuteScript, WithoutAWebViewNothingHappens) {
  Host host;
  int raised = 0;
  host.control->SetOnExecuteScript([&](TCustomWebViewControl*, HRESULT, const WString&) { ++raised; });
  // Unlike a URL given to Navigate, a script given too early is dropped, not stored for later.
  host.control->ExecuteScript(W("1+1"));
  host.runtime.RunPending();
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(host.runtime.CountPrefix("ExecuteScript("), 0);
  EXPECT_EQ(host.control->BrowserControlState(), TBrowserControlState::None) << "scripts do not start creation";
}

TEST(WebViewExecuteScript, ResultAndJsonArriveLaterInOnExecuteScript) {
  Host host;
  host.Create();
  std::vector<std::pair<HRESULT, std::string>> results;
  host.control->SetOnExecuteScript([&](TCustomWebViewControl* sender, HRESULT result, const WString& json) {
    EXPECT_EQ(sender, host.control);
    results.emplace_back(result, Utf8(json));
  });

  // The two bytes C3 A9 are one accented letter in UTF-8. Having them in both the script and the
  // result checks the text conversion in each direction.
  host.runtime.ExecuteScriptResultJson = "{\"sum\":2,\"name\":\"\xC3\xA9\"}";
  host.control->ExecuteScript(W("({sum: 1 + 1, name: '\xC3\xA9'})"));
  EXPECT_TRUE(results.empty()) << "the result comes from the runtime's loop, not from inside the call";
  host.runtime.RunPending();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], std::make_pair(S_OK, std::string("{\"sum\":2,\"name\":\"\xC3\xA9\"}")));

  // A script that throws arrives as a failing result.
  host.runtime.ExecuteScriptCompletedResult = E_FAIL;
  host.runtime.ExecuteScriptResultJson = "null";
  host.control->ExecuteScript(W("throw 1"));
  host.runtime.RunPending();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].first, E_FAIL);
  // The callback still returns S_OK to the runtime: a failing script is news for the event
  // handler, not a failure of the callback.
  EXPECT_EQ(host.runtime.CompletionReturns.back(), S_OK);

  // A refused call leaves no trace.
  host.control->Navigate(W("http://a/"));
  // This is the immediate result of the call, while ExecuteScriptCompletedResult above arrives
  // later through the queue. A refusal here means no completion follows, so the count stays at
  // two.
  host.runtime.ExecuteScriptResult = E_ACCESSDENIED;
  host.control->ExecuteScript(W("1"));
  host.runtime.RunPending();
  EXPECT_EQ(results.size(), 2u);
  // The Navigate just before left S_OK as the last result. Seeing it unchanged shows that
  // ExecuteScript, unlike Navigate, does not record a refusal.
  EXPECT_EQ(host.control->LastErrorCode(), S_OK);
}

// --- LocationURL

TEST(WebViewLocationUrl, IsEmptyForAboutBlankInAnyCaseAndWithoutAWebView) {
  Host none;
  EXPECT_EQ(none.control->LocationURL(), WString());

  struct Case {
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"about:blank", ""},         {"ABOUT:BLANK", ""},
      {"About:Blank", ""},         {"http://a/b?c#d", "http://a/b?c#d"},
      {"about:blank#x", "about:blank#x"}, {"about:blanket", "about:blanket"},
      {"", ""},
  };
  Host host;
  host.Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The fake's address is set directly, so the reading side is tested without going through
    // Navigate.
    host.runtime.WebView()->Source = c.source;
    // Only the whole string about:blank is hidden, whatever its case. A fragment or a longer word,
    // as in about:blank#x and about:blanket, makes it an ordinary address.
    EXPECT_EQ(Utf8(host.control->LocationURL()), c.expected);
  }
  // A failed read gives the same empty string as a blank page, so callers can tell the two apart
  // only by LastErrorCode.
  host.runtime.GetSourceResult = E_OUTOFMEMORY;
  EXPECT_EQ(host.control->LocationURL(), WString());
  EXPECT_EQ(host.control->LastErrorCode(), E_OUTOFMEMORY);
}

// --- Bounds and visibility

TEST(WebViewBounds, FollowSizeRatioWithTruncationOnCreationResizeAndWrite) {
  struct Case {
    int width, height;
    double ratio;
    const char* bounds;
  };
  const Case cases[] = {
      {800, 600, 1.0, "put_Bounds(0,0,800,600)"},
      {800, 600, 0.5, "put_Bounds(0,0,400,300)"},
      {801, 601, 0.5, "put_Bounds(0,0,400,300)"},
      {801, 601, 1.0, "put_Bounds(0,0,801,601)"},
      {7, 3, 0.5, "put_Bounds(0,0,3,1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bounds);
    // A fresh form per case, because its size is the input and the control fills it.
    Host host(c.width, c.height);
    host.Create();
    // Creation has already set bounds once. Clearing the log leaves only what the ratio write
    // causes.
    host.runtime.Calls.clear();
    // Each side is multiplied and then cut to a whole number: 801 by 601 at 0.5 gives 400.5 by
    // 300.5, hence 400 by 300, and 7 by 3 gives 3.5 by 1.5, hence 3 by 1.
    host.control->SetSizeRatio(c.ratio);
    EXPECT_EQ(host.runtime.Calls, std::vector<std::string>{c.bounds}) << "writing SizeRatio applies it";

    // A resize keeps the ratio.
    host.runtime.Calls.clear();
    host.form->SetBounds(0, 0, c.width * 2, c.height * 2);
    // The new bounds come from the control's new size, not from the previous bounds. At 0.5 a form
    // grown from 7 by 3 to 14 by 6 gives 7 by 3, whereas doubling the old 3 by 1 would give 6 by
    // 2.
    EXPECT_EQ(host.runtime.Count("put_Bounds(0,0," + std::to_string(static_cast<int>(c.width * 2 * c.ratio)) + "," +
                                 std::to_string(static_cast<int>(c.height * 2 * c.ratio)) + ")"),
              1);
  }
}

TEST(WebViewBounds, RatioWrittenBeforeCreationIsReplacedByTheFullArea) {
  Host host;
  host.control->SetSizeRatio(0.5);
  EXPECT_EQ(host.runtime.CountPrefix("put_Bounds"), 0) << "nothing to size without a controller";
  host.Create();
  // Creation puts the ratio back to 1.0, so a caller who wants another ratio has to write it after
  // creation has completed.
  EXPECT_DOUBLE_EQ(host.control->SizeRatio(), 1.0);
  EXPECT_EQ(host.runtime.Count("put_Bounds(0,0,800,600)"), 1);

  // The setter returns nothing, so a refused resize is visible only in LastErrorCode.
  host.runtime.PutBoundsResult = E_INVALIDARG;
  host.control->SetSizeRatio(0.25);
  EXPECT_EQ(host.control->LastErrorCode(), E_INVALIDARG);
}

TEST(WebViewVisibility, SystemCommandsHideAndShowTheWebView) {
  struct Case {
    unsigned command;
    bool controlVisible;
    const char* expected;  // the put_IsVisible call, or none
  };
  const Case cases[] = {
      {platform::SC_MINIMIZE, true, "put_IsVisible(0)"},
      {platform::SC_MINIMIZE, false, "put_IsVisible(0)"},
      {platform::SC_MINIMIZE | 0x2, true, "put_IsVisible(0)"},  // the low four bits are the system's
      {platform::SC_MAXIMIZE, true, "put_IsVisible(-1)"},
      {platform::SC_MAXIMIZE, false, nullptr},
      {platform::SC_RESTORE, true, "put_IsVisible(-1)"},
      {platform::SC_RESTORE, false, nullptr},
      {0xF060 /* SC_CLOSE */, true, nullptr},
      {0xF010 /* SC_MOVE */, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + (c.controlVisible ? " visible" : " hidden"));
    Host host;
    host.Create();
    // Done before the log is cleared, because a change of Visible sends its own put_IsVisible
    // call.
    host.control->SetVisible(c.controlVisible);
    host.runtime.Calls.clear();
    // Minimizing hides the web view whatever the control's own Visible says. Maximizing and
    // restoring show it again only if the control is visible, so a control hidden on purpose does
    // not reappear with its window. Other commands leave it alone.
    host.control->SysCommand(c.command);
    EXPECT_EQ(host.runtime.Calls, c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
  }

  // Minimized, then restored: hidden until the restore.
  Host host;
  host.Create();
  host.control->SysCommand(platform::SC_MINIMIZE);
  EXPECT_EQ(host.runtime.Controller()->IsVisible, FALSE);
  host.control->SysCommand(platform::SC_RESTORE);
  // Compared against FALSE and not TRUE, because the control passes true as -1, which differs from
  // TRUE's value of 1.
  EXPECT_NE(host.runtime.Controller()->IsVisible, FALSE);

  // Without a controller the command has nothing to act on and must neither fail nor start a
  // creation.
  Host uncreated;
  uncreated.control->SysCommand(platform::SC_MINIMIZE);
  EXPECT_EQ(uncreated.runtime.Calls, std::vector<std::string>{});
}

TEST(WebViewVisibility, VisibleChangesReachTheWebView) {
  Host host;
  host.Create();
  host.runtime.Calls.clear();
  host.control->SetVisible(false);
  host.control->SetVisible(true);
  // Comparing the whole log checks the order and also that neither write causes a second call.
  EXPECT_EQ(host.runtime.Calls, (std::vector<std::string>{"put_IsVisible(0)", "put_IsVisible(-1)"}));
  host.runtime.PutIsVisibleResult = E_UNEXPECTED;
  host.control->SetVisible(false);
  EXPECT_EQ(host.control->LastErrorCode(), E_UNEXPECTED);
}

// --- Pass-throughs

// One operation of the public surface: how to call it, what the runtime should see, and what it
// gives back (as text) when the runtime succeeds and when it fails.
struct PassThrough {
  const char* name;
  // Results are turned into text so that flags, numbers and strings fit one table and one
  // comparison.
  std::function<std::string(TCustomWebViewControl&)> call;
  const char* runtimeCall;  // prefix of the entry in Calls; null when the fake runtime lacks the interface
  // Run after the web view has been created, because several entries reach into r.WebView() or
  // r.Controller().
  std::function<void(FakeRuntime&)> arrangeSuccess;
  std::string success;
  // Not S_OK in every row: where the fake lacks the method or the interface, this is E_NOTIMPL or
  // E_NOINTERFACE even in the run where nothing is made to fail.
  HRESULT successCode;
  std::function<void(FakeRuntime&)> arrangeFailure;
  // Also the value expected when there is no web view, so it has to be the neutral one for its
  // type: false, zero or empty text.
  std::string failure;
  // E_NOINTERFACE here also tells the test below that no runtime call may appear in the failing
  // run.
  HRESULT failureCode;
};

std::string Text(bool value) { return value ? "true" : "false"; }

const std::vector<PassThrough>& PassThroughs() {
  // Many simple calls share this one result in the fake. Entries that set a result field of their
  // own, such as GetZoomFactorResult, are those it does not drive here.
  auto passThroughFails = [](FakeRuntime& r) { r.PassThroughResult = E_ACCESSDENIED; };
  auto nothing = [](FakeRuntime&) {};
  // Built once and shared by the tests. The std::function members hold copies of the two lambdas
  // above, so the table stays valid after those locals are gone.
  static const std::vector<PassThrough> table = {
      {"NavigateToString", [](TCustomWebViewControl& c) { return Text(c.NavigateToString(W("<p>hi</p>"))); },
       "NavigateToString(<p>hi</p>)", nothing, "true", S_OK, passThroughFails, "false", E_ACCESSDENIED},
      // Lives on ICoreWebView2_2, which the fake has without scripting it.
      {"NavigateWithWebResourceRequest",
       [](TCustomWebViewControl& c) { return Text(c.NavigateWithWebResourceRequest(nullptr)); },
       "NavigateWithWebResourceRequest", nothing, "false", E_NOTIMPL,
       [](FakeRuntime& r) { r.SupportsWebView4 = false; }, "false", E_NOINTERFACE},
      {"GoBack", [](TCustomWebViewControl& c) { return Text(c.GoBack()); }, "GoBack", nothing, "true", S_OK,
       passThroughFails, "false", E_ACCESSDENIED},
      {"GoForward", [](TCustomWebViewControl& c) { return Text(c.GoForward()); }, "GoForward", nothing, "true", S_OK,
       passThroughFails, "false", E_ACCESSDENIED},
      {"Refresh", [](TCustomWebViewControl& c) { return Text(c.Refresh()); }, "Reload", nothing, "true", S_OK,
       passThroughFails, "false", E_ACCESSDENIED},
      {"Stop", [](TCustomWebViewControl& c) { return Text(c.Stop()); }, "Stop", nothing, "true", S_OK,
       passThroughFails, "false", E_ACCESSDENIED},
      {"CanGoBack", [](TCustomWebViewControl& c) { return Text(c.CanGoBack()); }, "get_CanGoBack",
       [](FakeRuntime& r) { r.WebView()->CanGoBack = TRUE; }, "true", S_OK,
       [](FakeRuntime& r) {
         // The flag is on in the failing run too, so a result of false can come only from the
         // failed call and not from the flag's starting value.
         r.WebView()->CanGoBack = TRUE;
         r.PassThroughResult = E_ACCESSDENIED;
       },
       "false", E_ACCESSDENIED},
      {"CanGoForward", [](TCustomWebViewControl& c) { return Text(c.CanGoForward()); }, "get_CanGoForward",
       [](FakeRuntime& r) { r.WebView()->CanGoForward = TRUE; }, "true", S_OK,
       [](FakeRuntime& r) {
         r.WebView()->CanGoForward = TRUE;
         r.PassThroughResult = E_ACCESSDENIED;
       },
       "false", E_ACCESSDENIED},
      {"DocumentTitle", [](TCustomWebViewControl& c) { return Utf8(c.DocumentTitle()); }, "get_DocumentTitle",
       [](FakeRuntime& r) { r.WebView()->DocumentTitle = "Puzzle"; }, "Puzzle", S_OK,
       [](FakeRuntime& r) {
         // A title is present, so the empty text has to come from the failed read. The zoom and
         // full-screen rows below set their values for the same reason.
         r.WebView()->DocumentTitle = "Puzzle";
         r.GetDocumentTitleResult = E_OUTOFMEMORY;
       },
       "", E_OUTOFMEMORY},
      {"ZoomFactor", [](TCustomWebViewControl& c) { return std::to_string(c.ZoomFactor()); }, "get_ZoomFactor",
       [](FakeRuntime& r) { r.Controller()->ZoomFactor = 1.5; }, "1.500000", S_OK,
       [](FakeRuntime& r) {
         r.Controller()->ZoomFactor = 1.5;
         r.GetZoomFactorResult = E_FAIL;
       },
       "0.000000", E_FAIL},
      {"BrowserProcessID", [](TCustomWebViewControl& c) { return std::to_string(c.BrowserProcessID()); },
       "get_BrowserProcessId", nothing, "4242", S_OK, passThroughFails, "0", E_ACCESSDENIED},
      {"BrowserVersionInfo", [](TCustomWebViewControl& c) { return Utf8(c.BrowserVersionInfo()); },
       "get_BrowserVersionString", nothing, "120.0.2210.91", S_OK,
       [](FakeRuntime& r) { r.BrowserVersionResult = E_UNEXPECTED; }, "", E_UNEXPECTED},
      {"ContainsFullScreenElement", [](TCustomWebViewControl& c) { return Text(c.ContainsFullScreenElement()); },
       "get_ContainsFullScreenElement", [](FakeRuntime& r) { r.WebView()->ContainsFullScreenElement = TRUE; }, "true",
       S_OK,
       [](FakeRuntime& r) {
         r.WebView()->ContainsFullScreenElement = TRUE;
         r.GetContainsFullScreenElementResult = E_FAIL;
       },
       "false", E_FAIL},
      {"CapturePreview to a stream",
       [](TCustomWebViewControl& c) {
         // Removed at exit: the capture's handler keeps the file open until the capture ends, and
         // Windows removes no open file.
         static const TempFolder folder;
         // The local reference ends with this lambda. A capture still under way keeps the stream
         // alive through its own reference.
         ComPtr<IStream> stream;
         webhost::CreateFileStream(folder.File("capture.jpg"), stream.put());
         // JPEG has the value 1 in the runtime's enumeration, which is why the expected log entry
         // is CapturePreview(1).
         return Text(c.CapturePreview(stream.get(), COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_JPEG));
       },
       "CapturePreview(1)", nothing, "true", S_OK,
       [](FakeRuntime& r) { r.CapturePreviewResult = E_INVALIDARG; }, "false", E_INVALIDARG},
      // The fake runtime is older than printing (ICoreWebView2_7, _16 and Environment6).
      {"Print", [](TCustomWebViewControl& c) { return Text(c.Print()); }, nullptr, nothing, "false", E_NOINTERFACE,
       nothing, "false", E_NOINTERFACE},
      {"PrintToPDF", [](TCustomWebViewControl& c) { return Text(c.PrintToPDF(W("/tmp/page.pdf"))); }, nullptr,
       nothing, "false", E_NOINTERFACE, nothing, "false", E_NOINTERFACE},
      {"ShowPrintUI", [](TCustomWebViewControl& c) { return Text(c.ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND_SYSTEM)); },
       nullptr, nothing, "false", E_NOINTERFACE, nothing, "false", E_NOINTERFACE},
      {"CreatePrintSettings", [](TCustomWebViewControl& c) { return Text(c.CreatePrintSettings() != nullptr); },
       nullptr, nothing, "false", E_NOINTERFACE, nothing, "false", E_NOINTERFACE},
      {"AddWebResourceRequestedFilter",
       [](TCustomWebViewControl& c) {
         // The image context has the value 3 and the all-contexts value in the next row is 0;
         // those are the second arguments in the expected log entries.
         return Text(c.AddWebResourceRequestedFilter(W("*://*/*.png"), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE));
       },
       "AddWebResourceRequestedFilter(*://*/*.png,3)", nothing, "true", S_OK, passThroughFails, "false",
       E_ACCESSDENIED},
      {"RemoveWebResourceRequestedFilter",
       [](TCustomWebViewControl& c) {
         return Text(c.RemoveWebResourceRequestedFilter(W("*"), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
       },
       "RemoveWebResourceRequestedFilter(*,0)", nothing, "true", S_OK, passThroughFails, "false", E_ACCESSDENIED},
      {"SubscribeToCDPEvent", [](TCustomWebViewControl& c) { return Text(c.SubscribeToCDPEvent(W("Log.entryAdded"))); },
       "GetDevToolsProtocolEventReceiver(Log.entryAdded)", nothing, "true", S_OK,
       [](FakeRuntime& r) { r.GetDevToolsReceiverResult = E_ACCESSDENIED; }, "false", E_ACCESSDENIED},
      {"CloseBrowserProcess", [](TCustomWebViewControl& c) { return Text(c.CloseBrowserProcess()); }, "Close",
       nothing, "true", S_OK, [](FakeRuntime& r) { r.CloseResult = E_FAIL; }, "false", E_FAIL},
  };
  return table;
}

TEST(WebViewPassThroughs, WithAWebViewReachTheRuntimeAndRecordTheResult) {
  for (const PassThrough& p : PassThroughs()) {
    for (bool fails : {false, true}) {
      SCOPED_TRACE(std::string(p.name) + (fails ? ": runtime fails" : ": runtime succeeds"));
      // Every run gets its own host, so failures arranged for one entry cannot reach the next.
      Host host;
      host.Create();
      host.control->Navigate(W("http://before/"));  // leaves S_OK in LastErrorCode
      // The success row must leave the value below unchanged or rewrite it, so only calls made
      // from here on are counted.
      host.runtime.Calls.clear();
      (fails ? p.arrangeFailure : p.arrangeSuccess)(host.runtime);
      EXPECT_EQ(p.call(*host.control), fails ? p.failure : p.success);
      EXPECT_EQ(host.control->LastErrorCode(), fails ? p.failureCode : p.successCode);
      // A call is expected unless the interface is absent, either in both runs (no runtimeCall) or
      // in the failing run alone. NavigateWithWebResourceRequest is the second kind: it reaches
      // the runtime once and gets E_NOTIMPL, then is stopped by E_NOINTERFACE.
      if (p.runtimeCall && !(fails && p.failureCode == E_NOINTERFACE)) {
        EXPECT_EQ(host.runtime.CountPrefix(p.runtimeCall), 1);
      } else {
        EXPECT_TRUE(host.runtime.UnscriptedCalls.empty());
      }
    }
  }
}

TEST(WebViewPassThroughs, WithoutAWebViewDoNothing) {
  for (const PassThrough& p : PassThroughs()) {
    SCOPED_TRACE(p.name);
    const std::string name = p.name;
    // Never created: no runtime object at all.
    {
      Host host;
      // With no loader, creation fails at once without an environment. That plants E_FAIL as a
      // known last result, so any operation that records something of its own would be noticed.
      host.runtime.LoaderAvailable = false;
      host.control->CreateWebView();  // fails at once and leaves E_FAIL as the last result
      ASSERT_EQ(host.control->LastErrorCode(), E_FAIL);
      // Restored because reading the version needs no web view and goes to the loader directly.
      host.runtime.LoaderAvailable = true;
      const std::string result = p.call(*host.control);
      if (name == "BrowserVersionInfo") {
        // Asks the loader instead.
        EXPECT_EQ(result, "120.0.2210.91");
        EXPECT_EQ(host.runtime.Count("GetCoreWebView2BrowserVersionString"), 1);
        EXPECT_EQ(host.control->LastErrorCode(), S_OK);
        continue;
      }
      // Callers get the same neutral value without a web view as with a failing runtime.
      // LastErrorCode does not tell them which it was, since it still holds the older result.
      EXPECT_EQ(result, p.failure);
      EXPECT_EQ(host.control->LastErrorCode(), E_FAIL) << "nothing recorded";
      EXPECT_TRUE(host.runtime.Calls.empty());
    }
    // Closed: the environment stays, the web view is gone.
    {
      Host host;
      host.Create();
      // Plants E_ABORT through a refused navigation. Closing has to leave it in place, or the
      // later check could not show that the operation recorded nothing.
      host.runtime.NavigateResult = E_ABORT;
      host.control->Navigate(W("http://a/"));
      host.control->CloseWebView();
      ASSERT_EQ(host.control->LastErrorCode(), E_ABORT);
      host.runtime.Calls.clear();
      const std::string result = p.call(*host.control);
      if (name == "BrowserVersionInfo") {
        EXPECT_EQ(host.runtime.Calls, std::vector<std::string>{"GetCoreWebView2BrowserVersionString"});
        continue;
      }
      if (name == "CreatePrintSettings") {
        // Made by the environment, which closing keeps.
        EXPECT_EQ(host.control->LastErrorCode(), E_NOINTERFACE);
        continue;
      }
      EXPECT_EQ(result, p.failure);
      EXPECT_EQ(host.control->LastErrorCode(), E_ABORT) << "nothing recorded";
      EXPECT_TRUE(host.runtime.Calls.empty());
    }
  }
}

TEST(WebViewPassThroughs, NewerInterfacesAreAskedForAndTheirAbsenceRecorded) {
  Host host;
  // Set before creation, so the absence also affects the event registrations made while the web
  // view is being set up, not just the later call.
  host.runtime.SupportsWebView4 = false;
  host.Create();
  host.runtime.Calls.clear();
  EXPECT_FALSE(host.control->NavigateWithWebResourceRequest(nullptr));
  EXPECT_EQ(host.control->LastErrorCode(), E_NOINTERFACE);
  EXPECT_TRUE(host.runtime.Calls.empty()) << "no call beyond what the runtime offers";
  // An event that belongs to the absent interface is skipped, and creation still succeeds.
  EXPECT_EQ(host.runtime.RegistrationCount(Event::DownloadStarting), 0);
}

// --- CapturePreview to a file

TEST(WebViewCapturePreview, ToAFileCreatesItAndReportsWhenTheCaptureEnds) {
  TempFolder folder;
  Host host;
  host.Create();
  std::vector<HRESULT> completed;
  host.control->SetOnCapturePreviewCompleted([&](TCustomWebViewControl* sender, HRESULT result) {
    EXPECT_EQ(sender, host.control);
    completed.push_back(result);
  });

  {
    // The inner scope closes this file before the capture opens the same path.
    std::ofstream old(folder.path / "shot.png");
    old << "an older picture";
  }
  // With no format given the capture is a PNG, whose enumeration value is 0. True means only that
  // the runtime accepted the request; the outcome comes later through the event.
  EXPECT_TRUE(host.control->CapturePreview(folder.File("shot.png")));
  EXPECT_EQ(host.runtime.Count("CapturePreview(0)"), 1);
  EXPECT_TRUE(completed.empty());
  host.runtime.RunPending();
  EXPECT_EQ(completed, std::vector<HRESULT>{S_OK});
  // The fake delivers no picture data, so an empty file shows that opening the target discarded
  // the older contents.
  EXPECT_EQ(ReadFile(folder.path / "shot.png"), "") << "the target is written afresh";

  host.runtime.CapturePreviewCompletedResult = E_FAIL;
  EXPECT_TRUE(host.control->CapturePreview(folder.File("shot.jpg"), COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_JPEG));
  EXPECT_EQ(host.runtime.Count("CapturePreview(1)"), 1);
  host.runtime.RunPending();
  EXPECT_EQ(completed, (std::vector<HRESULT>{S_OK, E_FAIL}));
  // As with scripts, a failed capture is passed on to the event while the runtime's callback
  // itself succeeds.
  EXPECT_EQ(host.runtime.CompletionReturns.back(), S_OK);
}

TEST(WebViewCapturePreview, AFileThatCannotBeMadeIsReportedWithoutAskingTheRuntime) {
  TempFolder folder;
  Host host;
  host.Create();
  int completed = 0;
  host.control->SetOnCapturePreviewCompleted([&](TCustomWebViewControl*, HRESULT) { ++completed; });
  host.runtime.Calls.clear();
  // The parent folder does not exist and is not created on the caller's behalf.
  EXPECT_FALSE(host.control->CapturePreview(folder.File("missing/shot.png")));
  EXPECT_EQ(host.control->LastErrorCode(), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  // An empty name is turned down as an argument error, distinct from the path error above.
  EXPECT_FALSE(host.control->CapturePreview(WString()));
  EXPECT_EQ(host.control->LastErrorCode(), E_INVALIDARG);
  // Running the queue shows that no completion was left waiting; a refused capture reports through
  // its return value alone.
  host.runtime.RunPending();
  EXPECT_TRUE(host.runtime.Calls.empty());
  EXPECT_EQ(completed, 0);

  Host none;
  // The web view is checked before the file is opened. In the other order a refused capture would
  // leave an empty file behind, or wipe an existing one.
  EXPECT_FALSE(none.control->CapturePreview(folder.File("none.png")));
  EXPECT_FALSE(std::filesystem::exists(folder.path / "none.png")) << "no file without a web view";
}

TEST(WebViewFileStream, WritesReadsSeeksAndSizesTheFile) {
  TempFolder folder;
  ComPtr<IStream> stream;
  ASSERT_EQ(webhost::CreateFileStream(folder.File("data.bin"), stream.put()), S_OK);
  ULONG done = 0;
  // 12 is the length of the text without its terminator, so the terminator is not written.
  EXPECT_EQ(stream->Write("hello, world", 12, &done), S_OK);
  EXPECT_EQ(done, 12u);

  LARGE_INTEGER move{};
  ULARGE_INTEGER position{};
  // Offset 7 is where "world" begins, after the six characters of "hello," and one space.
  move.QuadPart = 7;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_SET, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 7u);
  char buffer[16] = {};
  // Sixteen bytes are asked for and five arrive, still with S_OK. Callers must go by `done`,
  // because the result code is the same for a full read, a short one and the end of the file.
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, &done), S_OK);
  EXPECT_EQ(std::string(buffer, done), "world");
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, &done), S_OK);
  EXPECT_EQ(done, 0u) << "end of file";

  // Three bytes back from the end of twelve is 9.
  move.QuadPart = -3;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 9u);
  // From position 9 this would land at -91.
  move.QuadPart = -100;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_CUR, &position), E_INVALIDARG) << "before the start";
  move.QuadPart = 0;
  // 7 is none of the three seek origins, so the call is refused even though the distance is zero.
  EXPECT_EQ(stream->Seek(move, 7, &position), E_INVALIDARG);

  ULARGE_INTEGER size{};
  // Cuts "hello, world" down to its first five bytes. Seeking to the end then reads the new size
  // back as a position.
  size.QuadPart = 5;
  EXPECT_EQ(stream->SetSize(size), S_OK);
  move.QuadPart = 0;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 5u);

  // The query hands out the same object with a further reference. Both references have to be
  // released before the contents are read back, since the last one closes the file.
  ComPtr<IStream> queried = stream.query<IStream>();
  EXPECT_EQ(queried.get(), stream.get());
  queried.reset();
  stream.reset();  // closes the file
  EXPECT_EQ(ReadFile(folder.path / "data.bin"), "hello");

  // A deliberately non-null value that is never dereferenced. It shows that a failed creation
  // overwrites the output with null, so a caller cannot go on to use a stale pointer.
  IStream* none = reinterpret_cast<IStream*>(&folder);
  EXPECT_EQ(webhost::CreateFileStream(folder.File("no/such/dir/x.bin"), &none), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(webhost::CreateFileStream(W(folder.path.string()), &none), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED))
      << "a folder is not a file";
}

// --- DevTools protocol

TEST(WebViewDevTools, SubscribedEventsArriveWithTheirNameAndParameters) {
  Host host;
  host.Create();
  std::vector<std::string> received;
  ASSERT_TRUE(host.control->SubscribeToCDPEvent(W("Runtime.consoleAPICalled")));
  // The handler is attached by the subscription itself, before any event handler is assigned to
  // the control.
  EXPECT_TRUE(host.runtime.HasDevToolsHandler("Runtime.consoleAPICalled"));

  // Unassigned: skipped.
  EXPECT_EQ(host.runtime.FireDevToolsProtocolEvent("Runtime.consoleAPICalled", "{}").Result, S_OK);

  host.control->SetOnDevToolsProtocolEventReceived(
      [&](TCustomWebViewControl*, const WString& name, const WString& json) {
        received.push_back(Utf8(name) + " " + Utf8(json));
      });
  EXPECT_EQ(host.runtime.FireDevToolsProtocolEvent("Runtime.consoleAPICalled", "{\"type\":\"log\"}").Result, S_OK);
  EXPECT_EQ(received, std::vector<std::string>{"Runtime.consoleAPICalled {\"type\":\"log\"}"});

  // A second subscription to the same event neither doubles the events nor loses a token.
  EXPECT_TRUE(host.control->SubscribeToCDPEvent(W("Runtime.consoleAPICalled")));
  EXPECT_EQ(host.runtime.RegistrationCount(Event::DevToolsProtocolEventReceived), 1);
  EXPECT_TRUE(host.control->SubscribeToCDPEvent(W("Network.requestWillBeSent")));
  // This count adds up the receivers of all protocol events, so a different event name raises it
  // to two.
  EXPECT_EQ(host.runtime.RegistrationCount(Event::DevToolsProtocolEventReceived), 2);

  // A parameter read that fails gives empty parameters.
  received.clear();
  host.runtime.ArgsMethodResults["get_ParameterObjectAsJson"] = E_FAIL;
  host.runtime.FireDevToolsProtocolEvent("Network.requestWillBeSent", "{}");
  // The event still arrives under its name. The trailing space is the separator the test puts
  // before the now empty parameters.
  EXPECT_EQ(received, std::vector<std::string>{"Network.requestWillBeSent "});

  // A throwing handler is reported; the runtime gets S_OK.
  host.control->SetOnDevToolsProtocolEventReceived(
      [](TCustomWebViewControl*, const WString&, const WString&) { throw std::runtime_error("cdp failed"); });
  // The exception must stop inside the callback, because the runtime calls through a COM interface
  // that reports failure by result code only.
  EXPECT_EQ(host.runtime.FireDevToolsProtocolEvent("Network.requestWillBeSent", "{}").Result, S_OK);
  EXPECT_EQ(host.messageBoxes, std::vector<std::string>{"cdp failed"});

  // Closing hands every token back.
  host.control->CloseWebView();
  // Without an argument this counts registrations of every event, so the ones made at creation
  // have to be gone as well as the protocol ones.
  EXPECT_EQ(host.runtime.RegistrationCount(), 0);
  // Counts removals whose token the runtime did not know, so each receiver must be given back the
  // token it issued.
  EXPECT_EQ(host.runtime.UnmatchedRemoves, 0);
}

TEST(WebViewDevTools, ARefusedRegistrationKeepsNoToken) {
  Host host;
  host.Create();
  // The receiver itself is obtained here and only adding the handler is refused, a later step than
  // the one the pass-through table makes fail.
  host.runtime.AddEventResults[Event::DevToolsProtocolEventReceived] = E_ACCESSDENIED;
  EXPECT_FALSE(host.control->SubscribeToCDPEvent(W("Log.entryAdded")));
  EXPECT_EQ(host.control->LastErrorCode(), E_ACCESSDENIED);
  host.runtime.AddEventResults.clear();
  EXPECT_TRUE(host.control->SubscribeToCDPEvent(W("Log.entryAdded"))) << "a later try registers";
  // One registration and not two: the refused attempt left nothing that would count or block the
  // retry.
  EXPECT_EQ(host.runtime.RegistrationCount(Event::DevToolsProtocolEventReceived), 1);
}

// --- Closing the browser process

TEST(WebViewBrowserProcess, CloseReleasesEveryRuntimeObject) {
  Host host;
  host.Create();
  EXPECT_TRUE(host.control->CloseBrowserProcess());
  EXPECT_EQ(host.runtime.Count("Close"), 1);
  // Back to None and not Failed, so a later Navigate is able to start a creation again.
  EXPECT_EQ(host.control->BrowserControlState(), TBrowserControlState::None);
  EXPECT_EQ(host.control->DefaultInterface(), nullptr);
  EXPECT_EQ(host.control->EnvironmentInterface(), nullptr);
  EXPECT_EQ(host.control->SettingsInterface(), nullptr);
  EXPECT_EQ(host.runtime.RegistrationCount(), 0);
  // The controller's Close is not enough by itself: the control must also drop its references, and
  // these counts would show one still held.
  EXPECT_EQ(host.runtime.Alive(fake::ObjectKind::Environment), 0) << "nothing keeps the browser alive";
  EXPECT_EQ(host.runtime.Alive(fake::ObjectKind::Controller), 0);
  EXPECT_FALSE(host.control->CloseBrowserProcess()) << "nothing left to close";

  Host refusing;
  refusing.Create();
  // The refusal comes from the runtime's Close, and the caller learns of it from both the return
  // value and the recorded code.
  refusing.runtime.CloseResult = E_UNEXPECTED;
  EXPECT_FALSE(refusing.control->CloseBrowserProcess());
  EXPECT_EQ(refusing.control->LastErrorCode(), E_UNEXPECTED);
}

TEST(WebViewBrowserProcess, ReinitializingWithANewBrowserReturnsToThePage) {
  Host host;
  std::vector<HRESULT> completions;
  host.control->SetOnCreateWebViewCompleted(
      [&](TCustomWebViewControl*, HRESULT result) { completions.push_back(result); });
  host.Create();
  host.control->Navigate(W("http://page/"));

  host.control->ReinitializeWebViewWithNewBrowser();
  EXPECT_EQ(host.runtime.Count("Close"), 1);
  EXPECT_EQ(host.runtime.EnvironmentRequests.size(), 2u) << "a new environment, hence a new browser";
  // The state does not drop back to Creating. That matters for the next line, because Navigate
  // begins a creation only from None.
  EXPECT_EQ(host.control->BrowserControlState(), TBrowserControlState::Created) << "until the new one is ready";
  EXPECT_FALSE(host.control->Navigate(W("http://meanwhile/")));
  EXPECT_EQ(host.runtime.EnvironmentRequests.size(), 2u) << "a navigation meanwhile starts no second creation";

  host.runtime.RunPending();
  // The first S_OK belongs to Create and the second to the replacement, so the event is raised
  // again for the new browser.
  EXPECT_EQ(completions, (std::vector<HRESULT>{S_OK, S_OK}));
  EXPECT_EQ(host.runtime.Created(fake::ObjectKind::Environment), 2);
  EXPECT_EQ(host.runtime.Count("Navigate(http://meanwhile/)"), 1);
  // A total over all events, so registrations left behind by the first web view would raise it.
  EXPECT_EQ(host.runtime.RegistrationCount(), 22);
}

// --- Settings properties

struct Setting {
  const char* name;
  // Pointers to members let one loop drive every property. The getter, the setter and the fake's
  // field in a row must belong to the same setting.
  bool (TCustomWebViewControl::*get)();
  void (TCustomWebViewControl::*set)(bool);
  BOOL fake::FakeSettings::*field;
  const char* put;
};

const Setting kSettings[] = {
    {"BuiltInErrorPageEnabled", &TCustomWebViewControl::BuiltInErrorPageEnabled,
     &TCustomWebViewControl::SetBuiltInErrorPageEnabled, &fake::FakeSettings::IsBuiltInErrorPageEnabled,
     "put_IsBuiltInErrorPageEnabled"},
    {"DefaultContextMenusEnabled", &TCustomWebViewControl::DefaultContextMenusEnabled,
     &TCustomWebViewControl::SetDefaultContextMenusEnabled, &fake::FakeSettings::AreDefaultContextMenusEnabled,
     "put_AreDefaultContextMenusEnabled"},
    {"DefaultScriptDialogsEnabled", &TCustomWebViewControl::DefaultScriptDialogsEnabled,
     &TCustomWebViewControl::SetDefaultScriptDialogsEnabled, &fake::FakeSettings::AreDefaultScriptDialogsEnabled,
     "put_AreDefaultScriptDialogsEnabled"},
    {"DevToolsEnabled", &TCustomWebViewControl::DevToolsEnabled, &TCustomWebViewControl::SetDevToolsEnabled,
     &fake::FakeSettings::AreDevToolsEnabled, "put_AreDevToolsEnabled"},
    {"ScriptEnabled", &TCustomWebViewControl::ScriptEnabled, &TCustomWebViewControl::SetScriptEnabled,
     &fake::FakeSettings::IsScriptEnabled, "put_IsScriptEnabled"},
    {"StatusBarEnabled", &TCustomWebViewControl::StatusBarEnabled, &TCustomWebViewControl::SetStatusBarEnabled,
     &fake::FakeSettings::IsStatusBarEnabled, "put_IsStatusBarEnabled"},
    {"WebMessageEnabled", &TCustomWebViewControl::WebMessageEnabled, &TCustomWebViewControl::SetWebMessageEnabled,
     &fake::FakeSettings::IsWebMessageEnabled, "put_IsWebMessageEnabled"},
    {"ZoomControlEnabled", &TCustomWebViewControl::ZoomControlEnabled,
     &TCustomWebViewControl::SetZoomControlEnabled, &fake::FakeSettings::IsZoomControlEnabled,
     "put_IsZoomControlEnabled"},
};

// Runs `f`, expecting the control's not-initialized error.
void ExpectNotInitialized(const std::function<void()>& f) {
  // An exception of another type is not caught here and fails the calling test through the
  // framework.
  try {
    f();
    ADD_FAILURE() << "no EWebViewError";
  } catch (const EWebViewError& error) {
    // The code is E_FAIL even when the runtime gave another reason; that reason has to be read
    // from LastErrorCode.
    EXPECT_EQ(error.ErrorCode(), E_FAIL);
    EXPECT_EQ(Utf8(error.Message()), "The underlying WebView2 control is not initialized");
    // The wide Message() and the narrow what() have to carry the same text, so handlers for either
    // style report alike.
    EXPECT_STREQ(error.what(), "The underlying WebView2 control is not initialized");
  }
}

TEST(WebViewSettings, ReadAndWriteTheSettingsObject) {
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(s.name);
    Host host;
    host.Create();
    TCustomWebViewControl& c = *host.control;
    (c.*s.set)(false);
    // False is written first because the fake's settings start out switched on; writing true first
    // would change nothing observable.
    EXPECT_EQ(host.runtime.Settings()->*s.field, FALSE);
    EXPECT_FALSE((c.*s.get)());
    (c.*s.set)(true);
    EXPECT_EQ(host.runtime.Count(std::string(s.put) + "(-1)"), 1) << "true passes as -1";
    EXPECT_TRUE((c.*s.get)());
    // The field holds -1, so code that compares it with TRUE, which is 1, would see a mismatch.
    // The getter has to treat any non-zero value as true.
    EXPECT_EQ(host.runtime.Settings()->*s.field, -1);
  }
}

TEST(WebViewSettings, RaiseWithoutASettingsObjectAndOnAFailedRead) {
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(s.name);
    Host none;
    TCustomWebViewControl& c = *none.control;
    // With no settings object there is no neutral value to return, so unlike the pass-throughs
    // both the getter and the setter throw.
    ExpectNotInitialized([&] { (c.*s.get)(); });
    ExpectNotInitialized([&] { (c.*s.set)(true); });

    Host host;
    host.Create();
    TCustomWebViewControl& created = *host.control;
    // The settings object exists but cannot be read. The getter throws the same error as when
    // there is none, and only the recorded code differs.
    host.runtime.SettingsGetResult = E_ACCESSDENIED;
    ExpectNotInitialized([&] { (created.*s.get)(); });
    EXPECT_EQ(created.LastErrorCode(), E_ACCESSDENIED) << "the runtime's reason is recorded";

    // A refused write is recorded, not raised.
    host.runtime.SettingsPutResult = E_INVALIDARG;
    (created.*s.set)(false);
    EXPECT_EQ(created.LastErrorCode(), E_INVALIDARG);
    // The refused write of false leaves the setting at its starting value, which is non-zero.
    EXPECT_NE(host.runtime.Settings()->*s.field, FALSE);
  }
}

}  // namespace
