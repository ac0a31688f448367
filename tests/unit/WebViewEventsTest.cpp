// The runtime events the browser control forwards to the program, against the scriptable engine:
// what each handler receives, when it is skipped, what the runtime is answered, how long the args
// wrappers live, and the focus and keyboard rows that end in the form rather than in an event.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FramelessForm.h"
#include "fake/FakeEngine.h"
#include "platform/Forms.h"
#include "webhost/WebViewControl.h"

using fake::Event;
using fake::FakeRuntime;
using fake::Fired;
using webhost::TCustomWebViewControl;
using webhost::TWebViewControl;

namespace {

// Passes the length along with the pointer, so the conversion does not depend on a terminating
// null.
std::string Utf8(const WString& text) { return platform::ToUtf8(platform::StringView(text.data(), text.size())); }

// Text the runtime hands out through an args getter, as UTF-8; "<failed>" when the getter fails.
template <class TArgs>
std::string ReadText(TArgs* args, HRESULT (STDMETHODCALLTYPE TArgs::*getter)(LPWSTR*)) {
  // WebView2 string getters allocate the text and leave freeing it to the caller, so it goes into
  // a holder instead of a bare pointer.
  CoTaskMemString text;
  // The null test must come first, because the getter is called through args. A null or failing
  // source becomes visible text, so a row fails with a readable mismatch instead of a crash.
  if (!args || FAILED((args->*getter)(text.put()))) return "<failed>";
  return Utf8(text.str());
}

// Exposes the control's enter handling, which the form runs when the control becomes active.
class TTestControl : public TWebViewControl {
 public:
  using TWebViewControl::TWebViewControl;
  using TCustomWebViewControl::DoEnter;
};

// A created control on a form, with what the program saw and the message boxes that were shown.
struct Host {
  // Declared first so that it exists before the control is created and is destroyed last, after
  // the destructor body has freed the form.
  FakeRuntime runtime;
  // A raw pointer that the destructor releases. The control below is constructed with this form
  // and is not freed separately.
  platform::TForm* form = new TFramelessForm(nullptr);
  TTestControl* control = new TTestControl(form);
  std::vector<std::string> seen;
  std::vector<std::string> messageBoxes;

