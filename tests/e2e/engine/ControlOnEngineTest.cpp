// The browser control on the real engine: what the control adds to the runtime's events and
// operations, seen through a real WebKitGTK view on a display of its own.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "platform/Forms.h"
#include "platform/System.h"
#include "webhost/WebViewControl.h"

namespace {

using webhost::TCustomWebViewControl;
using webhost::TWebViewControl;

// Drives a real browser control inside a shown form and checks what it reports and what appears on
// screen. The fixture builds a new form and control for each test and waits until the view exists.
// Its event handlers only record outcomes in the fixture's fields; tests start an action and then
// wait on those fields with RunUntil. Nothing arrives unless the GTK main loop turns, so every
// wait has to go through it.
WString W(const std::string& utf8) {
  const platform::String text = platform::FromUtf8(utf8);
  return WString(text.begin(), text.end());
}

std::string Utf8(const WString& text) { return platform::ToUtf8(platform::String(text.begin(), text.end())); }

// Runs the loop until `done` holds; false after `seconds`.
bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the clock, so one that already holds succeeds without turning
  // the loop.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Does not block when nothing is pending, so the deadline is still checked on an idle loop;
    // the short sleep keeps the wait from spinning.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

struct Completion {
  bool success;
  COREWEBVIEW2_WEB_ERROR_STATUS status;
};

class ControlOnEngine : public testing::Test {
 protected:
  void SetUp() override {
    // A box would wait for a click that never comes: fail instead.
    platform::SetMessageBoxHandler([](platform::TWinControl*, const platform::String& text, const platform::String&,
                                      unsigned) {
      ADD_FAILURE() << "message box: " << platform::ToUtf8(text);
      return 1;
    });
    form = new platform::TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    form->SetPosition(platform::TPosition::poScreenCenter);
    control = new TWebViewControl(form);
    control->SetParent(form);
    control->SetAlign(platform::TAlign::alClient);
    control->SetUserDataFolder(W(std::string(g_get_tmp_dir()) + "/brisvane-control-test"));
    // The handlers are set before CreateWebView, so no event can come before there is someone to
    // record it.
    control->SetOnCreateWebViewCompleted([this](TCustomWebViewControl*, HRESULT hr) { created = hr; });
    control->SetOnNavigationCompleted([this](TCustomWebViewControl*, bool ok, COREWEBVIEW2_WEB_ERROR_STATUS s) {
      completions.push_back({ok, s});
    });
    control->SetOnWebMessageReceived([this](TCustomWebViewControl*, webhost::TWebMessageReceivedEventArgs* args) {
      CoTaskMemString json;
      CoTaskMemString source;
      args->ArgsInterface()->get_WebMessageAsJson(json.put());
      args->ArgsInterface()->get_Source(source.put());
      messages.push_back(Utf8(json.str()) + " from " + Utf8(source.str()));
    });
    form->Show();
    control->CreateWebView();
    // A fatal failure here makes the test framework skip the test's body, so tests may rely on a
    // working view.
    ASSERT_TRUE(RunUntil([this] { return created.has_value(); }));
    ASSERT_EQ(*created, S_OK);
  }
  void TearDown() override {
    // The form goes first, so a message box raised while it is being freed still fails the test.
    platform::FreeComponent(form);
    platform::SetMessageBoxHandler(nullptr);
  }

  bool NavigateAndWait(const std::string& url) {
    // Counted before navigating, so only a new completion ends the wait. True means the navigation
    // finished, not that it succeeded.
    const size_t before = completions.size();
    control->Navigate(W(url));
    return RunUntil([&] { return completions.size() > before; });
  }

