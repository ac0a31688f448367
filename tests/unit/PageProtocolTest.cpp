// The text rules of the page protocol on their own: what the caption may show of a page's or the
// launch URL's text, and how it is bounded; the origin a launch URL's names are kept to. No
// window involved.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "app/PageProtocol.h"

namespace {

using platform::String;
using namespace std::string_literals;

// Test text written as UTF-16 units, so lone surrogates can be spelled.
String S(std::u16string text) { return String(text.begin(), text.end()); }

std::string Hex(const String& text) {
  std::string out;
  char unit[8];
  for (auto c : text) {
    std::snprintf(unit, sizeof unit, "%04x ", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

TEST(CaptionText, ControlsThatHideOrReorderBecomeVisibleEscapes) {
  struct {
    const char* what;
    std::u16string text;
    std::u16string shown;
  } cases[] = {
      {"plain text", u"Part2 - Anna", u"Part2 - Anna"},
      {"right-to-left override", u"abc\u202Edef", u"abc\\u202edef"},
      {"every embedding and override", u"\u202A\u202B\u202C\u202D\u202E", u"\\u202a\\u202b\\u202c\\u202d\\u202e"},
      {"every isolate", u"\u2066\u2067\u2068\u2069", u"\\u2066\\u2067\\u2068\\u2069"},
      {"bidirectional marks", u"\u200E\u200F\u061C", u"\\u200e\\u200f\\u061c"},
      {"C0 controls", u"a\u0000b\u0001\u0009\u000A\u001F"s, u"a\\u0000b\\u0001\\u0009\\u000a\\u001f"},
      {"DEL and C1 controls", u"\u007F\u0080\u0085\u009F", u"\\u007f\\u0080\\u0085\\u009f"},
      {"line and paragraph separators", u"a\u2028b\u2029", u"a\\u2028b\\u2029"},
      {"a lone high surrogate", u"a\xD83E" u"b", u"a\\ud83eb"},
      {"a lone low surrogate", u"\xDDE9x", u"\\udde9x"},
      {"a high surrogate at the end", u"x\xD83E", u"x\\ud83e"},
      {"two high surrogates, then a low one", u"\xD83E\xD83E\xDDE9", u"\\ud83e\U0001F9E9"},
      // Kept: what the JSON text already escaped, pairs, right-to-left letters, joiners and the
      // neighbours of the neutralized ranges.
      {"JSON escapes as they come", u"a\\nb\\u202e\\\\", u"a\\nb\\u202e\\\\"},
      {"a character outside the BMP", u"\U0001F9E9", u"\U0001F9E9"},
      {"Hebrew and Arabic letters", u"\u05E9\u05DC\u05D5\u05DD \u0633\u0644\u0627\u0645", u"\u05E9\u05DC\u05D5\u05DD \u0633\u0644\u0627\u0645"},
      {"joiners", u"\u200C\u200D", u"\u200C\u200D"},
      {"neighbours", u" ~\u00A0\u2027\u202F\u2065\u206A", u" ~\u00A0\u2027\u202F\u2065\u206A"},
      {"empty", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const String shown = app::NeutralizeControls(S(c.text));
    EXPECT_EQ(shown, S(c.shown)) << Hex(shown);
  }
}

TEST(CaptionText, CutsAtTheBoundWithoutSplittingAPair) {
  const String pair = S(u"\U0001F9E9");
  struct {
    const char* what;
    String text;
    size_t limit;
    String head;
  } cases[] = {
      {"short text is whole", S(u"abc"), 5, S(u"abc")},
      {"exactly the bound", S(u"abcde"), 5, S(u"abcde")},
      {"a cut between letters", S(u"abcdef"), 5, S(u"abcde")},
      {"a cut inside a pair drops the pair", S(u"abcd") + pair, 5, S(u"abcd")},
      {"a cut after a pair keeps it", S(u"abc") + pair + S(u"x"), 5, S(u"abc") + pair},
      {"a lone high surrogate before the cut stays", S(u"abcd\xD83Ex"), 5, S(u"abcd\xD83E")},
      {"a bound of 0", S(u"abc"), 0, S(u"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(app::HeadUnits(c.text, c.limit), c.head);
  }
}

TEST(CaptionText, RouteCaptionIsNeutralizedAndBoundedLikeTheMessages) {
  const String pair = S(u"\U0001F9E9");
  struct {
    const char* what;
    String url;
    String caption;
  } cases[] = {
      {"the usual stretch", S(u"http://x/Autumn_Part2.json&n=Anna"), S(u"Part2")},
      {"an override inside it", S(u"http://x/a_Part\u202E2.json"), S(u"Part\\u202e2")},
      {"an isolate and a control", S(u"http://x/a_Part\u2067\u0007.json"), S(u"Part\\u2067\\u0007")},
      {"a stretch of exactly the bound", S(u"http://x/_Part") + String(996, u'a') + S(u".json"),
       S(u"Part") + String(996, u'a')},
      {"a long stretch", S(u"http://x/_Part") + String(2000, u'a') + S(u".json"), S(u"Part") + String(996, u'a')},
      {"a pair across the bound", S(u"http://x/_Part") + String(995, u'a') + pair + S(u".json"),
       S(u"Part") + String(995, u'a')},
      {"a pair just inside the bound", S(u"http://x/_Part") + String(994, u'a') + pair + S(u"b.json"),
       S(u"Part") + String(994, u'a') + pair},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto caption = app::ShownRouteCaption(c.url);
    ASSERT_TRUE(caption.has_value());
    EXPECT_EQ(*caption, c.caption);
    EXPECT_LE(caption->size(), app::kCaptionLimit);
  }

  // Escapes count against the bound as the six characters they show.
  String overrides = S(u"http://x/_Part");
  for (int i = 0; i < 400; ++i) overrides += S(u"\u202E");
  const auto cut = app::ShownRouteCaption(overrides + S(u".json"));
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->size(), app::kCaptionLimit);
  EXPECT_EQ(cut->find(u'\u202E'), String::npos);

  EXPECT_FALSE(app::ShownRouteCaption(S(u"http://x/plain.json")).has_value()) << "no \"_Part\": caption unchanged";
}

// Origins as a document reads them back (location.protocol + "//" + location.host); none where
// the engine would read the URL otherwise than written, so that a mismatch only ever withholds.
TEST(PageProtocol, DocumentOriginIsTheOneTheDocumentReads) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:8000/trips/A.json&n=x", "http://127.0.0.1:8000"},
      {"HTTP://WWW.Example.ORG/", "http://www.example.org"},
      {"http://example.org:80/", "http://example.org"},
      {"https://example.org:443", "https://example.org"},
      {"https://example.org:80/", "https://example.org:80"},
      {"http://example.org:00080/", "http://example.org"},
      {"http://example.org:08000/", "http://example.org:8000"},
      {"http://example.org:/", "http://example.org"},
      {"http://example.org:0/", "http://example.org:0"},
      {"http://example.org:65535/", "http://example.org:65535"},
      {"http://user:pass@example.org:81/", "http://example.org:81"},
      {"http://a@b@example.org/", "http://example.org"},
      {"http://example.org\\@evil.test/", "http://example.org"},
      {"http://example.org?x", "http://example.org"},
      {"http://example.org#x", "http://example.org"},
      {"http://my_host.example-1.org/", "http://my_host.example-1.org"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"http://[FE80::1]/", "http://[fe80::1]"},
      {"file:///home/a/trip.html", "file://"},
      {"FILE://LocalHost/home/a/trip.html", "file://"},
      {"file://server/share/trip.html", "file://server"},
      // None.
      {"http://example.org:65536/", nullptr},
      {"http://example.org:8o/", nullptr},
      {"http://example.org:1:2/", nullptr},
      {"http:///example.org/", nullptr},
      {"http:example.org/", nullptr},
      {"http://:80/", nullptr},
      {"http://exa%6Dple.org/", nullptr},
      {"http://ex ample.org/", nullptr},
      {"http://\xC3\xA9t\xC3\xA9.example/", nullptr},
      {"http://[::1/", nullptr},
      {"http://[::1]x/", nullptr},
      {" http://example.org/", nullptr},
      {"file://host:80/", nullptr},
      {"ftp://example.org/", nullptr},
      {"data:text/html,x", nullptr},
      {"about:blank", nullptr},
      {"javascript://example.org/%0Aalert(1)", nullptr},
      {"", nullptr},
  };
  for (const auto& [url, origin] : cases) {
    const auto found = app::DocumentOrigin(platform::FromUtf8(url));
    if (origin) {
      EXPECT_EQ(found ? platform::ToUtf8(*found) : "(none)", origin) << url;
    } else {
      EXPECT_FALSE(found) << url << " gave " << platform::ToUtf8(*found);
    }
  }
}

}  // namespace