  Host() {
    // Installed before the control is created, so a message during creation is recorded too and
    // the tests that expect no boxes would notice it. The lambda holds this, which ties it to the
    // lifetime of the host.
    platform::SetMessageBoxHandler([this](platform::TWinControl*, const platform::String& text,
                                          const platform::String&, unsigned) {
      messageBoxes.push_back(Utf8(text));
      return 1;
    });
    form->SetBounds(0, 0, 800, 600);
    control->SetParent(form);
    control->SetAlign(platform::TAlign::alClient);
    // Creation finishes through queued callbacks. RunPending drains them, so once the constructor
    // returns the event handlers are registered and a test can fire straight away.
    control->CreateWebView();
    runtime.RunPending();
  }
  ~Host() {
    // The form goes first, while the message box handler and the runtime still exist for anything
    // its teardown needs. The handler is then cleared, because it points at this host and would
    // dangle after the destructor.
    platform::FreeComponent(form);
    platform::SetMessageBoxHandler({});
  }
  // A copy would free the same form twice, and the message box handler would still write to the
  // first host.
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
};

// One row of the forwarding table: how the program listens, how the runtime fires, and what the
// program should see.
struct Row {
  // Also the key by which the getter failure table finds its row, so it has to be unique: that
  // search keeps the last match.
  const char* name;
  // Assigns a handler that appends what it received to `seen`, then calls `after` (which may throw).
  std::function<void(Host&, std::function<void()> after)> listen;
  // Returns what the runtime side saw of the event: how many handlers ran, the result they gave,
  // whether it was marked handled, and the recorded calls on the args.
  std::function<Fired(FakeRuntime&)> fire;
  // Compared as the whole content of `seen`, so a missing, repeated or altered delivery fails.
  std::string expected;
};

// Built on the first call and shared by the table tests. The vector is never changed afterwards,
// so pointers to its rows stay valid.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"NavigationStarting",
       [](Host& h, std::function<void()> after) {
         // `after` is captured by value because the parameter ends when listen returns, while the
         // handler runs later. The host is captured by reference and must outlive the control's
         // use of the handler.
         h.control->SetOnNavigationStarting([&h, after](TCustomWebViewControl* sender,
                                                        webhost::TNavigationStartingEventArgs* args) {
           // This is the one row that checks the sender; the other handlers ignore it.
           EXPECT_EQ(sender, h.control);
           h.seen.push_back("NavigationStarting " +
                            ReadText(args->ArgsInterface(), &ICoreWebView2NavigationStartingEventArgs::get_Uri));
           // Called after the push, here and in the other rows. The throwing test relies on this
           // order, since the entry must already be in `seen` when the exception leaves.
           after();
         });
       },
       [](FakeRuntime& r) { return r.FireNavigationStarting("http://start/"); }, "NavigationStarting http://start/"},
      {"NavigationCompleted",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnNavigationCompleted(
             [&h, after](TCustomWebViewControl*, bool isSuccess, COREWEBVIEW2_WEB_ERROR_STATUS status) {
               // std::to_string prints a bool as 0 or 1 and the status as its number, so a failed
               // navigation with the timeout status reads "NavigationCompleted 0 7".
               h.seen.push_back("NavigationCompleted " + std::to_string(isSuccess) + " " + std::to_string(status));
               after();
             });
       },
       [](FakeRuntime& r) { return r.FireNavigationCompleted(false, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT); },
       "NavigationCompleted 0 7"},
      {"SourceChanged",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnSourceChanged([&h, after](TCustomWebViewControl*, bool isNewDocument) {
           h.seen.push_back("SourceChanged " + std::to_string(isNewDocument));
           after();
         });
       },
       [](FakeRuntime& r) { return r.FireSourceChanged(true); }, "SourceChanged 1"},
      {"HistoryChanged",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnHistoryChanged([&h, after](TCustomWebViewControl*) {
           h.seen.push_back("HistoryChanged");
           after();
         });
       },
       [](FakeRuntime& r) { return r.FireHistoryChanged(); }, "HistoryChanged"},
      {"ContentLoading",
       [](Host& h, std::function<void()> after) {
         // The id fired is 0x100000000, which is 4294967296 and one more than 32 bits can hold.
         // Cut to 32 bits anywhere on the way, it would arrive as 0.
         h.control->SetOnContentLoading([&h, after](TCustomWebViewControl*, bool isErrorPage, UINT64 id) {
           h.seen.push_back("ContentLoading " + std::to_string(isErrorPage) + " " + std::to_string(id));
           after();
         });
       },
       [](FakeRuntime& r) { return r.FireContentLoading(true, 0x100000000ull); }, "ContentLoading 1 4294967296"},
      {"DocumentTitleChanged",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnDocumentTitleChanged([&h, after](TCustomWebViewControl*, const WString& title) {
           // The sample title holds two-byte and four-byte UTF-8 sequences, and the four-byte one
           // needs a surrogate pair in UTF-16, so the round trip covers both. Its literal is split
           // before the letter e because e is a hex digit and would otherwise join the preceding
           // escape.
           h.seen.push_back("DocumentTitleChanged " + Utf8(title));
           after();
         });
       },
       [](FakeRuntime& r) { return r.FireDocumentTitleChanged("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\xA7\xA9"); },
       "DocumentTitleChanged Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\xA7\xA9"},
      {"NewWindowRequested",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnNewWindowRequested(
             [&h, after](TCustomWebViewControl*, webhost::TNewWindowRequestedEventArgs* args) {
               h.seen.push_back("NewWindowRequested " +
                                ReadText(args->ArgsInterface(), &ICoreWebView2NewWindowRequestedEventArgs::get_Uri));
               after();
             });
       },
       [](FakeRuntime& r) { return r.FireNewWindowRequested("http://popup/"); }, "NewWindowRequested http://popup/"},
      {"FrameNavigationStarting",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnFrameNavigationStarting(
             [&h, after](TCustomWebViewControl*, webhost::TNavigationStartingEventArgs* args) {
               h.seen.push_back("FrameNavigationStarting " +
                                ReadText(args->ArgsInterface(), &ICoreWebView2NavigationStartingEventArgs::get_Uri));
               after();
             });
       },
       [](FakeRuntime& r) { return r.FireFrameNavigationStarting("http://frame/"); },
       "FrameNavigationStarting http://frame/"},
      {"FrameNavigationCompleted",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnFrameNavigationCompleted(
             [&h, after](TCustomWebViewControl*, bool isSuccess, COREWEBVIEW2_WEB_ERROR_STATUS status) {
               h.seen.push_back("FrameNavigationCompleted " + std::to_string(isSuccess) + " " +
                                std::to_string(status));
               after();
             });
       },
       [](FakeRuntime& r) { return r.FireFrameNavigationCompleted(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN); },
       "FrameNavigationCompleted 1 0"},
      {"WebResourceRequested",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnWebResourceRequested(
             [&h, after](TCustomWebViewControl*, webhost::TWebResourceRequestedEventArgs* args) {
               // Zeroed first because the getter's result is not checked: if the read failed, the
               // entry would show 0 instead of an indeterminate value. The image context fired
               // here is 3.
               COREWEBVIEW2_WEB_RESOURCE_CONTEXT context{};
               args->ArgsInterface()->get_ResourceContext(&context);
               h.seen.push_back("WebResourceRequested " + std::to_string(context));
               after();
             });
       },
       [](FakeRuntime& r) { return r.FireWebResourceRequested(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE); },
       "WebResourceRequested 3"},
      {"ScriptDialogOpening",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnScriptDialogOpening(
             [&h, after](TCustomWebViewControl*, webhost::TScriptDialogOpeningEventArgs* args) {
               // The prompt kind is 2, so the entry reads "ScriptDialogOpening 2 Name?". The page
               // address passed when firing is not part of what is compared.
               COREWEBVIEW2_SCRIPT_DIALOG_KIND kind{};
               args->ArgsInterface()->get_Kind(&kind);
               h.seen.push_back("ScriptDialogOpening " + std::to_string(kind) + " " +
                                ReadText(args->ArgsInterface(), &ICoreWebView2ScriptDialogOpeningEventArgs::get_Message));
               after();
             });
       },
       [](FakeRuntime& r) {
         return r.FireScriptDialogOpening(COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT, "http://a/", "Name?");
       },
       "ScriptDialogOpening 2 Name?"},
      {"PermissionRequested",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnPermissionRequested(
             [&h, after](TCustomWebViewControl*, webhost::TPermissionRequestedEventArgs* args) {
               COREWEBVIEW2_PERMISSION_KIND kind{};
               args->ArgsInterface()->get_PermissionKind(&kind);
               h.seen.push_back("PermissionRequested " + std::to_string(kind));
               after();
             });
       },
       [](FakeRuntime& r) { return r.FirePermissionRequested(COREWEBVIEW2_PERMISSION_KIND_CAMERA); },
       "PermissionRequested 2"},
      {"ProcessFailed",
       [](Host& h, std::function<void()> after) {
         // The handler gets the kind as a plain value and no args wrapper, so the control reads
         // the getter before it calls the program.
         h.control->SetOnProcessFailed([&h, after](TCustomWebViewControl*, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
           h.seen.push_back("ProcessFailed " + std::to_string(kind));
           after();
         });
       },
       [](FakeRuntime& r) { return r.FireProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE); },
       "ProcessFailed 2"},
      {"WebMessageReceived",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnWebMessageReceived(
             [&h, after](TCustomWebViewControl*, webhost::TWebMessageReceivedEventArgs* args) {
               // The message is read as JSON, so a string keeps its quotes in the expected entry.
               // The source is read from the same args, which shows that both getters work through
               // one wrapper.
               auto* a = args->ArgsInterface();
               h.seen.push_back("WebMessageReceived " +
                                ReadText(a, &ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson) + " " +
                                ReadText(a, &ICoreWebView2WebMessageReceivedEventArgs::get_Source));
               after();
             });
       },
       [](FakeRuntime& r) { return r.FireWebMessage("\"JIGIDI_MODE=guest\"", "http://src/"); },
       "WebMessageReceived \"JIGIDI_MODE=guest\" http://src/"},
      {"ContainsFullScreenElementChanged",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnContainsFullScreenElementChanged([&h, after](TCustomWebViewControl*, bool contains) {
           h.seen.push_back("ContainsFullScreenElementChanged " + std::to_string(contains));
           after();
         });
       },
       [](FakeRuntime& r) {
         // The event carries no value of its own. The control reads this property from the web
         // view when the event arrives, so it must be set before firing.
         r.WebView()->ContainsFullScreenElement = TRUE;
         return r.FireContainsFullScreenElementChanged();
       },
       "ContainsFullScreenElementChanged 1"},
      {"WindowCloseRequested",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnWindowCloseRequested([&h, after](TCustomWebViewControl*) {
           h.seen.push_back("WindowCloseRequested");
           after();
         });
       },
       [](FakeRuntime& r) { return r.FireWindowCloseRequested(); }, "WindowCloseRequested"},
      {"DownloadStarting",
       [](Host& h, std::function<void()> after) {
         h.control->SetOnDownloadStarting([&h, after](TCustomWebViewControl*, webhost::TDownloadStartingEventArgs* args) {
           h.seen.push_back("DownloadStarting " +
                            ReadText(args->ArgsInterface(), &ICoreWebView2DownloadStartingEventArgs::get_ResultFilePath));
           after();
         });
       },
       [](FakeRuntime& r) { return r.FireDownloadStarting("puzzle.zip"); }, "DownloadStarting puzzle.zip"},
      {"ZoomFactorChanged",
       [](Host& h, std::function<void()> after) {
         // std::to_string prints a double with six decimals, hence "1.250000". The value 1.25 is
         // exact in binary, so no rounding can disturb the comparison.
         h.control->SetOnZoomFactorChanged([&h, after](TCustomWebViewControl*, double zoom) {
           h.seen.push_back("ZoomFactorChanged " + std::to_string(zoom));
           after();
         });
       },
       [](FakeRuntime& r) { return r.FireZoomFactorChanged(1.25); }, "ZoomFactorChanged 1.250000"},
      // Row 19, MoveFocusRequested, reaches no program handler: see MoveFocusRequestLeavesFocusInThePage.
      {"AcceleratorKeyPressed",
       [](Host& h, std::function<void()> after) {
         // Keys arrive at the form's shortcut hook, not at an event of the control. The handled
         // flag is left untouched, so the key counts as not handled. The expected numbers are
         // WM_KEYDOWN 256, key 0x74 as 116, and 0x003F0001 as 63 * 65536 + 1 = 4128769.
         h.form->OnShortCut = [&h, after](const platform::TWMKey& key, bool&) {
           h.seen.push_back("ShortCut " + std::to_string(key.Msg) + " " + std::to_string(key.CharCode) + " " +
                            std::to_string(key.KeyData));
           after();
         };
       },
       [](FakeRuntime& r) { return r.FireAcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 0x74, 0x003F0001); },
       "ShortCut 256 116 4128769"},
      {"GotFocus",
       [](Host& h, std::function<void()> after) {
         // The runtime's focus events surface as the control's ordinary enter and exit
         // notifications, which are plain members and not setters like the web view events.
         h.control->OnEnter = [&h, after](platform::TWinControl*) {
           h.seen.push_back("Enter");
           after();
         };
       },
       [](FakeRuntime& r) { return r.FireGotFocus(); }, "Enter"},
      {"LostFocus",
       [](Host& h, std::function<void()> after) {
         h.control->OnExit = [&h, after](platform::TWinControl*) {
           h.seen.push_back("Exit");
           after();
         };
       },
       [](FakeRuntime& r) { return r.FireLostFocus(); }, "Exit"},
  };
  return rows;
}

