// The XML form: one pass over the bytes, no tree. Writes edit the bytes of the
// dictionary at the top in place, so entries nobody changed keep their bytes.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <unordered_map>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/foundation/PlistCodec.h"
#include "host/foundation/PlistForms.h"

namespace vl::plistforms {

// Reads, writes and edits the XML form of a property list. `source` first turns the bytes into
// UTF-8 text, and `Parser` then makes one pass over it, building a `Value`, checking only, or
// noting where the entries of the top dictionary lie. Whole documents are written by `valueText`,
// which recurses into containers. `xmlEdit` joins both halves: it parses for offsets, renders only
// the changed values, splices them into the old text and converts the result back to the file's
// encoding. Parsing faults travel up as a `Problem`, and the first one ends the reading.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
         c == '-' || c == '.';
}

constexpr int64_t kDaysTo2001 = 11323;  // 1970-01-01 to 2001-01-01

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so a leap day falls at the year's end and the month formula
  // needs no leap case. For 2001-01-01, y becomes 2000, era 5, yoe 0, doy (153 * 10 + 2) / 5 =
  // 306, and 5 * 146097 + 306 - 719468 = 11323, which is `kDaysTo2001`.
  y -= m <= 2;
  // Division in C++ rounds toward zero, so negative years are shifted by 399 first to round down.
  // Without it yoe would leave 0 to 399 for years before 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of `daysFromCivil`, with the same March-based year. For 11323 days, z is 730791, era
// 5, doe 306, yoe 0 and mp 10, which gives day 1, month 1, and the last step moves the year from
// 2000 to 2001.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// Returns a view into the same characters, so it is valid only as long as they are. Text of
// nothing but whitespace gives an empty view, which the number and date readers refuse.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Gives 0 to 63, or -1 for a character outside the base64 alphabet. Padding '=' and whitespace are
// also -1 here, so `data` handles them before asking.
int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Encodings ----------------------------------------------------------------

enum class Encoding { Utf8, Utf16LE, Utf16BE };

// Compares without regard to case. The casts to unsigned char are needed because std::tolower is
// undefined for negative values, which a plain char past 0x7F may be.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The encoding the XML declaration names; empty when it names none.
std::string_view declaredEncoding(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The whitespace after "<?xml" is required so that another instruction whose name merely starts
  // that way, such as "<?xml-stylesheet", is not taken for the declaration. The size test guards
  // `text[5]`.
  if (!text.starts_with("<?xml") || text.size() < 6 || !isSpace(text[5])) return {};
  std::string_view decl = text.substr(0, text.find("?>"));
  std::size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  // Steps over the 8 letters of "encoding". From here either quote character is accepted, and the
  // name ends at the next one of the same kind. The result is a view into `text`, not a copy.
  std::size_t i = at + 8;
  while (i < decl.size() && isSpace(decl[i])) ++i;
  if (i >= decl.size() || decl[i] != '=') return {};
  ++i;
  while (i < decl.size() && isSpace(decl[i])) ++i;
  if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return {};
  std::size_t end = decl.find(decl[i], i + 1);
  if (end == std::string_view::npos) return {};
  return decl.substr(i + 1, end - i - 1);
}

// The document's text in UTF-8, for the parser: `bytes` themselves when they
// are in UTF-8 already, else their UTF-16 converted into `storage`. A declared
// encoding must be the one the bytes are in, or US-ASCII: any other is
// refused by name, never read as if it were UTF-8.
Problem source(std::string_view bytes, std::string& storage, std::string_view& text, Encoding& encoding) {
  if (bytes.size() > PlistCodec::kMaxBytes) return limit("property list too large");
  encoding = Encoding::Utf8;
  // Without a byte-order mark, UTF-16 is recognised by how "<?" lies in it: '<', 0, '?', 0 in
  // little endian and 0, '<', 0, '?' in big endian. The explicit length 4 matters, since a plain
  // literal would be cut at its first NUL.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with(std::string_view("<\0?\0", 4)))
    encoding = Encoding::Utf16LE;
  else if (bytes.starts_with("\xFE\xFF") || bytes.starts_with(std::string_view("\0<\0?", 4)))
    encoding = Encoding::Utf16BE;
  text = bytes;
  if (encoding != Encoding::Utf8) {
    if (bytes.size() % 2) return corrupt("broken UTF-16");
    const bool big = encoding == Encoding::Utf16BE;
    auto unit = [&](std::size_t i) {
      auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
      return static_cast<uint32_t>(big ? (a << 8 | b) : (b << 8 | a));
    };
    storage.clear();
    // A UTF-16 unit of 2 bytes becomes at most 3 bytes of UTF-8, and a surrogate pair of 4 bytes
    // becomes 4, so half as much again is enough and the string does not grow while it is filled.
    storage.reserve(bytes.size() * 3 / 2);
    // The byte-order mark is dropped from the converted text. `xmlEdit` looks at the original
    // bytes to know whether to put it back.
    std::size_t i = unit(0) == 0xFEFF ? 2 : 0;
    for (; i < bytes.size(); i += 2) {
      uint32_t c = unit(i);
      // A high surrogate counts only with a low one right after it, and the `i + 3` test makes
      // sure that second unit is whole. For D83D DE00 the sum is 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. A surrogate left alone falls to the next branch and is refused.
      if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
        i += 2;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        return corrupt("broken UTF-16");
      }
      appendUtf8(storage, c);
    }
    text = storage;
  }
  // The name is looked for in the converted text, so one search serves the three encodings. No
  // declaration, or one naming no encoding, leaves the encoding found from the bytes.
  std::string_view declared = declaredEncoding(text);
  if (declared.empty()) return {};
  const bool utf16 = sameName(declared, "UTF-16") || sameName(declared, "UTF-16LE") || sameName(declared, "UTF-16BE");
  if (encoding != Encoding::Utf8) {
    if (utf16) return {};
    return corrupt("written in UTF-16 but declared " + std::string(declared));
  }
  if (sameName(declared, "UTF-8") || sameName(declared, "UTF8")) return {};
  if (sameName(declared, "US-ASCII") || sameName(declared, "ASCII")) {
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; }))
      return corrupt("a byte past US-ASCII in a file declared US-ASCII");
    return {};
  }
  // The kind of fault matters to callers: by the file class's rules a corrupt file may be kept
  // aside and replaced by an update, while one past a limit makes an ordinary update fail. A
  // contradiction such as this one is corrupt; an encoding merely not supported is a limit.
  if (utf16) return corrupt("declared UTF-16 but not written in it");
  // Read as UTF-8 it would be misread: refused, as a list other readers may take.
  return limit("encoding " + std::string(declared) + " is not supported");
}

