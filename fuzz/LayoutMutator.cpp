// Mutations that know what a layout is: a number replaced by one at the
// edge of its type, a property of the object's own class added with such a
// value, or a value replaced by another of the property's kind (pictures
// with extreme headers among them). Half of the mutations stay libFuzzer's
// own byte-level ones, which find the parser's faults.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "framework/TypeInfo.h"
#include "fuzz/EdgeValues.h"
#include "fuzz/FuzzPlatform.h"
#include "fuzz/PictureBytes.h"

// Supplied by libFuzzer itself: it changes the buffer in place, may grow it up to maxSize, and
// returns the new length.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

using Random = std::minstd_rand;

// Returns a reference into `items`, so the container has to outlive the result. An empty container
// would mean a remainder by zero, which is why callers test for emptiness first.
template <typename Container>
const auto& PickFrom(Random& random, const Container& items) {
  return items[random() % std::size(items)];
}

bool OneIn(Random& random, unsigned n) {
  return random() % n == 0;
}

// A half-open range of offsets into the layout text: End is one past the last character.
struct Span {
  std::size_t Begin = 0;
  std::size_t End = 0;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Every number written as a value or a list item.
std::vector<Span> NumberSpans(std::string_view text) {
  std::vector<Span> spans;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char previous = i == 0 ? ' ' : text[i - 1];
    // A number has to follow a blank, a tab, '=' or '(' (or open the text), so the digits within a
    // name such as Button1 are passed over.
    if (previous != ' ' && previous != '\t' && previous != '=' && previous != '(') continue;
    std::size_t j = i;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    std::size_t digits = j;
    if (j < text.size() && text[j] == '$') {
      // Moving `digits` past the '$' makes a lone "$" fail the test below just as a lone "-" does:
      // no digit was read, so j still equals digits.
      digits = ++j;
      while (j < text.size() && IsHexDigit(text[j])) ++j;
    } else {
      while (j < text.size() && IsDigit(text[j])) ++j;
    }
    if (j == digits) continue;
    // The number must also end at a blank, a line end or ')'. In "12.5" the scan stops at the dot
    // and the text is skipped, so half a value is not replaced.
    if (j < text.size() && text[j] != ' ' && text[j] != '\r' && text[j] != '\n' && text[j] != ')') {
      continue;
    }
    spans.push_back({i, j});
    // The loop's own ++i then steps over the delimiter, which still serves as `previous` for the
    // next number: in "(1 2)" the spans are {1, 2} and {3, 4}.
    i = j;
  }
  return spans;
}

// Each entry is layout text already, with its own quotes and # codes, so ValueFor can insert it
// unchanged.
const std::string_view kStrings[] = {
    "''",       "'x'",  "'&'",  "'&&&'",    "'a&b'",   "#0",
    "#9#10#13", "#255", "#195", "#226#130", "'It''s'", "'x' + #0 + 'y'",
};

// The length counts what lies between the quotes; the text returned is two characters longer, so
// 255 gives 257.
std::string LongString(Random& random) {
  static constexpr std::size_t kLengths[] = {255, 256, 1024, 4097};
  return "'" + std::string(PickFrom(random, kLengths), OneIn(random, 2) ? 'W' : '&') + "'";
}

// Writes 32 bytes, that is 64 digits, to a line, high half of each byte first: 77 becomes "4D". No
// bytes at all give "{}".
std::string HexBlock(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "{";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) text += "\n      ";
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text + "}";
}

std::string EdgeInteger(Random& random) {
  return std::string(PickFrom(random, kEdgeIntegerTexts));
}