// Runs the whole table on the normal path. A fresh host per row keeps registrations, recorded
// entries and message boxes from leaking into the next row.
TEST(WebViewEvents, EachRowReachesItsHandlerWithTheRuntimesValues) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    Host host;
    // Assigned only now, after creation and registration: the handler is looked up per event.
    row.listen(host, [] {});
    const Fired fired = row.fire(host.runtime);
    // The count comes from the runtime side, so a second registration would show as 2 even if the
    // program's handler had been called once.
    EXPECT_EQ(fired.Handlers, 1) << "registered exactly once";
    EXPECT_EQ(fired.Result, S_OK);
    EXPECT_EQ(host.seen, std::vector<std::string>{row.expected});
    EXPECT_EQ(host.runtime.ArgsAlive(), 0) << "nothing keeps the runtime's args after the call";
    EXPECT_TRUE(host.messageBoxes.empty());
  }
}

// Fires each row twice on one host, first with nobody listening and then with a handler, to show
// that a skipped event leaves the registration working.
TEST(WebViewEvents, AnUnassignedHandlerIsSkippedAndTheRuntimeStillGetsSOk) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    Host host;
    const Fired fired = row.fire(host.runtime);
    EXPECT_EQ(fired.Handlers, 1);
    EXPECT_EQ(fired.Result, S_OK);
    EXPECT_FALSE(fired.Handled) << "nobody handled it";
    // Holds setter calls such as put_Handled and not plain reads: the key test further down
    // expects it empty even after the key's getters were read. Empty here means that the control
    // changed nothing on the args.
    EXPECT_TRUE(fired.ArgsCalls.empty());
    EXPECT_TRUE(host.messageBoxes.empty());

    // Assigned between two events: the next one arrives.
    row.listen(host, [] {});
    row.fire(host.runtime);
    // Exactly one entry also proves that the first, unheard event was not stored and delivered
    // late.
    EXPECT_EQ(host.seen, std::vector<std::string>{row.expected});
  }
}

