/*
 * Turns layout text into a LayoutObject tree by recursive descent, in a single forward pass over
 * the view it is given. ParseRoot reads the outermost object; ParseObject calls itself for
 * children and ParseProperty for other lines, and the first character of a value selects the
 * method that reads it. They share one cursor and one line counter, so code that moves the cursor
 * past a line break must also raise the counter, or later messages name the wrong line. There is
 * no recovery: the first fault throws ELayoutError and the partial tree is dropped.
 */
#include "framework/LayoutParser.h"

#include <array>
#include <limits>

#include "platform/AsciiText.h"

ELayoutError::ELayoutError(int line, const std::string& message)
    : std::runtime_error("layout line " + std::to_string(line) + ": " + message), line_(line) {}

// Uses the private WholeText constructor, which takes the message as it stands: there is no
// "layout line" prefix, and Line() returns 0.
ELayoutError ELayoutError::AtByte(std::size_t offset, const std::string& message) {
  return ELayoutError(WholeText{},
                      "compiled layout, byte " + std::to_string(offset) + ": " + message);
}

namespace {

// Counted in bytes of the quoted text; the quotes and the "..." come on top.
constexpr std::size_t kMaxShownText = 40;

using platform::IsIdentChar;
using platform::IsIdentStart;
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Pictures make up most of a layout, so their digits go through a table.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
  std::array<std::int8_t, 256> values{};
  // The fill must come first, since a zero entry would read as the digit 0. The '\0' that Peek()
  // gives at the end also maps to -1, which ends the hex loop of ParseInteger.
  values.fill(-1);
  for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) values[c] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<std::int8_t>(c - 'A' + 10);
  return values;
}();

