// The everyday defaults of the Linux engine against the real WebKitGTK: zoom,
// back and forward, links opened in a new window, permission requests and
// their prompt, and the print key; each through the event a host can take it
// with, and the setting that turns it off. And the windows the engine opens on
// its own: apart from the host, with the defaults a browser window has.
#include "EngineFixture.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

// Toplevel windows of this process whose title is `title` and that are shown.
std::vector<GtkWindow*> ShownWindowsTitled(const std::string& title) {
  std::vector<GtkWindow*> found;
  GList* all = gtk_window_list_toplevels();
  for (GList* it = all; it; it = it->next) {
    GtkWindow* window = GTK_WINDOW(it->data);
    const char* text = gtk_window_get_title(window);
    if (text && title == text && gtk_widget_get_visible(GTK_WIDGET(window))) found.push_back(window);
  }
  g_list_free(all);
  return found;
}

// The shown toplevel windows, by title and, for a window the engine opened, its page's address:
// for a failure's message.
std::string ShownWindows() {
  std::string shown;
  GList* all = gtk_window_list_toplevels();
  for (GList* it = all; it; it = it->next) {
    if (!gtk_widget_get_visible(GTK_WIDGET(it->data))) continue;
    const char* title = gtk_window_get_title(GTK_WINDOW(it->data));
    shown += std::string("[") + (title ? title : "");
    GtkWidget* child = GTK_IS_BIN(it->data) ? gtk_bin_get_child(GTK_BIN(it->data)) : nullptr;
    const char* uri = child && WEBKIT_IS_WEB_VIEW(child) ? webkit_web_view_get_uri(WEBKIT_WEB_VIEW(child)) : nullptr;
    if (uri) shown += std::string(" showing ") + uri;
    shown += "] ";
  }
  g_list_free(all);
  return shown;
}

// Lets the main loop run for a while: for checks that something did NOT happen.
void Settle(int ms = 700) {
  bool done = false;
  g_timeout_add(ms, [](gpointer data) {
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
  }, &done);
  RunUntil([&] { return done; });
}

// Watches for GTK's print dialog, which runs a loop of its own, and closes it from inside that
// loop once it shows, noting how often it showed and over which window.
class TPrintDialogWatch {
 public:
  TPrintDialogWatch() : FSource(g_timeout_add(100, Check, this)) {}
  ~TPrintDialogWatch() { g_source_remove(FSource); }
  int Seen = 0;
  GtkWindow* Over = nullptr;

 private:
  static gboolean Check(gpointer data) {
    auto* self = static_cast<TPrintDialogWatch*>(data);
    GList* all = gtk_window_list_toplevels();
    for (GList* it = all; it; it = it->next) {
      if (g_str_equal(G_OBJECT_TYPE_NAME(it->data), "GtkPrintUnixDialog") &&
          gtk_widget_get_visible(GTK_WIDGET(it->data))) {
        ++self->Seen;
        self->Over = gtk_window_get_transient_for(GTK_WINDOW(it->data));
        gtk_dialog_response(GTK_DIALOG(it->data), GTK_RESPONSE_CANCEL);
      }
    }
    g_list_free(all);
    return G_SOURCE_CONTINUE;
  }
  guint FSource;
};

// The view of the one shown window titled `title` that the engine opened on its own (a window
// whose only child is a web view); null while there is none.
WebKitWebView* EngineWindowView(const std::string& title) {
  const std::vector<GtkWindow*> windows = ShownWindowsTitled(title);
  if (windows.size() != 1) return nullptr;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(windows.front()));
  return child && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

// Closes every window the engine opened on its own.
void CloseEngineWindows() {
  GList* all = gtk_window_list_toplevels();
  for (GList* it = all; it; it = it->next) {
    GtkWidget* child = GTK_IS_BIN(it->data) ? gtk_bin_get_child(GTK_BIN(it->data)) : nullptr;
    if (child && WEBKIT_IS_WEB_VIEW(child)) gtk_widget_destroy(GTK_WIDGET(it->data));
  }
  g_list_free(all);
}