  // The screen pixel at (x, y) of the control's client area.
  std::vector<int> Pixel(int x, int y) {
    GtkWidget* widget = static_cast<GtkWidget*>(control->Handle());
    int ox = 0, oy = 0;
    // The pixel is read from the root window, as the user would see it. The allocation is added
    // because a widget may draw in its parent's window: with origin 100, 50 and allocation 0, 0,
    // the point 10, 10 is read at 110, 60.
    gdk_window_get_origin(gtk_widget_get_window(widget), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), ox + a.x + x, oy + a.y + y, 1, 1);
    // An empty result stands for a failed capture, and the colour check below counts it as not
    // green.
    if (!shot) return {};
    const guchar* p = gdk_pixbuf_get_pixels(shot);
    std::vector<int> rgb{p[0], p[1], p[2]};
    g_object_unref(shot);
    return rgb;
  }

  platform::TForm* form = nullptr;
  TWebViewControl* control = nullptr;
  // Empty until the creation event arrives, which tells not yet apart from S_OK, whose value is 0.
  std::optional<HRESULT> created;
  std::vector<Completion> completions;
  std::vector<std::string> messages;
};

// In a data URL %25 decodes to a percent sign, so the style reads height:100%.
const std::string kGreenPage =
    "data:text/html,<style>html,body{margin:0;height:100%25;background:rgb(0,200,0)}</style>";

TEST_F(ControlOnEngine, EachNavigationCompletesOnceWithItsOutcome) {
  ASSERT_TRUE(NavigateAndWait(kGreenPage));
  ASSERT_TRUE(NavigateAndWait("http://127.0.0.1:" + std::to_string(enginetest::ClosedPort()) + "/refused"));
  RunUntil([] { return false; }, 1.0);  // a second completion, if any, would arrive by now
  ASSERT_EQ(completions.size(), 2u);
  EXPECT_TRUE(completions[0].success);
  EXPECT_FALSE(completions[1].success);
  EXPECT_NE(completions[1].status, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
}

TEST_F(ControlOnEngine, LocationUrlIsEmptyOnAboutBlankInAnyCase) {
  for (const std::string url : {"about:blank", "ABOUT:BLANK"}) {
    SCOPED_TRACE(url);
    ASSERT_TRUE(NavigateAndWait(url));
    EXPECT_TRUE(control->LocationURL().empty());
  }
  // An ordinary address must come back unchanged, which shows that the empty answers above belong
  // to about:blank.
  ASSERT_TRUE(NavigateAndWait(kGreenPage));
  EXPECT_EQ(Utf8(control->LocationURL()), kGreenPage);
}

TEST_F(ControlOnEngine, TwoPageMessagesArriveAsTwoEventsWithTheirSource) {
  const std::string page =
      "data:text/html,<script>chrome.webview.postMessage('one');chrome.webview.postMessage({n:2})</script>";
  ASSERT_TRUE(NavigateAndWait(page));
  // The messages are waited for separately, as they need not be in by the time the navigation
  // completes.
  ASSERT_TRUE(RunUntil([this] { return messages.size() >= 2; }));
  // Messages are recorded as JSON, so a string keeps its quotes and the object's key gains them.
  EXPECT_EQ(messages[0], "\"one\" from " + page);
  EXPECT_EQ(messages[1], "{\"n\":2} from " + page);
}

TEST_F(ControlOnEngine, SizeRatioHalfShowsThePageInTheTopLeftQuarter) {
  ASSERT_TRUE(NavigateAndWait(kGreenPage));
  control->SetSizeRatio(0.5);
  const auto green = [](const std::vector<int>& p) { return p.size() == 3 && p[0] < 30 && p[1] > 170 && p[2] < 30; };
  // The page is redrawn some time after the ratio is set, so the screen is polled until one corner
  // is green and the other is not.
  ASSERT_TRUE(RunUntil([&] { return green(Pixel(10, 10)) && !green(Pixel(300, 200)); }))
      << "top-left and bottom-right after the ratio is applied";
  // Half of 400 by 300 is 200 by 150, so these two points lie five pixels inside and five outside
  // the page's corner.
  EXPECT_TRUE(green(Pixel(195, 145)));
  EXPECT_FALSE(green(Pixel(205, 155)));
  control->SetSizeRatio(1.0);
  EXPECT_TRUE(RunUntil([&] { return green(Pixel(390, 290)); }));
}

}  // namespace
