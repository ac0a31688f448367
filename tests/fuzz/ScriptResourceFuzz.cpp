// A script resource's bytes decoded as UTF-8 into host text.
#include "Properties.h"
#include "app/ScriptResources.h"
#include "platform/System.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const platform::TDataResource entry{"FUZZ", data, size};
  platform::RegisterDataResources(&entry, 1);
  // Registered as "FUZZ" but asked for as "fuzz": the checks below hold only if the lookup ignores
  // case.
  const String decoded = app::LoadScriptResource(u"fuzz");

  // A leading byte order mark must not reach the text, so EF BB BF 41 is expected to decode to
  // just "A".
  const bool bom = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
  const std::uint8_t* body = bom ? data + 3 : data;
  const size_t length = bom ? size - 3 : size;
  const std::string bytes(reinterpret_cast<const char*>(body), length);

  Check(!HasUnpairedSurrogate(decoded), "decoding yields an unpaired surrogate");
  Check(decoded.size() <= length, "more units than bytes");
  if (IsUtf8(body, length)) {
    Check(text::Utf16ToUtf8(decoded) == bytes, "well-formed UTF-8 does not round-trip");
    // These bytes are U+FFFD itself in UTF-8; input that holds them may rightly decode to that
    // character.
    if (bytes.find("\xEF\xBF\xBD") == std::string::npos) {
      Check(decoded.find(Char(0xFFFD)) == String::npos, "a replacement character from well-formed input");
    }
  } else {
    Check(decoded.find(Char(0xFFFD)) != String::npos, "malformed UTF-8 decoded without a replacement character");
  }
  return 0;
}
