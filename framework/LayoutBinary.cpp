/*
 * Turns a LayoutObject tree into a compact byte string and reads such bytes back. Writer puts out
 * the header and then the objects depth first, without padding or field tags, so Decoder must read
 * each field in exactly the order it was written, and the two change together. CompiledLayout runs
 * Decoder twice over the same bytes, first to count and then to fill its arrays, whose strings are
 * views into the caller's bytes. ReadBinaryLayout copies that result into a tree that owns its
 * data.
 */
#include "framework/LayoutBinary.h"

#include <limits>
#include <span>
#include <vector>

bool IsBinaryLayout(std::string_view bytes) {
  // Input shorter than the magic is not an error here: substr clamps the length, and the shorter
  // piece compares unequal.
  return bytes.substr(0, kBinaryLayoutMagic.size()) == kBinaryLayoutMagic;
}

namespace {

using Kind = LayoutValue::Kind;
// The highest kind byte ReadProperty accepts; a kind added after Binary has to move it, along with
// the assertion below.
constexpr std::uint8_t kLastKind = static_cast<std::uint8_t>(Kind::Binary);
// The kinds' numbers are part of the format.
static_assert(static_cast<int>(Kind::Integer) == 0 && static_cast<int>(Kind::String) == 1 &&
              static_cast<int>(Kind::Ident) == 2 && static_cast<int>(Kind::Set) == 3 &&
              static_cast<int>(Kind::IntegerList) == 4 && kLastKind == 5);

// --- Writing ---

class Writer {
 public:
  std::string Write(const LayoutObject& root) {
    out_.append(kBinaryLayoutMagic);
    out_.push_back(static_cast<char>(kBinaryLayoutVersion));
    WriteObject(root);
    // Returning a member would copy it, so the move is spelled out. It leaves out_ spent, which is
    // why a Writer serves for one layout.
    return std::move(out_);
  }

 private:
  // Seven bits to a byte, lowest first, with the high bit set on every byte but the last: 300
  // becomes AC 02, and values below 128 take one byte.
  void Unsigned(std::uint64_t value) {
    while (value >= 0x80) {
      out_.push_back(static_cast<char>((value & 0x7F) | 0x80));
      value >>= 7;
    }
    out_.push_back(static_cast<char>(value));
  }
  // Folds the sign into the lowest bit so that small negative numbers stay short: 3 becomes 6 and
  // -3 becomes 5. The shift is done on the unsigned copy, so the most negative value does not
  // overflow.
  void Signed(std::int64_t value) {
    auto bits = static_cast<std::uint64_t>(value);
    Unsigned((bits << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0));
  }
  void Text(std::string_view text) {
    Unsigned(text.size());
    out_.append(text);
  }
  // A negative line is stored as 0; cast as it is, it would become a huge number that the reader's
  // Line refuses.
  void Line(int line) { Unsigned(static_cast<std::uint64_t>(line < 0 ? 0 : line)); }

  void WriteObject(const LayoutObject& object) {
    Line(object.Line);
    Text(object.Name);
    Text(object.ClassName);
    Unsigned(object.Properties.size());
    for (const LayoutProperty& property : object.Properties) WriteProperty(property);
    Unsigned(object.Children.size());
    for (const LayoutObject& child : object.Children) WriteObject(child);
  }

  void WriteProperty(const LayoutProperty& property) {
    Line(property.Line);
    Unsigned(property.Path.size());
    for (const std::string& part : property.Path) Text(part);
    const LayoutValue& value = property.Value;
    // The kind goes ahead of the value because it alone tells the reader which form the following
    // bytes have.
    out_.push_back(static_cast<char>(value.Type));
    switch (value.Type) {
      case Kind::Integer:
        Signed(value.Integer);
        return;
      case Kind::String:
      case Kind::Ident:
        Text(value.Text);
        return;
      case Kind::Set:
        Unsigned(value.Items.size());
        for (const std::string& item : value.Items) Text(item);
        return;
      case Kind::IntegerList:
        Unsigned(value.Integers.size());
        for (std::int64_t item : value.Integers) Signed(item);
        return;
      case Kind::Binary:
        Unsigned(value.Bytes.size());
        out_.append(reinterpret_cast<const char*>(value.Bytes.data()), value.Bytes.size());
        return;
    }
  }

  std::string out_;
};

// --- Reading: a first pass checks everything and counts what the views
// need, so a second one fills arrays of exactly that size. No count is
// trusted before it is checked against the bytes left. ---

class Decoder {
 public:
  // The running totals also hand out array slots. Both passes take slots in the same order, so the
  // second never indexes past what the first counted.
  struct Totals {
    std::size_t Objects = 0;
    std::size_t Properties = 0;
    std::size_t Names = 0;  // path parts and set elements
    std::size_t Integers = 0;
  };

