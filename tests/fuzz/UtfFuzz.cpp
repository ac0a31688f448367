// The shared converter on any bytes and any UTF-16 units: round trips, lengths, and the
// replacement of ill-formed input by maximal subparts, checked through a property that holds
// only for that practice: a byte that cannot continue a sequence always starts afresh, so
// decoding the input in two pieces split before such a byte gives the same text as decoding it
// whole.
#include <algorithm>

#include "Properties.h"

using namespace fuzz;

namespace {

bool IsContinuation(std::uint8_t b) { return b >= 0x80 && b <= 0xBF; }

String Decode(std::string_view bytes) {
  const String units = text::Utf8ToUtf16(bytes);
  Check(text::Utf8ToUtf16(bytes, static_cast<char16_t*>(nullptr)) == units.size(), "counting and writing disagree");
  Check(units.size() <= bytes.size(), "more units than bytes");
  Check(!HasUnpairedSurrogate(units), "decoding yields an unpaired surrogate");
  return units;
}

// What encoding must keep: each unpaired surrogate becomes U+FFFD, all else stays.
String WithoutUnpaired(const String& units) {
  String out;
  for (size_t i = 0; i < units.size(); ++i) {
    if (IsHigh(units[i]) && i + 1 < units.size() && IsLow(units[i + 1])) {
      out.push_back(units[i]);
      out.push_back(units[++i]);
    } else {
      out.push_back(IsHigh(units[i]) || IsLow(units[i]) ? text::kReplacementCharacter : units[i]);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const String units = Decode(bytes);
  const bool wellFormed = IsUtf8(data, size);
  if (wellFormed) {
    Check(text::Utf16ToUtf8(units) == bytes, "well-formed UTF-8 does not round-trip");
    if (bytes.find("\xEF\xBF\xBD") == std::string_view::npos) {
      Check(units.find(text::kReplacementCharacter) == String::npos, "a replacement character from well-formed input");
    }
  } else {
    Check(units.find(text::kReplacementCharacter) != String::npos, "ill-formed UTF-8 decoded without a replacement");
  }

  // Split before a byte that cannot continue a sequence: the first such byte from each fifth of
  // the input on. Each split decodes the whole input again, so a few spread over it do; the
  // inputs themselves vary where the splits fall.
  size_t last = 0;
  for (size_t part = 1; part <= 4; ++part) {
    size_t k = std::max<size_t>(size * part / 5, last + 1);
    while (k < size && IsContinuation(data[k])) ++k;
    if (k >= size) break;
    last = k;
    Check(Same(Decode(bytes.substr(0, k)) + Decode(bytes.substr(k)), units),
          "a byte that cannot continue a sequence does not start afresh");
  }

  // The same bytes read as UTF-16 units: encoding always gives well-formed UTF-8 that decodes
  // back to the units, unpaired surrogates replaced.
  const String raw = Units(data, size);
  const std::string encoded = text::Utf16ToUtf8(raw);
  Check(IsUtf8(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size()), "encoding gives ill-formed UTF-8");
  Check(Same(Decode(encoded), WithoutUnpaired(raw)), "units do not survive a round trip");

  // The escape of each unit reads back as that unit.
  for (size_t i = 0; i < raw.size() && i < 64; ++i) {
    std::string escape;
    text::AppendUnicodeEscape(escape, raw[i]);
    Check(escape.size() == 6 && escape[0] == '\\' && escape[1] == 'u', "an escape is not \\u and four digits");
    Check(std::stoul(escape.substr(2), nullptr, 16) == raw[i], "an escape does not read back as its unit");
    Check(escape.find_first_of("ABCDEF") == std::string::npos, "an escape with upper-case digits");
  }
  return 0;
}
