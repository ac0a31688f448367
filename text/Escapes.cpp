/*
 * Escapes text for HTML byte by byte; multi-byte UTF-8 sequences pass unchanged, since none of
 * their bytes equals an ASCII character.
 */
#include "Escapes.h"

namespace text {

std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace text