// `utf8` back in the encoding of the file it came from.
std::string encoded(const std::string& utf8, Encoding encoding, bool bom) {
  if (encoding == Encoding::Utf8) return utf8;
  std::string out;
  out.reserve(utf8.size() * 2 + 2);
  // Appends one 16-bit unit, high byte first for big endian and low byte first otherwise.
  auto put = [&](uint32_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += encoding == Encoding::Utf16BE ? hi : lo;
    out += encoding == Encoding::Utf16BE ? lo : hi;
  };
  if (bom) put(0xFEFF);
  // The text came from valid UTF-16, and what was spliced in is valid UTF-8.
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<uint8_t>(utf8[i]);
    // The length of the sequence is read from the lead byte alone, with no check of the bytes
    // after it. That holds only for valid UTF-8, which is why callers must not pass values that
    // `xmlCanHold` refuses.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    if (cp >= 0x10000) {
      // Past 0xFFFF the code point is split into a surrogate pair, the reverse of the step in
      // `source`. For 0x1F600 the remainder is 0xF600, whose upper bits give D83D and whose lower
      // ten give DE00.
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
    i += n;
  }
  return out;
}

// Parsing ------------------------------------------------------------------

// One entry of the dictionary at the top, as its bytes lie.
struct TopEntry {
  // Held decoded, with entities resolved, so it can be compared with the keys of the changes
  // directly. The offsets below count in the UTF-8 text, not in the bytes of a UTF-16 file.
  std::string key;
  std::size_t keyStart = 0;    // the '<' of <key>
  std::size_t valueStart = 0;  // the '<' of the value
  std::size_t valueEnd = 0;    // past the value's last '>'
};

// Where the dictionary at the top lies.
struct TopDict {
  std::size_t start = 0;        // the '<' of <dict>
  std::size_t close = 0;        // the '<' of </dict>, or of <dict/>
  std::size_t end = 0;          // past the last '>'
  bool empty = false;           // written <dict/>
  // In file order, and a key given twice is listed twice. `xmlEdit` depends on both to find the
  // last entry of a key and remove the earlier ones.
  std::vector<TopEntry> entries;
};

// A single cursor, `pos_`, moves over `s_`, and a reading step that succeeds leaves it just past
// what it read. It must not pass the end of `s_`, since string_view::compare throws beyond it. The
// text is only viewed, so it must outlive the parser. Nothing resets the cursor, so a new parser
// is made for each reading.
class Parser {
 public:
  Parser(std::string_view s) : s_(s) {}

