// The browser control's creation chain, closing and re-creation against the scriptable engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FramelessForm.h"
#include "fake/FakeEngine.h"
#include "platform/Forms.h"
#include "webhost/WebViewControl.h"

using fake::Event;
using fake::FakeRuntime;
using webhost::TBrowserControlState;
using webhost::TWebViewControl;

namespace {

// Widens each char to one unit by its value, which is right for ASCII only; UTF-8 text would come
// out as separate wrong characters.
WString W(const char* ascii) { return WString(ascii, ascii + std::char_traits<char>::length(ascii)); }

// Replaces a value that is already set, which the folder test relies on when it changes the same
// variable between two creations.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

// A folder as the expansion gives it: with our separator where the system's is not a backslash.
std::string Expanded(std::string folder) {
#ifndef _WIN32
  // Applied to the expected text only, so a test can write its folder once, with backslashes, for
  // each system.
  std::replace(folder.begin(), folder.end(), '\\', '/');
#endif
  return folder;
}

// A form holding one control, as the main window does.
struct Host {
  // Declared first, so the fake runtime exists before the control and outlives it: the
  // destructor's body frees the form, and with it the control, while the runtime can still record
  // the closing.
  FakeRuntime runtime;
  platform::TForm* form = new TFramelessForm(nullptr);
  // The form is the owner and frees the control, which is why the destructor frees the form alone.
  TWebViewControl* control = new TWebViewControl(form);
  // One entry for each report, in order, so a missing or a doubled report shows up as a different
  // list.
  std::vector<HRESULT> completions;
  std::vector<std::string> log;  // what the program's handlers saw, in order