// The runtime calls in through COM, where a C++ exception must not cross the boundary. The control
// has to catch it, show its text and still return S_OK.
TEST(WebViewEvents, AThrowingHandlerIsReportedAndTheRuntimeStillGetsSOk) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    Host host;
    row.listen(host, [] { throw std::runtime_error("handler failed"); });
    const Fired fired = row.fire(host.runtime);
    EXPECT_EQ(fired.Result, S_OK);
    EXPECT_EQ(host.seen, std::vector<std::string>{row.expected});
    // One box with the exception's own text: reported once, with nothing added.
    EXPECT_EQ(host.messageBoxes, std::vector<std::string>{"handler failed"});
    EXPECT_EQ(host.runtime.ArgsAlive(), 0) << "the wrapper goes even when the handler throws";

    // The control carries on: the next event arrives as usual.
    host.seen.clear();
    // Replaces the throwing handler. `seen` was emptied just before, so the comparison below again
    // expects a single entry.
    row.listen(host, [] {});
    EXPECT_EQ(row.fire(host.runtime).Result, S_OK);
    EXPECT_EQ(host.seen, std::vector<std::string>{row.expected});
  }
}

// Failing getters: the value falls back to 0 or false and the event still arrives.
struct GetterFailure {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing; they act
  // on the runtime passed in.
  void (*fail)(FakeRuntime&);
  std::string expected;
  // The first entry needs this. Its row fires an unsuccessful navigation, which would look the
  // same as the fallback to false, so the entry fires a successful one instead. The result "0 7"
  // then shows that the flag fell back while the status still came through.
  Fired (*fire)(FakeRuntime&) = nullptr;  // the row's own when null
};

