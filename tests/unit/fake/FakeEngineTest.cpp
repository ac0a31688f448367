// The fake runtime's own promises, which the control's tests build on: completions wait for the
// test, registrations and args are accounted for, and failures are injected where asked.
#include "fake/FakeEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "webhost/LoaderLibrary.h"

namespace {

using fake::Event;
using fake::FakeRuntime;
using fake::ObjectKind;

// A plain process-wide count that no test resets, so a test notes its value first and then checks
// differences such as handlersBefore + 1. It counts handler objects, not references: a callback
// held by both the test and the runtime adds one, and drops out once the last holder lets go.
int gHandlersAlive = 0;

// A runtime handler whose Invoke runs a lambda; counted so tests see when the fake lets it go.
template <class I, class Signature = decltype(&I::Invoke)>
class TCallback;
template <class I, class C, class... A>
class TCallback<I, HRESULT (STDMETHODCALLTYPE C::*)(A...)> final : public ComObject<I> {
 public:
  explicit TCallback(std::function<HRESULT(A...)> body) : FBody(std::move(body)) { ++gHandlersAlive; }
  ~TCallback() override { --gHandlersAlive; }
  // The lambda's return value goes straight back to the runtime, which is how a test chooses what
  // CompletionReturns or Fired.Result will show. Interface arguments arrive as raw pointers; a
  // body that wants one after the call must put it in a ComPtr.
  HRESULT STDMETHODCALLTYPE Invoke(A... args) override { return FBody(args...); }

 private:
  std::function<HRESULT(A...)> FBody;
};

template <class I, class F>
ComPtr<I> OnInvoke(F body) {
  return ComPtr<I>(MakeCom<TCallback<I>>(std::move(body)));
}

// The host's options object as the control fills it.
class TOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  // The getters give three different answers on purpose: real text here, empty text for the
  // language and a failure for the target version. The first test checks that they are recorded as
  // "--flag", "" and nullopt, so empty and missing stay distinct.
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return CoTaskMemCopy(Ascii("--flag"), value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return CoTaskMemCopy(Ascii(""), value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    *allow = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

  // Widens char by char without decoding, so it is right for ASCII only. A UTF-8 sequence of two
  // bytes would become two wide characters, which is why the web message test appends 0xE9 as a
  // WCHAR instead.
  static WString Ascii(std::string_view text) { return WString(text.begin(), text.end()); }
};

// A made-up, non-null handle that is only passed along and compared with what the runtime
// recorded; no window stands behind it.
const HWND kWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));

// Runs the creation chain through the loader, as the control does, and returns the controller.
ComPtr<ICoreWebView2Controller> CreateController(FakeRuntime& rt) {
  // The callbacks capture this local by reference, so RunPending must deliver both completions
  // before the function returns. One call is enough, because the environment's completion queues
  // the controller's while the queue is being drained.
  ComPtr<ICoreWebView2Controller> controller;
  auto onController = OnInvoke<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [&](HRESULT, ICoreWebView2Controller* created) {
        controller = ComPtr<ICoreWebView2Controller>(created);
        return S_OK;
      });
  auto onEnvironment = OnInvoke<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [&](HRESULT, ICoreWebView2Environment* environment) {
        // Uses the environment without a null check, so callers must leave the runtime's creation
        // knobs at their success values. A scripted EnvironmentCompletedResult failure would hand
        // over null here.
        return environment->CreateCoreWebView2Controller(kWindow, onController.get());
      });
  EXPECT_EQ(webhost::CreateEnvironmentWithOptions(nullptr, nullptr, nullptr, onEnvironment.get()), S_OK);
  rt.RunPending();
  return controller;
}

// Dereferences the controller, so it must not be empty. A failing get_CoreWebView2 is reported as
// a test failure and yields an empty pointer, which callers check before going on.
ComPtr<ICoreWebView2> WebViewOf(const ComPtr<ICoreWebView2Controller>& controller) {
  ComPtr<ICoreWebView2> webView;
  EXPECT_EQ(controller->get_CoreWebView2(webView.put()), S_OK);
  return webView;
}