class DefaultsTest : public TEngineFixture {
 protected:
  void Subscribe() override {
    ComPtr<ICoreWebView2Settings> settings;
    ASSERT_EQ(FWebView->get_Settings(settings.put()), S_OK);
    FSettings = settings.query<ICoreWebView2Settings3>();
    ASSERT_TRUE(FSettings);

    EventRegistrationToken token{};
    FWebView->add_NavigationCompleted(
        Handler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
              ++FCompleted;
              return S_OK;
            })
            .get(),
        &token);
    FWebView->add_WebMessageReceived(
        Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
              LPWSTR text = nullptr;
              if (SUCCEEDED(args->TryGetWebMessageAsString(&text))) FMessages.push_back(Take(text));
              return S_OK;
            })
            .get(),
        &token);
    FController->add_ZoomFactorChanged(
        Handler<ICoreWebView2ZoomFactorChangedEventHandler, ICoreWebView2Controller*, IUnknown*>(
            [this](ICoreWebView2Controller* sender, IUnknown*) {
              double zoom = 0;
              sender->get_ZoomFactor(&zoom);
              FZoomChanges.push_back(zoom);
              return S_OK;
            })
            .get(),
        &token);
  }

  void TearDown() override {
    FSettings = nullptr;
    TEngineFixture::TearDown();
    CloseEngineWindows();
  }

  // Loads the asking page and clicks it.
  void Ask(const std::string& url) {
    NavigateAndWait(url);
    Click(1, 0);
  }

  void NavigateAndWait(const std::string& url) {
    const int before = FCompleted;
    ASSERT_EQ(FWebView->Navigate(W(url).c_str()), S_OK) << url;
    ASSERT_TRUE(RunUntil([&] { return FCompleted > before; })) << url;
  }

  std::string Source() {
    LPWSTR source = nullptr;
    FWebView->get_Source(&source);
    return Take(source);
  }

  double Zoom() {
    double zoom = 0;
    EXPECT_EQ(FController->get_ZoomFactor(&zoom), S_OK);
    return zoom;
  }

  // A key press and its release, as GDK delivers them to the view (the host's by default).
  void Key(guint keyval, guint state, WebKitWebView* view = nullptr) {
    if (!view) view = View();
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count);
    const guint16 hardware = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view))));
      event->key.keyval = keyval;
      event->key.state = state;
      event->key.hardware_keycode = hardware;
      gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
      gboolean handled = FALSE;
      g_signal_emit_by_name(view, type == GDK_KEY_PRESS ? "key-press-event" : "key-release-event", event, &handled);
      gdk_event_free(event);
    }
  }

  // A mouse button pressed and released over the page at (x, y) (the host's by default).
  void Click(guint button, guint state, double x = 50, double y = 50, WebKitWebView* view = nullptr) {
    if (!view) view = View();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view))));
      event->button.button = button;
      event->button.state = state | (type == GDK_BUTTON_RELEASE ? (GDK_BUTTON1_MASK << (button - 1)) : 0);
      event->button.x = x;
      event->button.y = y;
      event->button.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
      gdk_event_set_device(event, pointer);
      gtk_widget_event(GTK_WIDGET(view), event);
      gdk_event_free(event);
    }
  }

  void Scroll(GdkScrollDirection direction, double deltaY, guint state) {
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(View()))));
    event->scroll.direction = direction;
    event->scroll.delta_y = deltaY;
    event->scroll.state = state;
    event->scroll.x = 50;
    event->scroll.y = 50;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(View()), event);
    gdk_event_free(event);
  }

  EventRegistrationToken HandleKeys(std::function<bool(UINT)> take) {
    EventRegistrationToken token{};
    FController->add_AcceleratorKeyPressed(
        Handler<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                ICoreWebView2AcceleratorKeyPressedEventArgs*>(
            [take](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
              UINT key = 0;
              args->get_VirtualKey(&key);
              if (take(key)) args->put_Handled(TRUE);
              return S_OK;
            })
            .get(),
        &token);
    return token;
  }

  TPageServer FServer;
  TPageServer FOtherServer;  // another origin: the same host on another port
  ComPtr<ICoreWebView2Settings3> FSettings;
  int FCompleted = 0;
  std::vector<std::string> FMessages;
  std::vector<double> FZoomChanges;
};

constexpr guint kCtrl = GDK_CONTROL_MASK;
constexpr guint kCtrlShift = GDK_CONTROL_MASK | GDK_SHIFT_MASK;

TEST_F(DefaultsTest, ZoomFactorIsCheckedHeldToTheRuntimesRangeAndReported) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {0.0, -0.0, -1.0, nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(FController->put_ZoomFactor(bad), E_INVALIDARG);
    EXPECT_EQ(FController->SetBoundsAndZoomFactor(RECT{0, 0, 320, 240}, bad), E_INVALIDARG);
  }
  RECT bounds{};
  ASSERT_EQ(FController->get_Bounds(&bounds), S_OK);
  EXPECT_EQ(bounds.right, 640) << "a refused call changes nothing";
  EXPECT_EQ(Zoom(), 1.0);
  EXPECT_TRUE(FZoomChanges.empty());

  struct {
    double Asked, Held;
  } const cases[] = {{2.0, 2.0}, {100.0, 5.0}, {1e-9, 0.25}, {0.5, 0.5}, {1.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Asked);
    ASSERT_EQ(FController->put_ZoomFactor(c.Asked), S_OK);
    EXPECT_DOUBLE_EQ(Zoom(), c.Held);
    ASSERT_FALSE(FZoomChanges.empty());
    EXPECT_DOUBLE_EQ(FZoomChanges.back(), c.Held);
  }
  EXPECT_EQ(FZoomChanges.size(), 5u);
  ASSERT_EQ(FController->put_ZoomFactor(1.0), S_OK);  // no change, no event
  EXPECT_EQ(FZoomChanges.size(), 5u);
}

