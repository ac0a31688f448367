#define G_LOG_DOMAIN "brisvane-engine"
#include "PageChannel.h"
#include "text/Ascii.h"

#include "EventArgs.h"
#include "WebView.h"

#include <algorithm>
#include <memory>
#include <string>

namespace engine {
namespace {

// Isolated script world of the page bridge: page scripts cannot reach its message handler, so
// the sender's URL it reports cannot be forged.
constexpr char kBridgeWorld[] = "brisvane-bridge";
constexpr char kBridgeHandler[] = "brisvane";
constexpr char kBridgeEvent[] = "__brisvaneWebViewMessage";

// Page world: window.chrome.webview for the page's own scripts. A posted message travels as
// JSON text in a DOM event to the bridge world; a string is shared, not copied, on the way.
const std::string kPageScript = std::string(R"JS((function () {
  'use strict';
  const target = new EventTarget();
  const dispatch = EventTarget.prototype.dispatchEvent;
  const stringify = JSON.stringify;
  const Custom = CustomEvent;
  const doc = document;
  const webview = {
    postMessage(message) {
      const json = stringify(message);
      dispatch.call(doc, new Custom(')JS") + kBridgeEvent + R"JS(', {
        detail: json === undefined ? 'null' : json
      }));
    },
    addEventListener: target.addEventListener.bind(target),
    removeEventListener: target.removeEventListener.bind(target),
  };
  Object.defineProperty(webview, '__deliverHostMessage', {
    value(data) { target.dispatchEvent(new MessageEvent('message', { data })); }
  });
  const chrome = window.chrome || {};
  chrome.webview = Object.freeze(webview);
  window.chrome = chrome;
})();)JS";

// Bridge world: checks the message, adds the document's own URL and hands it on. The engine
// answers each delivery once the host has had it; until then what waits is bounded, and what
// would go past the bound is dropped here, counted, said on the page's console and reported to
// the engine with the next delivery.
const std::string kBridgeScript = std::string(R"JS((function () {
  'use strict';
  const handler = window.webkit.messageHandlers.)JS") + kBridgeHandler + R"JS(;
  const limitUnits = )JS" + std::to_string(kPageMessageBacklogUnits) + R"JS(;
  const limitCount = )JS" + std::to_string(kPageMessageBacklogCount) + R"JS(;
  let waitingUnits = 0;
  let waitingCount = 0;
  let dropped = 0;
  const send = function (message, units) {
    waitingUnits += units;
    waitingCount += 1;
    const settle = function () {
      waitingUnits -= units;
      waitingCount -= 1;
      if (waitingCount === 0 && dropped > 0) report();
    };
    let answered;
    try {
      answered = handler.postMessage(message);
    } catch (e) {
      settle();
      return;
    }
    answered.then(settle, settle);
  };
  const report = function () {
    console.warn('chrome.webview.postMessage: ' + dropped +
                 ' message(s) dropped while the host was busy with earlier ones');
    const message = { source: document.URL, dropped: dropped };
    dropped = 0;
    send(message, 0);
  };
  document.addEventListener(')JS" + kBridgeEvent + R"JS(', function (event) {
    const json = event.detail;
    if (typeof json !== 'string') return;
    if (waitingCount > 0 &&
        (waitingUnits + json.length > limitUnits || waitingCount >= limitCount)) {
      dropped += 1;
      return;
    }
    try { JSON.parse(json); } catch (e) { return; }
    const message = { json: json, source: document.URL };
    if (dropped > 0) {
      console.warn('chrome.webview.postMessage: ' + dropped +
                   ' message(s) dropped while the host was busy with earlier ones');
      message.dropped = dropped;
      dropped = 0;
    }
    send(message, json.length);
  }, true);
})();)JS";

std::string StringProperty(JSCValue* object, const char* name, bool* present) {
  JSCValue* property = jsc_value_object_get_property(object, name);
  std::string out;
  *present = property && jsc_value_is_string(property);
  if (*present) {
    std::unique_ptr<char, TGFree> text(jsc_value_to_string(property));
    if (text) out = text.get();
  }
  if (property) g_object_unref(property);
  return out;
}

}  // namespace

const char* TBytes::Data() const {
  if (!FBytes) return "";
  gsize size = 0;
  const void* data = g_bytes_get_data(FBytes, &size);
  return data ? static_cast<const char*>(data) : "";
}

std::size_t TBytes::Size() const { return FBytes ? g_bytes_get_size(FBytes) : 0; }

std::string PageChannelSignal() { return std::string("script-message-with-reply-received::") + kBridgeHandler; }