  // The whole document. `out` may be null (checked only); `top` collects the
  // entries of a dictionary at the top.
  Problem document(Decoded* out, TopDict* top) {
    top_ = top;
    // No XML holds a NUL byte (a file in UTF-16 would be full of them).
    if (std::memchr(s_.data(), 0, s_.size())) return corrupt("NUL byte in XML");
    if (s_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    if (Problem p = misc(true); !p.ok()) return p;
    Tag t;
    if (Problem p = openTag(t); !p.ok()) return p;
    // The <plist> element is optional: a document whose root is the value itself reads the same
    // way. Only when it was opened is its closing tag asked for below.
    bool wrapped = t.name == "plist";
    Value* target = out ? &out->value : nullptr;
    if (wrapped) {
      if (t.selfClosing) return corrupt("no value in the property list");
      if (Problem p = misc(false); !p.ok()) return p;
      if (Problem p = openTag(t); !p.ok()) return p;
    }
    if (Problem p = value(t, 0, target); !p.ok()) return p;
    if (Problem p = misc(false); !p.ok()) return p;
    if (wrapped)
      if (Problem p = closeTag("plist"); !p.ok()) return p;
    if (Problem p = misc(false); !p.ok()) return p;
    // Comments, instructions and whitespace may follow the root, and `misc` has just passed them.
    // What is left after that, such as a second root element, makes the whole document corrupt.
    if (pos_ != s_.size()) return corrupt("text after the property list");
    return {};
  }

  // The line the reading stopped on, counted from 1: where a broken document went wrong.
  std::size_t line() const {
    // A step that fails mostly leaves the cursor where its token began, so counting line feeds up
    // to there gives the line. A number or date is judged after its closing tag was read, so a bad
    // one is reported on the line of that tag.
    const std::string_view read = s_.substr(0, std::min(pos_, s_.size()));
    return 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
  }

  // The entry without converting the others. The whole document is still
  // checked as `document` checks it: a file that reads as no dictionary there
  // (which the next write replaces) must give no setting here either.
  std::optional<Value> entry(std::string_view key, bool& readable) {
    // Set to true only at the very end, after the last byte was checked, so an early return means
    // the file gave no usable dictionary. A readable file without the key returns no value but
    // leaves this true.
    readable = false;
    if (s_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    if (!misc(true).ok()) return std::nullopt;
    Tag t;
    if (!openTag(t).ok()) return std::nullopt;
    const bool wrapped = t.name == "plist";
    if (wrapped) {
      if (t.selfClosing || !misc(false).ok() || !openTag(t).ok()) return std::nullopt;
    }
    if (t.name != "dict") return std::nullopt;
    std::string text;
    std::optional<Value> found;
    if (!t.selfClosing) {
      for (;;) {
        if (!misc(false).ok()) return std::nullopt;
        if (s_.compare(pos_, 2, "</") == 0) break;
        Tag k;
        if (!openTag(k).ok() || k.name != "key") return std::nullopt;
        bool same;
        if (k.selfClosing) {
          same = key.empty();
        } else {
          // Most keys hold no entity: compared where they lie.
          std::size_t lt = s_.find('<', pos_);
          if (lt == std::string_view::npos) return std::nullopt;
          std::string_view raw = s_.substr(pos_, lt - pos_);
          // The shortcut needs a plain "</key>" right after the text, with no entity and no
          // carriage return to normalise. Otherwise `pos_` still stands at the start of the key's
          // text, and the slower path decodes it from there.
          if (raw.find_first_of("&\r") == std::string_view::npos && s_.compare(lt, 6, "</key>") == 0) {
            same = raw == key;
            pos_ = lt + 6;
          } else {
            text.clear();
            if (!this->text("key", &text).ok()) return std::nullopt;
            same = text == key;
          }
        }
        if (!misc(false).ok()) return std::nullopt;
        Tag v;
        if (!openTag(v).ok() || v.name == "key") return std::nullopt;
        Value item;
        // Other entries are passed with a null target, so their values are checked but not stored.
        // Depth 1 is what `dict` would give them, so the nesting limit falls at the same level as
        // in `document`.
        if (!value(v, 1, same ? &item : nullptr).ok()) return std::nullopt;
        // A key given twice reads as its last entry: the scan goes on.
        if (same) found = std::move(item);
      }
      if (!closeTag("dict").ok()) return std::nullopt;
    }
    if (!misc(false).ok()) return std::nullopt;
    if (wrapped && !closeTag("plist").ok()) return std::nullopt;
    if (!misc(false).ok() || pos_ != s_.size()) return std::nullopt;
    readable = true;
    return found;
  }

 private:
  // `name` is a view into the parsed text, so it stays valid after the cursor moves on. `start` is
  // the offset of '<', which the top dictionary's entries are recorded with.
  struct Tag {
    std::string_view name;
    std::size_t start = 0;
    bool selfClosing = false;
  };

  // Whitespace, comments and processing instructions; the document type too
  // before the first element.
  Problem misc(bool prolog) {
    // Loops until a round finds nothing to skip, so comments, instructions and whitespace may come
    // in any order and number. Reaching the end of the text is no fault here; the caller's next
    // step finds it.
    for (;;) {
      while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
      if (s_.compare(pos_, 4, "<!--") == 0) {
        std::size_t end = s_.find("-->", pos_ + 4);
        if (end == std::string_view::npos) return corrupt("unterminated comment");
        pos_ = end + 3;
      } else if (s_.compare(pos_, 2, "<?") == 0) {
        std::size_t end = s_.find("?>", pos_ + 2);
        if (end == std::string_view::npos) return corrupt("unterminated processing instruction");
        pos_ = end + 2;
      } else if (prolog && s_.compare(pos_, 9, "<!DOCTYPE") == 0) {
        // The '>' that ends the document type is the first one outside quotes, comments and the
        // brackets of an internal subset. In `<!DOCTYPE plist [<!ELEMENT a (b)>]>` the first '>'
        // is met with brackets at 1 and passed over, the second at 0 ends it.
        std::size_t i = pos_ + 9;
        int brackets = 0;
        char quote = 0;  // brackets and '>' in a quoted identifier or value are text
        for (; i < s_.size(); ++i) {
          const char c = s_[i];
          if (quote) {
            if (c == quote) quote = 0;
            continue;
          }
          if (s_.compare(i, 4, "<!--") == 0) {  // a comment's text is text too
            // Lands on the '>' of "-->", which the loop's own increment then passes. With no "-->"
            // the index goes beyond the end and the check after the loop reports it.
            i = std::min(s_.find("-->", i + 4), s_.size()) + 2;
            continue;
          }
          if (c == '"' || c == '\'') quote = c;
          if (c == '[') ++brackets;
          if (c == ']') --brackets;
          if (c == '>' && brackets <= 0) break;
        }
        if (i >= s_.size()) return corrupt("unterminated document type");
        pos_ = i + 1;
      } else {
        return {};
      }
    }
  }

  // Reads an opening or self-closing tag and leaves the cursor after its '>'. A closing tag fails
  // here, since '/' is no name character, so callers look for "</" before calling.
  Problem openTag(Tag& t) {
    if (pos_ >= s_.size() || s_[pos_] != '<') return corrupt(pos_ >= s_.size() ? "unexpected end" : "element expected");
    t.start = pos_;
    std::size_t i = pos_ + 1;
    std::size_t nameStart = i;
    while (i < s_.size() && isNameChar(s_[i])) ++i;
    if (i == nameStart) return corrupt("element expected");
    t.name = s_.substr(nameStart, i - nameStart);
    // Attributes are skipped (quoted values may hold '>').
    char quote = 0;
    for (; i < s_.size(); ++i) {
      char c = s_[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      } else if (c == '<') {
        return corrupt("broken tag");
      }
    }
    if (i >= s_.size()) return corrupt("unterminated tag");
    // Only the character just before '>' decides, which covers both "<dict/>" and "<dict />". The
    // loop stopped on an unquoted '>', so a '/' inside a quoted attribute is not mistaken for it.
    t.selfClosing = s_[i - 1] == '/';
    pos_ = i + 1;
    return {};
  }

  Problem closeTag(std::string_view name) {
    // The second comparison runs only when "</" was found, which keeps `pos_ + 2` within the text.
    // Since only whitespace may stand between the name and '>', "</dicts>" does not close a
    // "dict".
    if (s_.compare(pos_, 2, "</") != 0 || s_.compare(pos_ + 2, name.size(), name) != 0)
      return corrupt("</" + std::string(name) + "> expected");
    std::size_t i = pos_ + 2 + name.size();
    while (i < s_.size() && isSpace(s_[i])) ++i;
    if (i >= s_.size() || s_[i] != '>') return corrupt("</" + std::string(name) + "> expected");
    pos_ = i + 1;
    return {};
  }

  // Character data up to the closing tag of `name`: entities and character
  // references decoded, CDATA sections taken as they are, comments dropped,
  // line ends normalised as every XML reader does. `out` may be null.
  Problem text(std::string_view name, std::string* out) {
    // Each round takes the characters up to the next '<', then a CDATA section, a comment or the
    // closing tag. A child element also ends up in `closeTag` and is refused there, so scalars and
    // keys hold text only.
    for (;;) {
      std::size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos) return corrupt("unterminated <" + std::string(name) + ">");
      std::string_view run = s_.substr(pos_, lt - pos_);
      if (out) {
        if (run.find_first_of("&\r") == std::string_view::npos) {
          out->append(run);
        } else if (Problem p = decodeRun(run, *out); !p.ok()) {
          return p;
        }
      } else if (run.find('&') != std::string_view::npos) {
        // With no target the run is still decoded into a scratch string, so a broken entity is a
        // fault in a mere check too. Runs without '&' cannot fail and are skipped unread.
        std::string scratch;
        if (Problem p = decodeRun(run, scratch); !p.ok()) return p;
      }
      pos_ = lt;
      if (s_.compare(pos_, 9, "<![CDATA[") == 0) {
        std::size_t end = s_.find("]]>", pos_ + 9);
        if (end == std::string_view::npos) return corrupt("unterminated CDATA section");
        if (out) {
          std::string_view raw = s_.substr(pos_ + 9, end - pos_ - 9);
          for (std::size_t i = 0; i < raw.size(); ++i) {
            // Entities stand for themselves inside CDATA, but line ends are still normalised: a
            // carriage return, alone or before a line feed, becomes one line feed.
            if (raw[i] == '\r') {
              *out += '\n';
              if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            } else {
              *out += raw[i];
            }
          }
        }
        pos_ = end + 3;
      } else if (s_.compare(pos_, 4, "<!--") == 0) {
        std::size_t end = s_.find("-->", pos_ + 4);
        if (end == std::string_view::npos) return corrupt("unterminated comment");
        pos_ = end + 3;
      } else {
        return closeTag(name);
      }
    }
  }

  // Decodes text that holds no '<'. Searching for ';' inside the run alone means an entity cannot
  // reach across a comment, a CDATA section or a tag.
  Problem decodeRun(std::string_view run, std::string& out) {
    for (std::size_t i = 0; i < run.size(); ++i) {
      char c = run[i];
      if (c == '\r') {
        out += '\n';
        if (i + 1 < run.size() && run[i + 1] == '\n') ++i;
        continue;
      }
      if (c != '&') {
        out += c;
        continue;
      }
      std::size_t semi = run.find(';', i);
      if (semi == std::string_view::npos) return corrupt("broken entity");
      std::string_view name = run.substr(i + 1, semi - i - 1);
      if (name == "lt") out += '<';
      else if (name == "gt") out += '>';
      else if (name == "amp") out += '&';
      else if (name == "quot") out += '"';
      else if (name == "apos") out += '\'';
      else if (name.size() >= 2 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        std::string_view digits = name.substr(hex ? 2 : 1);
        uint32_t code = 0;
        // The comparison with the end of the digits refuses trailing characters, as in "&#65x;",
        // and a number past 32 bits comes back as an error. "&#x41;" gives the digits "41" in base
        // 16, so 0x41 is appended.
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // Only characters XML holds: no NUL or other C0 control but tab, line feed and carriage return.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF) || (code < 0x20 && code != '\t' && code != '\n' && code != '\r') ||
            code == 0xFFFE || code == 0xFFFF)
          return corrupt("broken character reference");
        appendUtf8(out, code);
      } else {
        return corrupt("unknown entity");
      }
      i = semi;
    }
    return {};
  }