TEST_F(DefaultsTest, ZoomKeysAndCtrlWheelStepTheZoomUnlessTheHostOrASettingSaysNo) {
  FServer.Add("/page.html", "<title>page</title><p>page</p>");
  NavigateAndWait(FServer.Url("/page.html"));
  ASSERT_EQ(Execute("window.innerWidth").second, "640");

  struct {
    const char* Name;
    guint Keyval, State;
    double Expected;
  } const steps[] = {
      {"Ctrl+plus", GDK_KEY_plus, kCtrlShift, 1.1},   {"Ctrl+=", GDK_KEY_equal, kCtrl, 1.25},
      {"Ctrl+keypad plus", GDK_KEY_KP_Add, kCtrl, 1.5}, {"Ctrl+minus", GDK_KEY_minus, kCtrl, 1.25},
      {"Ctrl+keypad minus", GDK_KEY_KP_Subtract, kCtrl, 1.1}, {"Ctrl+0", GDK_KEY_0, kCtrl, 1.0},
      {"Ctrl+minus at 100%", GDK_KEY_minus, kCtrl, 0.9},  {"Ctrl+keypad 0", GDK_KEY_KP_0, kCtrl, 1.0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    Key(step.Keyval, step.State);
    EXPECT_DOUBLE_EQ(Zoom(), step.Expected);
  }
  Key(GDK_KEY_plus, kCtrlShift);
  ASSERT_DOUBLE_EQ(Zoom(), 1.1);
  // The page is laid out for the zoom: its width in CSS pixels shrinks.
  EXPECT_TRUE(RunUntil([&] { return Execute("window.innerWidth").second == "581"; }, 10)) << Execute("window.innerWidth").second;
  Key(GDK_KEY_0, kCtrl);

  // The wheel: a notch up with Ctrl zooms in, a notch down out; without Ctrl the page scrolls.
  Scroll(GDK_SCROLL_SMOOTH, -1.0, kCtrl);
  EXPECT_DOUBLE_EQ(Zoom(), 1.1);
  Scroll(GDK_SCROLL_SMOOTH, 0.5, kCtrl);
  EXPECT_DOUBLE_EQ(Zoom(), 1.1) << "half a notch is not a step yet";
  Scroll(GDK_SCROLL_SMOOTH, 0.5, kCtrl);
  EXPECT_DOUBLE_EQ(Zoom(), 1.0);
  Scroll(GDK_SCROLL_DOWN, 0, kCtrl);
  EXPECT_DOUBLE_EQ(Zoom(), 0.9);
  Scroll(GDK_SCROLL_UP, 0, 0);
  EXPECT_DOUBLE_EQ(Zoom(), 0.9);
  ASSERT_EQ(FController->put_ZoomFactor(1.0), S_OK);
  const std::size_t events = FZoomChanges.size();
  EXPECT_GE(events, 12u);

  // A host that handles the key keeps it.
  const EventRegistrationToken token = HandleKeys([](UINT key) { return key == 0xBB; });  // VK_OEM_PLUS
  Key(GDK_KEY_equal, kCtrl);
  EXPECT_DOUBLE_EQ(Zoom(), 1.0);
  Key(GDK_KEY_minus, kCtrl);
  EXPECT_DOUBLE_EQ(Zoom(), 0.9) << "the keys the host leaves still zoom";
  FController->remove_AcceleratorKeyPressed(token);

  // Browser keys off: no zoom keys, but the wheel still zooms.
  ASSERT_EQ(FSettings->put_AreBrowserAcceleratorKeysEnabled(FALSE), S_OK);
  Key(GDK_KEY_0, kCtrl);
  EXPECT_DOUBLE_EQ(Zoom(), 0.9);
  Scroll(GDK_SCROLL_UP, 0, kCtrl);
  EXPECT_DOUBLE_EQ(Zoom(), 1.0);
  ASSERT_EQ(FSettings->put_AreBrowserAcceleratorKeysEnabled(TRUE), S_OK);

  // Zoom control off: neither keys nor wheel, while the host may still set the zoom.
  ASSERT_EQ(FSettings->put_IsZoomControlEnabled(FALSE), S_OK);
  Key(GDK_KEY_plus, kCtrlShift);
  Scroll(GDK_SCROLL_UP, 0, kCtrl);
  EXPECT_DOUBLE_EQ(Zoom(), 1.0);
  ASSERT_EQ(FController->put_ZoomFactor(2.0), S_OK);
  EXPECT_DOUBLE_EQ(Zoom(), 2.0);
}

TEST_F(DefaultsTest, AltArrowsAndTheMouseSideButtonsGoBackAndForward) {
  for (const char* page : {"/a.html", "/b.html", "/c.html"}) {
    FServer.Add(page, std::string("<title>") + page + "</title><p>" + page + "</p>");
    NavigateAndWait(FServer.Url(page));
  }
  struct {
    const char* Name;
    bool Mouse;
    guint What, State;
    const char* Lands;
  } const moves[] = {
      {"Alt+Left", false, GDK_KEY_Left, GDK_MOD1_MASK, "/b.html"},
      {"Alt+Right", false, GDK_KEY_Right, GDK_MOD1_MASK, "/c.html"},
      {"back button", true, 8, 0, "/b.html"},
      {"back key", false, GDK_KEY_Back, 0, "/a.html"},
      {"forward button", true, 9, 0, "/b.html"},
      {"forward key", false, GDK_KEY_Forward, 0, "/c.html"},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.Name);
    const int before = FCompleted;
    if (move.Mouse)
      Click(move.What, move.State);
    else
      Key(move.What, move.State);
    ASSERT_TRUE(RunUntil([&] { return FCompleted > before; }, 20));
    EXPECT_EQ(Source(), FServer.Url(move.Lands));
  }

  // With browser keys off the keys stay the page's; the mouse's buttons still go back.
  ASSERT_EQ(FSettings->put_AreBrowserAcceleratorKeysEnabled(FALSE), S_OK);
  const int before = FCompleted;
  Key(GDK_KEY_Left, GDK_MOD1_MASK);
  Click(8, 0);
  ASSERT_TRUE(RunUntil([&] { return FCompleted > before; }, 20));
  Settle();
  EXPECT_EQ(FCompleted, before + 1) << "only the button went back";
  EXPECT_EQ(Source(), FServer.Url("/b.html"));

  // A host that handles Alt+Left keeps it.
  ASSERT_EQ(FSettings->put_AreBrowserAcceleratorKeysEnabled(TRUE), S_OK);
  HandleKeys([](UINT key) { return key == 0x25; });  // VK_LEFT
  Key(GDK_KEY_Left, GDK_MOD1_MASK);
  Settle();
  EXPECT_EQ(FCompleted, before + 1);
}

