// A page's messages on their way to the caption: quote removal, the mode test, neutralizing and
// the caption's bound.
#include <algorithm>

#include "Properties.h"
#include "app/PageProtocol.h"

using namespace fuzz;

namespace {

bool StartsWith(const String& text, const char16_t* prefix) {
  return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // Units separated by U+FFFE: the caption before the first message, then each message's JSON.
  const String units = Units(data, size);
  std::vector<String> pieces(1);
  for (Char c : units) {
    if (c == 0xFFFE) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(c);
    }
  }
  const String base = app::HeadUnits(app::NeutralizeControls(pieces[0]), app::kCaptionLimit);
  std::vector<String> shownSoFar;
  std::vector<String> kept;
  // Enough messages to push the oldest out of the bound; more only repeat the same work.
  const size_t count = std::min<size_t>(pieces.size(), 65);
  for (size_t k = 1; k < count; ++k) {
    const String& json = pieces[k];
    const String message = app::MessageText(json);
    Check(message.find(u'"') == String::npos, "a double quote left in the message");
    Check(message.size() + static_cast<size_t>(std::count(json.begin(), json.end(), u'"')) == json.size(),
          "only double quotes are removed");

    const app::TModeReport report = app::ReadModeReport(message);
    const app::TModeReport expected = !StartsWith(message, u"JIGIDI_MODE=")         ? app::TModeReport::None
                                      : StartsWith(message, u"JIGIDI_MODE=member") ? app::TModeReport::Member
                                      : StartsWith(message, u"JIGIDI_MODE=guest")  ? app::TModeReport::Guest
                                                                                   : app::TModeReport::Other;
    Check(report == expected, "the mode report is a case-sensitive prefix test");

    const String shown = app::NeutralizeControls(message);
    Check(!HasHiding(shown), "no control or bidirectional formatting shown raw");
    Check(!HasUnpairedSurrogate(shown), "no unpaired surrogate shown");
    if (!HasHiding(message) && !HasUnpairedSurrogate(message)) Check(shown == message, "plain text is shown as it came");

    shownSoFar.push_back(shown);
    kept.push_back(shown);
    const String caption = app::BoundedCaption(base, kept);
    Check(caption.size() <= app::kCaptionLimit, "the caption stays within its bound");
    Check(caption.compare(0, base.size(), base) == 0, "the caption keeps its base");
    Check(!HasUnpairedSurrogate(caption), "the caption splits no pair");
    const String newest = u": " + shown;
    if (base.size() + newest.size() <= app::kCaptionLimit) {
      Check(caption.size() >= newest.size() && caption.compare(caption.size() - newest.size(), newest.size(), newest) == 0,
            "the newest message is shown whole when it fits");
    } else {
      Check(caption == base + app::HeadUnits(newest, app::kCaptionLimit - base.size()),
            "a message too long for the caption shows as much of its start as fits");
    }
    Check(!kept.empty() && kept.size() <= shownSoFar.size() &&
              std::equal(kept.rbegin(), kept.rend(), shownSoFar.rbegin()),
          "the messages kept are the newest");
  }
  return 0;
}