TEST(FakeRuntime, CompletionsWaitForRunPendingAndHoldTheirHandlerUntilThen) {
  FakeRuntime rt;
  const int handlersBefore = gHandlersAlive;
  int environmentCalls = 0;
  int controllerCalls = 0;
  ComPtr<ICoreWebView2Controller> controller;
  auto onController = OnInvoke<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [&](HRESULT result, ICoreWebView2Controller* created) {
        ++controllerCalls;
        EXPECT_EQ(result, S_OK);
        controller = ComPtr<ICoreWebView2Controller>(created);
        return S_OK;
      });
  auto onEnvironment = OnInvoke<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [&](HRESULT result, ICoreWebView2Environment* environment) {
        ++environmentCalls;
        EXPECT_EQ(result, S_OK);
        const HRESULT hr = environment->CreateCoreWebView2Controller(kWindow, onController.get());
        // Checked right after the call, still inside the environment's callback: a runtime that
        // delivered the controller synchronously would already have raised the count to 1.
        EXPECT_EQ(controllerCalls, 0) << "delivered inside the call that started it";
        return hr;
      });
  auto options = MakeCom<TOptions>();
  const WString folder = TOptions::Ascii("C:/runtime");
  // Passed as a pointer to empty text, not as null, so that the request record can be checked for
  // telling the two apart.
  const WString empty;

  EXPECT_EQ(webhost::CreateEnvironmentWithOptions(folder.c_str(), empty.c_str(), options.get(), onEnvironment.get()),
            S_OK);
  EXPECT_EQ(environmentCalls, 0);
  EXPECT_EQ(rt.PendingCount(), 1u);
  // Gives up the test's own reference. The count stays at baseline + 2, one for onController and
  // one for the environment handler, which now lives only through the queue.
  onEnvironment = nullptr;
  EXPECT_EQ(gHandlersAlive, handlersBefore + 2) << "the queued completion keeps its handler";

  EXPECT_EQ(rt.RunPending(), 2) << "the controller completion queued meanwhile runs too";
  EXPECT_EQ(environmentCalls, 1);
  EXPECT_EQ(controllerCalls, 1);
  // The environment handler died with its delivered completion. The one left is onController,
  // which this test still holds and releases next.
  EXPECT_EQ(gHandlersAlive, handlersBefore + 1) << "delivered completions let their handlers go";
  onController = nullptr;
  EXPECT_EQ(gHandlersAlive, handlersBefore);
  EXPECT_EQ(rt.CompletionReturns, (std::vector<HRESULT>{S_OK, S_OK}));
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller.get(), rt.Controller()->Interface());
  EXPECT_EQ(rt.ControllerParentWindow, kWindow);

  ASSERT_EQ(rt.EnvironmentRequests.size(), 1u);
  const fake::EnvironmentRequest& request = rt.EnvironmentRequests[0];
  EXPECT_EQ(request.BrowserExecutableFolder, "C:/runtime");
  EXPECT_EQ(request.UserDataFolder, "") << "empty text, not a null pointer";
  EXPECT_TRUE(request.HadOptions);
  EXPECT_EQ(request.AdditionalBrowserArguments, "--flag");
  EXPECT_EQ(request.Language, "");
  EXPECT_FALSE(request.TargetCompatibleBrowserVersion.has_value()) << "its getter failed";
  EXPECT_EQ(request.AllowSingleSignOnUsingOSPrimaryAccount, 1);
  EXPECT_EQ(rt.RunPending(), 0);
}