TEST_F(DefaultsTest, CtrlClickAndMiddleClickOnALinkAskForANewWindowAndKeepThePage) {
  FServer.Add("/links.html",
              "<title>links</title><style>html,body{margin:0;height:100%}a{display:block;height:100%}</style>"
              "<a href=\"/target.html\">a link over the whole page</a>");
  FServer.Add("/target.html", "<title>target</title><p>target</p>");
  NavigateAndWait(FServer.Url("/links.html"));
  struct TRequest {
    std::string Uri;
    BOOL UserInitiated;
  };
  std::vector<TRequest> requests;
  bool handle = true;
  EventRegistrationToken token{};
  ASSERT_EQ(FWebView->add_NewWindowRequested(
                Handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                        ICoreWebView2NewWindowRequestedEventArgs*>(
                    [&](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                      TRequest r{};
                      LPWSTR uri = nullptr;
                      args->get_Uri(&uri);
                      r.Uri = Take(uri);
                      args->get_IsUserInitiated(&r.UserInitiated);
                      requests.push_back(r);
                      if (handle) args->put_Handled(TRUE);
                      return S_OK;
                    })
                    .get(),
                &token),
            S_OK);

  // Handled by the host: nothing opens, and the page stays.
  Click(1, kCtrl);
  ASSERT_TRUE(RunUntil([&] { return requests.size() == 1; }, 20));
  EXPECT_EQ(requests[0].Uri, FServer.Url("/target.html"));
  EXPECT_TRUE(requests[0].UserInitiated);
  Click(1, GDK_SHIFT_MASK);
  ASSERT_TRUE(RunUntil([&] { return requests.size() == 2; }, 20));
  Settle();
  EXPECT_EQ(Source(), FServer.Url("/links.html"));
  EXPECT_TRUE(ShownWindowsTitled("target").empty());

  // Left to the engine: a window of its own shows the link.
  handle = false;
  Click(2, 0);
  ASSERT_TRUE(RunUntil([&] { return requests.size() == 3; }, 20));
  ASSERT_TRUE(RunUntil([&] { return ShownWindowsTitled("target").size() == 1; }, 30));
  EXPECT_EQ(Source(), FServer.Url("/links.html"));

  // A plain click still follows the link in place.
  const int before = FCompleted;
  Click(1, 0);
  ASSERT_TRUE(RunUntil([&] { return FCompleted > before; }, 20));
  EXPECT_EQ(Source(), FServer.Url("/target.html"));
  EXPECT_EQ(requests.size(), 3u);
}

