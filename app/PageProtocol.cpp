/*
 * Turns the launch URL and the page's messages into caption text, script arguments and yes-or-no
 * decisions, without keeping state between calls. A page message passes through MessageText, then
 * NeutralizeControls, then BoundedCaption, while ReadModeReport reads the same MessageText result
 * before neutralizing and IsOnPuzzleSite judges where it came from. The launch URL yields a
 * caption through ShownRouteCaption, names through RouteNames and JsonStringArray, and an origin
 * through DocumentOrigin that can be compared with another document's. Input that does not fit
 * gives an empty value, none or false instead of an exception.
 */
#include "PageProtocol.h"

#include <algorithm>
#include <cstdint>

#include "text/Ascii.h"
#include "text/Escapes.h"
#include "text/Unicode.h"

namespace app {

namespace {

// Compared with MessageText's result, which has lost its double quotes, so these carry none.
const String kModePrefix = UTF16("JIGIDI_MODE=");
const String kMember = UTF16("JIGIDI_MODE=member");
const String kGuest = UTF16("JIGIDI_MODE=guest");

bool StartsWith(const String& text, const String& prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

bool IsHighSurrogate(platform::Char c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(platform::Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters a caption must not carry as they are: they are invisible, break the line, or let a
// page reorder the text around them.
bool IsHidingCharacter(platform::Char c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||       // C0, DEL, C1
         c == 0x061C || c == 0x200E || c == 0x200F ||  // the bidirectional marks
         (c >= 0x2028 && c <= 0x202E) ||               // line and paragraph separators, embeddings, overrides
         (c >= 0x2066 && c <= 0x2069);                 // isolates
}

// Decodes runs of percent-escapes as UTF-8; a run that is not valid UTF-8 stays as written.
String PercentDecode(const String& escaped) {
  String out;
  size_t i = 0;
  while (i < escaped.size()) {
    if (escaped[i] != '%') {
      out.push_back(escaped[i++]);
      continue;
    }
    size_t j = i;
    std::string bytes;
    // The whole run is gathered before decoding because one character may span several escapes:
    // "%C3%A9" becomes the bytes C3 A9, a single "é".
    while (j + 2 < escaped.size() && escaped[j] == '%' && text::HexDigitValue(escaped[j + 1]) >= 0 &&
           text::HexDigitValue(escaped[j + 2]) >= 0) {
      bytes.push_back(
          static_cast<char>(text::HexDigitValue(escaped[j + 1]) * 16 + text::HexDigitValue(escaped[j + 2])));
      j += 3;
    }
    // A "%" without two hex digits is copied as it is; this also moves `i` on, without which the
    // loop would never end.
    if (bytes.empty()) {
      out.push_back(escaped[i++]);
      continue;
    }
    const String decoded = platform::FromUtf8(bytes);
    // A replacement character marks the run as invalid, so one bad byte keeps the whole run
    // escaped, and so does a run that spells U+FFFD itself, "%EF%BF%BD".
    if (decoded.find(platform::Char(0xFFFD)) == String::npos) {
      out += decoded;
    } else {
      out.append(escaped, i, j - i);
    }
    i = j;
  }
  return out;
}

}  // namespace

String HeadUnits(const String& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t cut = limit;
  // `text[cut]` exists because the text is longer than the limit here; the test for zero guards
  // `text[cut - 1]`.
  if (cut > 0 && IsHighSurrogate(text[cut - 1]) && IsLowSurrogate(text[cut])) --cut;
  return text.substr(0, cut);
}

String NeutralizeControls(const String& source) {
  String out;
  out.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    const platform::Char c = source[i];
    // A complete pair is copied in one step, so the surrogate tests below only see halves without
    // a partner.
    if (IsHighSurrogate(c) && i + 1 < source.size() && IsLowSurrogate(source[i + 1])) {
      out.push_back(c);
      out.push_back(source[++i]);
    } else if (IsHidingCharacter(c) || IsHighSurrogate(c) || IsLowSurrogate(c)) {
      text::AppendUnicodeEscape(out, static_cast<std::uint16_t>(c));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool IsPuzzleSiteUrl(const String& launchUrl, const String& domain) {
  // Only the URL is lower-cased, so `domain` must already be. An empty domain would be found in
  // every URL, hence the first test.
  return !domain.empty() && text::ToAsciiLower(launchUrl).find(domain) != String::npos;
}

std::optional<String> RouteCaption(const String& launchUrl) {
  const size_t part = launchUrl.find(UTF16("_Part"));
  if (part == String::npos) return std::nullopt;
  // Searched from the start of the URL, so a ".json" ahead of "_Part" gives an empty caption. For
  // "x_Part12.json" the positions are 1 and 8, and six units from 2 on give "Part12".
  const size_t json = launchUrl.find(UTF16(".json"));
  // From the "P" (one past the underscore) up to the character before ".json".
  if (json == String::npos || json <= part + 1) return String();
  return launchUrl.substr(part + 1, json - part - 1);
}

std::optional<String> ShownRouteCaption(const String& launchUrl) {
  auto caption = RouteCaption(launchUrl);
  // Cut last, because neutralizing can turn one unit into six.
  if (caption) caption = HeadUnits(NeutralizeControls(*caption), kCaptionLimit);
  return caption;
}

std::vector<String> RouteNames(const String& launchUrl) {
  const String marker = UTF16("&n=");
  const size_t at = launchUrl.find(marker);
  if (at == String::npos) return {};
  String rest = launchUrl.substr(at + marker.size());
  if (rest.empty()) return {};  // "&n=" with nothing after it names nobody
  std::vector<String> names;
  size_t start = 0;
  for (;;) {
    const size_t bar = rest.find('|', start);
    String name = rest.substr(start, bar == String::npos ? String::npos : bar - start);
    // Splitting and the "+" replacement come before decoding, so an escaped "%7C" or "%2B" stays a
    // literal "|" or "+" in the name: "A+B|C%2BD" gives "A B" and "C+D".
    std::replace(name.begin(), name.end(), platform::Char('+'), platform::Char(' '));
    names.push_back(PercentDecode(name));
    if (bar == String::npos) break;
    start = bar + 1;
  }
  return names;
}

std::optional<String> DocumentOrigin(const String& url) {
  const size_t colon = url.find(':');
  if (colon == String::npos) return std::nullopt;
  const String scheme = text::ToAsciiLower(url.substr(0, colon));
  const bool file = scheme == UTF16("file");
  // Stays empty for file and for unsupported schemes; the next test lets only file through.
  const String defaultPort = scheme == UTF16("http") ? UTF16("80") : scheme == UTF16("https") ? UTF16("443") : String();
  if (defaultPort.empty() && !file) return std::nullopt;
  if (url.compare(colon + 1, 2, UTF16("//")) != 0) return std::nullopt;

  const size_t start = colon + 3;
  // A backslash ends the authority too, as browsers treat it like a slash in http and https URLs.
  const size_t end = url.find_first_of(UTF16("/?#\\"), start);
  String authority = url.substr(start, end == String::npos ? String::npos : end - start);
  if (const size_t at = authority.rfind('@'); at != String::npos) authority.erase(0, at + 1);

  // The host ends at the colon before the port, or after the bracket that closes an IPv6 literal.
  const bool literal = !authority.empty() && authority[0] == '[';
  size_t hostEnd = std::min(authority.find(':'), authority.size());
  if (literal) {
    hostEnd = authority.find(']');
    if (hostEnd == String::npos) return std::nullopt;
    ++hostEnd;
  }
  String host = text::ToAsciiLower(authority.substr(0, hostEnd));
  // For an IPv6 literal the loop skips the bracket at each end.
  for (size_t i = literal ? 1 : 0; i + (literal ? 1 : 0) < host.size(); ++i) {
    const platform::Char c = host[i];
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                         (literal ? c == ':' : c == '-' || c == '_');
    if (!allowed) return std::nullopt;
  }
  if (file && host == UTF16("localhost")) host.clear();
  if (host.empty() && !file) return std::nullopt;

  String port;
  if (hostEnd < authority.size()) {
    if (authority[hostEnd] != ':' || file) return std::nullopt;
    port = authority.substr(hostEnd + 1);
    if (port.find_first_not_of(UTF16("0123456789")) != String::npos) return std::nullopt;
    // Zeros go before the length and default checks: "0080" becomes "80", which http then drops,
    // and "000" becomes "0".
    const size_t significant = port.find_first_not_of('0');
    if (significant != String::npos) {
      port.erase(0, significant);
    } else if (!port.empty()) {
      port = UTF16("0");
    }
    // Comparing as text matches numeric order here because both sides have five digits.
    if (port.size() > 5 || (port.size() == 5 && port > UTF16("65535"))) return std::nullopt;
    if (port == defaultPort) port.clear();
  }
  return scheme + UTF16("://") + host + (port.empty() ? String() : UTF16(":") + port);
}

String JsonStringArray(const std::vector<String>& items) {
  String out = UTF16("[");
  for (size_t n = 0; n < items.size(); ++n) {
    if (n) out.push_back(',');
    text::AppendJsonQuoted(out, items[n]);
  }
  out.push_back(']');
  return out;
}

String MessageText(platform::StringView json, std::size_t limit) {
  String text;
  text.reserve(std::min(json.size(), limit));
  for (platform::Char c : json) {
    // Counts kept units only, so removed quotes do not use up the limit. A pair split here leaves
    // a lone half, which NeutralizeControls makes visible.
    if (text.size() >= limit) break;
    if (c != '"') text.push_back(c);
  }
  return text;
}

bool IsOnPuzzleSite(const String& sourceUrl, const String& domain) {
  if (domain.empty()) return false;
  const size_t scheme = sourceUrl.find(UTF16("://"));
  if (scheme == String::npos) return false;
  size_t start = scheme + 3;
  size_t end = sourceUrl.find_first_of(UTF16("/?#"), start);
  String authority = sourceUrl.substr(start, end == String::npos ? String::npos : end - start);
  if (const size_t at = authority.rfind('@'); at != String::npos) authority.erase(0, at + 1);
  String host = authority;
  if (!host.empty() && host[0] == '[') {
    // With no closing bracket, `npos + 1` wraps to 0 and the host becomes empty, which matches
    // nothing.
    host = host.substr(0, host.find(']') + 1);
  } else if (const size_t colon = host.find(':'); colon != String::npos) {
    host.erase(colon);
  }
  if (!host.empty() && host.back() == '.') host.pop_back();
  host = text::ToAsciiLower(host);
  if (host == domain) return true;
  // The leading dot keeps "notexample.org" from passing as "example.org".
  const String suffix = UTF16(".") + domain;
  return host.size() > suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TModeReport ReadModeReport(const String& message) {
  if (!StartsWith(message, kModePrefix)) return TModeReport::None;
  if (StartsWith(message, kMember)) return TModeReport::Member;
  if (StartsWith(message, kGuest)) return TModeReport::Guest;
  return TModeReport::Other;
}

String BoundedCaption(const String& base, std::vector<String>& messages) {
  const String head = HeadUnits(base, kCaptionLimit);
  // Cannot wrap below zero, since HeadUnits keeps `head` within the limit.
  const size_t room = kCaptionLimit - head.size();
  // Newest first, as many whole messages as fit; the rest can never be shown again.
  size_t used = 0;
  size_t first = messages.size();
  // The 2 counts the ": " before each message. With room for 10 units, "abc" and a newer "de" take
  // 4 + 5 = 9, so both stay.
  while (first > 0 && used + 2 + messages[first - 1].size() <= room) {
    used += 2 + messages[first - 1].size();
    --first;
  }
  if (first == messages.size() && !messages.empty()) {
    // Even the newest message alone is too long: show as much of its start as fits.
    messages.erase(messages.begin(), messages.end() - 1);
    // The separator is cut along with the message, so a full base leaves room 0 and adds nothing.
    return head + HeadUnits(UTF16(": ") + messages.back(), room);
  }
  messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(first));
  String caption = head;
  for (const String& message : messages) caption += UTF16(": ") + message;
  return caption;
}

}  // namespace app