  // A self-closing element such as <string/> or <data/> gives empty text and succeeds. Whether
  // empty text is acceptable is left to each reader: `data` takes it as no bytes, while numbers
  // and dates refuse it.
  Problem scalarText(const Tag& t, std::string& text) {
    text.clear();
    if (t.selfClosing) return {};
    return this->text(t.name, &text);
  }

  // Reads the value whose opening tag `t` was already taken. A null `out` checks without storing,
  // and the faults found are the same either way, because `entry` and `xmlEdit` rely on such a
  // check to accept what a full read accepts.
  Problem value(const Tag& t, int depth, Value* out) {
    std::string_view n = t.name;
    if (n == "dict" || n == "array") {
      // The top value has depth 0, so `kMaxDepth` containers may be nested and one more is
      // refused. This also bounds the recursion through `dict` and `array`, and therefore the
      // stack a hostile or damaged file can use.
      if (depth >= PlistCodec::kMaxDepth) return limit("nesting too deep");
      return n == "dict" ? dict(t, depth, out) : array(t, depth, out);
    }
    if (n == "true" || n == "false") {
      if (!t.selfClosing)
        if (Problem p = closeTag(n); !p.ok()) return p;
      if (out) *out = Value(n == "true");
      return {};
    }
    if (n == "string") {
      if (!out) return t.selfClosing ? Problem{} : text(n, nullptr);
      std::string s;
      if (Problem p = scalarText(t, s); !p.ok()) return p;
      *out = Value(std::move(s));
      return {};
    }
    // These four are converted even when nothing is stored, since only the conversion shows
    // whether the text is well formed.
    std::string s;
    if (n != "integer" && n != "real" && n != "date" && n != "data") return corrupt("unknown element <" + std::string(n) + ">");
    if (Problem p = scalarText(t, s); !p.ok()) return p;
    Value v;
    if (Problem p = n == "integer" ? integer(s, v) : n == "real" ? real(s, v) : n == "date" ? date(s, v) : data(s, v);
        !p.ok())
      return p;
    if (out) *out = std::move(v);
    return {};
  }

