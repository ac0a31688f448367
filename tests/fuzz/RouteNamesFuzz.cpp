// The names after "&n=" in the launch URL and the JSON array that carries them into the page.
#include <algorithm>

#include "Properties.h"
#include "app/PageProtocol.h"

using namespace fuzz;

namespace {

void CheckJson(const std::vector<String>& names) {
  const String json = app::JsonStringArray(names);
  const auto parsed = ParseStringArray(json);
  Check(parsed.has_value(), "the JSON text is a JSON array of strings");
  Check(parsed->size() == names.size() && std::equal(parsed->begin(), parsed->end(), names.begin(), Same), "the JSON text parses back to the names");
  for (Char c : json) {
    // Safe to place inside script text: no markup, no line end JavaScript would see.
    Check(c != '<' && c != '>' && c != '&' && c != 0x2028 && c != 0x2029, "markup or a line separator in the JSON text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // The launch URL as the command line gives it: UTF-8, so its text is well-formed.
  const String tail = text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const String url = u"http://127.0.0.1/trips/a_Part1.json&n=" + tail;
  const auto names = app::RouteNames(url);
  const size_t bars = static_cast<size_t>(std::count(tail.begin(), tail.end(), u'|'));
  if (tail.empty()) {
    Check(names.empty(), "a bare \"&n=\" names nobody");
  } else {
    Check(names.size() == bars + 1, "one name per \"|\"-separated piece");
  }
  // A "+" in a name can only have been written as "%2B".
  const bool escapedPlus = tail.find(u"%2B") != String::npos || tail.find(u"%2b") != String::npos;
  for (const String& name : names) {
    Check(!HasUnpairedSurrogate(name), "decoding made an unpaired surrogate from valid input");
    Check(escapedPlus || name.find(u'+') == String::npos, "a \"+\" left unread as a blank");
  }
  CheckJson(names);

  // The encoding alone, on any UTF-16 units: lone surrogates and controls included.
  CheckJson(Split(Units(data, size), u'|'));
  return 0;
}