void InstallPageChannel(WebKitUserContentManager* content) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
  WebKitUserScript* page = webkit_user_script_new(kPageScript.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, page);
  webkit_user_script_unref(page);
  WebKitUserScript* bridge = webkit_user_script_new_for_world(
      kBridgeScript.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
}

bool ReadPageMessage(JSCValue* value, TPageMessage& message) {
  if (!value || !jsc_value_is_object(value)) return false;
  bool hasSource = false;
  message.Source = StringProperty(value, "source", &hasSource);
  if (!hasSource) return false;
  JSCValue* json = jsc_value_object_get_property(value, "json");
  message.HasMessage = json && jsc_value_is_string(json);
  // One copy out of the script engine, kept as it comes until the host asks for it.
  if (message.HasMessage) message.Json = TBytes(jsc_value_to_string_as_bytes(json));
  if (json) g_object_unref(json);
  JSCValue* dropped = jsc_value_object_get_property(value, "dropped");
  message.Dropped = dropped && jsc_value_is_number(dropped) ? jsc_value_to_double(dropped) : 0;
  if (dropped) g_object_unref(dropped);
  return true;
}

void AnswerPageMessage(WebKitScriptMessageReply* reply, JSCValue* value) {
  JSCContext* context = value ? jsc_value_get_context(value) : nullptr;
  if (!reply || !context) return;
  JSCValue* answer = jsc_value_new_null(context);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
}

bool IsJsonString(const TBytes& json) { return json.Size() >= 2 && json.Data()[0] == '"'; }

HRESULT ReturnJsonString(const TBytes& json, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsJsonString(json)) return E_INVALIDARG;
  ENGINE_TRY
  // Unescape into UTF-8 first (never longer than the literal), then one conversion out.
  const char* p = json.Data() + 1;
  const char* end = json.Data() + json.Size() - 1;  // the closing quote
  std::string utf8;
  utf8.reserve(static_cast<std::size_t>(end - p));
  while (p < end) {
    if (*p != '\\') {
      utf8 += *p++;
      continue;
    }
    if (++p >= end) break;
    const char c = *p++;
    switch (c) {
      case 'b': utf8 += '\b'; break;
      case 'f': utf8 += '\f'; break;
      case 'n': utf8 += '\n'; break;
      case 'r': utf8 += '\r'; break;
      case 't': utf8 += '\t'; break;
      case 'u': {
        // A run of \u escapes is UTF-16 text (a surrogate pair travels as two escapes): the
        // shared converter pairs them and turns a lone surrogate into U+FFFD.
        std::u16string units;
        for (;;) {
          unsigned unit = 0;
          for (int i = 0; i < 4 && p < end; ++i) {
            unit = unit * 16 + static_cast<unsigned>(std::max(text::HexDigitValue(*p++), 0));
          }
          units.push_back(static_cast<char16_t>(unit));
          if (end - p < 2 || p[0] != '\\' || p[1] != 'u') break;
          p += 2;
        }
        utf8 += text::Utf16ToUtf8(units);
        break;
      }
      default: utf8 += c; break;  // \" \\ \/
    }
  }
  return ReturnUtf8(utf8.data(), utf8.size(), out);
  ENGINE_CATCH_HR
}

void TPageChannel::Connect(GtkWidget*) {
  if (!View().HostsView()) return;
  engine::Connect<&TPageChannel::OnScriptMessage>(View().Content(), PageChannelSignal().c_str(), this);
  InstallPageChannel(View().Content());
}

gboolean TPageChannel::OnScriptMessage(JSCValue* value, WebKitScriptMessageReply* reply) {
  // Answered whatever happens, so that the document may send what it holds back.
  struct TAnswer {
    WebKitScriptMessageReply* Reply;
    JSCValue* Value;
    ~TAnswer() { AnswerPageMessage(Reply, Value); }
  } answer{reply, value};
  TPageMessage message;
  if (!ReadPageMessage(value, message)) return TRUE;
  if (message.Dropped > 0) {
    g_message("%.0f page message(s) from %s dropped while the host was busy with earlier ones",
              message.Dropped, message.Source.c_str());
  }
  if (!message.HasMessage || View().Closed() || !View().Settings().WebMessageEnabled() ||
      View().FWebMessageReceived.Empty())
    return TRUE;
  auto args = MakeCom<TCoreWebMessageReceivedEventArgs>(std::move(message.Source), std::move(message.Json));
  View().FWebMessageReceived.Fire(View().Sender(),
                                  static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.get()));
  return TRUE;
}

}  // namespace engine