  // Any integer the text holds, exactly: past 64 bits as a wide integer.
  Problem integer(std::string_view text, Value& v) {
    text = trimmed(text);
    bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    // More than two characters are required, so "0x" alone is not hexadecimal and then fails on
    // its 'x' as a decimal digit. The sign was taken off before, so "-0x10" is accepted.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) text.remove_prefix(2);
    auto digit = [&](char c) { return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '9'; };
    if (text.empty() || !std::all_of(text.begin(), text.end(), digit)) return corrupt("not an integer");
    // Drops leading zeros but leaves one character: for "000" the search finds nothing, and the
    // bound of size - 1 leaves "0".
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
    if (!hex) {
      v = Value::integer((negative ? "-" : "") + std::string(text));
      return {};
    }
    // After the zeros are gone, 32 hexadecimal digits are exactly 128 bits, so `m` cannot
    // overflow. Longer numbers go straight to the text form below.
    if (text.size() <= 32) {
      Uint128 m = 0;
      for (char c : text)
        m = m * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      if (!negative && m >> 127 == 0) {
        v = integerOf(static_cast<Int128>(m));
        return {};
      }
      // The negative range reaches one further than the positive, to 2^127 itself. The negation is
      // done on the unsigned number, as ~m + 1, because negating that value as a signed one would
      // overflow: "-0x10" has m = 16 and gives -16.
      if (negative && m <= Uint128{1} << 127) {
        v = integerOf(static_cast<Int128>(~m + 1));
        return {};
      }
    }
    // Too wide for 128 signed bits: the number is kept as its own digits, in lower case and
    // without leading zeros, so that two spellings of one number give the same text.
    std::string digits = negative ? "-0x" : "0x";
    for (char c : text) digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    v = Value(WideInteger{std::move(digits)});
    return {};
  }

  Problem real(std::string_view text, Value& v) {
    text = trimmed(text);
    // std::from_chars takes no leading '+', so it is removed here. That lets the "+infinity" that
    // `valueText` writes be read back; "-infinity" and "nan" are taken by from_chars itself.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    // Checked before the range, so text with trailing characters is refused even when its number
    // is out of range. A number too large, such as 1e999, is well formed and becomes infinity
    // below instead of failing.
    if (text.empty() || end != text.data() + text.size()) return corrupt("not a real number");
    if (ec == std::errc::result_out_of_range) {
      // from_chars leaves `d` alone here; the nearest double is what strtod gives.
      std::string copy(text);
      d = std::strtod(copy.c_str(), nullptr);
    }
    v = Value(d);
    return {};
  }

  // YYYY[-MM[-DD[THH[:MM[:SS]]]]]Z, UTC.
  Problem date(std::string_view text, Value& v) {
    text = trimmed(text);
    const char* p = text.data();
    const char* e = p + text.size();
    auto number = [&](int digits, int64_t& n) {
      if (e - p < digits) return false;
      auto [end, ec] = std::from_chars(p, p + digits, n);
      if (ec != std::errc() || end != p + digits) return false;
      p = end;
      return true;
    };
    bool negative = p < e && *p == '-';
    if (negative) ++p;
    int64_t year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    const char* yearStart = p;
    while (p < e && *p >= '0' && *p <= '9') ++p;
    // Four digits at least and nine at most. The upper bound keeps the year, and the seconds
    // computed from it, well within 64 bits, so the conversion below cannot overflow.
    if (p - yearStart < 4 || p - yearStart > 9) return corrupt("not a date");
    std::from_chars(yearStart, p, year);
    if (negative) year = -year;
    struct Part {
      char sep;
      int64_t* field;
    } parts[] = {{'-', &month}, {'-', &day}, {'T', &hour}, {':', &minute}, {':', &second}};
    // Stops at the first part that is not there, leaving the defaults for the rest.
    // "2001-02-03T04Z" ends with 33 days and 4 hours, which is 2865600 seconds. A wrong separator
    // also stops the loop and is then refused, because 'Z' must come next.
    for (const Part& part : parts) {
      if (p >= e || *p != part.sep) break;
      ++p;
      if (!number(2, *part.field)) return corrupt("not a date");
    }
    if (p >= e || *p != 'Z' || p + 1 != e) return corrupt("not a date");
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
      return corrupt("not a date");
    // A `Date` counts seconds from 2001-01-01, so the days between the two epochs are taken off. A
    // second of 60, allowed above for leap seconds, becomes the first second of the next minute.
    int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kDaysTo2001;
    v = Value(Date{static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second)});
    return {};
  }

  Problem data(std::string_view text, Value& v) {
    Data bytes;
    bytes.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    // Collects 6 bits a character and puts out a byte whenever 8 are there. For "QQ==", twice 16
    // makes 1040 in 12 bits; 1040 >> 4 is 65, one byte, and the 4 bits left over are dropped.
    // Padding is not required, but nothing except whitespace or more '=' may follow it.
    for (char c : text) {
      if (isSpace(c)) continue;
      if (c == '=') {
        padding = true;
        continue;
      }
      int d = base64Digit(c);
      if (d < 0 || padding) return corrupt("not base64 data");
      acc = (acc << 6) | static_cast<uint32_t>(d);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        bytes.push_back(static_cast<uint8_t>(acc >> bits));
        // Keeps only the bits not yet put out, so the accumulator stays small however long the
        // data is.
        acc &= (1u << bits) - 1;
      }
    }
    v = Value(std::move(bytes));
    return {};
  }

  Problem dict(const Tag& t, int depth, Value* out) {
    Dictionary d;
    // Only the dictionary at depth 0 is recorded; nested ones see null. If the top value is an
    // array, nothing is recorded and `end` stays 0, which is how `xmlEdit` knows there is no
    // dictionary to edit.
    TopDict* top = depth == 0 ? top_ : nullptr;
    if (top) {
      top->start = t.start;
      top->empty = t.selfClosing;
      // These values are final for <dict/>, where closing and opening tag are one. For a
      // written-out dictionary they are replaced when "</dict>" is read.
      top->close = t.start;
      top->end = pos_;
    }
    if (t.selfClosing) {
      if (out) *out = Value(std::move(d));
      return {};
    }
    std::string key;
    for (;;) {
      if (Problem p = misc(false); !p.ok()) return p;
      if (s_.compare(pos_, 2, "</") == 0) {
        std::size_t close = pos_;
        if (Problem p = closeTag("dict"); !p.ok()) return p;
        if (top) {
          top->close = close;
          top->end = pos_;
        }
        break;
      }
      Tag k;
      if (Problem p = openTag(k); !p.ok()) return p;
      if (k.name != "key") return corrupt("<key> expected in a dictionary");
      key.clear();
      if (Problem p = scalarText(k, key); !p.ok()) return p;
      if (Problem p = misc(false); !p.ok()) return p;
      Tag v;
      if (Problem p = openTag(v); !p.ok()) return p;
      if (v.name == "key") return corrupt("a key without a value");
      // A key given twice reads as its last entry, as other readers take it.
      Value item;
      if (Problem p = value(v, depth + 1, out ? &item : nullptr); !p.ok()) return p;
      // Taken after the value was read, so `pos_` is just past its last '>'. Duplicates are
      // recorded too, although the dictionary built below keeps only the last.
      if (top) top->entries.push_back({key, k.start, v.start, pos_});
      if (out) d.insert_or_assign(key, std::move(item));
    }
    if (out) *out = Value(std::move(d));
    return {};
  }

  Problem array(const Tag& t, int depth, Value* out) {
    Array a;
    if (!t.selfClosing) {
      for (;;) {
        if (Problem p = misc(false); !p.ok()) return p;
        if (s_.compare(pos_, 2, "</") == 0) {
          if (Problem p = closeTag("array"); !p.ok()) return p;
          break;
        }
        Tag v;
        if (Problem p = openTag(v); !p.ok()) return p;
        // Refused by name so that the message is clear; `value` would refuse it as an unknown
        // element anyway.
        if (v.name == "key") return corrupt("a key in an array");
        Value item;
        if (Problem p = value(v, depth + 1, out ? &item : nullptr); !p.ok()) return p;
        if (out) a.push_back(std::move(item));
      }
    }
    if (out) *out = Value(std::move(a));
    return {};
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  TopDict* top_ = nullptr;
};

