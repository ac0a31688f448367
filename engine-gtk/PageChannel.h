// The page channel: window.chrome.webview in every document, and the way its messages reach
// the engine with a bound on what may wait between page and host.
#pragma once

#include "EngineCommon.h"

#include <webkit2/webkit2.h>

#include <string>

namespace engine {

// Owns one reference to a GBytes.
class TBytes {
 public:
  TBytes() = default;
  explicit TBytes(GBytes* adopted) : FBytes(adopted) {}
  TBytes(const TBytes& other) : FBytes(other.FBytes ? g_bytes_ref(other.FBytes) : nullptr) {}
  TBytes& operator=(TBytes other) noexcept {
    std::swap(FBytes, other.FBytes);
    return *this;
  }
  ~TBytes() {
    if (FBytes) g_bytes_unref(FBytes);
  }
  const char* Data() const;
  std::size_t Size() const;

 private:
  GBytes* FBytes = nullptr;
};

// UTF-16 units of page messages that may wait between the page and the host at once; a message
// arriving while the host has not yet taken what waits, and that would go past the bound, is
// dropped in the page. A single message of any size passes when nothing waits.
constexpr unsigned kPageMessageBacklogUnits = 16u * 1024 * 1024;
// The same for the number of messages, which bounds a stream of small ones.
constexpr unsigned kPageMessageBacklogCount = 4096;

// What one delivery from a document carries.
struct TPageMessage {
  std::string Source;  // the sending document's URL
  TBytes Json;         // the message as JSON text, UTF-8; empty for a bare drop report
  bool HasMessage = false;
  double Dropped = 0;  // messages the document dropped since its last delivery
};

// The content manager's signal that carries each delivery; connect to it before
// InstallPageChannel, so that no early message is lost.
std::string PageChannelSignal();

// Adds the channel's scripts to a content manager and registers the handler they send to.
void InstallPageChannel(WebKitUserContentManager* content);

// Reads a delivery; false when it is not one of ours.
bool ReadPageMessage(JSCValue* value, TPageMessage& message);

// Lets the document send what it holds back; every delivery must be answered once.
void AnswerPageMessage(WebKitScriptMessageReply* reply, JSCValue* value);

// Whether a message's JSON text is a string literal.
bool IsJsonString(const TBytes& json);
// The text of a JSON string literal (the channel has validated it) as a CoTaskMem copy.
HRESULT ReturnJsonString(const TBytes& json, LPWSTR* out);

}  // namespace engine