// A value of the property's own kind, most often at an edge.
std::string ValueFor(const PropertyInfo& info, Random& random,
                     const std::vector<std::string>& objectNames) {
  switch (info.Kind) {
    case PropertyKind::Integer:
      // Named constants are tried one time in three, and only if there are some; the emptiness
      // test has to come before PickFrom.
      if (info.Idents != nullptr && !info.Idents->Entries.empty() && OneIn(random, 3)) {
        return std::string(PickFrom(random, info.Idents->Entries).first);
      }
      return EdgeInteger(random);
    case PropertyKind::Boolean:
      return OneIn(random, 2) ? "True" : "False";
    case PropertyKind::Enum:
      // An enum without names still needs some text after the " = ", and PickFrom cannot draw from
      // an empty list.
      if (info.Enum->Names.empty()) return "x";
      return std::string(PickFrom(random, info.Enum->Names));
    case PropertyKind::Set: {
      // Each name is kept with an even chance, so the result ranges from "[]" to the full set. A
      // text longer than the bracket alone means a name is already there and a comma is due.
      std::string text = "[";
      for (std::string_view name : info.Enum->Names) {
        if (!OneIn(random, 2)) continue;
        if (text.size() > 1) text += ", ";
        text += name;
      }
      return text + "]";
    }
    case PropertyKind::String:
      return OneIn(random, 4) ? LongString(random) : std::string(PickFrom(random, kStrings));
    case PropertyKind::Event:
      return OneIn(random, 2) ? "FormCreate" : "OrvLLCloseClick";
    case PropertyKind::Component:
      if (objectNames.empty()) return "Nothing";
      return PickFrom(random, objectNames);
    case PropertyKind::Binary:
      // The choice goes by the property's name alone: one called Bitmap gets an image list's
      // stored form, any other binary property a single BMP file.
      return HexBlock(info.Name == "Bitmap" ? EdgeImageListBytes(random())
                                            : EdgeBitmapBytes(random()));
    case PropertyKind::IntegerList: {
      std::string text = "(";
      // Zero to three integers, so the empty list "()" comes up too.
      for (int count = static_cast<int>(random() % 4); count > 0; --count) {
        text += (text.size() > 1 ? " " : "") + EdgeInteger(random);
      }
      return text + ")";
    }
    // PropertyLine descends through objects and does not ask for a value of this kind.
    // ReplaceValue can, when a line assigns to the sub-object itself, and then gets the "0" below.
    case PropertyKind::Object:
      break;
  }
  return "0";
}

// A property of `cls` (through sub-objects) with a value for it.
std::string PropertyLine(const TClassInfo& cls, Random& random,
                         const std::vector<std::string>& objectNames) {
  const TClassInfo* current = &cls;
  std::string path;
  // Each object property picked adds a name to the path and moves on to its class, giving "A.B =
  // value". Four object picks in a row, or a class without properties, end in an empty string,
  // which AddProperty takes as no change.
  for (int depth = 0; depth < 4; ++depth) {
    const std::vector<const PropertyInfo*> properties = current->AllProperties();
    if (properties.empty()) break;
    const PropertyInfo& info = *PickFrom(random, properties);
    path += std::string(path.empty() ? "" : ".") + std::string(info.Name);
    if (info.Kind != PropertyKind::Object) {
      return path + " = " + ValueFor(info, random, objectNames);
    }
    current = &info.Class();
  }
  return {};
}

// The lines of the text, with the class of the object each lies in.
struct LayoutLine {
  // Offsets into the text the lines were taken from, without the newline; they no longer hold once
  // that text is edited.
  Span Where;
  const TClassInfo* Class = nullptr;  // of the enclosing object
  bool ObjectHeader = false;
};

// Works on the view only and copies nothing. Dropping a trailing '\r' lets "end" be recognised in
// text with CR LF line ends.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Keeps a stack of the open objects' classes. A header is recorded with its own class, and an
// "end" line with the class it closes, because its entry is made before the pop. Names found are
// appended to `objectNames`.
std::vector<LayoutLine> LinesOf(std::string_view text, std::vector<std::string>& objectNames) {
  std::vector<LayoutLine> lines;
  std::vector<const TClassInfo*> classes;
  for (std::size_t begin = 0; begin < text.size();) {
    // A last line without a newline makes find return npos; the clamp turns that into the text's
    // size, and begin then passes it and ends the loop.
    std::size_t end = std::min(text.find('\n', begin), text.size());
    std::string_view line = Trimmed(text.substr(begin, end - begin));
    LayoutLine entry{{begin, end}, classes.empty() ? nullptr : classes.back(), false};
    if (line.starts_with("object ") || line.starts_with("inherited ") ||
        line.starts_with("inline ")) {
      std::size_t colon = line.find(':');
      std::size_t space = line.find(' ');
      const TClassInfo* cls = nullptr;
      if (colon != std::string_view::npos) {
        // For "object A: TB" the space is at 6 and the colon at 8, so the name is cut from " A"
        // and the class from " TB".
        objectNames.emplace_back(Trimmed(line.substr(space, colon - space)));
        cls = FindClass(Trimmed(line.substr(colon + 1)));
      }
      // Pushed even when null, for a header without a class or with one not found; otherwise the
      // matching "end" would pop the class of the object around it.
      classes.push_back(cls);
      entry.Class = cls;
      entry.ObjectHeader = true;
    } else if (line == "end" && !classes.empty()) {
      classes.pop_back();
    }
    lines.push_back(entry);
    begin = end + 1;
  }
  return lines;
}

