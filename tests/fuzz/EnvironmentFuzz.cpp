// Environment-string expansion, as the user-data folder is expanded: sizes, the buffer contract
// and the substitution of a defined variable.
#include <algorithm>
#include <cstdlib>

#include "Properties.h"
#include "platform/System.h"

using namespace fuzz;

namespace {

String Slashed(String text) {
  for (Char& c : text) {
    if (c == u'\\') c = u'/';
  }
  return text;
}

String Expand(const String& source) {
  const std::uint32_t needed = platform::ExpandEnvironmentStrings(source.c_str(), nullptr, 0);
  Check(needed >= 1, "no size for the result");
  // One unit short: nothing is written. Exactly enough: the result and its terminator, no more.
  std::vector<Char> buffer(needed + 8, static_cast<Char>(0xAAAA));
  Check(platform::ExpandEnvironmentStrings(source.c_str(), buffer.data(), needed - 1) == needed, "the size changed");
  for (Char c : buffer) Check(c == 0xAAAA, "written to a buffer that was too small");
  Check(platform::ExpandEnvironmentStrings(source.c_str(), buffer.data(), needed) == needed, "the size changed");
  Check(buffer[needed - 1] == 0, "no terminator at the end of the result");
  for (size_t i = needed; i < buffer.size(); ++i) Check(buffer[i] == 0xAAAA, "written past the size given");
  const String result(buffer.data(), needed - 1);
  Check(result.find(Char(0)) == String::npos, "a terminator inside the result");
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // Up to the first zero byte: a variable's value (UTF-8); after it, the source text's units.
  size_t zero = 0;
  while (zero < size && data[zero] != 0) ++zero;
  const std::string value(reinterpret_cast<const char*>(data), zero);
  setenv("BRISVANE_FUZZ_VALUE", value.c_str(), 1);
  String source = zero < size ? Units(data + zero + 1, size - zero - 1) : String();
  source = source.substr(0, source.find(Char(0)));

  const String result = Expand(source);
  if (!HasUnpairedSurrogate(source)) Check(!HasUnpairedSurrogate(result), "an unpaired surrogate from valid input");
  if (source.find(u'%') == String::npos) Check(Same(result, Slashed(source)), "text without references changed");

  // A defined variable, named in any letter case, after text without references.
  String plain = source;
  plain.erase(std::remove(plain.begin(), plain.end(), u'%'), plain.end());
  const String expanded = Expand(plain + u"%Brisvane_Fuzz_Value%");
  Check(Same(expanded, Slashed(plain + text::Utf8ToUtf16(value))), "a defined variable is not replaced by its value");
  return 0;
}
