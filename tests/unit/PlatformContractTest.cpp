// What the windowing layer promises on every backend: posted messages, the quit message, timers,
// exceptions from handlers, focus, bounds and alignment. The same cases run on GTK and on Win32.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Forms.h"

#ifndef _WIN32
#include <gtk/gtk.h>
#endif

namespace {

using namespace std::chrono_literals;
using platform::FreeComponent;
using platform::TForm;
using platform::TMessage;
using platform::TTimer;
using platform::TWinControl;

// Handles what arrives until `done` holds; false when it does not within a generous bound.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    platform::ProcessMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
}

// Handles what arrives during `span`, to see that nothing more happens.
void PumpFor(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    platform::ProcessMessages();
    std::this_thread::sleep_for(2ms);
  }
}

// A control that writes each message it is handed to a shared log as "<name><Msg>".
class TRecorder : public TWinControl {
 public:
  TRecorder(TComponent* owner, std::string name, std::vector<std::string>& log)
      : TWinControl(owner), FName(std::move(name)), FLog(log) {}
  std::function<void(unsigned msg)> OnMessage;

  void Dispatch(TMessage& message) override {
    FLog.push_back(FName + std::to_string(message.Msg));
    if (OnMessage) OnMessage(message.Msg);
  }

 private:
  std::string FName;
  std::vector<std::string>& FLog;
};

// Message boxes captured instead of shown, under the program's title.
struct TBoxes {
  std::vector<std::string> Texts;
  std::vector<std::string> Captions;
  platform::String SavedTitle = platform::TApplication::Instance().Title();

  TBoxes() {
    platform::TApplication::Instance().SetTitle(platform::FromAscii("Brisvane"));
    platform::SetMessageBoxHandler([this](TWinControl*, const platform::String& text, const platform::String& caption,
                                          unsigned) {
      Texts.push_back(platform::ToUtf8(text));
      Captions.push_back(platform::ToUtf8(caption));
      return 1;
    });
  }
  ~TBoxes() {
    platform::SetMessageBoxHandler(nullptr);
    platform::TApplication::Instance().SetTitle(SavedTitle);
  }
  TBoxes(const TBoxes&) = delete;
  TBoxes& operator=(const TBoxes&) = delete;
};

// Moves and sizes a form's window as the user does through the window manager: from outside the
// program, by the windowing system itself.
void MoveAndResizeNatively(TForm* form, int dx, int dy, int dw, int dh) {
#ifdef _WIN32
  HWND window = static_cast<HWND>(form->Handle());
  RECT rect;
  ASSERT_TRUE(GetWindowRect(window, &rect));
  SetWindowPos(window, nullptr, rect.left + dx, rect.top + dy, rect.right - rect.left + dw,
               rect.bottom - rect.top + dh, SWP_NOZORDER | SWP_NOACTIVATE);
#else
  // What a window manager does: configure the X window itself, past GtkWindow's own requests.
  GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(form->Handle()));
  ASSERT_NE(window, nullptr);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(window, &x, &y);
  gdk_window_move_resize(window, x + dx, y + dy, gdk_window_get_width(window) + dw,
                         gdk_window_get_height(window) + dh);
#endif
}

TEST(PostedMessages, AreHandledInOrderEachAfterTheHandlerThatPostedIt) {
  std::vector<std::string> log;
  auto* a = new TRecorder(nullptr, "a", log);
  auto* b = new TRecorder(nullptr, "b", log);
  a->OnMessage = [&](unsigned msg) {
    if (msg != 1) return;
    b->PostMessage(4);
    log.push_back("a1 returns");
  };
  a->PostMessage(1);
  b->PostMessage(2);
  a->PostMessage(3);
  EXPECT_TRUE(log.empty()) << "nothing is handled inside PostMessage";
  ASSERT_TRUE(PumpUntil([&] { return log.size() == 5; })) << ::testing::PrintToString(log);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "a1 returns", "b2", "a3", "b4"}));
  EXPECT_FALSE(a->HandleAllocated()) << "posting makes no native window";
  FreeComponent(a);
  FreeComponent(b);
}

TEST(PostedMessages, ToADestroyedControlAreDropped) {
  std::vector<std::string> log;
  auto* gone = new TRecorder(nullptr, "gone", log);
  auto* freedByHandler = new TRecorder(nullptr, "freed", log);
  auto* stays = new TRecorder(nullptr, "stays", log);
  stays->OnMessage = [&](unsigned msg) {
    if (msg == 1) FreeComponent(freedByHandler);
  };
  gone->PostMessage(1);
  stays->PostMessage(1);
  freedByHandler->PostMessage(2);  // still queued when the handler above frees its control
  stays->PostMessage(3);
  FreeComponent(gone);
  ASSERT_TRUE(PumpUntil([&] { return log.size() >= 2; })) << ::testing::PrintToString(log);
  PumpFor(50ms);
  EXPECT_EQ(log, (std::vector<std::string>{"stays1", "stays3"}));
  FreeComponent(stays);
}