  // Counts only.
  explicit Decoder(std::string_view bytes) : bytes_(bytes) {}
  // Fills the arrays, sized from the first pass's totals.
  Decoder(std::string_view bytes, std::vector<CompiledObject>& objects,
          std::vector<CompiledProperty>& properties, std::vector<std::string_view>& names,
          std::vector<std::int64_t>& integers)
      : bytes_(bytes),
        fill_(true),
        objects_(objects.data()),
        properties_(properties.data()),
        names_(names.data()),
        integers_(integers.data()) {}

  // Runs once per Decoder, since neither the position nor the totals are set back afterwards.
  Totals Decode() {
    if (!IsBinaryLayout(bytes_)) {
      Fail("not a compiled layout (no 'QLYB' header)");
    }
    pos_ = kBinaryLayoutMagic.size();
    std::uint8_t version = Byte("the format version");
    if (version != kBinaryLayoutVersion) {
      Fail("format version " + std::to_string(version) + ", but this reader reads version " +
           std::to_string(kBinaryLayoutVersion));
    }
    CompiledObject scratch;
    // The root takes its slot before anything else, so it is always object 0. When only counting
    // there are no arrays, and results go to a scratch object instead.
    std::size_t root = Take(totals_.Objects, 1);
    ReadObject(fill_ ? objects_[root] : scratch, 0);
    if (pos_ != bytes_.size()) {
      Fail(std::to_string(bytes_.size() - pos_) + " bytes after the root object");
    }
    return totals_;
  }

 private:
  // The error carries the current position, so callers that have already read a bad item first
  // step back to its start.
  [[noreturn]] void Fail(const std::string& message) const {
    throw ELayoutError::AtByte(pos_, message);
  }

  // The first of `count` slots of an array whose use so far is `used`.
  static std::size_t Take(std::size_t& used, std::size_t count) {
    std::size_t first = used;
    used += count;
    return first;
  }

  std::size_t Left() const { return bytes_.size() - pos_; }

  std::uint8_t Byte(const char* what) {
    if (Left() == 0) Fail(std::string("the data ends before ") + what);
    return static_cast<std::uint8_t>(bytes_[pos_++]);
  }

