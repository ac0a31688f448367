#pragma once
// The rules the main window applies to the launch URL and to the page's messages, kept free of
// windows and engine so they read (and are tested) on their own.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Text.h"

namespace app {

using platform::String;

// The puzzle site's branch: the lower-cased URL contains the domain anywhere.
bool IsPuzzleSiteUrl(const String& launchUrl, const String& domain);

// The caption of a route URL: from the "P" of the first "_Part" to just before the first ".json"
// (empty when that stretch is empty or negative); none when the URL holds no "_Part".
std::optional<String> RouteCaption(const String& launchUrl);

// The names after the first "&n=": split at "|", "+" read as a blank, percent-escapes decoded as
// UTF-8 (a malformed escape stays as written). None without "&n=" or with nothing after it.
std::vector<String> RouteNames(const String& launchUrl);

// The origin of `url` as a document there reads it, location.protocol + "//" + location.host:
// scheme and host lower-cased, the port without leading zeros and left out where it is the
// scheme's default, user name and password dropped. Only http, https and file URLs whose host is
// plain ASCII (or an IPv6 literal) have one here; for any other URL, and for a host or port the
// engine would rewrite or reject, none, so that the origin never matches a document by mistake.
std::optional<String> DocumentOrigin(const String& url);

// A JSON array of strings, safe to place in script text as an expression.
String JsonStringArray(const std::vector<String>& items);

// The page message as shown: the JSON text with every double quote removed, nothing decoded;
// at most its first `limit` units.
String MessageText(platform::StringView json, std::size_t limit = String::npos);

// The text as the caption may show it: every character that could hide or reorder what the user
// reads (C0 and C1 controls, DEL, the bidirectional marks, embeddings, overrides and isolates, the
// line and paragraph separators, a surrogate without its partner) becomes a visible escape of
// six characters, a backslash, "u" and four lower-case hex digits, as JSON writes one. All else
// is kept.
String NeutralizeControls(const String& text);

// The first `limit` UTF-16 units of `text`, one fewer when the cut would split a surrogate pair.
String HeadUnits(const String& text, std::size_t limit);

// Whether a document at `sourceUrl` is on the puzzle site: its host is the domain or ends with
// "." and the domain.
bool IsOnPuzzleSite(const String& sourceUrl, const String& domain);

// Mode reports. Prefix tests, case-sensitive.
enum class TModeReport { None, Other, Member, Guest };
TModeReport ReadModeReport(const String& message);

// The caption's bound in UTF-16 units.
constexpr std::size_t kCaptionLimit = 1000;

// The route caption as shown: RouteCaption's stretch, neutralized and cut to kCaptionLimit.
std::optional<String> ShownRouteCaption(const String& launchUrl);

// The caption built from the caption before the first page message and the messages since,
// each shown as ": " + message. Within kCaptionLimit it keeps that base and the newest
// messages; older messages go first, and a surrogate pair is never split. Drops from
// `messages` what no longer fits.
String BoundedCaption(const String& base, std::vector<String>& messages);

}  // namespace app
