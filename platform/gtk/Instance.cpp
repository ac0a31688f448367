#include "../Instance.h"

#include <errno.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "../Forms.h"

namespace platform {

namespace {

constexpr std::size_t kLongestText = 1 << 20;  // a launch URL; anything longer is not one
constexpr char kOpened = '1';
constexpr char kRefused = '0';

TInstanceHandler& Handler() {
  static TInstanceHandler handler;
  return handler;
}

// An abstract socket name: no file to leave behind, gone with the process that holds it.
sockaddr_un AddressFor(const String& key, socklen_t* length) {
  std::unique_ptr<char, decltype(&g_free)> cwd(g_get_current_dir(), g_free);
  std::unique_ptr<char, decltype(&g_free)> canonical(g_canonicalize_filename(ToUtf8(key).c_str(), cwd.get()),
                                                     g_free);
  std::unique_ptr<char, decltype(&g_free)> digest(
      g_compute_checksum_for_string(G_CHECKSUM_SHA256, canonical.get(), -1), g_free);
  const std::string name = "brisvane/" + std::to_string(getuid()) + "/" + digest.get();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] == 0: abstract
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

bool SameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// One later launch talking to us: its text up to a NUL, then our answer.
struct TConnection {
  int Fd;
  std::string Text;
};

gboolean Serve(int fd, TConnection* connection) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
  if (n <= 0) return G_SOURCE_REMOVE;  // gone before saying anything whole
  const char* end = static_cast<const char*>(std::memchr(buffer, 0, static_cast<std::size_t>(n)));
  connection->Text.append(buffer, end ? static_cast<std::size_t>(end - buffer) : static_cast<std::size_t>(n));
  if (connection->Text.size() > kLongestText) return G_SOURCE_REMOVE;
  if (!end) return G_SOURCE_CONTINUE;
  const bool opened = Handler() && Handler()(FromUtf8(connection->Text));
  const char answer = opened ? kOpened : kRefused;
  (void)!write(fd, &answer, 1);
  return G_SOURCE_REMOVE;
}

// A failure is shown, and the connection closes unanswered: the later launch tries again.
gboolean OnConnectionReadable(gint fd, GIOCondition, gpointer data) {
  gboolean keep = G_SOURCE_REMOVE;
  Guarded([&] { keep = Serve(fd, static_cast<TConnection*>(data)); });
  return keep;
}

void CloseConnection(gpointer data) {
  auto* connection = static_cast<TConnection*>(data);
  close(connection->Fd);
  delete connection;
}

gboolean OnListenerReadable(gint fd, GIOCondition, gpointer) {
  const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (client < 0) return G_SOURCE_CONTINUE;
  if (!SameUser(client)) {
    close(client);
    return G_SOURCE_CONTINUE;
  }
  if (!Guarded([&] {
        g_unix_fd_add_full(G_PRIORITY_DEFAULT, client, G_IO_IN, OnConnectionReadable, new TConnection{client, {}},
                           CloseConnection);
      })) {
    close(client);
  }
  return G_SOURCE_CONTINUE;
}

// Sends the text to the process holding the name and waits for its answer.
bool HandOff(int fd, const std::string& text) {
  if (!SameUser(fd)) return false;
  std::string message = text;
  message.push_back('\0');
  const char* p = message.data();
  std::size_t left = message.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  pollfd wait{fd, POLLIN, 0};
  if (poll(&wait, 1, 10000) <= 0) return false;
  char answer = 0;
  return read(fd, &answer, 1) == 1 && answer == kOpened;
}

}  // namespace

TInstanceRole ClaimInstance(const String& key, const String& text, TInstanceHandler handler) {
  socklen_t length = 0;
  const sockaddr_un address = AddressFor(key, &length);
  const gint64 deadline = g_get_monotonic_time() + 15 * G_USEC_PER_SEC;
  do {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return TInstanceRole::Alone;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      if (listen(fd, 16) != 0) {
        close(fd);
        return TInstanceRole::Alone;
      }
      Handler() = std::move(handler);
      // Held for the rest of the process: the name goes only when the process does, after the
      // engine has put its data away.
      g_unix_fd_add(fd, G_IO_IN, OnListenerReadable, nullptr);
      return TInstanceRole::First;
    }
    if (errno != EADDRINUSE) {
      close(fd);
      return TInstanceRole::Alone;
    }
    // Someone holds the name. It may be starting up (not listening yet) or ending (refusing);
    // then try again until it is ready or gone.
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    const bool handed = connected && HandOff(fd, ToUtf8(text));
    close(fd);
    if (handed) return TInstanceRole::HandedOff;
    g_usleep(50 * 1000);
  } while (g_get_monotonic_time() < deadline);
  return TInstanceRole::Alone;
}

}  // namespace platform
