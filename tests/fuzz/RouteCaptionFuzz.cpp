// The route caption from the launch URL: the "_Part" ... ".json" stretch, neutralized and bounded.
#include "Properties.h"
#include "app/PageProtocol.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // The first byte only selects how the rest is read and is not part of the URL, so there must be
  // one.
  if (size == 0) return 0;
  // First byte odd: the URL as the command line gives it, UTF-8; even: any UTF-16 units at all.
  const String url = (data[0] & 1) ? text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1))
                                   : Units(data + 1, size - 1);
  const auto raw = app::RouteCaption(url);
  const auto shown = app::ShownRouteCaption(url);
  const size_t part = url.find(u"_Part");
  // A failed check aborts, so past the early return below both optionals are known to hold a
  // value.
  Check(raw.has_value() == (part != String::npos) && shown.has_value() == raw.has_value(),
        "a caption exactly when the URL holds \"_Part\"");
  if (!raw) return 0;

  const size_t json = url.find(u".json");
  // With "x_Part1.json" part is 1 and json is 7, so five units from index 2 give "Part1". When
  // ".json" is absent or its first occurrence comes before "_Part", the caption is present but
  // empty.
  const String expected = (json != String::npos && json > part + 1) ? url.substr(part + 1, json - part - 1) : String();
  Check(Same(*raw, expected), "the stretch from the \"P\" of \"_Part\" to before the first \".json\"");

  const String full = app::NeutralizeControls(*raw);
  Check(shown->size() <= app::kCaptionLimit, "the caption stays within its bound");
  Check(StartsWith(full, *shown), "the caption is the start of the neutralized stretch");
  if (full.size() <= app::kCaptionLimit) {
    Check(Same(*shown, full), "a stretch within the bound is shown whole");
  } else {
    const size_t n = shown->size();
    // Here full is longer than the limit, so n + 1 is a valid index even when n is one short. With
    // a limit of 10, a pair at 9 and 10 leaves 9 units.
    Check(n == app::kCaptionLimit || (n == app::kCaptionLimit - 1 && IsHigh(full[n]) && IsLow(full[n + 1])),
          "the cut drops only the half of a pair it would split");
  }
  Check(!HasHiding(*shown), "no control or bidirectional formatting shown raw");
  Check(!HasUnpairedSurrogate(*shown), "no unpaired surrogate in the caption");
  return 0;
}
