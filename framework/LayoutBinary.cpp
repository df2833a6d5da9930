#include "framework/LayoutBinary.h"

#include <limits>

namespace {

using Kind = LayoutValue::Kind;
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
    return std::move(out_);
  }

 private:
  void Unsigned(std::uint64_t value) {
    while (value >= 0x80) {
      out_.push_back(static_cast<char>((value & 0x7F) | 0x80));
      value >>= 7;
    }
    out_.push_back(static_cast<char>(value));
  }
  void Signed(std::int64_t value) {
    auto bits = static_cast<std::uint64_t>(value);
    Unsigned((bits << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0));
  }
  void Text(std::string_view text) {
    Unsigned(text.size());
    out_.append(text);
  }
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

// --- Reading: every count is checked against the bytes left before it
// sizes anything, so no input makes the reader allocate past its length. ---

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  LayoutObject Read() {
    if (bytes_.substr(0, kBinaryLayoutMagic.size()) != kBinaryLayoutMagic) {
      Fail("not a compiled layout (no 'QLYB' header)");
    }
    pos_ = kBinaryLayoutMagic.size();
    std::uint8_t version = Byte("the format version");
    if (version != kBinaryLayoutVersion) {
      Fail("format version " + std::to_string(version) + ", but this reader reads version " +
           std::to_string(kBinaryLayoutVersion));
    }
    LayoutObject root;
    ReadObject(root, 0);
    if (pos_ != bytes_.size()) {
      Fail(std::to_string(bytes_.size() - pos_) + " bytes after the root object");
    }
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw ELayoutError::AtByte(pos_, message);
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
    return static_cast<std::int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
  }

  // A count of items each at least one byte long.
  std::size_t Count(const char* what) {
    std::size_t start = pos_;
    std::uint64_t count = Unsigned(what);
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

  std::string_view Bytes(const char* what) {
    std::size_t length = Count(what);
    std::string_view data = bytes_.substr(pos_, length);
    pos_ += length;
    return data;
  }

  std::string Text(const char* what) { return std::string(Bytes(what)); }

  void ReadObject(LayoutObject& object, std::size_t depth) {
    if (depth >= kMaxLayoutNesting) Fail("objects are nested too deeply");
    object.Line = Line();
    object.Name = Text("an object name's length");
    object.ClassName = Text("a class name's length");
    object.Properties.resize(Count("the property count"));
    for (LayoutProperty& property : object.Properties) ReadProperty(property);
    object.Children.resize(Count("the child count"));
    for (LayoutObject& child : object.Children) ReadObject(child, depth + 1);
  }

  void ReadProperty(LayoutProperty& property) {
    property.Line = Line();
    std::size_t parts = Count("the path part count");
    if (parts == 0) Fail("a property without a name");
    property.Path.reserve(parts);
    for (std::size_t i = 0; i < parts; ++i) property.Path.push_back(Text("a path part's length"));
    std::uint8_t kind = Byte("the value kind");
    if (kind > kLastKind) {
      --pos_;
      Fail("unknown value kind " + std::to_string(kind));
    }
    LayoutValue& value = property.Value;
    value.Type = static_cast<Kind>(kind);
    switch (value.Type) {
      case Kind::Integer:
        value.Integer = Signed("a number");
        return;
      case Kind::String:
      case Kind::Ident:
        value.Text = Text("a string's length");
        return;
      case Kind::Set: {
        std::size_t count = Count("the set's element count");
        value.Items.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
          value.Items.push_back(Text("a set element's length"));
        return;
      }
      case Kind::IntegerList: {
        std::size_t count = Count("the list's length");
        value.Integers.reserve(count);
        for (std::size_t i = 0; i < count; ++i) value.Integers.push_back(Signed("a list number"));
        return;
      }
      case Kind::Binary: {
        std::string_view data = Bytes("the binary data's length");
        value.Bytes.assign(data.begin(), data.end());
        return;
      }
    }
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

bool IsBinaryLayout(std::string_view bytes) {
  return bytes.substr(0, kBinaryLayoutMagic.size()) == kBinaryLayoutMagic;
}

std::string WriteBinaryLayout(const LayoutObject& root) {
  return Writer().Write(root);
}

LayoutObject ReadBinaryLayout(std::string_view bytes) {
  return Reader(bytes).Read();
}