TEST(WebViewEvents, FailingGettersFallBackToZeroAndFalse) {
  const GetterFailure failures[] = {
      {"NavigationCompleted", [](FakeRuntime& r) { r.ArgsMethodResults["get_IsSuccess"] = E_FAIL; },
       "NavigationCompleted 0 7",
       [](FakeRuntime& r) { return r.FireNavigationCompleted(true, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT); }},
      {"NavigationCompleted", [](FakeRuntime& r) { r.ArgsMethodResults["get_WebErrorStatus"] = E_FAIL; },
       "NavigationCompleted 0 0"},
      {"FrameNavigationCompleted",
       [](FakeRuntime& r) {
         // The row fires a successful frame navigation, so the 0 in first place can only come from
         // the failed read.
         r.ArgsMethodResults["get_IsSuccess"] = E_FAIL;
         r.ArgsMethodResults["get_WebErrorStatus"] = E_FAIL;
       },
       "FrameNavigationCompleted 0 0"},
      {"SourceChanged", [](FakeRuntime& r) { r.ArgsMethodResults["get_IsNewDocument"] = E_FAIL; }, "SourceChanged 0"},
      {"ContentLoading",
       [](FakeRuntime& r) {
         r.ArgsMethodResults["get_IsErrorPage"] = E_FAIL;
         r.ArgsMethodResults["get_NavigationId"] = E_FAIL;
       },
       "ContentLoading 0 0"},
      {"DocumentTitleChanged", [](FakeRuntime& r) { r.GetDocumentTitleResult = E_FAIL; }, "DocumentTitleChanged "},
      {"ProcessFailed", [](FakeRuntime& r) { r.ArgsMethodResults["get_ProcessFailedKind"] = E_FAIL; },
       "ProcessFailed 0"},
      {"ZoomFactorChanged", [](FakeRuntime& r) { r.GetZoomFactorResult = E_FAIL; }, "ZoomFactorChanged 0.000000"},
  };
  for (const GetterFailure& failure : failures) {
    SCOPED_TRACE(failure.name);
    const Row* row = nullptr;
    for (const Row& candidate : Rows())
      if (std::string(candidate.name) == failure.name) row = &candidate;
    // Stops before the null row is used if an entry's name matches no row in the table.
    ASSERT_NE(row, nullptr);
    Host host;
    row->listen(host, [] {});
    // Set after the host is complete, so creation runs with working getters and the failure
    // touches the event alone.
    failure.fail(host.runtime);
    EXPECT_EQ((failure.fire ? failure.fire(host.runtime) : row->fire(host.runtime)).Result, S_OK);
    // A title that cannot be read arrives as an empty string, which is why that expected text ends
    // in a space. A failed zoom read prints as "0.000000".
    EXPECT_EQ(host.seen, std::vector<std::string>{failure.expected});
    EXPECT_TRUE(host.messageBoxes.empty()) << "getter failures are not reported";
  }
}