// Writing ------------------------------------------------------------------

// XML 1.0 holds no C0 control character but tab, line feed and carriage
// return (the last written as a reference, or readers turn it into a line
// feed), and a document in UTF-8 no broken UTF-8.
bool validUtf8(std::string_view s, bool controlsToo) {
  // With `controlsToo` it checks UTF-8 alone, as the binary form needs; without it, also that XML
  // may hold the characters. Empty text passes.
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!controlsToo && c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
      ++i;
      continue;
    }
    std::size_t n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point each length may carry, indexed by the length. It refuses overlong
    // forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (!controlsToo && (cp == 0xFFFE || cp == 0xFFFF)) return false;
    i += n;
  }
  return true;
}

bool textFits(std::string_view s) { return validUtf8(s, false); }

// For element content only: quotes are left as they are, which would not do in an attribute.
// Escaping '>' keeps "]]>" from appearing in text, where XML forbids it.
void escaped(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
}

void base64(std::string& out, const Data& d) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 2 < d.size(); i += 3) {
    uint32_t v = (uint32_t{d[i]} << 16) | (uint32_t{d[i + 1]} << 8) | d[i + 2];
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  // One or two bytes remain, or none. A single byte 0x41 gives v = 0x410000, whose top two groups
  // are both 16, so "QQ==" is written, which `data` reads back as the same byte.
  if (i + 1 == d.size()) {
    uint32_t v = uint32_t{d[i]} << 16;
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == d.size()) {
    uint32_t v = (uint32_t{d[i]} << 16) | (uint32_t{d[i + 1]} << 8);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += '=';
  }
}

