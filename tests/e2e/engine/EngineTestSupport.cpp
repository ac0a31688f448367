/*
 * Gives the engine tests their common ground: UTF-8 and UTF-16 conversion, entry points looked up
 * in the engine library at run time, a bounded spin of the main loop, and a small HTTP server. A
 * test registers pages with the server, takes their addresses from it, and waits in RunUntil for
 * the engine's callbacks while the server answers on worker threads. Pages and request records
 * therefore sit in one state object behind a mutex, shared by the server object and the signal
 * handler. Library loading happens once, on first use, and a failed load shows as null pointers in
 * the result.
 */
#include "EngineTestSupport.h"

#include <dlfcn.h>
#include <glib.h>

#include <cstring>
#include <memory>
#include <sstream>

namespace enginetest {

// The length comes back in 16-bit units without the terminator, so one emoji outside the basic
// plane counts as 2. Conversion stops at the first zero byte, because the source is passed as a C
// string.
WString W(const std::string& utf8) {
  glong n = 0;
  gunichar2* text = g_utf8_to_utf16(utf8.c_str(), -1, nullptr, &n, nullptr);
  WString out(reinterpret_cast<const WCHAR*>(text), static_cast<std::size_t>(n));
  g_free(text);
  return out;
}

// A null pointer and text that is not valid UTF-16, such as a lone surrogate, get two different
// markers, so a failed expectation prints which one it was.
std::string U(LPCWSTR text) {
  if (!text) return "<null>";
  char* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text), -1, nullptr, nullptr, nullptr);
  std::string out = utf8 ? utf8 : "<invalid>";
  g_free(utf8);
  return out;
}

// The result is copied out by U before `held` goes out of scope, so the caller must not use or
// free the pointer afterwards.
std::string Take(LPWSTR text) {
  CoTaskMemString held(text);
  return U(held.get());
}

const TLoader& Loader() {
  // A function-local static: the lambda runs once even if several threads arrive together, and
  // later calls return the same table.
  static const TLoader loader = [] {
    TLoader l;
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL keeps the
    // library's symbols out of the global scope, so they are reached through this handle.
    l.Module = dlopen(ENGINE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!l.Module) return l;
    // Each lookup stands alone: an export that is absent leaves just its own pointer null, so
    // check the entry as well as Module before calling it.
    l.CreateWithOptions = reinterpret_cast<PFN_CreateCoreWebView2EnvironmentWithOptions>(
        dlsym(l.Module, "CreateCoreWebView2EnvironmentWithOptions"));
    l.Create = reinterpret_cast<PFN_CreateCoreWebView2Environment>(dlsym(l.Module, "CreateCoreWebView2Environment"));
    l.Version = reinterpret_cast<PFN_GetCoreWebView2BrowserVersionString>(
        dlsym(l.Module, "GetCoreWebView2BrowserVersionString"));
    l.Compare = reinterpret_cast<PFN_CompareBrowserVersions>(dlsym(l.Module, "CompareBrowserVersions"));
    return l;
  }();
  return loader;
}