  Host() {
    form->SetBounds(0, 0, 800, 600);
    control->SetParent(form);
    // Filling the form gives the control the form's 800 by 600, the bounds the creation test looks
    // for.
    control->SetAlign(platform::TAlign::alClient);
    control->SetOnCreateWebViewCompleted([this](webhost::TCustomWebViewControl*, HRESULT result) {
      completions.push_back(result);
      log.push_back("completed");
    });
  }
  ~Host() { platform::FreeComponent(form); }
  // The completion handler holds the address of this object, and a copy would free the same form a
  // second time.
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Starts creation and delivers every completion.
  void Create() {
    // Creation only queues its completions in the fake runtime. Tests that look at the state in
    // between call these two steps themselves.
    control->CreateWebView();
    runtime.RunPending();
  }
};

TEST(WebViewCreation, SucceedsThroughEnvironmentControllerWebViewAndSettings) {
  Host host;
  host.control->CreateWebView();
  // Nothing has been delivered yet, so this is the state a program sees right after it asks for a
  // web view.
  EXPECT_EQ(host.control->BrowserControlState(), TBrowserControlState::Creating);
  EXPECT_TRUE(host.completions.empty()) << "completions arrive later, never inside the call";

  host.runtime.RunPending();
  EXPECT_EQ(host.control->BrowserControlState(), TBrowserControlState::Created);
  EXPECT_EQ(host.completions, std::vector<HRESULT>{S_OK});
  EXPECT_TRUE(host.control->WebViewCreated());
  EXPECT_NE(host.control->DefaultInterface(), nullptr);
  EXPECT_EQ(host.runtime.ControllerParentWindow, static_cast<HWND>(host.control->Handle()));
  // The number of events the control registers. An event added or dropped there has to be counted
  // here and in the re-creation test below.
  EXPECT_EQ(host.runtime.RegistrationCount(), 22);
  EXPECT_DOUBLE_EQ(host.control->SizeRatio(), 1.0);
  // Exactly one call, so the size is neither missed nor set twice during creation.
  EXPECT_EQ(host.runtime.Count("put_Bounds(0,0,800,600)"), 1);
}

// The property keeps the text with the variable's name in it, and the expansion is done at each
// creation. That is why the second request below follows the changed variable without the folder
// being set again.
TEST(WebViewCreation, HandsTheExpandedFoldersAndOptionsToTheRuntime) {
  Host host;
  SetVariable("BRISVANE_TEST_BASE", "/tmp/base");
  host.control->SetUserDataFolder(W("%BRISVANE_TEST_BASE%\\Quorvex\\WebView2"));
  host.control->SetLanguage(W("de-DE"));
  host.control->SetAllowSingleSignOnUsingOSPrimaryAccount(true);
  host.Create();
  ASSERT_EQ(host.runtime.EnvironmentRequests.size(), 1u);
  const auto& request = host.runtime.EnvironmentRequests[0];
  EXPECT_EQ(request.UserDataFolder, Expanded("/tmp/base\\Quorvex\\WebView2"));
  EXPECT_EQ(request.BrowserExecutableFolder, "") << "an empty folder reaches the runtime as empty text";
  EXPECT_EQ(request.Language, "de-DE");
  EXPECT_EQ(request.AdditionalBrowserArguments, "");
  // The test sets no such version, so this is the control's own default reaching the runtime.
  EXPECT_EQ(request.TargetCompatibleBrowserVersion, "117.0.2045.28");
  EXPECT_EQ(request.AllowSingleSignOnUsingOSPrimaryAccount, 1);

  // A changed folder takes effect at the next creation, expanded afresh.
  SetVariable("BRISVANE_TEST_BASE", "/tmp/other");
  // A plain CreateWebView would be ignored here, because the control already has its web view.
  host.control->ReinitializeWebView();
  host.runtime.RunPending();
  ASSERT_EQ(host.runtime.EnvironmentRequests.size(), 2u);
  EXPECT_EQ(host.runtime.EnvironmentRequests[1].UserDataFolder, Expanded("/tmp/other\\Quorvex\\WebView2"));
}

// Every failure of the creation chain: the state afterwards and the report.
struct FailureCase {
  const char* name;
  // Runs before creation starts. A plain function pointer is enough because the lambdas in the
  // table capture nothing.
  void (*arrange)(FakeRuntime&);
  // True where the failure is known before CreateWebView returns, so the handler runs inside that
  // call; false where it arrives with a later completion.
  bool reportedInsideCreateWebView;
  HRESULT report;
  // Failures up to the controller's completion end in Failed. The two after it, in
  // get_CoreWebView2 and get_Settings, are reported as well but leave Creating.
  TBrowserControlState state;
};

// The rows follow the order of the creation chain, each breaking one step while the earlier ones
// succeed.
const FailureCase kFailures[] = {
    {"loader missing", [](FakeRuntime& r) { r.LoaderAvailable = false; }, true, E_FAIL, TBrowserControlState::Failed},
    {"environment call refused", [](FakeRuntime& r) { r.CreateEnvironmentResult = E_ACCESSDENIED; }, true,
     E_ACCESSDENIED, TBrowserControlState::Failed},
    {"environment completion fails", [](FakeRuntime& r) { r.EnvironmentCompletedResult = E_OUTOFMEMORY; }, false,
     E_OUTOFMEMORY, TBrowserControlState::Failed},
    {"controller call refused", [](FakeRuntime& r) { r.CreateControllerResult = E_INVALIDARG; }, false,
     E_INVALIDARG, TBrowserControlState::Failed},
    {"controller completion fails", [](FakeRuntime& r) { r.ControllerCompletedResult = E_ABORT; }, false, E_ABORT,
     TBrowserControlState::Failed},
    {"get_CoreWebView2 fails", [](FakeRuntime& r) { r.GetCoreWebView2Result = E_UNEXPECTED; }, false,
     E_UNEXPECTED, TBrowserControlState::Creating},
    {"get_Settings fails", [](FakeRuntime& r) { r.GetSettingsResult = E_NOINTERFACE; }, false, E_NOINTERFACE,
     TBrowserControlState::Creating},
};

TEST(WebViewCreation, EachFailureLeavesItsStateAndReportsItsResult) {
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.name);
    // Each row gets a new runtime and control, so neither a state nor a result carries over from
    // the row before.
    Host host;
    c.arrange(host.runtime);
    host.control->CreateWebView();
    // Checked before anything is delivered, to tell a report made inside the call from a later
    // one. The full list after RunPending then shows that there was exactly one.
    EXPECT_EQ(host.completions.size(), c.reportedInsideCreateWebView ? 1u : 0u);
    host.runtime.RunPending();
    EXPECT_EQ(host.completions, std::vector<HRESULT>{c.report});
    EXPECT_EQ(host.control->BrowserControlState(), c.state);
    EXPECT_EQ(host.control->LastErrorCode(), c.report);
    EXPECT_EQ(host.runtime.RegistrationCount(), 0) << "no events are registered after a failure";
  }
}