  std::uint64_t Unsigned(const char* what) {
    std::size_t start = pos_;
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      std::uint8_t byte = Byte(what);
      // The tenth byte has room for just bit 63. Anything above 1 is refused, a set continuation
      // bit included, so the loop ends here at the latest and the shift stays below 64.
      if (shift == 63 && byte > 1) {
        pos_ = start;
        Fail(std::string(what) + " does not fit in 64 bits");
      }
      value |= std::uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) return value;
    }
  }

  std::int64_t Signed(const char* what) {
    std::uint64_t bits = Unsigned(what);
    // Undoes the writer's folding: the second operand is all ones for an odd number and 0 for an
    // even one, so 5 gives 2 with every bit flipped, which is -3.
    return static_cast<std::int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
  }

  // A count of items each at least one byte long.
  std::size_t Count(const char* what) {
    std::size_t start = pos_;
    std::uint64_t count = Unsigned(what);
    // The counting pass goes on to read each counted item, at a byte or more apiece, so the totals
    // cannot exceed the input size and a huge count cannot cause a huge allocation. The check also
    // makes the cast below lossless.
    if (count > Left()) {
      pos_ = start;
      Fail(std::string(what) + " " + std::to_string(count) + " exceeds the " +
           std::to_string(Left()) + " bytes left");
    }
    return static_cast<std::size_t>(count);
  }

  int Line() {
    std::size_t start = pos_;
    std::uint64_t line = Unsigned("a line number");
    if (line > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
      pos_ = start;
      Fail("line number " + std::to_string(line) + " is out of range");
    }
    return static_cast<int>(line);
  }

  // Returns a view into the input, not a copy. Count has already made sure that the length fits,
  // so substr does not cut it short.
  std::string_view Bytes(const char* what) {
    std::size_t length = Count(what);
    std::string_view data = bytes_.substr(pos_, length);
    pos_ += length;
    return data;
  }

  // `count` strings, viewed in the names array when filling.
  std::span<const std::string_view> Names(std::size_t count, const char* what) {
    std::size_t first = Take(totals_.Names, count);
    for (std::size_t i = 0; i < count; ++i) {
      std::string_view name = Bytes(what);
      if (fill_) names_[first + i] = name;
    }
    if (!fill_) return {};
    return {names_ + first, count};
  }

  void ReadObject(CompiledObject& object, std::size_t depth) {
    // Bounds the recursion, so that deeply nested input ends in an error rather than a stack
    // overflow. The root is at depth 0.
    if (depth >= kMaxLayoutNesting) Fail("objects are nested too deeply");
    object.Line = Line();
    object.Name = Bytes("an object name's length");
    object.ClassName = Bytes("a class name's length");
    std::size_t count = Count("the property count");
    std::size_t first = Take(totals_.Properties, count);
    CompiledProperty scratch;
    for (std::size_t i = 0; i < count; ++i) ReadProperty(fill_ ? properties_[first + i] : scratch);
    if (fill_) object.Properties = {properties_ + first, count};
    count = Count("the child count");
    // All children get their slots before the first is read, which keeps siblings adjacent as the
    // span requires. For a root with children A and B, where A has a child C, the slots are root
    // 0, A 1, B 2, C 3.
    first = Take(totals_.Objects, count);
    CompiledObject child;
    for (std::size_t i = 0; i < count; ++i)
      ReadObject(fill_ ? objects_[first + i] : child, depth + 1);
    if (fill_) object.Children = {objects_ + first, count};
  }

  void ReadProperty(CompiledProperty& property) {
    property.Line = Line();
    std::size_t parts = Count("the path part count");
    if (parts == 0) Fail("a property without a name");
    property.Path = Names(parts, "a path part's length");
    std::uint8_t kind = Byte("the value kind");
    // Checked before the switch, which has no default: an unknown kind would leave its value
    // unread, and the next field would start in the wrong place.
    if (kind > kLastKind) {
      --pos_;
      Fail("unknown value kind " + std::to_string(kind));
    }
    property.Value.Type = static_cast<Kind>(kind);
    switch (property.Value.Type) {
      case Kind::Integer:
        property.Value.Integer = Signed("a number");
        return;
      case Kind::String:
      case Kind::Ident:
        property.Value.Text = Bytes("a string's length");
        return;
      case Kind::Set:
        property.Value.Items = Names(Count("the set's element count"), "a set element's length");
        return;
      case Kind::IntegerList: {
        std::size_t count = Count("the list's length");
        std::size_t first = Take(totals_.Integers, count);
        for (std::size_t i = 0; i < count; ++i) {
          std::int64_t item = Signed("a list number");
          if (fill_) integers_[first + i] = item;
        }
        if (fill_) property.Value.Integers = {integers_ + first, count};
        return;
      }
      case Kind::Binary: {
        std::string_view data = Bytes("the binary data's length");
        property.Value.Bytes = {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
        return;
      }
    }
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool fill_ = false;
  // Pointers into the caller's vectors, null while counting; the vectors must not be resized
  // during the pass.
  CompiledObject* objects_ = nullptr;
  CompiledProperty* properties_ = nullptr;
  std::string_view* names_ = nullptr;
  std::int64_t* integers_ = nullptr;
  Totals totals_;
};

std::vector<std::string> Strings(std::span<const std::string_view> views) {
  return {views.begin(), views.end()};
}

// Copies every string and list, so the tree depends on neither the arrays nor the input bytes. All
// value fields are copied whatever the kind.
LayoutObject ToTree(const CompiledObject& object) {
  LayoutObject tree{std::string(object.Name), std::string(object.ClassName), object.Line, {}, {}};
  tree.Properties.reserve(object.Properties.size());
  for (const CompiledProperty& property : object.Properties) {
    const CompiledValue& compiled = property.Value;
    LayoutValue value;
    value.Type = compiled.Type;
    value.Integer = compiled.Integer;
    value.Text = std::string(compiled.Text);
    value.Items = Strings(compiled.Items);
    value.Integers.assign(compiled.Integers.begin(), compiled.Integers.end());
    value.Bytes.assign(compiled.Bytes.begin(), compiled.Bytes.end());
    tree.Properties.push_back({Strings(property.Path), std::move(value), property.Line});
  }
  tree.Children.reserve(object.Children.size());
  for (const CompiledObject& child : object.Children) tree.Children.push_back(ToTree(child));
  return tree;
}

}  // namespace

std::string WriteBinaryLayout(const LayoutObject& root) {
  return Writer().Write(root);
}

CompiledLayout::CompiledLayout(std::string_view bytes) {
  // Malformed input throws here, before any array is allocated. The resizing has to come before
  // the second Decoder is built, as that one keeps the vectors' data pointers.
  Decoder::Totals totals = Decoder(bytes).Decode();
  objects_.resize(totals.Objects);
  properties_.resize(totals.Properties);
  names_.resize(totals.Names);
  integers_.resize(totals.Integers);
  Decoder(bytes, objects_, properties_, names_, integers_).Decode();
}

LayoutObject ReadBinaryLayout(std::string_view bytes) {
  // The temporary CompiledLayout lives until the end of this expression, by which time ToTree has
  // copied everything out of it.
  return ToTree(CompiledLayout(bytes).Root());
}