TEST(FakeRuntime, CreationFailuresAreInjectedWhereAsked) {
  // One row per failure point. Immediate is what the creating call returns, Delivered is how often
  // the completion handler runs, and Completed is the result it is given. "refused at once" gives
  // E_ACCESSDENIED, 0 and S_OK, while "failed later" gives S_OK, 1 and E_ABORT.
  struct TCase {
    const char* Name;
    std::function<void(FakeRuntime&)> Arrange;
    HRESULT Immediate;
    int Delivered;
    HRESULT Completed;
  };
  const TCase cases[] = {
      {"no loader", [](FakeRuntime& rt) { rt.LoaderAvailable = false; }, E_FAIL, 0, S_OK},
      {"loader without the export", [](FakeRuntime& rt) { rt.LoaderHasCreateEnvironment = false; }, E_FAIL, 0, S_OK},
      {"refused at once", [](FakeRuntime& rt) { rt.CreateEnvironmentResult = E_ACCESSDENIED; }, E_ACCESSDENIED, 0,
       S_OK},
      {"failed later", [](FakeRuntime& rt) { rt.EnvironmentCompletedResult = E_ABORT; }, S_OK, 1, E_ABORT},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh runtime for each row resets every knob and makes the loader open again, so one row's
    // failure cannot leak into the next.
    FakeRuntime rt;
    c.Arrange(rt);
    int delivered = 0;
    // Starts as S_OK and keeps that value if the handler never runs, which is why rows with no
    // delivery list S_OK as Completed.
    HRESULT completed = S_OK;
    bool gotEnvironment = false;
    auto onEnvironment = OnInvoke<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&](HRESULT result, ICoreWebView2Environment* environment) {
          ++delivered;
          completed = result;
          gotEnvironment = environment != nullptr;
          return S_OK;
        });
    EXPECT_EQ(webhost::CreateEnvironmentWithOptions(nullptr, nullptr, nullptr, onEnvironment.get()), c.Immediate);
    rt.RunPending();
    EXPECT_EQ(delivered, c.Delivered);
    EXPECT_EQ(completed, c.Completed);
    EXPECT_FALSE(gotEnvironment);
    EXPECT_EQ(rt.Alive(ObjectKind::Environment), 0);
  }

  FakeRuntime rt;
  rt.LoaderAvailable = false;
  // The null handler is never needed, since the library fails to open before any request could
  // reach the runtime.
  EXPECT_EQ(webhost::CreateEnvironmentWithOptions(nullptr, nullptr, nullptr, nullptr), E_FAIL);
  rt.LoaderAvailable = true;
  EXPECT_NE(webhost::LoaderExports(), nullptr) << "a failed load is tried again";
  // One attempt failed while LoaderAvailable was false and one succeeded after it was turned on. A
  // loader that remembered its failure would have stopped at 1.
  EXPECT_EQ(rt.LoadAttempts, 2);
}

TEST(FakeRuntime, NestedRuntimesHandTheLoaderBackToTheOuterOne) {
  FakeRuntime outer;
  auto ignore = OnInvoke<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [](HRESULT, ICoreWebView2Environment*) { return S_OK; });
  const int handlersBefore = gHandlersAlive;
  {
    FakeRuntime inner;
    EXPECT_EQ(webhost::CreateEnvironmentWithOptions(nullptr, nullptr, nullptr, ignore.get()), S_OK);
    EXPECT_EQ(inner.EnvironmentRequests.size(), 1u);
    EXPECT_EQ(inner.PendingCount(), 1u);
  }
  EXPECT_EQ(gHandlersAlive, handlersBefore) << "the inner runtime let its undelivered completion go";
  EXPECT_EQ(webhost::CreateEnvironmentWithOptions(nullptr, nullptr, nullptr, ignore.get()), S_OK);
  EXPECT_EQ(outer.EnvironmentRequests.size(), 1u);
  // The first load went to the inner runtime, so the outer one is asked only once, when the loader
  // opens afresh after the inner scope ends.
  EXPECT_EQ(outer.LoadAttempts, 1);
  EXPECT_EQ(outer.RunPending(), 1);
}