// Unlike the getters in the table above, a failed read here drops the event. The program hears
// nothing instead of being told false.
TEST(WebViewEvents, FullScreenChangeRaisesNothingWhenItsReadFails) {
  Host host;
  int raised = 0;
  host.control->SetOnContainsFullScreenElementChanged([&](TCustomWebViewControl*, bool) { ++raised; });
  host.runtime.GetContainsFullScreenElementResult = E_ACCESSDENIED;
  EXPECT_EQ(host.runtime.FireContainsFullScreenElementChanged().Result, S_OK);
  EXPECT_EQ(raised, 0);

  // Read from the sending web view, so a false value arrives as false.
  host.runtime.GetContainsFullScreenElementResult = S_OK;
  host.runtime.WebView()->ContainsFullScreenElement = FALSE;
  // Starts as true so that the false checked at the end must have been delivered by the handler.
  bool contains = true;
  // Replaces the first handler. Both add to `raised`, so a final count of 1 shows that the earlier
  // one no longer runs.
  host.control->SetOnContainsFullScreenElementChanged([&](TCustomWebViewControl*, bool value) {
    ++raised;
    contains = value;
  });
  host.runtime.FireContainsFullScreenElementChanged();
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(contains);
}

TEST(WebViewEvents, EachMessageGetsItsOwnWrapperThatGoesWithTheCall) {
  Host host;
  std::vector<std::string> texts;
  // Null until the first message has been handled; the handler uses it to tell the first call from
  // the second.
  webhost::TWebMessageReceivedEventArgs* kept = nullptr;
  host.control->SetOnWebMessageReceived([&](TCustomWebViewControl*, webhost::TWebMessageReceivedEventArgs* args) {
    ICoreWebView2WebMessageReceivedEventArgs* runtimeArgs = args->ArgsInterface();
    // A failing ASSERT inside the lambda returns from the handler, not from the test. That is why
    // `kept` is checked again before it is used below.
    ASSERT_NE(runtimeArgs, nullptr);
    texts.push_back(ReadText(runtimeArgs, &ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson));

    // A query for the runtime's args interface answers with the held one.
    ComPtr<ICoreWebView2WebMessageReceivedEventArgs> queried;
    // The query returns a new reference, which the ComPtr gives back when the handler ends. A
    // leaked one would keep the args alive and upset the counts checked after each call.
    EXPECT_EQ(args->QueryInterface(IID_ICoreWebView2WebMessageReceivedEventArgs, queried.put_void()), S_OK);
    EXPECT_EQ(queried.get(), runtimeArgs);

    // Only the control holds the wrapper during the call.
    args->AddRef();
    // The pair takes the count to 2 and back, and Release reports what remains. The result is 1
    // even though `queried` still holds a reference, because that one is on the runtime's args and
    // not on the wrapper.
    EXPECT_EQ(args->Release(), 1u);

    if (!kept) {
      // Keep the first wrapper past its call, so the second cannot reuse its memory.
      args->AddRef();
      kept = args;
    } else {
      EXPECT_NE(args, kept) << "a second message gets a wrapper of its own";
      // Two args objects are alive at this moment: the one behind the kept wrapper and the one of
      // the current message.
      EXPECT_EQ(host.runtime.ArgsAlive(), 2);
    }
  });

  host.runtime.FireWebMessage("\"first\"");
  EXPECT_EQ(host.runtime.ArgsAlive(), 1) << "only the reference this test kept";
  host.runtime.FireWebMessage("\"second\"");
  EXPECT_EQ(host.runtime.ArgsAlive(), 1) << "the second wrapper is gone after its call";
  EXPECT_EQ(texts, (std::vector<std::string>{"\"first\"", "\"second\""}));

  ASSERT_NE(kept, nullptr);
  // Read after both calls have ended: the extra reference keeps the wrapper and its args usable,
  // and the second message did not overwrite them.
  EXPECT_EQ(ReadText(kept->ArgsInterface(), &ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson),
            "\"first\"")
      << "each wrapper holds the args of its own message";
  // Gives back the reference taken in the handler. It is the last one, so the wrapper is destroyed
  // here, drops its args, and `kept` must not be used again.
  EXPECT_EQ(kept->Release(), 0u);
  EXPECT_EQ(host.runtime.ArgsAlive(), 0);
}

// Sends two messages through a handler that throws both times. The first exception must neither
// unassign the handler nor leave args behind for the second call.
TEST(WebViewEvents, WrapperOfAThrowingHandlerIsGoneAfterTheCall) {
  Host host;
  int calls = 0;
  host.control->SetOnWebMessageReceived([&](TCustomWebViewControl*, webhost::TWebMessageReceivedEventArgs*) {
    ++calls;
    // On the second message this also shows that the first one's args were already released, or
    // the count would be 2.
    EXPECT_EQ(host.runtime.ArgsAlive(), 1);
    throw std::runtime_error("bad message");
  });
  EXPECT_EQ(host.runtime.FireWebMessage("\"one\"").Result, S_OK);
  EXPECT_EQ(host.runtime.FireWebMessage("\"two\"").Result, S_OK);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(host.runtime.ArgsAlive(), 0);
  // The same text twice is expected: a repeated error is reported again and not merged with the
  // earlier one.
  EXPECT_EQ(host.messageBoxes, (std::vector<std::string>{"bad message", "bad message"}));
}

