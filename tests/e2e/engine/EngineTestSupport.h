// Support for tests of the Linux engine: the library loaded by name as the
// program loads it, a window with a GtkFixed to host the view, a small HTTP
// server on 127.0.0.1, and handler objects made from lambdas.
#pragma once

#include "abi/ComPtr.h"
#include "abi/WebView2.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace enginetest {

// A handler interface implemented by a lambda.
template <class I, class... Args>
class TFn final : public ComObject<I> {
 public:
  explicit TFn(std::function<HRESULT(Args...)> body) : FBody(std::move(body)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return FBody(args...); }

 private:
  std::function<HRESULT(Args...)> FBody;
};

template <class I, class... Args, class F>
ComPtr<I> Handler(F&& body) {
  return ComPtr<I>(MakeCom<TFn<I, Args...>>(std::function<HRESULT(Args...)>(std::forward<F>(body))));
}

WString W(const std::string& utf8);
std::string U(LPCWSTR text);
std::string Take(LPWSTR text);  // frees the runtime's copy

struct TLoader {
  void* Module = nullptr;
  PFN_CreateCoreWebView2EnvironmentWithOptions CreateWithOptions = nullptr;
  PFN_CreateCoreWebView2Environment Create = nullptr;
  PFN_GetCoreWebView2BrowserVersionString Version = nullptr;
  PFN_CompareBrowserVersions Compare = nullptr;
};
// The library beside the test program, as the host finds it.
const TLoader& Loader();

// Spins the GTK main loop until done() holds. A hang guard, not a timing
// check: false only if the engine never delivers at all.
bool RunUntil(const std::function<bool()>& done, int guardSeconds = 60);

// Serves fixed pages over HTTP/1.0 from worker threads; records the paths
// asked for.
class TPageServer {
 public:
  TPageServer();
  ~TPageServer();
  // `headers`: more header lines, each ending in CR LF.
  void Add(const std::string& path, const std::string& body, int status = 200,
           const std::string& type = "text/html; charset=utf-8", const std::string& headers = "");
  std::string Url(const std::string& path) const;
  std::vector<std::string> Requests();

  struct TPage {
    int Status;
    std::string Type;
    std::string Body;
    std::string Headers;
  };
  // What the server answers and what it has been asked, shared with requests still being
  // answered on the service's worker threads.
  struct TState {
    bool Find(const std::string& path, TPage* page);
    void Record(const std::string& path);
    std::mutex Lock;
    std::map<std::string, TPage> Pages;
    std::vector<std::string> Requests;
  };

 private:
  GSocketService* FService = nullptr;
  guint16 FPort = 0;
  std::shared_ptr<TState> FState = std::make_shared<TState>();
};

// A local port with nothing listening on it.
guint16 ClosedPort();

}  // namespace enginetest
