// A page's messages on their way to the caption: quote removal, the mode test, neutralizing and
// the caption's bound.
#include <algorithm>
#include <utility>

#include "Properties.h"
#include "app/PageProtocol.h"

using namespace fuzz;

namespace {

const String kModePrefix = u"JIGIDI_MODE=";
const String kMember = u"JIGIDI_MODE=member";
const String kGuest = u"JIGIDI_MODE=guest";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // Units separated by U+FFFE: the caption before the first message, then each message's JSON.
  const String units = Units(data, size);
  const std::vector<StringView> pieces = SplitViews(units, 0xFFFE);
  const String base = app::HeadUnits(app::NeutralizeControls(String(pieces[0])), app::kCaptionLimit);
  std::vector<String> shownSoFar;
  std::vector<String> kept;
  // Enough messages to push the oldest out of the bound; more only repeat the same work.
  const size_t count = std::min<size_t>(pieces.size(), 65);
  for (size_t k = 1; k < count; ++k) {
    const StringView json = pieces[k];
    const String message = app::MessageText(json);
    Check(message.find(u'"') == String::npos, "a double quote left in the message");
    Check(message.size() + static_cast<size_t>(std::count(json.begin(), json.end(), u'"')) == json.size(),
          "only double quotes are removed");

    const app::TModeReport report = app::ReadModeReport(message);
    const app::TModeReport expected = !StartsWith(message, kModePrefix) ? app::TModeReport::None
                                      : StartsWith(message, kMember)    ? app::TModeReport::Member
                                      : StartsWith(message, kGuest)     ? app::TModeReport::Guest
                                                                        : app::TModeReport::Other;
    Check(report == expected, "the mode report is a case-sensitive prefix test");

    String shown = app::NeutralizeControls(message);
    Check(!HasHiding(shown), "no control or bidirectional formatting shown raw");
    Check(!HasUnpairedSurrogate(shown), "no unpaired surrogate shown");
    if (!HasHiding(message) && !HasUnpairedSurrogate(message)) Check(Same(shown, message), "plain text is shown as it came");

    kept.push_back(shown);
    const String caption = app::BoundedCaption(base, kept);
    Check(caption.size() <= app::kCaptionLimit, "the caption stays within its bound");
    Check(StartsWith(caption, base), "the caption keeps its base");
    Check(!HasUnpairedSurrogate(caption), "the caption splits no pair");
    if (base.size() + 2 + shown.size() <= app::kCaptionLimit) {
      Check(EndsWith(caption, shown) && caption.size() >= shown.size() + 2 &&
                caption.compare(caption.size() - shown.size() - 2, 2, u": ") == 0,
            "the newest message is shown whole when it fits");
    } else {
      Check(Same(caption, base + app::HeadUnits(u": " + shown, app::kCaptionLimit - base.size())),
            "a message too long for the caption shows as much of its start as fits");
    }
    shownSoFar.push_back(std::move(shown));
    // The ends of the suffix at each step, the whole of it once at the end: a message that went
    // never comes back, so a wrong one at any step is still wrong there.
    Check(!kept.empty() && kept.size() <= shownSoFar.size() && Same(kept.back(), shownSoFar.back()) &&
              Same(kept.front(), shownSoFar[shownSoFar.size() - kept.size()]),
          "the messages kept are the newest");
  }
  Check(kept.size() <= shownSoFar.size() && std::equal(kept.rbegin(), kept.rend(), shownSoFar.rbegin(), Same),
        "the messages kept are the newest");
  return 0;
}