// The value of a property line: to the end of the line, or over the lines
// of a list or of binary data.
bool ValueSpan(std::string_view text, const LayoutLine& line, const PropertyInfo*& target,
               Span& value) {
  std::string_view content = text.substr(line.Where.Begin, line.Where.End - line.Where.Begin);
  std::size_t equals = content.find(" = ");
  if (equals == std::string_view::npos || line.Class == nullptr) return false;
  std::string_view path = Trimmed(content.substr(0, equals));
  const TClassInfo* cls = line.Class;
  target = nullptr;
  // Follows a dotted path one name at a time. Every name before the last must be an object
  // property, whose class is where the next name is looked up.
  for (std::size_t start = 0;;) {
    std::size_t dot = path.find('.', start);
    const PropertyInfo* info =
        cls->FindProperty(path.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (info == nullptr) return false;
    if (dot == std::string_view::npos) {
      target = info;
      break;
    }
    if (info->Kind != PropertyKind::Object) return false;
    cls = &info->Class();
    start = dot + 1;
  }
  // Skips the three characters of " = ".
  value.Begin = line.Where.Begin + equals + 3;
  value.End = line.Where.End;
  char first = value.Begin < text.size() ? text[value.Begin] : '\0';
  if (first == '(' || first == '{') {
    // The closing bracket is looked for in the whole text, not just this line, so the span can run
    // over several lines.
    std::size_t close = text.find(first == '(' ? ')' : '}', value.Begin);
    if (close == std::string_view::npos) return false;
    value.End = close + 1;
  } else if (Trimmed(text.substr(value.Begin, value.End - value.Begin)).ends_with('+')) {
    // A trailing '+' means the string goes on in the next line; replacing this line alone would
    // leave the rest behind without its start.
    return false;
  }
  return true;
}

// Makes one replacement from spans just computed, so no offset is used after the text has moved.
bool ReplaceNumber(std::string& text, Random& random) {
  std::vector<Span> spans = NumberSpans(text);
  if (spans.empty()) return false;
  Span span = PickFrom(random, spans);
  text.replace(span.Begin, span.End - span.Begin, EdgeInteger(random));
  return true;
}

// Only headers whose class was found are candidates. Without one, or when PropertyLine comes back
// empty, the text stays as it is.
bool AddProperty(std::string& text, Random& random) {
  std::vector<std::string> names;
  std::vector<LayoutLine> lines = LinesOf(text, names);
  // Points into `lines`, which must not grow or be reordered from here on.
  std::vector<const LayoutLine*> headers;
  for (const LayoutLine& line : lines) {
    if (line.ObjectHeader && line.Class != nullptr) headers.push_back(&line);
  }
  if (headers.empty()) return false;
  const LayoutLine& header = *PickFrom(random, headers);
  std::string property = PropertyLine(*header.Class, random, names);
  if (property.empty()) return false;
  std::size_t at = std::min(header.Where.End + 1, text.size());
  if (at == text.size() && (text.empty() || text.back() != '\n')) text += '\n';
  text.insert(std::min(at, text.size()), "  " + property + "\n");
  return true;
}

// The candidates are lines whose path resolves to a known property. All names in the text are
// passed on, so a component property may come to refer to any object, its own included.
bool ReplaceValue(std::string& text, Random& random) {
  std::vector<std::string> names;
  std::vector<LayoutLine> lines = LinesOf(text, names);
  struct Candidate {
    const PropertyInfo* Target;
    Span Value;
  };
  std::vector<Candidate> candidates;
  for (const LayoutLine& line : lines) {
    Candidate candidate{};
    if (ValueSpan(text, line, candidate.Target, candidate.Value)) candidates.push_back(candidate);
  }
  if (candidates.empty()) return false;
  const Candidate& chosen = PickFrom(random, candidates);
  text.replace(chosen.Value.Begin, chosen.Value.End - chosen.Value.Begin,
               ValueFor(*chosen.Target, random, names));
  return true;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  // LinesOf finds classes by name, so they have to be registered before any layout is examined.
  RegisterFuzzClasses();
  // All choices come from this seed, so the same input and seed give the same structured mutation.
  Random random(seed);
  if (OneIn(random, 2)) return LLVMFuzzerMutate(data, size, maxSize);
  std::string text(reinterpret_cast<const char*>(data), size);
  bool changed = false;
  switch (random() % 3) {
    case 0:
      changed = ReplaceNumber(text, random);
      break;
    case 1:
      changed = AddProperty(text, random);
      break;
    default:
      changed = ReplaceValue(text, random);
      break;
  }
  // `data` has not been touched yet, so the byte-level mutator starts from the original input when
  // nothing could be changed or the result would not fit the buffer.
  if (!changed || text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, text.data(), text.size());
  return text.size();
}