TEST(WebViewCreation, WithoutACompletionHandlerEarlyFailuresLeaveTheStateCreating) {
  // The plus sign turns each lambda into a function pointer. Without it the three would have
  // different types and could not share one list.
  for (auto arrange : {+[](FakeRuntime& r) { r.LoaderAvailable = false; },
                       +[](FakeRuntime& r) { r.CreateEnvironmentResult = E_FAIL; },
                       +[](FakeRuntime& r) { r.EnvironmentCompletedResult = E_FAIL; }}) {
    Host host;
    // Takes away the handler that the host installed. The result is still kept in LastErrorCode,
    // but the state does not move on to Failed.
    host.control->SetOnCreateWebViewCompleted(nullptr);
    arrange(host.runtime);
    host.Create();
    EXPECT_EQ(host.control->BrowserControlState(), TBrowserControlState::Creating);
    EXPECT_EQ(host.control->LastErrorCode(), E_FAIL);
  }
}

// The guard goes by the state: Creating and Created make a call do nothing, while None and Failed
// let it start.
TEST(WebViewCreation, GuardIgnoresPendingAndCreatedAndRetriesAfterFailure) {
  Host host;
  host.control->CreateWebView();
  host.control->CreateWebView();  // pending: ignored
  EXPECT_EQ(host.runtime.EnvironmentRequests.size(), 1u);
  host.runtime.RunPending();
  host.control->CreateWebView();  // created: ignored
  host.runtime.RunPending();
  EXPECT_EQ(host.runtime.EnvironmentRequests.size(), 1u);
  EXPECT_EQ(host.completions.size(), 1u);

  Host failing;
  failing.runtime.EnvironmentCompletedResult = E_FAIL;
  failing.Create();
  // Asserted, because the second half means nothing unless the first attempt has really failed.
  ASSERT_EQ(failing.control->BrowserControlState(), TBrowserControlState::Failed);
  failing.runtime.EnvironmentCompletedResult = S_OK;
  failing.Create();  // failed: starts over
  // The retry asks for a new environment, so it begins at the start of the chain and not at the
  // step that failed.
  EXPECT_EQ(failing.runtime.EnvironmentRequests.size(), 2u);
  EXPECT_EQ(failing.control->BrowserControlState(), TBrowserControlState::Created);
  EXPECT_EQ(failing.completions, (std::vector<HRESULT>{E_FAIL, S_OK}));
}

TEST(WebViewCreation, LoaderIsTriedAgainWhileItCannotBeLoaded) {
  Host host;
  host.runtime.LoaderAvailable = false;
  host.control->CreateWebView();
  host.control->CreateWebView();
  // Both calls fail before they return, which leaves Failed in between, so the guard lets the
  // second one through to the loader.
  EXPECT_EQ(host.runtime.LoadAttempts, 2);
  EXPECT_EQ(host.completions, (std::vector<HRESULT>{E_FAIL, E_FAIL}));

  host.runtime.LoaderAvailable = true;
  host.Create();
  EXPECT_EQ(host.runtime.LoadAttempts, 3);
  EXPECT_EQ(host.control->BrowserControlState(), TBrowserControlState::Created);
  host.control->ReinitializeWebView();
  host.runtime.RunPending();
  EXPECT_EQ(host.runtime.LoadAttempts, 3) << "a loaded library is kept";
}