void dateText(std::string& out, double seconds) {
  // Rounds down to whole seconds, so a fraction is lost here. `xmlCanHold` refuses dates with one,
  // and the caller must have asked it first.
  auto whole = static_cast<int64_t>(std::floor(seconds));
  // Rounds toward the earlier day, so that `rest` is 0 to 86399 also before 2001. For -1 second,
  // days is -1 and rest 86399, which is written as 2000-12-31T23:59:59Z.
  int64_t days = whole >= 0 ? whole / 86400 : -((-whole + 86399) / 86400);
  int64_t rest = whole - days * 86400;
  int64_t y = 0;
  unsigned m = 0, d = 0;
  civilFromDays(days + kDaysTo2001, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(y), m, d,
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  out += buf;
}

// A value at `indent`: its first line unindented (the caller placed it), the
// lines of its contents one tab further.
void valueText(std::string& out, const Value& v, const std::string& indent) {
  switch (v.type()) {
    case Value::Type::None: break;
    case Value::Type::Boolean: out += *v.asBoolean() ? "<true/>" : "<false/>"; break;
    case Value::Type::Integer: out += "<integer>" + std::to_string(*v.asInteger()) + "</integer>"; break;
    case Value::Type::WideInteger: out += "<integer>" + v.asWideInteger()->digits + "</integer>"; break;
    case Value::Type::Opaque: break;  // XML has no element for one (`xmlCanHold`)
    case Value::Type::Real: {
      double d = *v.asReal();
      out += "<real>";
      if (std::isnan(d)) out += "nan";
      else if (std::isinf(d)) out += d > 0 ? "+infinity" : "-infinity";
      else {
        char buf[64];
        // std::to_chars gives the shortest text that reads back as exactly the same double, so 0.1
        // is written "0.1" and nothing is lost between a write and a read.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
        out.append(buf, end);
      }
      out += "</real>";
      break;
    }
    case Value::Type::String:
      out += "<string>";
      escaped(out, *v.asString());
      out += "</string>";
      break;
    case Value::Type::Data:
      out += "<data>";
      base64(out, *v.asData());
      out += "</data>";
      break;
    case Value::Type::Date:
      out += "<date>";
      dateText(out, v.asDate()->seconds);
      out += "</date>";
      break;
    case Value::Type::Array: {
      const Array& a = *v.asArray();
      if (a.empty()) {
        out += "<array/>";
        break;
      }
      out += "<array>\n";
      std::string inner = indent + '\t';
      for (const Value& item : a) {
        // An item without a value has no XML element, so it is left out; in a dictionary its key
        // goes with it, as a key alone would make the document unreadable.
        if (item.isNone()) continue;
        out += inner;
        valueText(out, item, inner);
        out += '\n';
      }
      out += indent + "</array>";
      break;
    }
    case Value::Type::Dictionary: {
      const Dictionary& d = *v.asDictionary();
      if (d.empty()) {
        out += "<dict/>";
        break;
      }
      out += "<dict>\n";
      std::string inner = indent + '\t';
      for (const auto& [key, item] : d) {
        if (item.isNone()) continue;
        out += inner + "<key>";
        escaped(out, key);
        out += "</key>\n" + inner;
        valueText(out, item, inner);
        out += '\n';
      }
      out += indent + "</dict>";
      break;
    }
  }
}

// Returns the spaces and tabs before `at` when nothing else precedes it on its line, else an empty
// string. `lineStart` is then the start of that line, or `at` itself when other text comes first,
// which lets callers tell the two cases apart.
std::string lineIndent(std::string_view s, std::size_t at, std::size_t* lineStart) {
  std::size_t i = at;
  while (i > 0 && (s[i - 1] == ' ' || s[i - 1] == '\t')) --i;
  bool atLineStart = i == 0 || s[i - 1] == '\n';
  if (lineStart) *lineStart = atLineStart ? i : at;
  return atLineStart ? std::string(s.substr(i, at - i)) : std::string();
}

}  // namespace

bool xmlCanHold(const Value& v) {
  if (const std::string* s = v.asString()) return textFits(*s);
  // Other checks here look into containers, so one value XML cannot hold makes the answer false
  // for the whole tree.
  if (v.asOpaque()) return false;  // a UID, null or fill: the binary form's alone
  if (const Date* d = v.asDate()) {
    // Whole seconds of years 1 to 9999: what the text form holds exactly.
    static const double first = static_cast<double>((daysFromCivil(1, 1, 1) - kDaysTo2001) * 86400);
    static const double last = static_cast<double>((daysFromCivil(10000, 1, 1) - kDaysTo2001) * 86400);
    // The upper bound is the first second of year 10000 and excluded. A date that is not a number
    // fails the comparisons and is refused as well.
    return d->seconds >= first && d->seconds < last && d->seconds == std::floor(d->seconds);
  }
  if (const Array* a = v.asArray())
    return std::all_of(a->begin(), a->end(), [](const Value& item) { return xmlCanHold(item); });
  if (const Dictionary* d = v.asDictionary())
    return std::all_of(d->begin(), d->end(),
                       [](const auto& entry) { return textFits(entry.first) && xmlCanHold(entry.second); });
  return true;
}

// Weaker than `xmlCanHold`: control characters pass, since the binary form can store them, and
// only broken UTF-8 fails.
bool isText(const Value& v) {
  if (const std::string* s = v.asString()) return validUtf8(*s, true);
  if (const Array* a = v.asArray())
    return std::all_of(a->begin(), a->end(), [](const Value& item) { return isText(item); });
  if (const Dictionary* d = v.asDictionary())
    return std::all_of(d->begin(), d->end(),
                       [](const auto& entry) { return validUtf8(entry.first, true) && isText(entry.second); });
  return true;
}

std::string xmlDocument(const Value& v) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  // Contents are indented from an empty string, so the top dictionary starts at the margin and its
  // keys one tab in. The value must have passed `xmlCanHold`, since nothing is checked while
  // writing.
  valueText(out, v, "");
  out += "\n</plist>\n";
  return out;
}

Problem xmlDecode(std::string_view bytes, Decoded* out) {
  std::string storage;
  std::string_view text;
  Encoding encoding;
  if (Problem p = source(bytes, storage, text, encoding); !p.ok()) return p;
  Parser parser(text);
  Problem p = parser.document(out, nullptr);
  // Only corrupt documents get a line number; a limit's reason stays as it is. For UTF-16 the
  // lines are counted in the converted text, which has the same line feeds.
  if (p.fault == Fault::Corrupt) p.reason = "line " + std::to_string(parser.line()) + ": " + p.reason;
  return p;
}

std::optional<Value> xmlEntry(std::string_view bytes, std::string_view key, bool& readable) {
  readable = false;
  std::string storage;
  std::string_view text;
  Encoding encoding;
  // `entry` does not look for NUL bytes itself, so the test `document` begins with is made here.
  // Without it the two could disagree about which files are readable.
  if (!source(bytes, storage, text, encoding).ok() || std::memchr(text.data(), 0, text.size())) return std::nullopt;
  return Parser(text).entry(key, readable);
}

