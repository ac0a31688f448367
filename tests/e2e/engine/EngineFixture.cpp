/*
 * Brings up a real engine for one test and takes it down again. SetUp checks that the engine
 * library loaded, shows a GTK window and hands over to CreateWebView, which starts the
 * environment, waits for it, starts the controller on it and waits again, then fetches the web
 * view and calls Subscribe. Execute needs that chain to have succeeded. The waits go through
 * RunUntil, because a completion must come after the call that started it has returned.
 */
#include "EngineFixture.h"

#include <dlfcn.h>
#include <glib.h>

namespace enginetest {

namespace {
// A result no completion reports: the completion has not come yet.
constexpr HRESULT kPending = static_cast<HRESULT>(0x8000000Au);
}  // namespace

std::string NewTempFolder() {
  char* path = g_dir_make_tmp("engine-test-XXXXXX", nullptr);
  // If the folder cannot be made, path is null and the result is /tmp itself; g_free accepts null.
  std::string out = path ? path : "/tmp";
  g_free(path);
  return out;
}

void TEngineFixture::SetUp() {
  ASSERT_NE(Loader().Module, nullptr) << dlerror();
  ASSERT_NE(Loader().CreateWithOptions, nullptr);
  FWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(FWindow), 640, 480);
  FFixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(FWindow), FFixed);
  gtk_widget_show_all(FWindow);
  CreateWebView(NewTempFolder());
}

void TEngineFixture::TearDown() {
  // Close comes first, while the window still exists. After a failed SetUp these members may still
  // be null, hence the checks.
  if (FController) FController->Close();
  FWebView = nullptr;
  FController = nullptr;
  FEnvironment = nullptr;
  if (FWindow) gtk_widget_destroy(FWindow);
}

void TEngineFixture::CreateWebView(const std::string& userDataFolder) {
  bool insideCall = true;
  bool deliveredInsideCall = false;
  HRESULT environmentResult = kPending;
  auto onEnvironment = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                               ICoreWebView2Environment*>([&](HRESULT hr, ICoreWebView2Environment* env) {
    // The flag only goes from false to true, so one check after both completions covers them.
    deliveredInsideCall = deliveredInsideCall || insideCall;
    environmentResult = hr;
    FEnvironment = ComPtr<ICoreWebView2Environment>(env);
    return S_OK;
  });
  ASSERT_EQ(Loader().CreateWithOptions(nullptr, W(userDataFolder).c_str(), nullptr, onEnvironment.get()), S_OK);
  insideCall = false;
  ASSERT_TRUE(RunUntil([&] { return environmentResult != kPending; }));
  ASSERT_EQ(environmentResult, S_OK);
  ASSERT_TRUE(FEnvironment);

  HRESULT controllerResult = kPending;
  insideCall = true;
  auto onController = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                              ICoreWebView2Controller*>([&](HRESULT hr, ICoreWebView2Controller* controller) {
    deliveredInsideCall = deliveredInsideCall || insideCall;
    controllerResult = hr;
    FController = ComPtr<ICoreWebView2Controller>(controller);
    return S_OK;
  });
  // The GtkFixed itself travels as the parent window handle; View later looks among its children.
  ASSERT_EQ(FEnvironment->CreateCoreWebView2Controller(reinterpret_cast<HWND>(FFixed), onController.get()), S_OK);
  insideCall = false;
  ASSERT_TRUE(RunUntil([&] { return controllerResult != kPending; }));
  ASSERT_EQ(controllerResult, S_OK);
  EXPECT_FALSE(deliveredInsideCall) << "a completion ran inside the call that started it";
  ASSERT_EQ(FController->get_CoreWebView2(FWebView.put()), S_OK);
  ASSERT_EQ(FController->put_Bounds(RECT{0, 0, 640, 480}), S_OK);
  Subscribe();
}

std::pair<HRESULT, std::string> TEngineFixture::Execute(const std::string& script) {
  bool done = false;
  // A wait that runs out returns this E_FAIL, so it cannot pass for a script's success.
  std::pair<HRESULT, std::string> result{E_FAIL, ""};
  EXPECT_EQ(FWebView->ExecuteScript(W(script).c_str(),
                                    Handler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
                                        [&](HRESULT hr, LPCWSTR json) {
                                          result = {hr, U(json)};
                                          done = true;
                                          return S_OK;
                                        })
                                        .get()),
            S_OK);
  EXPECT_FALSE(done) << "ExecuteScript completed inside the call";
  EXPECT_TRUE(RunUntil([&] { return done; }));
  return result;
}

WebKitWebView* TEngineFixture::View() {
  // The caller owns the list but not the widgets in it, so only the list is freed. An empty
  // GtkFixed gives a null list and a null view.
  GList* children = gtk_container_get_children(GTK_CONTAINER(FFixed));
  WebKitWebView* view = children ? WEBKIT_WEB_VIEW(children->data) : nullptr;
  g_list_free(children);
  return view;
}

}  // namespace enginetest