TEST(WebViewCreation, StoredUrlIsNavigatedAfterTheCompletionHandlerReturns) {
  Host host;
  // Replaces the host's handler, so completions stays empty in this test and only the runtime's
  // record of calls is examined.
  host.control->SetOnCreateWebViewCompleted([&](webhost::TCustomWebViewControl* sender, HRESULT) {
    host.log.push_back("completed");
    EXPECT_EQ(host.runtime.RegistrationCount(), 0) << "events are registered after the handler";
    // The web view exists by now, so this address goes to the runtime at once and is not stored.
    sender->Navigate(W("http://first/"));
  });
  // False means that the address was only stored. There is room for one, so the next call replaces
  // it and this address is never navigated to.
  EXPECT_FALSE(host.control->Navigate(W("http://stored/")));
  EXPECT_EQ(host.control->BrowserControlState(), TBrowserControlState::Creating) << "Navigate starts creation";
  EXPECT_FALSE(host.control->Navigate(W("http://later/")));
  EXPECT_FALSE(host.control->Navigate(W(" \t ")));  // blank: the stored one stays
  host.runtime.RunPending();
  const int first = host.runtime.IndexOf("Navigate(http://first/)");
  const int stored = host.runtime.IndexOf("Navigate(http://later/)");
  // A missing call would give a negative index, which could pass the comparison of the order
  // below, so both are required first.
  ASSERT_GE(first, 0);
  ASSERT_GE(stored, 0);
  EXPECT_LT(first, stored) << "the stored URL follows the handler's own navigation";
  EXPECT_EQ(host.runtime.Count("Navigate(http://stored/)"), 0);
}

TEST(WebViewClosing, FromOutsideUnregistersClosesAndReturnsToNone) {
  Host host;
  host.Create();
  host.control->CloseWebView();
  EXPECT_EQ(host.control->BrowserControlState(), TBrowserControlState::None);
  EXPECT_EQ(host.runtime.RegistrationCount(), 0);
  // Each removal has to name an event that is registered; a count of zero registrations alone
  // would not show a wrong token.
  EXPECT_EQ(host.runtime.UnmatchedRemoves, 0);
  EXPECT_EQ(host.runtime.Count("Close"), 1);
  EXPECT_EQ(host.control->DefaultInterface(), nullptr);
  EXPECT_NE(host.control->EnvironmentInterface(), nullptr) << "closing keeps the environment";
  EXPECT_NE(host.control->SettingsInterface(), nullptr) << "closing keeps the settings";
  // The released controller must really be gone, so no reference to it may be left in the control.
  EXPECT_EQ(host.runtime.Alive(fake::ObjectKind::Controller), 0);
}

// The old web view is closed at once, yet the state reads Created until the new one is there.
// During that time the state alone does not say that a web view can be used.
TEST(WebViewClosing, InsideCreationKeepsTheStateUntilTheNewWebViewExists) {
  Host host;
  host.Create();
  host.control->ReinitializeWebView();
  EXPECT_EQ(host.runtime.Count("Close"), 1);
  EXPECT_EQ(host.control->BrowserControlState(), TBrowserControlState::Created);
  host.runtime.RunPending();
  EXPECT_EQ(host.control->BrowserControlState(), TBrowserControlState::Created);
  EXPECT_EQ(host.completions.size(), 2u);
  // A count of 44 would mean that the handlers of the closed web view had been left behind.
  EXPECT_EQ(host.runtime.RegistrationCount(), 22) << "only the new web view's events stay registered";
}

TEST(WebViewClosing, DestructionClosesTheWebViewAndIgnoresLateCompletions) {
  auto host = std::make_unique<Host>();
  host->Create();
  // Frees the control ahead of its form; the form is freed later by the host's destructor.
  platform::FreeComponent(host->control);
  EXPECT_EQ(host->runtime.Count("Close"), 1);
  EXPECT_EQ(host->runtime.RegistrationCount(), 0);

  // A completion that arrives after the control is gone changes nothing and reports nothing.
  Host pending;
  pending.runtime.ControllerCompletedResult = E_ABORT;
  pending.control->CreateWebView();
  // Delivers one completion only. Handling it makes the control ask for a controller, and that
  // answer is still waiting when the control is freed.
  pending.runtime.RunNext();  // environment delivered, controller pending
  platform::FreeComponent(pending.control);
  pending.control = nullptr;
  pending.runtime.RunPending();
  // The waiting completion carries E_ABORT, which a living control would have reported to the
  // handler.
  EXPECT_TRUE(pending.completions.empty());
}