// A page in a window the engine opened on its own reports what it was given: the host's page
// channel and document script (it must have neither), the visitor's cookie (it keeps it, as a
// browser window would) and an opener (WebKit would hand a view with an opener the opener's
// content, channel and all, so it has none). With ?close it closes itself, with ?alert it asks
// something, with ?download it fetches a file; a click asks for notifications.
const char* const kNewWindowPage =
    "<title>loading</title><style>html{height:100%}</style><script>"
    "document.title = [window.chrome && window.chrome.webview ? 'channel' : 'no channel',"
    "  window.hostScript ? 'host script' : 'no host script',"
    "  document.cookie.indexOf('visitor=signed-in') >= 0 ? 'signed in' : 'signed out',"
    "  window.opener ? 'opener' : 'no opener'].join(', ');"
    "try { window.chrome.webview.postMessage('from the new window'); } catch (e) {}"
    "document.documentElement.onclick = function () {"
    "  Notification.requestPermission().then(function (a) { document.title = 'notifications ' + a; });"
    "};"
    "setTimeout(function () {"
    "  if (location.search === '?close') window.close();"
    "  if (location.search === '?alert') alert('from the new window');"
    "  if (location.search === '?download') location.href = '/file.txt';"
    "}, 500);"
    "</script>";

// Signs the visitor in; a click opens the new window page, with window.openWith appended.
const char* const kOpenerPage =
    "<title>opener</title><style>html{height:100%}</style><script>"
    "document.cookie = 'visitor=signed-in; path=/';"
    "document.documentElement.onclick = function () {"
    "  window.opened = window.open('/apart.html' + (window.openWith || ''));"
    "};</script>";

const char* const kLinkPage =
    "<title>links</title><style>html,body{margin:0;height:100%}a{display:block;height:100%}</style>"
    "<script>document.cookie = 'visitor=signed-in; path=/';</script>"
    "<a href=\"/apart.html\">a link over the whole page</a>";

class EngineWindowTest : public DefaultsTest {
 protected:
  void Subscribe() override {
    DefaultsTest::Subscribe();
    FServer.Add("/opener.html", kOpenerPage);
    FServer.Add("/links.html", kLinkPage);
    for (const char* query : {"", "?close", "?alert", "?download"})
      FServer.Add(std::string("/apart.html") + query, kNewWindowPage);
    // The host's document script, which must stay in the host's own view.
    bool added = false;
    ASSERT_EQ(FWebView->AddScriptToExecuteOnDocumentCreated(
                  W("window.hostScript = true;").c_str(),
                  Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
                      [&](HRESULT, LPCWSTR) {
                        added = true;
                        return S_OK;
                      })
                      .get()),
              S_OK);
    ASSERT_TRUE(RunUntil([&] { return added; }));
  }

  // Opens the new window page from the opener page with a click, as a user would.
  WebKitWebView* OpenFromOpener(const std::string& query, const std::string& title) {
    NavigateAndWait(FServer.Url("/opener.html"));
    EXPECT_EQ(Execute("window.openWith = '" + query + "'; window.hostScript === true").second, "true")
        << "the host's own page has the host's script";
    Click(1, 0);
    EXPECT_TRUE(RunUntil([&] { return EngineWindowView(title) != nullptr; }, 30))
        << "no window titled " << title << "; shown: " << ShownWindows();
    return EngineWindowView(title);
  }
};

constexpr char kOpenedReport[] = "no channel, no host script, signed in, no opener";

// Neither a popup the host leaves to the engine nor a link opened in a new window is the host's
// view: its page has no channel to the host and none of the host's document scripts. It keeps
// the visitor's cookies.
TEST_F(EngineWindowTest, AWindowTheEngineOpensHasNeitherTheChannelNorTheScriptsOfTheHost) {
  struct {
    const char* Name;
    const char* Page;
    guint Button, State;
  } const ways[] = {
      {"window.open from a click", "/opener.html", 1, 0},
      {"Ctrl+click on a link", "/links.html", 1, kCtrl},
      {"middle click on a link", "/links.html", 2, 0},
  };
  int requests = 0;
  EventRegistrationToken token{};
  ASSERT_EQ(FWebView->add_NewWindowRequested(
                Handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                        ICoreWebView2NewWindowRequestedEventArgs*>(
                    [&](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*) {
                      ++requests;  // left unhandled: the engine opens the window
                      return S_OK;
                    })
                    .get(),
                &token),
            S_OK);
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    FMessages.clear();
    const int asked = requests;
    NavigateAndWait(FServer.Url(way.Page));
    Click(way.Button, way.State);
    ASSERT_TRUE(RunUntil([&] { return EngineWindowView(kOpenedReport) != nullptr; }, 30))
        << "no window titled " << kOpenedReport << "; shown: " << ShownWindows();
    EXPECT_EQ(requests, asked + 1);
    Settle();
    EXPECT_TRUE(FMessages.empty()) << "the new window's page reached the host: " << FMessages.front();
    EXPECT_EQ(Source(), FServer.Url(way.Page));
    CloseEngineWindows();
  }
}

