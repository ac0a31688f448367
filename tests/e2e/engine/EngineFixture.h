// The set-up the engine suites share: a GTK window with a GtkFixed, and the
// environment, controller and web view the engine makes in it, as the host
// makes them. A suite subscribes to the events it records in Subscribe().
#pragma once

#include "EngineTestSupport.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <string>
#include <utility>

namespace enginetest {

// A new empty folder under the system's temporary folder.
std::string NewTempFolder();

class TEngineFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the environment on `userDataFolder`, then the controller and its web
  // view in the window, checking that neither completion runs inside the call
  // that started it; then Subscribe().
  void CreateWebView(const std::string& userDataFolder);
  virtual void Subscribe() {}

  // Runs `script` in the page: the result code and the result as JSON.
  std::pair<HRESULT, std::string> Execute(const std::string& script);
  // The WebKit view the engine placed in the window.
  WebKitWebView* View();

  GtkWidget* FWindow = nullptr;
  GtkWidget* FFixed = nullptr;
  ComPtr<ICoreWebView2Environment> FEnvironment;
  ComPtr<ICoreWebView2Controller> FController;
  ComPtr<ICoreWebView2> FWebView;
};

}  // namespace enginetest