// The controller is bound to the window it was created for, so a new window needs a new
// controller, and the page is navigated to again once that exists.
TEST(WebViewRecreation, NewWindowRecreatesTheWebViewAndReturnsToThePage) {
  Host host;
  host.Create();
  host.control->Navigate(W("http://page/"));
  host.control->RecreateWnd();
  host.runtime.RunPending();
  EXPECT_EQ(host.completions.size(), 2u);
  EXPECT_EQ(host.runtime.Created(fake::ObjectKind::Controller), 2);
  EXPECT_EQ(host.runtime.ControllerParentWindow, static_cast<HWND>(host.control->Handle()));
  // One call comes from the test and one from the control after the new window.
  EXPECT_EQ(host.runtime.Count("Navigate(http://page/)"), 2) << "the page shown is loaded again";

  // about:blank is not returned to.
  Host blank;
  blank.Create();
  blank.control->RecreateWnd();
  blank.runtime.RunPending();
  EXPECT_EQ(blank.completions.size(), 2u);
  // No address was ever given here, so any navigation would have come from the re-creation itself.
  EXPECT_EQ(blank.runtime.CountPrefix("Navigate("), 0);
}

}  // namespace

// A program handler may run a loop, as a message box does, in which the user closes the main
// window: the form and its control are freed before the handler returns. Whatever raised the
// handler must then touch nothing of the control (the address sanitizer reports any use).
struct ClosedFromABox {
  // Belongs to this object and not to the form, so it can still be examined after the form and the
  // control are gone.
  FakeRuntime runtime;
  platform::TForm* form = new TFramelessForm(nullptr);
  TWebViewControl* control = new TWebViewControl(form);
  // Taken while both objects are alive. Afterwards expired() tells whether they were freed,
  // without touching the raw pointers, which dangle by then.
  std::weak_ptr<platform::TWinControl*> formAlive = form->WeakSelf();
  std::weak_ptr<platform::TWinControl*> controlAlive = control->WeakSelf();
  int boxes = 0;

  ClosedFromABox() {
    form->SetBounds(0, 0, 800, 600);
    control->SetParent(form);
    control->SetAlign(platform::TAlign::alClient);
    form->Handle();
    // With caFree, closing the window frees the form instead of hiding it. The form goes while
    // messages are processed, not inside Close itself.
    form->OnClose = [](platform::TForm*, platform::TCloseAction& action) { action = platform::TCloseAction::caFree; };
    // The box's own loop: the user closes the window, and the loop frees the form.
    platform::SetMessageBoxHandler([this](platform::TWinControl*, const platform::String&, const platform::String&,
                                          unsigned) {
      ++boxes;
      form->Close();
      // The limit ends the loop if the form is never freed, so the test fails on its checks
      // instead of hanging.
      for (int turn = 0; turn < 1000 && !formAlive.expired(); ++turn) platform::ProcessMessages();
      return 1;
    });
  }
  ~ClosedFromABox() {
    // The handler is shared by the whole program and holds the address of this object, so it has
    // to be removed before the object goes.
    platform::SetMessageBoxHandler({});
    // In a passing case the box has already freed the form, and freeing it again through the raw
    // pointer would be a double free.
    if (!formAlive.expired()) platform::FreeComponent(form);
  }
  ClosedFromABox(const ClosedFromABox&) = delete;
  ClosedFromABox& operator=(const ClosedFromABox&) = delete;

  // What the main window does when it reports an error.
  static void ShowErrorBox() {
    platform::MessageBox(nullptr, platform::FromAscii("error"), platform::FromAscii("Brisvane"),
                         platform::MB_OK | platform::MB_ICONERROR);
  }
};