TEST(PostedMessages, TheQuitMessageWaitsForWhatWasPostedBeforeIt) {
  std::vector<std::string> log;
  auto* a = new TRecorder(nullptr, "a", log);
  a->OnMessage = [&](unsigned msg) {
    if (msg == 1) a->PostMessage(3);
  };
  a->PostMessage(1);
  a->PostMessage(2);
  platform::PostQuitMessage(7);
  EXPECT_EQ(platform::RunMessageLoop(), 7);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "a3"}));
  FreeComponent(a);
}

TEST(Timers, FireUntilTheirHandlerStopsRestartsOrFreesThem) {
  struct {
    const char* name;
    // What the handler does at its n-th tick (from 1).
    std::function<void(TTimer*, int n)> onTick;
    int ticks;         // how many there are in all
    bool freesItself;  // the handler frees the timer
  } cases[] = {
      {"one-shot: stopped at its first tick", [](TTimer* t, int) { t->SetEnabled(false); }, 1, false},
      {"restarted in its own handler, then stopped",
       [](TTimer* t, int n) {
         t->SetEnabled(false);
         if (n == 1) t->SetEnabled(true);
       },
       2, false},
      {"given a new interval in its own handler, then stopped",
       [](TTimer* t, int n) {
         if (n == 1) {
           t->SetInterval(5);
         } else {
           t->SetEnabled(false);
         }
       },
       2, false},
      {"freed in its own handler", [](TTimer* t, int) { FreeComponent(t); }, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int ticks = 0;
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(10);
    timer->OnTimer = [&](TTimer* sender) { c.onTick(sender, ++ticks); };
    ASSERT_TRUE(PumpUntil([&] { return ticks >= c.ticks; }));
    PumpFor(150ms);  // many intervals: a timer that went on would tick again
    EXPECT_EQ(ticks, c.ticks);
    if (!c.freesItself) {
      EXPECT_FALSE(timer->Enabled());
      FreeComponent(timer);
    }
  }
}

struct ENotStandard {
  int Code;
};

TEST(Exceptions, OfAnyTypeFromAHandlerAreShownAndTheLoopGoesOn) {
  struct {
    const char* name;
    std::function<void()> raise;
    const char* shown;
  } throwers[] = {
      {"std::runtime_error", [] { throw std::runtime_error("the handler failed"); }, "the handler failed"},
      {"int", [] { throw 42; }, "Unknown error"},
      {"a class of our own", [] { throw ENotStandard{1}; }, "Unknown error"},
  };
  for (const auto& thrower : throwers) {
    SCOPED_TRACE(thrower.name);
    TBoxes boxes;
    std::vector<std::string> log;
    auto* control = new TRecorder(nullptr, "c", log);
    control->OnMessage = [&](unsigned msg) {
      if (msg == 1) thrower.raise();
    };
    control->PostMessage(1);
    control->PostMessage(2);
    ASSERT_TRUE(PumpUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"c1", "c2"})) << "the next message is still handled";

    auto* timer = new TTimer(nullptr);
    timer->SetInterval(10);
    int ticks = 0;
    timer->OnTimer = [&](TTimer* sender) {
      if (++ticks == 2) sender->SetEnabled(false);
      thrower.raise();
    };
    ASSERT_TRUE(PumpUntil([&] { return ticks == 2; })) << "the timer ticks on after a handler threw";

    EXPECT_EQ(boxes.Texts, std::vector<std::string>(3, thrower.shown));
    EXPECT_EQ(boxes.Captions, std::vector<std::string>(3, "Brisvane"));
    FreeComponent(timer);
    FreeComponent(control);
  }
}