bool RunUntil(const std::function<bool()>& done, int guardSeconds) {
  // Monotonic time keeps the guard unaffected by changes to the system clock. The cast makes the
  // multiplication 64-bit.
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(guardSeconds) * G_USEC_PER_SEC;
  // Wakes the blocking iteration now and then so the guard is checked.
  const guint tick = g_timeout_add(50, [](gpointer) { return G_SOURCE_CONTINUE; }, nullptr);
  bool ok = true;
  // The condition is tested before the deadline, so a result that arrives in the last iteration
  // still counts, and a condition that already holds returns true without running the loop.
  while (!done()) {
    if (g_get_monotonic_time() > deadline) {
      ok = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  // The timer's callback asks to be kept every time, so it would go on firing in later tests
  // unless removed here.
  g_source_remove(tick);
  return ok;
}

namespace {

// Runs on a worker thread for one connection: reads the request line, discards the headers, writes
// one response and closes. The method is parsed but not used, so any method gets the same answer.
gboolean OnIncoming(GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  TPageServer::TState* server = static_cast<std::shared_ptr<TPageServer::TState>*>(data)->get();
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  GDataInputStream* lines = g_data_input_stream_new(in);
  // The buffered reader is dropped before the response is written, and must not close the
  // connection's input stream with it.
  g_filter_input_stream_set_close_base_stream(G_FILTER_INPUT_STREAM(lines), FALSE);
  char* requestLine = g_data_input_stream_read_line(lines, nullptr, nullptr, nullptr);
  std::string path = "/";
  if (requestLine) {
    std::istringstream parts(requestLine);
    std::string method;
    // "GET /a HTTP/1.1" gives "/a". If the line is missing or holds only one word, the path stays
    // "/".
    parts >> method >> path;
  }
  g_free(requestLine);
  // Skip the headers.
  for (;;) {
    char* header = g_data_input_stream_read_line(lines, nullptr, nullptr, nullptr);
    // Lines are split at LF, so the blank line that ends the headers arrives as a single CR. Null
    // means the stream ended or failed, and must also stop the loop.
    const bool end = !header || header[0] == '\0' || (header[0] == '\r' && header[1] == '\0');
    g_free(header);
    if (end) break;
  }
  g_object_unref(lines);
  // Recorded before the lookup and the reply, so unknown paths are listed too, and a client that
  // has its answer can rely on the path being in Requests.
  server->Record(path);
  TPageServer::TPage page{404, "text/plain", "not found", ""};
  // The result can be ignored: on a miss Find leaves `page` untouched, and the 404 set above is
  // sent.
  server->Find(path, &page);
  std::ostringstream response;
  response << "HTTP/1.0 " << page.Status << " X\r\nContent-Type: " << page.Type
           << "\r\nContent-Length: " << page.Body.size() << "\r\nCache-Control: no-store\r\nConnection: close\r\n"
           << page.Headers << "\r\n"
           << page.Body;
  const std::string text = response.str();
  g_output_stream_write_all(out, text.data(), text.size(), nullptr, nullptr, nullptr);
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  return TRUE;
}

}  // namespace

TPageServer::TPageServer() {
  FService = g_threaded_socket_service_new(4);
  // Loopback only, on a port the system picks.
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 asks the system for a free port. The number it chose is known only from `effective`,
  // and FPort stays 0 if the bind fails.
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* effective = nullptr;
  if (g_socket_listener_add_address(G_SOCKET_LISTENER(FService), address, G_SOCKET_TYPE_STREAM,
                                    G_SOCKET_PROTOCOL_TCP, nullptr, &effective, nullptr)) {
    FPort = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
    g_object_unref(effective);
  }
  g_object_unref(address);
  g_object_unref(loopback);
  // A request may still be answered on a worker thread after the server is gone: the handler's
  // closure, which a running call holds, keeps the shared state until the last call returns.
  g_signal_connect_data(FService, "run", G_CALLBACK(OnIncoming), new std::shared_ptr<TState>(FState),
                        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<TState>*>(data); },
                        GConnectFlags(0));
  // Started after the handler is connected, so no connection is accepted without one.
  g_socket_service_start(FService);
}

TPageServer::~TPageServer() {
  g_socket_service_stop(FService);
  g_socket_listener_close(G_SOCKET_LISTENER(FService));
  g_signal_handlers_disconnect_matched(FService, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(OnIncoming), nullptr);
  g_object_unref(FService);
}

// Adding a path again replaces its page. The lock lets a test do so while workers are answering.
void TPageServer::Add(const std::string& path, const std::string& body, int status, const std::string& type,
                      const std::string& headers) {
  std::lock_guard<std::mutex> guard(FState->Lock);
  FState->Pages[path] = {status, type, body, headers};
}

// The path is appended straight after the port, so it must begin with a slash.
std::string TPageServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(FPort) + path;
}

std::vector<std::string> TPageServer::Requests() {
  std::lock_guard<std::mutex> guard(FState->Lock);
  return FState->Requests;
}

// Copies the page out, so the caller builds its response without holding the lock. The match is
// exact, query string included.
bool TPageServer::TState::Find(const std::string& path, TPage* page) {
  std::lock_guard<std::mutex> guard(Lock);
  const auto it = Pages.find(path);
  if (it == Pages.end()) return false;
  *page = it->second;
  return true;
}

void TPageServer::TState::Record(const std::string& path) {
  std::lock_guard<std::mutex> guard(Lock);
  Requests.push_back(path);
}

// The socket is bound to a port the system picks but never listens. The port is read while the
// socket is still open, then released.
guint16 ClosedPort() {
  GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
  g_socket_bind(socket, any, TRUE, nullptr);
  GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
  const guint16 port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  g_object_unref(any);
  g_object_unref(loopback);
  g_socket_close(socket, nullptr);
  g_object_unref(socket);
  return port;
}

}  // namespace enginetest