int HexValue(char c) {
  // A plain char may be signed, so without the cast a byte above 127 could give a negative index.
  return kHexValues[static_cast<unsigned char>(c)];
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  LayoutObject ParseRoot() {
    SkipBlankLines();
    if (AtEnd()) Fail("the layout is empty");
    LayoutObject root = ParseObject(0);
    SkipBlankLines();
    // Only blank lines and comments may follow the root object; a second object is an error.
    if (!AtEnd()) Fail("unexpected text after the final 'end': " + Shown(RestOfLine()));
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const { throw ELayoutError(line_, message); }

  static std::string Shown(std::string_view text) {
    std::string shown(text.substr(0, kMaxShownText));
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) c = '?';
    }
    if (text.size() > kMaxShownText) shown += "...";
    return "'" + shown + "'";
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  // The '\0' at the end lets callers test the next character without a bounds check. A NUL byte
  // inside the text looks the same, so only AtEnd() really tells the end.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  std::string_view RestOfLine() const {
    std::size_t end = text_.find('\n', pos_);
    // Without a further line break, npos is passed as the count and substr takes everything up to
    // the end.
    std::string_view rest = text_.substr(pos_, end == std::string_view::npos ? end : end - pos_);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.remove_suffix(1);
    return rest;
  }

  void SkipSpaces() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r')) ++pos_;
  }

  // Skips spaces, line breaks and whole-line comments.
  void SkipBlankLines() {
    // A comment is skipped up to its line break, not past it, so that the next round counts the
    // line.
    for (;;) {
      SkipSpaces();
      if (Peek() == '\n') {
        ++pos_;
        ++line_;
      } else if (Peek() == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (!AtEnd() && Peek() != '\n') ++pos_;
      } else {
        return;
      }
    }
  }

  // Only spaces may stand before the break, so a comment behind a value is refused. The end of the
  // text also counts as a line end: the last 'end' needs no newline.
  void ExpectLineEnd() {
    SkipSpaces();
    if (AtEnd()) return;
    if (Peek() != '\n') Fail("unexpected text at the end of the line: " + Shown(RestOfLine()));
    ++pos_;
    ++line_;
  }

  std::string ReadIdent(const char* what) {
    SkipSpaces();
    // Spaces are skipped before the name but not after it. ParseProperty therefore sees a '.' only
    // when it directly follows a part: "Font. Height" is read, "Font .Height" is not.
    if (!IsIdentStart(Peek()))
      Fail(std::string("expected ") + what + ", found " + Shown(RestOfLine()));
    std::size_t start = pos_;
    while (IsIdentChar(Peek())) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  void Expect(char c, const std::string& what) {
    SkipSpaces();
    if (Peek() != c) Fail("expected " + what + ", found " + Shown(RestOfLine()));
    ++pos_;
  }

  LayoutObject ParseObject(std::size_t depth) {
    // The root has depth 0, so 64 levels pass and the 65th fails. This also bounds the recursion
    // here and in code that later walks the tree.
    if (depth >= kMaxLayoutNesting) Fail("objects are nested too deeply");
    LayoutObject object;
    object.Line = line_;
    std::string keyword = ReadIdent("'object'");
    // All three keywords are parsed alike, and the tree does not record which one was used.
    if (keyword != "object" && keyword != "inherited" && keyword != "inline") {
      Fail("expected 'object', found " + Shown(keyword));
    }
    object.Name = ReadIdent("an object name");
    Expect(':', "':' after the object name");
    object.ClassName = ReadIdent("a class name");
    ExpectLineEnd();
    for (;;) {
      SkipBlankLines();
      if (AtEnd()) {
        // Names the line where the object began, as the counter already stands at the end of the
        // text.
        throw ELayoutError(object.Line, "object " + object.Name + ": " + object.ClassName +
                                            " is not terminated by 'end'");
      }
      // The word is read only to choose a branch; the cursor then goes back so that ParseObject or
      // ParseProperty reads it again. As a result no property path can begin with one of these
      // keywords.
      std::size_t mark = pos_;
      std::string word = ReadIdent("a property, 'object' or 'end'");
      if (word == "end") {
        ExpectLineEnd();
        return object;
      }
      if (word == "object" || word == "inherited" || word == "inline") {
        pos_ = mark;
        object.Children.push_back(ParseObject(depth + 1));
        continue;
      }
      pos_ = mark;
      object.Properties.push_back(ParseProperty());
    }
  }

  LayoutProperty ParseProperty() {
    LayoutProperty property;
    property.Line = line_;
    property.Path.push_back(ReadIdent("a property name"));
    while (Peek() == '.') {
      ++pos_;
      property.Path.push_back(ReadIdent("a property name after '.'"));
    }
    Expect('=', "'=' after " + property.PathText());
    SkipSpaces();
    property.Value = ParseValue();
    ExpectLineEnd();
    return property;
  }

  LayoutValue ParseValue() {
    LayoutValue value;
    // ParseProperty has skipped only spaces, so a value must begin on the line of its '='.
    char c = Peek();
    if (c == '\'' || c == '#') {
      value.Type = LayoutValue::Kind::String;
      value.Text = ParseString();
    } else if (c == '-' || c == '+' || c == '$' || IsDigit(c)) {
      value.Type = LayoutValue::Kind::Integer;
      value.Integer = ParseInteger();
    } else if (IsIdentStart(c)) {
      value.Type = LayoutValue::Kind::Ident;
      value.Text = ReadIdent("a value");
    } else if (c == '[') {
      value.Type = LayoutValue::Kind::Set;
      value.Items = ParseSet();
    } else if (c == '(') {
      value.Type = LayoutValue::Kind::IntegerList;
      value.Integers = ParseList();
    } else if (c == '{') {
      value.Type = LayoutValue::Kind::Binary;
      value.Bytes = ParseBinary();
    } else if (AtEnd() || c == '\n') {
      Fail("missing value");
    } else {
      Fail("unexpected value " + Shown(RestOfLine()));
    }
    return value;
  }

  std::int64_t ParseInteger() {
    int startLine = line_;
    std::string_view shown = RestOfLine();
    bool negative = false;
    if (Peek() == '-' || Peek() == '+') {
      negative = Peek() == '-';
      ++pos_;
    }
    std::uint64_t magnitude = 0;
    std::size_t digits = 0;
    // The limit is 2^63, one more than the largest int64_t, because the magnitude is gathered
    // without its sign and the smallest int64_t has exactly this magnitude.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    if (Peek() == '$') {
      ++pos_;
      while (HexValue(Peek()) >= 0) {
        // Tested before multiplying, so the unsigned value cannot wrap: at most 2^59 * 16 + 15 is
        // reached here, and 9223372036854775809 in the decimal loop. The exact bound is tested
        // after the loops.
        if (magnitude > (limit >> 4))
          throw ELayoutError(startLine, "number out of range: " + Shown(shown));
        magnitude = magnitude * 16 + static_cast<std::uint64_t>(HexValue(Peek()));
        ++pos_;
        ++digits;
      }
    } else {
      while (IsDigit(Peek())) {
        if (magnitude > limit / 10)
          throw ELayoutError(startLine, "number out of range: " + Shown(shown));
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(Peek() - '0');
        ++pos_;
        ++digits;
      }
    }
    // Refuses a lone "-" or "$", and numbers that run on into something else, such as "12abc" or
    // "1.5".
    if (digits == 0 || IsIdentChar(Peek()) || Peek() == '.') {
      throw ELayoutError(startLine, "bad number " + Shown(shown));
    }
    if (magnitude > limit || (!negative && magnitude == limit)) {
      throw ELayoutError(startLine, "number out of range: " + Shown(shown));
    }
    // Negated while still unsigned, since 2^63 has no positive int64_t to negate. A magnitude of
    // 11 becomes 2^64 - 11, which converts to -11.
    return negative ? static_cast<std::int64_t>(0 - magnitude)
                    : static_cast<std::int64_t>(magnitude);
  }

  // Quoted parts, #codes, juxtaposed or joined by '+', also across lines.
  std::string ParseString() {
    // Each round reads one part: 'a'#9'b' gives a, a tab and b. Without a '+' the next part must
    // be on the same line; after one it may follow line breaks and comments, but it must come.
    std::string result;
    for (;;) {
      SkipSpaces();
      if (Peek() == '\'') {
        int startLine = line_;
        ++pos_;
        for (;;) {
          if (AtEnd() || Peek() == '\n') throw ELayoutError(startLine, "unterminated string");
          char ch = text_[pos_++];
          if (ch == '\'') {
            // A doubled quote stands for one quote and keeps the string open: 'It''s' gives It's.
            if (Peek() == '\'') {
              result += '\'';
              ++pos_;
              continue;
            }
            break;
          }
          result += ch;
        }
      } else if (Peek() == '#') {
        ++pos_;
        std::int64_t code = 0;
        std::size_t digits = 0;
        while (IsDigit(Peek())) {
          code = code * 10 + (Peek() - '0');
          // Tested at each digit, so a long run of digits cannot overflow the code.
          if (code > 255) Fail("character code out of range after '#'");
          ++pos_;
          ++digits;
        }
        if (digits == 0) Fail("expected a character code after '#'");
        result += static_cast<char>(code);
      } else {
        Fail("expected a string, found " + Shown(RestOfLine()));
      }
      SkipSpaces();
      if (Peek() == '+') {
        ++pos_;
        SkipBlankLines();
        continue;
      }
      if (Peek() == '\'' || Peek() == '#') continue;
      return result;
    }
  }

  std::vector<std::string> ParseSet() {
    std::vector<std::string> items;
    ++pos_;
    SkipSpaces();
    // The empty set is handled here because the loop demands a name after '[' and after each
    // comma, so "[a,]" fails.
    if (Peek() == ']') {
      ++pos_;
      return items;
    }
    for (;;) {
      items.push_back(ReadIdent("a set element"));
      SkipSpaces();
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      Expect(']', "',' or ']' in a set");
      return items;
    }
  }

  std::vector<std::int64_t> ParseList() {
    int startLine = line_;
    std::vector<std::int64_t> items;
    ++pos_;
    for (;;) {
      // Numbers are parted by blanks, line breaks or comments; a comma is refused below.
      SkipBlankLines();
      if (AtEnd()) throw ELayoutError(startLine, "unterminated list: missing ')'");
      if (Peek() == ')') {
        ++pos_;
        return items;
      }
      if (Peek() != '-' && Peek() != '+' && Peek() != '$' && !IsDigit(Peek())) {
        Fail("expected a number or ')' in a list, found " + Shown(RestOfLine()));
      }
      items.push_back(ParseInteger());
    }
  }

  std::vector<std::uint8_t> ParseBinary() {
    int startLine = line_;
    std::vector<std::uint8_t> bytes;
    ++pos_;
    std::size_t close = text_.find('}', pos_);
    std::size_t end = close == std::string_view::npos ? text_.size() : close;
    // An upper bound, since blanks between the digits count too; the vector is cut to the real
    // count at the end.
    bytes.resize((end - pos_) / 2);
    std::size_t count = 0;
    // Holds the first digit of a pair split by blanks or a line break, or -1 when none is waiting:
    // "1", a line break and "B" still give 0x1B.
    int high = -1;
    for (; pos_ < end; ++pos_) {
      char c = text_[pos_];
      int digit = HexValue(c);
      if (digit >= 0) {
        // Whole pairs, the usual case, go two digits at a time.
        int low = high < 0 && pos_ + 1 < end ? HexValue(text_[pos_ + 1]) : -1;
        if (low >= 0) {
          bytes[count++] = static_cast<std::uint8_t>(digit * 16 + low);
          ++pos_;
        } else if (high < 0) {
          high = digit;
        } else {
          bytes[count++] = static_cast<std::uint8_t>(high * 16 + digit);
          high = -1;
        }
      } else if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        Fail("bad character " + Shown(std::string_view(&c, 1)) + " in binary data");
      }
    }
    // Tested only after the scan, so without a '}' a non-hex character further down the text is
    // reported first.
    if (close == std::string_view::npos) {
      throw ELayoutError(startLine, "unterminated binary data: missing '}'");
    }
    bytes.resize(count);
    ++pos_;
    if (high >= 0) Fail("truncated binary data: odd number of hex digits");
    return bytes;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

LayoutObject ParseLayout(std::string_view text) {
  return Parser(text).ParseRoot();
}