// Such a window keeps what a browser window has: its page may close it; the page's dialogs are WebKit's own, over that window; its downloads go to the download folder by
// the same rules; the user is asked for its permissions; the zoom and print keys work in it.
// None of it reaches the host's events or changes the host's view.
TEST_F(EngineWindowTest, AWindowTheEngineOpensKeepsWhatABrowserWindowKeeps) {
  int hostEvents = 0;
  EventRegistrationToken token{};
  ASSERT_EQ(FSettings->put_AreDefaultScriptDialogsEnabled(FALSE), S_OK);
  FWebView->add_ScriptDialogOpening(
      Handler<ICoreWebView2ScriptDialogOpeningEventHandler, ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs*>(
          [&](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs*) {
            ++hostEvents;
            return S_OK;
          })
          .get(),
      &token);
  FWebView->add_PermissionRequested(
      Handler<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs*>(
          [&](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs*) {
            ++hostEvents;
            return S_OK;
          })
          .get(),
      &token);
  auto webView4 = FWebView.query<ICoreWebView2_4>();
  ASSERT_TRUE(webView4);
  webView4->add_DownloadStarting(
      Handler<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*>(
          [&](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*) {
            ++hostEvents;
            return S_OK;
          })
          .get(),
      &token);

  // Closed by its own page.
  ASSERT_NE(OpenFromOpener("?close", kOpenedReport), nullptr);
  EXPECT_TRUE(RunUntil([&] { return ShownWindowsTitled(kOpenedReport).empty(); }, 20)) << "window.close()";

  // The zoom keys zoom that window alone; Ctrl+P prints it.
  WebKitWebView* opened = OpenFromOpener("", kOpenedReport);
  ASSERT_NE(opened, nullptr);
  GtkWindow* window = ShownWindowsTitled(kOpenedReport).front();
  Key(GDK_KEY_plus, kCtrlShift, opened);
  Key(GDK_KEY_plus, kCtrlShift, opened);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(opened), 1.25);
  EXPECT_DOUBLE_EQ(Zoom(), 1.0);
  EXPECT_TRUE(FZoomChanges.empty());
  {
    TPrintDialogWatch watch;
    Key(GDK_KEY_p, kCtrl, opened);
    EXPECT_TRUE(RunUntil([&] { return watch.Seen > 0; }, 30));
    EXPECT_EQ(watch.Over, window);
  }

  // A permission the page asks for is asked of the user, over that window.
  Click(1, 0, 50, 50, opened);
  ASSERT_TRUE(RunUntil([&] { return ShownWindowsTitled("Permission request").size() == 1; }, 20));
  GtkWindow* prompt = ShownWindowsTitled("Permission request").front();
  EXPECT_EQ(gtk_window_get_transient_for(prompt), window);
  gtk_dialog_response(GTK_DIALOG(prompt), GTK_RESPONSE_ACCEPT);
  EXPECT_TRUE(RunUntil([&] { return EngineWindowView("notifications granted") != nullptr; }, 20));
  CloseEngineWindows();

  // Its dialogs are WebKit's own, drawn over its page, though the host turned its own off.
  opened = OpenFromOpener("?alert", kOpenedReport);
  ASSERT_NE(opened, nullptr);
  const auto hasDialog = [](WebKitWebView* view) {
    bool found = false;
    gtk_container_forall(GTK_CONTAINER(view), [](GtkWidget* child, gpointer data) {
      if (g_str_equal(G_OBJECT_TYPE_NAME(child), "WebKitScriptDialogImpl")) *static_cast<bool*>(data) = true;
    }, &found);
    return found;
  };
  EXPECT_TRUE(RunUntil([&] { return hasDialog(opened); }, 20));
  EXPECT_FALSE(hasDialog(View()));
  CloseEngineWindows();

  // Its download goes to the download folder, beside a file of the same name.
  const std::string folder = NewTempFolder();
  const std::string dirs = std::string(g_getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
  ASSERT_TRUE(g_file_set_contents(dirs.c_str(), ("XDG_DOWNLOAD_DIR=\"" + folder + "\"\n").c_str(), -1, nullptr));
  ASSERT_TRUE(g_file_set_contents((folder + "/file.txt").c_str(), "mine", -1, nullptr));
  FServer.Add("/file.txt", "payload", 200, "text/plain", "Content-Disposition: attachment; filename=\"file.txt\"\r\n");
  ASSERT_NE(OpenFromOpener("?download", kOpenedReport), nullptr);
  const std::string saved = folder + "/file (1).txt";
  EXPECT_TRUE(RunUntil([&] {
    gchar* content = nullptr;
    const bool done = g_file_get_contents(saved.c_str(), &content, nullptr, nullptr) && std::string(content) == "payload";
    g_free(content);
    return done;
  }, 30));
  gchar* mine = nullptr;
  ASSERT_TRUE(g_file_get_contents((folder + "/file.txt").c_str(), &mine, nullptr, nullptr));
  EXPECT_STREQ(mine, "mine");
  g_free(mine);
  g_unlink(dirs.c_str());

  EXPECT_EQ(hostEvents, 0) << "the new window's dialogs, permissions or downloads reached the host";
  EXPECT_EQ(Source(), FServer.Url("/opener.html"));
}