TEST(WebViewFreedByItsHandler, TouchesNothingOfItselfOnceTheHandlerReturns) {
  struct Case {
    const char* name;
    // Assigns the handler that shows the box, then makes the control raise it.
    void (*run)(ClosedFromABox&);
  };
  const Case cases[] = {
      {"OnCreateWebViewCompleted after a successful creation, with a URL waiting",
       [](ClosedFromABox& h) {
         // Set before Navigate, which starts the creation that will raise it.
         h.control->SetOnCreateWebViewCompleted(
             [](webhost::TCustomWebViewControl*, HRESULT) { ClosedFromABox::ShowErrorBox(); });
         // Leaves an address waiting, so there is something the control would navigate to after
         // the handler if it failed to notice that it was gone.
         h.control->Navigate(W("http://stored/"));
         h.runtime.RunPending();
       }},
      {"OnCreateWebViewCompleted with a failure, inside Navigate",
       [](ClosedFromABox& h) {
         // A missing loader is reported inside the call, so the control is freed while its own
         // Navigate is still running.
         h.runtime.LoaderAvailable = false;
         h.control->SetOnCreateWebViewCompleted(
             [](webhost::TCustomWebViewControl*, HRESULT) { ClosedFromABox::ShowErrorBox(); });
         h.control->Navigate(W("http://stored/"));
       }},
      {"OnEnter from the web view's got-focus",
       [](ClosedFromABox& h) {
         h.control->CreateWebView();
         h.runtime.RunPending();
         // Assigned only after creation is complete, so the one box counted below comes from the
         // focus event fired next.
         h.control->OnEnter = [](platform::TWinControl*) { ClosedFromABox::ShowErrorBox(); };
         EXPECT_EQ(h.runtime.FireGotFocus().Result, S_OK);
       }},
      {"OnEnter from SetFocus",
       [](ClosedFromABox& h) {
         h.control->CreateWebView();
         h.runtime.RunPending();
         h.control->OnEnter = [](platform::TWinControl*) { ClosedFromABox::ShowErrorBox(); };
         h.control->SetFocus();
       }},
      {"OnResize",
       [](ClosedFromABox& h) {
         h.control->CreateWebView();
         h.runtime.RunPending();
         h.control->OnResize = [](platform::TWinControl*) { ClosedFromABox::ShowErrorBox(); };
         // Differs from the present 800 by 600, so the call is a real change of size.
         h.control->SetBounds(0, 0, 400, 300);
       }},
      // The handler itself goes with the control: one that still reads what it holds once the box
      // has returned must have been called through a copy.
      {"OnCreateWebViewCompleted, reading its own state after the box",
       [](ClosedFromABox& h) {
         h.control->SetOnCreateWebViewCompleted(
             [held = std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}](webhost::TCustomWebViewControl*, HRESULT) {
               ClosedFromABox::ShowErrorBox();
               // Reads the handler's own captured copy after the control has been freed. If the
               // control had called its stored handler directly, this memory would be gone too.
               EXPECT_EQ(held[7], 8);
             });
         h.control->CreateWebView();
         h.runtime.RunPending();
       }},
      {"OnWebMessageReceived, reading its own state after the box",
       [](ClosedFromABox& h) {
         h.control->CreateWebView();
         h.runtime.RunPending();
         h.control->SetOnWebMessageReceived(
             [held = std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}](webhost::TCustomWebViewControl*,
                                                                 webhost::TWebMessageReceivedEventArgs*) {
               ClosedFromABox::ShowErrorBox();
               EXPECT_EQ(held[7], 8);
             });
         // The message is given as JSON, so the string brings its own quotes. The control must
         // still answer with S_OK although it was freed on the way.
         EXPECT_EQ(h.runtime.FireWebMessage("\"JIGIDI_MODE=guest\"").Result, S_OK);
       }},
      {"the form's shortcut handling, offered a key of the page",
       [](ClosedFromABox& h) {
         h.control->CreateWebView();
         h.runtime.RunPending();
         h.form->OnShortCut = [](const platform::TWMKey&, bool& handled) {
           ClosedFromABox::ShowErrorBox();
           // Written after the form is gone, so the flag behind this reference must not live in
           // the form or the control.
           handled = true;
         };
         const fake::Fired fired = h.runtime.FireAcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 0x41, 1);
         EXPECT_EQ(fired.Result, S_OK);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClosedFromABox host;
    c.run(host);
    // Shows that the handler really ran, and ran once; without it the checks below could pass for
    // a case that raised nothing.
    EXPECT_EQ(host.boxes, 1);
    EXPECT_TRUE(host.controlAlive.expired()) << "the box's loop freed the form and the control";
    EXPECT_EQ(host.runtime.CountPrefix("Navigate("), 0) << "nothing is navigated for a control that is gone";
    EXPECT_EQ(host.runtime.RegistrationCount(), 0) << "nothing is registered for a control that is gone";
    // The freed control must have let go of its controller, also when it went in the middle of
    // creation.
    EXPECT_EQ(host.runtime.Alive(fake::ObjectKind::Controller), 0);
  }
}