TEST(FakeRuntime, RegistrationsAreTrackedUntilRemovedOrClosed) {
  // Declared before the COM pointers and so destroyed after them: they are released while their
  // runtime still exists.
  FakeRuntime rt;
  const int handlersBefore = gHandlersAlive;
  ComPtr<ICoreWebView2Controller> controller = CreateController(rt);
  ASSERT_TRUE(controller);
  ComPtr<ICoreWebView2> webView = WebViewOf(controller);
  HRESULT isSuccessRead = E_UNEXPECTED;
  // Neither TRUE nor FALSE, so a getter that wrote nothing can be told from one that answered
  // FALSE. The E_UNEXPECTED above does the same for the getter's result.
  BOOL isSuccess = -7;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  auto onCompleted = OnInvoke<ICoreWebView2NavigationCompletedEventHandler>(
      [&](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) {
        EXPECT_EQ(sender, webView.get());
        isSuccessRead = args->get_IsSuccess(&isSuccess);
        args->get_WebErrorStatus(&status);
        // An unusual return value on purpose: it differs from S_OK and from the S_FALSE reported
        // when no handler ran, so Fired.Result can only have come from this handler.
        return E_NOTIMPL;
      });

  EXPECT_FALSE(rt.HasHandler(Event::NavigationCompleted));
  EventRegistrationToken token{};
  ASSERT_EQ(webView->add_NavigationCompleted(onCompleted.get(), &token), S_OK);
  EXPECT_TRUE(rt.HasHandler(Event::NavigationCompleted));
  EXPECT_FALSE(rt.HasHandler(Event::NavigationStarting));
  EXPECT_EQ(rt.RegistrationCount(Event::NavigationCompleted), 1);
  EXPECT_EQ(rt.Count("add_NavigationCompleted"), 1);

  fake::Fired fired = rt.FireNavigationCompleted(false, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT);
  EXPECT_EQ(fired.Handlers, 1);
  EXPECT_EQ(fired.Result, E_NOTIMPL) << "what the handler returned";
  EXPECT_EQ(isSuccessRead, S_OK);
  EXPECT_EQ(isSuccess, FALSE);
  EXPECT_EQ(status, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT);

  // The knob is read when the handler calls the getter, so it affects the handler already
  // registered. Resetting isSuccess first removes the FALSE left by the previous firing.
  rt.ArgsMethodResults["get_IsSuccess"] = E_FAIL;
  isSuccess = -7;
  rt.FireNavigationCompleted(true);
  EXPECT_EQ(isSuccessRead, E_FAIL);
  EXPECT_EQ(isSuccess, -7) << "a failing getter leaves its out-parameter alone";

  EXPECT_EQ(webView->remove_NavigationCompleted(token), S_OK);
  EXPECT_FALSE(rt.HasHandler(Event::NavigationCompleted));
  EXPECT_EQ(rt.RegistrationCount(), 0);
  EXPECT_EQ(rt.UnmatchedRemoves, 0);
  fired = rt.FireNavigationCompleted(true);
  EXPECT_EQ(fired.Handlers, 0);
  EXPECT_EQ(fired.Result, S_FALSE);

  // Registered and never removed: Close lets the handler go but the registration stays counted.
  ASSERT_EQ(webView->add_NavigationCompleted(onCompleted.get(), &token), S_OK);
  // Leaves the registration as the handler's only owner, so the drop in the count after Close can
  // only come from the runtime releasing it.
  onCompleted = nullptr;
  EXPECT_EQ(gHandlersAlive, handlersBefore + 1);
  EXPECT_EQ(controller->Close(), S_OK);
  EXPECT_EQ(gHandlersAlive, handlersBefore);
  EXPECT_FALSE(rt.HasHandler(Event::NavigationCompleted));
  EXPECT_EQ(rt.RegistrationCount(Event::NavigationCompleted), 1);
  // A remove after Close is refused and does not lower the registration count, so a host has to
  // remove its handlers first for the count to reach 0.
  EXPECT_EQ(webView->remove_NavigationCompleted(token), fake::kInvalidState);
  EXPECT_EQ(webView->Navigate(TOptions::Ascii("http://a/").c_str()), fake::kInvalidState);
  EXPECT_TRUE(rt.WebView()->IsClosed());
}

TEST(FakeRuntime, ArgsAreReleasedUnlessAHandlerKeepsThem) {
  FakeRuntime rt;
  ComPtr<ICoreWebView2Controller> controller = CreateController(rt);  // its last release closes the web view
  ComPtr<ICoreWebView2> webView = WebViewOf(controller);
  ASSERT_TRUE(webView);
  bool keep = false;
  ComPtr<ICoreWebView2WebMessageReceivedEventArgs> kept;
  WString json;
  WString asString;
  auto onMessage = OnInvoke<ICoreWebView2WebMessageReceivedEventHandler>(
      [&](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        CoTaskMemString text;
        EXPECT_EQ(args->get_WebMessageAsJson(text.put()), S_OK);
        json = text.str();
        CoTaskMemString plain;
        // Assigned only on success, so an empty asString after a message means that the runtime
        // offered no string form.
        if (SUCCEEDED(args->TryGetWebMessageAsString(plain.put()))) asString = plain.str();
        if (keep) kept = ComPtr<ICoreWebView2WebMessageReceivedEventArgs>(args);
        return S_OK;
      });
  EventRegistrationToken token{};
  ASSERT_EQ(webView->add_WebMessageReceived(onMessage.get(), &token), S_OK);

  EXPECT_EQ(rt.FireWebMessage("\"mode=guest \\u00e9\\\"\"").Handlers, 1);
  EXPECT_EQ(json, TOptions::Ascii("\"mode=guest \\u00e9\\\"\""));
  EXPECT_EQ(asString, TOptions::Ascii("mode=guest ") + static_cast<WCHAR>(0xE9) + static_cast<WCHAR>('"'));
  EXPECT_EQ(rt.ArgsAlive(), 0);

  keep = true;
  // Clears the text of the first message; otherwise it would still be there and the emptiness
  // check below would fail.
  asString.clear();
  rt.FireWebMessage("{\"a\":1}");
  EXPECT_TRUE(asString.empty()) << "an object is no string";
  EXPECT_EQ(rt.ArgsAlive(), 1);
  kept = nullptr;
  EXPECT_EQ(rt.ArgsAlive(), 0);
  EXPECT_EQ(rt.Created(ObjectKind::Args), 2);
}

