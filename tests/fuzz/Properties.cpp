/*
 * Judges UTF-16 texts, UTF-8 bytes and JSON string arrays by walking them unit by unit, keeping no
 * state between calls. The yes/no checks return at the first unit that settles the answer. Units,
 * Split and ParseStringArray build strings of their own, while SplitViews returns views into its
 * argument, so that text must outlive the pieces. Split is SplitViews plus a copy of each piece,
 * and Same is a length check plus StartsWith.
 */
#include "Properties.h"

#include "text/Ascii.h"

namespace fuzz {

bool HasUnpairedSurrogate(const String& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHigh(text[i])) {
      if (i + 1 < text.size() && IsLow(text[i + 1])) {
        // Steps over the low half as well, or the next round would take it for an unpaired one.
        ++i;
        continue;
      }
      return true;
    }
    if (IsLow(text[i])) return true;
  }
  return false;
}

bool HasHiding(const String& text) {
  for (Char c : text) {
    if (IsHiding(c)) return true;
  }
  return false;
}

String Units(const std::uint8_t* data, size_t size) {
  String text(size / 2, Char(0));
  // Low byte first: 0x3D 0xD8 gives 0xD83D. Five bytes give two units, and the fifth is never
  // read.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<Char>(data[2 * i] | (data[2 * i + 1] << 8));
  return text;
}

// Plain loops: a call into the string's own members would run the copy that the instrumented
// code under test also uses.
bool Same(const String& a, const String& b) { return a.size() == b.size() && StartsWith(a, b); }

bool StartsWith(const String& text, const String& part) {
  if (text.size() < part.size()) return false;
  for (size_t i = 0; i < part.size(); ++i) {
    if (text[i] != part[i]) return false;
  }
  return true;
}

bool EndsWith(const String& text, const String& part) {
  if (text.size() < part.size()) return false;
  const size_t start = text.size() - part.size();
  for (size_t i = 0; i < part.size(); ++i) {
    if (text[start + i] != part[i]) return false;
  }
  return true;
}

std::vector<StringView> SplitViews(StringView text, Char separator) {
  std::vector<StringView> pieces;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != separator) continue;
    pieces.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  // The rest after the last separator is a piece even when empty: "a||" gives "a", "", "" and an
  // empty text gives one empty piece.
  pieces.push_back(text.substr(start));
  return pieces;
}

std::vector<String> Split(const String& text, Char separator) {
  std::vector<String> pieces;
  for (StringView piece : SplitViews(text, separator)) pieces.emplace_back(piece);
  return pieces;
}

std::optional<std::vector<String>> ParseStringArray(const String& json) {
  size_t i = 0;
  auto at = [&](Char c) { return i < json.size() && json[i] == c; };
  // Reads four digits without moving i; -1 stands for a short or non-hex run, which no real value
  // can equal.
  auto hex = [&](size_t from) -> int {
    int value = 0;
    for (size_t k = from; k < from + 4; ++k) {
      if (k >= json.size()) return -1;
      const int digit = text::HexDigitValue(json[k]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  };
  std::vector<String> items;
  if (!at('[')) return std::nullopt;
  ++i;
  // An empty array is accepted only here, so a comma must always be followed by another string and
  // ["a",] fails.
  if (at(']')) return ++i == json.size() ? std::optional(items) : std::nullopt;
  for (;;) {
    if (!at('"')) return std::nullopt;
    ++i;
    String item;
    for (;;) {
      if (i >= json.size()) return std::nullopt;
      const Char c = json[i++];
      if (c == '"') break;
      if (static_cast<std::uint32_t>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        item.push_back(c);
        continue;
      }
      if (i >= json.size()) return std::nullopt;
      const Char e = json[i++];
      switch (e) {
        case '"': item.push_back('"'); break;
        case '\\': item.push_back('\\'); break;
        case '/': item.push_back('/'); break;
        case 'b': item.push_back('\b'); break;
        case 'f': item.push_back('\f'); break;
        case 'n': item.push_back('\n'); break;
        case 'r': item.push_back('\r'); break;
        case 't': item.push_back('\t'); break;
        case 'u': {
          const int value = hex(i);
          if (value < 0) return std::nullopt;
          // Each escape yields one unit, so a surrogate pair arrives as two escapes and a lone
          // surrogate is kept as it is.
          item.push_back(static_cast<Char>(value));
          i += 4;
          break;
        }
        default: return std::nullopt;
      }
    }
    items.push_back(item);
    if (at(',')) {
      ++i;
      continue;
    }
    if (!at(']')) return std::nullopt;
    ++i;
    return i == json.size() ? std::optional(items) : std::nullopt;
  }
}

bool IsUtf8(const std::uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    const std::uint8_t b = p[i];
    size_t len;
    std::uint32_t cp;
    if (b < 0x80) { ++i; continue; }
    if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07;
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Smallest code point that needs each length, indexed by len. C0 80 decodes to 0, below 0x80,
    // and is refused as an overlong form.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace fuzz