TEST(WebViewEvents, EventsOfAReplacedWebViewStopAndTheNewOnesArrive) {
  Host host;
  int completions = 0;
  // Assigned once, before the web view is replaced. The assignment belongs to the control, so the
  // new web view's events reach it without being set again.
  host.control->SetOnNavigationCompleted([&](TCustomWebViewControl*, bool, COREWEBVIEW2_WEB_ERROR_STATUS) {
    ++completions;
  });
  host.control->ReinitializeWebView();
  // The replacement is created through queued callbacks like the first web view, so nothing can be
  // fired at it until they have run.
  host.runtime.RunPending();
  EXPECT_EQ(host.runtime.FireNavigationCompleted(true).Handlers, 1) << "one handler per event and creation";
  EXPECT_EQ(completions, 1);
}

// Focus: the runtime's got-focus runs the control's enter handling without moving focus back into
// the page; the control's own enter does move it.
TEST(WebViewFocus, GotFocusRaisesEnterWithoutMovingFocusBack) {
  Host host;
  int enters = 0;
  host.control->OnEnter = [&](platform::TWinControl*) { ++enters; };
  host.runtime.FireGotFocus();
  EXPECT_EQ(enters, 1);
  // The prefix matches a move with any reason, whereas Count below looks for the exact call with
  // reason 0, the programmatic one.
  EXPECT_EQ(host.runtime.CountPrefix("MoveFocus("), 0) << "no ping-pong between page and control";

  // DoEnter is reachable because TTestControl makes it public. It raises OnEnter as well, so
  // `enters` goes from 1 to 2, and this time the move into the page follows.
  host.control->DoEnter();
  EXPECT_EQ(enters, 2);
  EXPECT_EQ(host.runtime.Count("MoveFocus(0)"), 1) << "the control's enter moves focus into the page";

  // The first SetFocus also makes the control the form's active one, which enters it again;
  // once it is active, SetFocus itself moves focus into the page.
  host.control->SetFocus();
  ASSERT_EQ(host.form->ActiveControl(), host.control);
  // The baseline is taken after the first SetFocus, whose activation adds moves of its own. The
  // check then counts just the second call, whatever the total is.
  const int before = host.runtime.Count("MoveFocus(0)");
  host.control->SetFocus();
  EXPECT_EQ(host.runtime.Count("MoveFocus(0)"), before + 1);

  // A refused move must not throw out of DoEnter; its code is kept and can be read from
  // LastErrorCode.
  host.runtime.MoveFocusResult = E_ACCESSDENIED;
  host.control->DoEnter();
  EXPECT_EQ(host.control->LastErrorCode(), E_ACCESSDENIED);
}

// While a got-focus event is being handled, a guard stops the enter handling from moving focus
// into the page. It has to be reset on the exception path too, or later enters would leave the
// page without focus.
TEST(WebViewFocus, GuardIsClearedWhenTheEnterHandlerThrows) {
  Host host;
  bool fail = true;
  host.control->OnEnter = [&](platform::TWinControl*) {
    if (fail) throw std::runtime_error("enter failed");
  };
  EXPECT_EQ(host.runtime.FireGotFocus().Result, S_OK);
  EXPECT_EQ(host.messageBoxes, std::vector<std::string>{"enter failed"});
  // The handler captured the flag by reference, so from here on it returns normally.
  fail = false;
  // With the guard stuck, this enter would move nothing and the count would be 0. The count of 1
  // also confirms that the failed got-focus made no move.
  host.control->DoEnter();
  EXPECT_EQ(host.runtime.Count("MoveFocus(0)"), 1) << "the guard does not stay set";
}

TEST(WebViewFocus, LostFocusRaisesExit) {
  Host host;
  int exits = 0;
  host.control->OnExit = [&](platform::TWinControl*) { ++exits; };
  host.runtime.FireLostFocus();
  EXPECT_EQ(exits, 1);
}