TEST(FakeRuntime, ReportsWhetherAHandlerMarkedTheKeyHandled) {
  FakeRuntime rt;
  ComPtr<ICoreWebView2Controller> controller = CreateController(rt);
  ASSERT_TRUE(controller);
  auto onKey = OnInvoke<ICoreWebView2AcceleratorKeyPressedEventHandler>(
      [&](ICoreWebView2Controller* sender, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
        EXPECT_EQ(sender, controller.get());
        UINT key = 0;
        args->get_VirtualKey(&key);
        // Only key 0x41 is marked as handled. The second firing, with 0x42, runs the same handler
        // but touches nothing, which separates "a handler ran" from "a handler took the key".
        return key == 0x41 ? args->put_Handled(TRUE) : S_OK;
      });
  EventRegistrationToken token{};
  ASSERT_EQ(controller->add_AcceleratorKeyPressed(onKey.get(), &token), S_OK);

  fake::Fired fired = rt.FireAcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 0x41, 0x001E0001);
  EXPECT_TRUE(fired.Handled);
  EXPECT_EQ(fired.ArgsCalls, (std::vector<std::string>{"put_Handled(1)"}));
  fired = rt.FireAcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 0x42, 0x00300001);
  EXPECT_EQ(fired.Handlers, 1);
  EXPECT_FALSE(fired.Handled);

  EXPECT_EQ(rt.FireGotFocus().Handlers, 0) << "only the registered event reaches the handler";
}

TEST(FakeRuntime, AnswersForTheNewerWebViewOnlyWhenSupported) {
  for (const bool supported : {true, false}) {
    SCOPED_TRACE(supported ? "supported" : "unsupported");
    FakeRuntime rt;
    rt.SupportsWebView4 = supported;
    ComPtr<ICoreWebView2Controller> controller = CreateController(rt);
    ComPtr<ICoreWebView2> webView = WebViewOf(controller);
    ASSERT_TRUE(webView);
    // A refused query gives an empty pointer, which converts to false, so the outcome can be
    // compared directly with the knob.
    EXPECT_EQ(static_cast<bool>(webView.query<ICoreWebView2_4>()), supported);
    EXPECT_EQ(static_cast<bool>(webView.query<ICoreWebView2_2>()), supported);
    EXPECT_TRUE(webView.query<ICoreWebView2>());
    // The controller is a separate COM object, reached through its own pointer and not by querying
    // the web view, whatever the knob says.
    EXPECT_FALSE(webView.query<ICoreWebView2Controller>());
  }
}