// `out` must not be the string that `original` views, because it is cleared while the old text is
// still being copied from. The values in `changes` are written unchecked, so XML must be able to
// hold them.
Problem xmlEdit(std::string_view original, const Changes& changes, std::string& out) {
  std::string storage;
  std::string_view bytes;
  Encoding encoding;
  if (Problem p = source(original, storage, bytes, encoding); !p.ok()) return p;
  TopDict top;
  // Checks the whole document without building values and collects the offsets. A fault anywhere
  // stops the edit before `out` is touched.
  if (Problem p = Parser(bytes).document(nullptr, &top); !p.ok()) return p;
  if (top.end == 0) return corrupt("top level is not a dictionary");

  // Splices, in order: [start, end) replaced by text.
  struct Splice {
    std::size_t start, end;
    std::string text;
  };
  std::vector<Splice> splices;
  std::string entryIndent;
  std::vector<bool> applied(changes.size(), false);
  std::unordered_map<std::string_view, std::size_t> index;
  // `emplace` keeps the first of two changes with the same key. The map views the keys inside
  // `changes`, which must therefore stay unmodified during the edit.
  for (std::size_t i = 0; i < changes.size(); ++i) index.emplace(changes[i].first, i);
  auto changeFor = [&](const std::string& key) -> std::ptrdiff_t {
    auto it = index.find(key);
    return it == index.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
  };
  // A key given twice has its last entry changed (the one readers take) and
  // the others removed.
  std::vector<std::size_t> last(changes.size(), 0);
  // Later entries overwrite earlier ones, leaving for each change the position of the key's last
  // entry. The 0 left for a key not in the file is not consulted, as no entry then leads to it.
  for (std::size_t i = 0; i < top.entries.size(); ++i)
    if (std::ptrdiff_t c = changeFor(top.entries[i].key); c >= 0) last[static_cast<std::size_t>(c)] = i;
  for (std::size_t i = 0; i < top.entries.size(); ++i) {
    const TopEntry& e = top.entries[i];
    // Takes the indentation of the first entry that has one, as the model for keys added below.
    // Entries need not be changed to serve, so this comes before the test that skips them.
    if (entryIndent.empty()) entryIndent = lineIndent(bytes, e.keyStart, nullptr);
    std::ptrdiff_t c = changeFor(e.key);
    if (c < 0) continue;
    const std::optional<Value>& change = changes[static_cast<std::size_t>(c)].second;
    if (last[static_cast<std::size_t>(c)] == i && change && !change->isNone()) {
      std::string indent = lineIndent(bytes, e.keyStart, nullptr);
      std::string text;
      valueText(text, *change, indent);
      // Only the value is replaced; the key and the whitespace between them keep their bytes.
      splices.push_back({e.valueStart, e.valueEnd, std::move(text)});
    } else {
      // Removed, or an earlier entry of a key given twice: the whole entry goes,
      // with its line when it has one of its own.
      std::size_t start = 0;
      lineIndent(bytes, e.keyStart, &start);
      std::size_t end = e.valueEnd;
      std::size_t j = end;
      while (j < bytes.size() && (bytes[j] == ' ' || bytes[j] == '\t')) ++j;
      if (start != e.keyStart && j < bytes.size() && (bytes[j] == '\n' || bytes[j] == '\r')) {
        // Takes the line end along, and both characters of a carriage return and line feed, so
        // that no blank line is left where the entry was.
        end = j + 1;
        if (bytes[j] == '\r' && end < bytes.size() && bytes[end] == '\n') ++end;
      }
      splices.push_back({start, end, {}});
    }
    // Also set for a removal, so the loop below adds only keys that the file did not have.
    applied[static_cast<std::size_t>(c)] = true;
  }

  // New keys go before the dictionary's end, each on lines of its own.
  std::size_t closeLineStart = 0;
  std::string closeIndent = top.empty ? lineIndent(bytes, top.start, nullptr) : lineIndent(bytes, top.close, &closeLineStart);
  // No entry to copy from, or none indented: new keys go one tab deeper than the closing tag.
  if (entryIndent.empty()) entryIndent = closeIndent + '\t';
  std::string added;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const auto& [key, change] = changes[i];
    if (applied[i] || !change || change->isNone()) continue;
    if (index.at(key) != i) continue;  // named twice: the first counts, as above
    added += entryIndent + "<key>";
    escaped(added, key);
    added += "</key>\n" + entryIndent;
    valueText(added, *change, entryIndent);
    added += '\n';
  }
  if (!added.empty()) {
    if (top.empty) {
      // <dict/> has no inside to insert into, so the whole tag is replaced by an opening tag, the
      // new entries and a closing tag at the old indentation.
      splices.push_back({top.start, top.end, "<dict>\n" + added + closeIndent + "</dict>"});
    } else if (closeLineStart != 0 && bytes[closeLineStart - 1] != '\n') {  // </dict> after other text
      splices.push_back({top.close, top.close, "\n" + added + closeIndent});
    } else {
      // Inserted at the start of the line that holds </dict>, so the closing tag keeps its own
      // indentation after the new lines.
      splices.push_back({closeLineStart, closeLineStart, std::move(added)});
    }
  }
  // The loop below copies the gaps between splices and needs them in order and not overlapping;
  // otherwise `s.start - at` would wrap around. They do not overlap because each covers its own
  // entry, and new keys go in after the last one.
  std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.start < b.start; });
  out.clear();
  out.reserve(bytes.size() + 256);
  std::size_t at = 0;
  for (const Splice& s : splices) {
    out.append(bytes.substr(at, s.start - at));
    out += s.text;
    at = s.end;
  }
  // The rest of the text from the last splice on. With no splices this is the whole text, so
  // changes that touch nothing give back the same document.
  out.append(bytes.substr(at));
  if (encoding != Encoding::Utf8)
    out = encoded(out, encoding, original.starts_with("\xFF\xFE") || original.starts_with("\xFE\xFF"));
  return {};
}

}  // namespace vl::plistforms