// Asks for notifications when clicked (WebKit refuses a request made without a user gesture)
// and posts the answer.
const char* const kAskPage =
    "<title>ask</title><style>html{height:100%}</style><script>"
    "document.documentElement.onclick = function () {"
    "  Notification.requestPermission().then(function (answer) { chrome.webview.postMessage(answer); });"
    "};</script>";

std::string OnLocalhost(const std::string& url) {
  const auto at = url.find("127.0.0.1");
  return url.substr(0, at) + "localhost" + url.substr(at + 9);
}

TEST_F(DefaultsTest, PermissionRequestsAreTheHostsNowOrLaterElseTheUsers) {
  FServer.Add("/ask.html", kAskPage);
  COREWEBVIEW2_PERMISSION_STATE answer = COREWEBVIEW2_PERMISSION_STATE_ALLOW;
  bool defer = false;
  std::vector<COREWEBVIEW2_PERMISSION_KIND> kinds;
  ComPtr<ICoreWebView2Deferral> deferral;
  ComPtr<ICoreWebView2PermissionRequestedEventArgs> deferredArgs;
  EventRegistrationToken token{};
  ASSERT_EQ(FWebView->add_PermissionRequested(
                Handler<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                        ICoreWebView2PermissionRequestedEventArgs*>(
                    [&](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                      COREWEBVIEW2_PERMISSION_KIND kind{};
                      args->get_PermissionKind(&kind);
                      kinds.push_back(kind);
                      EXPECT_EQ(args->put_State(static_cast<COREWEBVIEW2_PERMISSION_STATE>(7)), E_INVALIDARG);
                      if (defer) {
                        deferredArgs = ComPtr<ICoreWebView2PermissionRequestedEventArgs>(args);
                        return args->GetDeferral(deferral.put());
                      }
                      return args->put_State(answer);
                    })
                    .get(),
                &token),
            S_OK);

  // Answered inside the handler, each way (two sites, as a page remembers a site's answer).
  Ask(FServer.Url("/ask.html"));
  ASSERT_TRUE(RunUntil([&] { return !FMessages.empty(); }, 20));
  EXPECT_EQ(FMessages.back(), "granted");
  EXPECT_EQ(kinds.back(), COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS);
  answer = COREWEBVIEW2_PERMISSION_STATE_DENY;
  FMessages.clear();
  Ask(OnLocalhost(FServer.Url("/ask.html")));
  ASSERT_TRUE(RunUntil([&] { return !FMessages.empty(); }, 20));
  EXPECT_EQ(FMessages.back(), "denied");
  EXPECT_TRUE(ShownWindowsTitled("Permission request").empty()) << "the host answered; nobody is asked";

  // Answered later through the deferral (a third site: another port): the page waits for it.
  defer = true;
  FMessages.clear();
  FOtherServer.Add("/ask.html", kAskPage);
  Ask(FOtherServer.Url("/ask.html"));
  ASSERT_TRUE(RunUntil([&] { return deferral.get() != nullptr; }, 20));
  Settle(300);
  EXPECT_TRUE(FMessages.empty()) << "the page waits for the deferred answer";
  EXPECT_TRUE(ShownWindowsTitled("Permission request").empty());
  ASSERT_EQ(deferredArgs->put_State(COREWEBVIEW2_PERMISSION_STATE_ALLOW), S_OK);
  ASSERT_EQ(deferral->Complete(), S_OK);
  EXPECT_NE(deferral->Complete(), S_OK) << "a deferral completes once";
  ASSERT_TRUE(RunUntil([&] { return !FMessages.empty(); }, 20));
  EXPECT_EQ(FMessages.back(), "granted");
  EXPECT_EQ(kinds.size(), 3u);
}