TEST(FakeRuntime, ScriptsGetIdsAndResultsOnDelivery) {
  FakeRuntime rt;
  ComPtr<ICoreWebView2Controller> controller = CreateController(rt);  // its last release closes the web view
  ComPtr<ICoreWebView2> webView = WebViewOf(controller);
  ASSERT_TRUE(webView);
  std::vector<WString> ids;
  auto onAdded = OnInvoke<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      [&](HRESULT result, LPCWSTR id) {
        EXPECT_EQ(result, S_OK);
        // Copies the text into a WString. This relies on AddScriptCompletedResult staying at S_OK,
        // since a failed completion passes a null id.
        ids.push_back(id);
        return S_OK;
      });
  EXPECT_EQ(webView->AddScriptToExecuteOnDocumentCreated(TOptions::Ascii("one()").c_str(), onAdded.get()), S_OK);
  EXPECT_EQ(webView->AddScriptToExecuteOnDocumentCreated(TOptions::Ascii("two()").c_str(), onAdded.get()), S_OK);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(rt.RunPending(), 2);
  EXPECT_EQ(ids, (std::vector<WString>{TOptions::Ascii("script-1"), TOptions::Ascii("script-2")}));
  EXPECT_EQ(webView->RemoveScriptToExecuteOnDocumentCreated(ids[0].c_str()), S_OK);
  // Ids follow the order of the adds, so removing script-1 takes away one() and leaves two() under
  // script-2.
  EXPECT_EQ(rt.WebView()->DocumentScripts, (std::map<std::string, std::string>{{"script-2", "two()"}}));
  EXPECT_GE(rt.IndexOf("RemoveScriptToExecuteOnDocumentCreated(script-1)"),
            rt.IndexOf("AddScriptToExecuteOnDocumentCreated(two())"));

  rt.ExecuteScriptCompletedResult = E_FAIL;
  // Nothing evaluates the script: the 42 comes from this knob, not from 6*7. The result and the
  // text are scripted independently, so the handler receives the text even along with E_FAIL.
  rt.ExecuteScriptResultJson = "42";
  HRESULT executed = S_OK;
  WString result;
  auto onExecuted = OnInvoke<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT hr, LPCWSTR json) {
    executed = hr;
    result = json;
    return S_OK;
  });
  EXPECT_EQ(webView->ExecuteScript(TOptions::Ascii("6*7").c_str(), onExecuted.get()), S_OK);
  EXPECT_EQ(rt.Count("ExecuteScript(6*7)"), 1);
  EXPECT_EQ(rt.RunPending(), 1);
  EXPECT_EQ(executed, E_FAIL);
  EXPECT_EQ(result, TOptions::Ascii("42"));
}

TEST(FakeRuntime, CountsObjectsUntilTheLastReleaseAndRefusesUnscriptedCalls) {
  FakeRuntime rt;
  {
    // The inner scope makes the pointers let go before the final counts are read, while the
    // runtime is still there to be asked.
    ComPtr<ICoreWebView2Controller> controller = CreateController(rt);
    ComPtr<ICoreWebView2> webView = WebViewOf(controller);
    ComPtr<ICoreWebView2Settings> settings;
    ASSERT_EQ(webView->get_Settings(settings.put()), S_OK);
    EXPECT_EQ(rt.Alive(ObjectKind::Controller), 1);
    EXPECT_EQ(rt.Alive(ObjectKind::WebView), 1);
    EXPECT_EQ(rt.Alive(ObjectKind::Settings), 1);
    EXPECT_EQ(rt.Alive(ObjectKind::Environment), 0) << "nobody kept the environment";
    EXPECT_EQ(webView->Reload(), S_OK);
    EXPECT_EQ(webView->PostWebMessageAsJson(TOptions::Ascii("{}").c_str()), E_NOTIMPL);
    EXPECT_EQ(rt.UnscriptedCalls, (std::vector<std::string>{"PostWebMessageAsJson"}));
    RECT bounds{0, 0, 512, 384};
    EXPECT_EQ(controller->put_Bounds(bounds), S_OK);
    EXPECT_EQ(rt.Count("put_Bounds(0,0,512,384)"), 1);
    EXPECT_EQ(rt.Controller()->Bounds.right, 512);

    // The web view and settings are still referenced, so they exist but are closed: their calls
    // answer kInvalidState instead of reaching freed objects. Only after the scope ends do the
    // runtime's accessors return null.
    controller = nullptr;
    EXPECT_TRUE(rt.WebView()->IsClosed()) << "a controller's last release closes its web view";
    EXPECT_EQ(webView->Reload(), fake::kInvalidState);
    EXPECT_EQ(settings->put_IsScriptEnabled(FALSE), fake::kInvalidState);
  }
  EXPECT_EQ(rt.Controller(), nullptr);
  EXPECT_EQ(rt.WebView(), nullptr);
  for (const ObjectKind kind : {ObjectKind::Environment, ObjectKind::Controller, ObjectKind::WebView,
                                ObjectKind::Settings, ObjectKind::Args}) {
    EXPECT_EQ(rt.Alive(kind), 0);
  }
  // Created is a running total that releases do not lower, so it still shows 1 where Alive is back
  // at 0.
  EXPECT_EQ(rt.Created(ObjectKind::Controller), 1);
  EXPECT_EQ(rt.Created(ObjectKind::WebView), 1);
}

}  // namespace