TEST(Focus, GoesToTheFirstVisibleControlThenStaysWithTheActiveOne) {
  std::vector<std::string> log;
  auto* form = new TForm(nullptr);
  form->SetBounds(0, 0, 300, 200);
  TWinControl* controls[3] = {};
  const char* names[3] = {"hidden", "first", "second"};
  for (int i = 0; i < 3; ++i) {
    controls[i] = new TWinControl(form);
    controls[i]->SetParent(form);
    controls[i]->SetBounds(10 * i, 0, 50, 50);
    const std::string name = names[i];
    controls[i]->OnEnter = [&log, name](TWinControl*) { log.push_back("enter " + name); };
    controls[i]->OnExit = [&log, name](TWinControl*) { log.push_back("exit " + name); };
  }
  controls[0]->SetVisible(false);
  form->Show();
  form->SetFocus();
  EXPECT_TRUE(PumpUntil([&] { return form->ActiveControl() == controls[1]; }));
  controls[2]->SetFocus();
  EXPECT_TRUE(PumpUntil([&] { return form->ActiveControl() == controls[2]; }));
  form->SetFocus();
  PumpFor(50ms);
  EXPECT_EQ(form->ActiveControl(), controls[2]) << "the active control keeps the focus";
  EXPECT_EQ(log, (std::vector<std::string>{"enter first", "exit first", "enter second"}));
  FreeComponent(form);
}

TEST(Bounds, ChildrenFollowTheirParentsResize) {
  // Without native windows: the layer's own rule.
  auto* panel = new TWinControl(nullptr);
  auto* filling = new TWinControl(panel);
  auto* placed = new TWinControl(panel);
  int resizes = 0;
  filling->OnResize = [&](TWinControl*) { ++resizes; };
  filling->SetParent(panel);
  filling->SetAlign(platform::TAlign::alClient);
  placed->SetParent(panel);
  placed->SetBounds(5, 6, 30, 20);
  struct {
    int width, height;
    int resizesAfter;
  } sizes[] = {{200, 100, 1}, {200, 100, 1}, {320, 90, 2}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    panel->SetBounds(0, 0, s.width, s.height);
    EXPECT_EQ(filling->Left(), 0);
    EXPECT_EQ(filling->Top(), 0);
    EXPECT_EQ(filling->Width(), s.width);
    EXPECT_EQ(filling->Height(), s.height);
    EXPECT_EQ(resizes, s.resizesAfter) << "OnResize only when the size changes";
    EXPECT_EQ(placed->Left(), 5);
    EXPECT_EQ(placed->Width(), 30);
    EXPECT_EQ(placed->Height(), 20);
  }
  placed->SetAlign(platform::TAlign::alClient);
  EXPECT_EQ(placed->Width(), 320);
  EXPECT_EQ(placed->Height(), 90);
  FreeComponent(panel);
}

TEST(Bounds, AFormAndItsClientControlsFollowTheWindowTheUserMovesAndResizes) {
  auto* form = new TForm(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto* filling = new TWinControl(form);
  filling->SetParent(form);
  filling->SetAlign(platform::TAlign::alClient);
  auto* placed = new TWinControl(form);
  placed->SetParent(form);
  placed->SetBounds(7, 8, 40, 30);
  form->Show();
  const auto fillsTheClient = [&] {
    const platform::TRect client = form->ClientRect();
    return client.Width() > 0 && filling->Width() == client.Width() && filling->Height() == client.Height();
  };
  ASSERT_TRUE(PumpUntil(fillsTheClient));
  const platform::TRect before = form->ClientRect();
  const platform::TRect frameBefore{form->Left(), form->Top(), form->Left() + form->Width(),
                                    form->Top() + form->Height()};
  int resizes = 0;
  form->OnResize = [&](TWinControl*) { ++resizes; };

  MoveAndResizeNatively(form, 30, 20, 200, 150);
  ASSERT_TRUE(PumpUntil([&] { return form->ClientRect().Width() == before.Width() + 200; }))
      << "client width " << form->ClientRect().Width() << ", was " << before.Width();
  EXPECT_TRUE(PumpUntil(fillsTheClient));
  EXPECT_EQ(form->ClientRect().Height(), before.Height() + 150);
  // The form's own bounds are its frame's, and follow it.
  EXPECT_TRUE(PumpUntil([&] { return form->Width() == frameBefore.Width() + 200; }))
      << "form width " << form->Width() << ", was " << frameBefore.Width();
  EXPECT_EQ(form->Height(), frameBefore.Height() + 150);
  EXPECT_EQ(form->Left(), frameBefore.Left + 30);
  EXPECT_EQ(form->Top(), frameBefore.Top + 20);
  EXPECT_GE(resizes, 1) << "OnResize follows the user's resize";
  EXPECT_EQ(filling->Left(), 0);
  EXPECT_EQ(filling->Top(), 0);
  EXPECT_EQ(placed->Left(), 7);
  EXPECT_EQ(placed->Top(), 8);
  EXPECT_EQ(placed->Width(), 40);
  EXPECT_EQ(placed->Height(), 30);
  FreeComponent(form);
}

}  // namespace