// The request comes when tabbing runs past the page's ends. The control leaves it unhandled for
// all three reasons and records no error.
TEST(WebViewFocus, MoveFocusRequestLeavesFocusInThePage) {
  for (auto reason : {COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT, COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS,
                      COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC}) {
    SCOPED_TRACE(reason);
    Host host;
    const Fired fired = host.runtime.FireMoveFocusRequested(reason);
    EXPECT_EQ(fired.Result, S_OK);
    EXPECT_FALSE(fired.Handled) << "the control has no other control to move to";
    EXPECT_EQ(host.runtime.CountPrefix("MoveFocus("), 0);
    EXPECT_EQ(host.control->LastErrorCode(), S_OK);
  }
  Host failing;
  // Set after the host is built, so LastErrorCode can only pick this code up from reading the
  // reason. The runtime still gets S_OK.
  failing.runtime.ArgsMethodResults["get_Reason"] = E_INVALIDARG;
  EXPECT_EQ(failing.runtime.FireMoveFocusRequested(COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT).Result, S_OK);
  EXPECT_EQ(failing.control->LastErrorCode(), E_INVALIDARG) << "the reason is read through CheckHResult";
}

// Keyboard shortcuts: each kind becomes its keyboard message for the form, and only a handled key
// is kept from the page.
TEST(WebViewKeys, EachKindBecomesItsKeyboardMessageAndOnlyHandledKeysAreKeptFromThePage) {
  struct Case {
    COREWEBVIEW2_KEY_EVENT_KIND kind;
    unsigned message;
  };
  const Case cases[] = {
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, platform::WM_KEYDOWN},
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, platform::WM_KEYUP},
      {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, platform::WM_SYSKEYDOWN},
      {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP, platform::WM_SYSKEYUP},
  };
  for (const Case& c : cases) {
    // Both answers from the form are tried for each kind, since the reply to the runtime depends
    // on the answer and not on the kind.
    for (bool handled : {false, true}) {
      SCOPED_TRACE(std::to_string(c.kind) + (handled ? " handled" : " not handled"));
      Host host;
      std::vector<platform::TWMKey> offered;
      host.form->OnShortCut = [&](const platform::TWMKey& key, bool& isHandled) {
        offered.push_back(key);
        // The control reads the form's answer back through this reference and decides from it
        // whether to mark the runtime's args.
        isHandled = handled;
      };
      // As a signed 32-bit value this is -1070071807. It has to reach KeyData with its sign, as
      // widening it as unsigned would give 3224895489.
      const INT lParam = static_cast<INT>(0xC0380001u);  // key-up bits set: a negative lParam
      const Fired fired = host.runtime.FireAcceleratorKey(c.kind, 0x41, lParam);
      // An ASSERT, because the checks below index the first element.
      ASSERT_EQ(offered.size(), 1u);
      EXPECT_EQ(offered[0].Msg, c.message);
      EXPECT_EQ(offered[0].CharCode, 0x41);
      EXPECT_EQ(offered[0].KeyData, lParam);
      EXPECT_EQ(fired.Handled, handled);
      // An unhandled key gets no put_Handled call at all, instead of one with false. A handled key
      // gets exactly one, with -1, which counts as true because it is not zero.
      EXPECT_EQ(fired.ArgsCalls, handled ? std::vector<std::string>{"put_Handled(-1)"} : std::vector<std::string>{});
      EXPECT_EQ(fired.Result, S_OK);
    }
  }
}

// A key needs all of its values, so a failed read stops the offer instead of falling back to 0 as
// the navigation events do. The form must never see a half-read key.
TEST(WebViewKeys, AFailingGetterOrAnUnknownKindOffersNothing) {
  for (const char* getter : {"get_KeyEventKind", "get_VirtualKey", "get_KeyEventLParam"}) {
    SCOPED_TRACE(getter);
    Host host;
    int offered = 0;
    host.form->OnShortCut = [&](const platform::TWMKey&, bool& handled) {
      ++offered;
      // Would mark the key as handled if the form were asked, so the unhandled result below is a
      // second sign that it was not.
      handled = true;
    };
    host.runtime.ArgsMethodResults[getter] = E_INVALIDARG;
    const Fired fired = host.runtime.FireAcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 0x41, 1);
    EXPECT_EQ(offered, 0);
    EXPECT_FALSE(fired.Handled);
    EXPECT_EQ(fired.Result, S_OK);
    // The failure is kept for the program to read, although the runtime was told S_OK.
    EXPECT_EQ(host.control->LastErrorCode(), E_INVALIDARG);
  }

  Host host;
  int offered = 0;
  host.form->OnShortCut = [&](const platform::TWMKey&, bool&) { ++offered; };
  // 7 lies outside the four known kinds, 0 to 3, so there is no keyboard message to turn it into
  // and the form is not asked.
  host.runtime.FireAcceleratorKey(static_cast<COREWEBVIEW2_KEY_EVENT_KIND>(7), 0x41, 1);
  EXPECT_EQ(offered, 0);
}

}  // namespace