TEST_F(DefaultsTest, AnUnansweredRequestAsksTheUserAndIsDroppedWithItsPage) {
  FServer.Add("/ask.html", kAskPage);
  FServer.Add("/other.html", "<title>other</title>");

  // No handler: the user is asked, over the window, and the answer reaches the page.
  Ask(FServer.Url("/ask.html"));
  ASSERT_TRUE(RunUntil([&] { return ShownWindowsTitled("Permission request").size() == 1; }, 20));
  GtkWindow* prompt = ShownWindowsTitled("Permission request").front();
  EXPECT_EQ(gtk_window_get_transient_for(prompt), GTK_WINDOW(FWindow));
  gtk_dialog_response(GTK_DIALOG(prompt), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(RunUntil([&] { return !FMessages.empty(); }, 20));
  EXPECT_EQ(FMessages.back(), "granted");
  EXPECT_TRUE(ShownWindowsTitled("Permission request").empty());

  // The page goes away while the user has not answered: the prompt goes with it.
  FMessages.clear();
  Ask(OnLocalhost(FServer.Url("/ask.html")));
  ASSERT_TRUE(RunUntil([&] { return ShownWindowsTitled("Permission request").size() == 1; }, 20));
  NavigateAndWait(FServer.Url("/other.html"));
  EXPECT_TRUE(ShownWindowsTitled("Permission request").empty());

  // A host that defers and answers after the page has gone changes nothing.
  ComPtr<ICoreWebView2Deferral> deferral;
  ComPtr<ICoreWebView2PermissionRequestedEventArgs> deferredArgs;
  EventRegistrationToken token{};
  ASSERT_EQ(FWebView->add_PermissionRequested(
                Handler<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                        ICoreWebView2PermissionRequestedEventArgs*>(
                    [&](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                      deferredArgs = ComPtr<ICoreWebView2PermissionRequestedEventArgs>(args);
                      return args->GetDeferral(deferral.put());
                    })
                    .get(),
                &token),
            S_OK);
  FOtherServer.Add("/ask.html", kAskPage);
  Ask(FOtherServer.Url("/ask.html"));
  ASSERT_TRUE(RunUntil([&] { return deferral.get() != nullptr; }, 20));
  NavigateAndWait(FServer.Url("/other.html"));
  EXPECT_EQ(deferral->Complete(), S_OK);  // State still Default: would have asked the user
  Settle(300);
  EXPECT_TRUE(ShownWindowsTitled("Permission request").empty());
  EXPECT_TRUE(FMessages.empty());
}

// The window closes while the user is being asked: the prompt goes with it and nothing is left
// pointing at it when the view closes after.
TEST_F(DefaultsTest, APromptGoesWithItsWindow) {
  FServer.Add("/ask.html", kAskPage);
  Ask(FServer.Url("/ask.html"));
  ASSERT_TRUE(RunUntil([&] { return ShownWindowsTitled("Permission request").size() == 1; }, 20));
  gtk_widget_destroy(FWindow);
  FWindow = nullptr;
  EXPECT_TRUE(RunUntil([&] { return ShownWindowsTitled("Permission request").empty(); }, 10));
  EXPECT_EQ(FController->Close(), S_OK);
}

TEST_F(DefaultsTest, CtrlPOpensThePrintDialogUnlessTheHostOrTheSettingKeepsIt) {
  FServer.Add("/page.html", "<title>page</title><p>something to print</p>");
  NavigateAndWait(FServer.Url("/page.html"));
  TPrintDialogWatch watch;
  const EventRegistrationToken token = HandleKeys([](UINT key) { return key == 'P'; });
  Key(GDK_KEY_p, kCtrl);
  Settle();
  EXPECT_EQ(watch.Seen, 0) << "the host kept Ctrl+P";
  FController->remove_AcceleratorKeyPressed(token);

  ASSERT_EQ(FSettings->put_AreBrowserAcceleratorKeysEnabled(FALSE), S_OK);
  Key(GDK_KEY_p, kCtrl);
  Settle();
  EXPECT_EQ(watch.Seen, 0) << "browser keys are off";
  ASSERT_EQ(FSettings->put_AreBrowserAcceleratorKeysEnabled(TRUE), S_OK);

  Key(GDK_KEY_p, kCtrl);
  EXPECT_TRUE(RunUntil([&] { return watch.Seen > 0; }, 30));
}

}  // namespace

int main(int argc, char** argv) {
  // Keep WebKit's per-user files inside a scratch folder.
  const std::string home = NewTempFolder();
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    const std::string path = home + "/" + name;
    g_mkdir_with_parents(path.c_str(), 0700);
    g_setenv(name, path.c_str(), TRUE);
  }
  // A critical from GLib or GTK here is a fault in how the engine uses them (a widget used
  // after it has gone, say): stop at it.
  g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
  gtk_init(&argc, &argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
