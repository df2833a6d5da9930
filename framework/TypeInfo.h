#pragma once
// Published properties, methods and fields, registered once per class.
//
// Each class builds one static TClassInfo that lists its published
// properties in declaration order (ancestors first), each with its name, type,
// stored default and setter. The stored-layout reader and writer work only
// through these tables, and the class registry finds classes by name.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "framework/NotifyEvent.h"
#include "framework/Object.h"
#include "graphics/Set.h"

class TComponent;
class TClassInfo;

// ASCII case-insensitive comparison, as identifiers in layouts compare.
bool SameIdent(std::string_view a, std::string_view b);

// Names of an enumeration's values, indexed by ordinal.
struct EnumInfo {
  std::string_view TypeName;
  std::vector<std::string_view> Names;
  int Find(std::string_view name) const;  // -1 when unknown
};

// Named constants of an integer property (colours, cursors, character sets).
struct IdentMap {
  std::vector<std::pair<std::string_view, std::int64_t>> Entries;
  const std::int64_t* Find(std::string_view name) const;
  std::string_view NameOf(std::int64_t value) const;  // empty when unnamed
};

// An enumeration E takes part in properties once this overload exists,
// declared next to the enumeration:  const EnumInfo& GetEnumInfo(E*);
template <class E>
concept PublishedEnum = std::is_enum_v<E> && requires {
  GetEnumInfo(static_cast<E*>(nullptr));
};

enum class PropertyKind : std::uint8_t {
  Integer,
  Boolean,
  Enum,
  Set,
  String,
  Event,
  Component,    // a reference to another component, stored by name
  Object,       // an owned sub-object whose properties are set by path (Font.Height)
  Binary,       // binary data such as pictures
  IntegerList,  // (228 23)
};

using PropertyValue =
    std::variant<std::monostate, std::int64_t, std::string, std::vector<std::uint8_t>,
                 std::vector<std::int64_t>, TNotifyEvent, TPersistent*>;

struct PropertyInfo {
  std::string_view Name;
  PropertyKind Kind = PropertyKind::Integer;
  const EnumInfo* Enum = nullptr;    // Enum and Set
  const IdentMap* Idents = nullptr;  // Integer
  // Component and Object; a function, as a class may refer to itself.
  const TClassInfo& (*Class)() = nullptr;
  // Null for no default: always stored when set. Kept apart from the
  // entry, which every class that inherits the property copies.
  const PropertyValue* Default = nullptr;
  std::int64_t Min = std::numeric_limits<std::int64_t>::min();  // Integer range
  std::int64_t Max = std::numeric_limits<std::int64_t>::max();
  void (*Set)(TPersistent* self, const PropertyValue& value) = nullptr;
  PropertyValue (*Get)(TPersistent* self) = nullptr;
};

struct MethodInfo {
  std::string_view Name;
  void (*Invoke)(TObject* self, TObject* sender) = nullptr;
};

struct FieldInfo {
  std::string_view Name;
  const TClassInfo& (*Class)() = nullptr;
  void (*Assign)(TObject* self, TComponent* component) = nullptr;
};

class TClassInfo {
 public:
  std::string_view Name;
  const TClassInfo* Parent = nullptr;
  TComponent* (*Create)(TComponent* owner) = nullptr;  // null for abstract classes
  // The properties the class publishes itself; its ancestors' are theirs
  // (an entry here replaces an ancestor's of the same name).
  std::vector<PropertyInfo> Properties;
  std::vector<MethodInfo> Methods;  // with the ancestors'
  std::vector<FieldInfo> Fields;    // with the ancestors'

  bool InheritsFrom(const TClassInfo& other) const;
  // The class's own entry of that name, else the nearest ancestor's.
  const PropertyInfo* FindProperty(std::string_view name) const;
  // Every property the class has, each name once (the entry FindProperty
  // gives): the ancestors' first, in the order they were published.
  std::vector<const PropertyInfo*> AllProperties() const;
  const MethodInfo* FindMethod(std::string_view name) const;
  const FieldInfo* FindField(std::string_view name) const;
};

// Classes that stored layouts may create, found by name.
void RegisterClass(const TClassInfo& info);
const TClassInfo* FindClass(std::string_view name);

namespace typeinfo_detail {

template <class M>
struct MemberFn;
template <class C, class R>
struct MemberFn<R (C::*)() const> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct MemberFn<R (C::*)()> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
};
template <class C, class A>
struct MemberFn<void (C::*)(A)> {
  using Class = C;
  using Value = std::remove_cvref_t<A>;
};
template <class C>
struct MemberFn<void (C::*)(TObject*)> {
  using Class = C;
  using Value = TObject*;
};
template <class M>
struct MemberField;
template <class C, class T>
struct MemberField<T C::*> {
  using Class = C;
  using Value = T;
};

template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSet<E>> : std::true_type {
  using Element = E;
};

// How a C++ value type maps onto a stored property.
template <class T>
struct Traits {
  static constexpr PropertyKind Kind() {
    if constexpr (std::is_same_v<T, bool>) {
      return PropertyKind::Boolean;
    } else if constexpr (std::is_enum_v<T>) {
      return PropertyKind::Enum;
    } else if constexpr (std::is_integral_v<T>) {
      return PropertyKind::Integer;
    } else if constexpr (IsSet<T>::value) {
      return PropertyKind::Set;
    } else if constexpr (std::is_same_v<T, std::string>) {
      return PropertyKind::String;
    } else if constexpr (std::is_same_v<T, TNotifyEvent>) {
      return PropertyKind::Event;
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
      return PropertyKind::Binary;
    } else if constexpr (std::is_same_v<T, std::vector<int>>) {
      return PropertyKind::IntegerList;
    } else {
      static_assert(std::is_pointer_v<T>, "unsupported property type");
      return std::is_base_of_v<TComponent, std::remove_pointer_t<T>> ? PropertyKind::Component
                                                                     : PropertyKind::Object;
    }
  }

  static PropertyValue To(const T& value) {
    if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
      return static_cast<std::int64_t>(value);
    } else if constexpr (IsSet<T>::value) {
      return static_cast<std::int64_t>(value.Bits());
    } else if constexpr (std::is_same_v<T, std::vector<int>>) {
      return std::vector<std::int64_t>(value.begin(), value.end());
    } else if constexpr (std::is_pointer_v<T>) {
      return static_cast<TPersistent*>(value);
    } else {
      return value;
    }
  }

  static T From(const PropertyValue& value) {
    if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
      return static_cast<T>(std::get<std::int64_t>(value));
    } else if constexpr (IsSet<T>::value) {
      return T::FromBits(static_cast<std::uint32_t>(std::get<std::int64_t>(value)));
    } else if constexpr (std::is_same_v<T, std::vector<int>>) {
      const auto& items = std::get<std::vector<std::int64_t>>(value);
      return std::vector<int>(items.begin(), items.end());
    } else if constexpr (std::is_pointer_v<T>) {
      return static_cast<T>(std::get<TPersistent*>(value));
    } else {
      return std::get<T>(value);
    }
  }

  static const EnumInfo* Enum() {
    if constexpr (PublishedEnum<T>) {
      return &GetEnumInfo(static_cast<T*>(nullptr));
    } else if constexpr (IsSet<T>::value) {
      return &GetEnumInfo(static_cast<typename IsSet<T>::Element*>(nullptr));
    } else {
      return nullptr;
    }
  }

  static constexpr auto Class() {
    if constexpr (std::is_pointer_v<T>) {
      return &std::remove_pointer_t<T>::StaticClass;
    } else {
      return nullptr;
    }
  }
};

void AddOrReplace(std::vector<PropertyInfo>& list, PropertyInfo info);

// What a published accessor pair (or field) brings to its properties: the
// same for every property that names it, so a constant, one for each pair.
struct Accessors {
  PropertyKind Kind = PropertyKind::Integer;
  const EnumInfo* (*Enum)() = nullptr;     // Enum and Set
  const TClassInfo& (*Class)() = nullptr;  // Component and Object
  std::int64_t Min = std::numeric_limits<std::int64_t>::min();
  std::int64_t Max = std::numeric_limits<std::int64_t>::max();
  void (*Set)(TPersistent* self, const PropertyValue& value) = nullptr;
  PropertyValue (*Get)(TPersistent* self) = nullptr;
};

// A published name: a literal, whose length is known where it is written.
struct PublishedName {
  // Implicit, so that registrations name their properties as literals (not
  // consteval: clang 14 then ends the lifetime of the builder that a
  // registration chains its calls on before the builder is destroyed).
  template <std::size_t N>
  constexpr PublishedName(const char (&text)[N]) : Text(text, N - 1) {}
  std::string_view Text;
};

// Out of line: a registration then costs a short call for each property,
// not an inlined construction, move and destruction of a PropertyInfo and
// its variant (most of a start's registration code before).
void AddProperty(std::vector<PropertyInfo>& list, PublishedName name, const IdentMap* idents,
                 const Accessors& accessors);
void AddProperty(std::vector<PropertyInfo>& list, PublishedName name, const IdentMap* idents,
                 const Accessors& accessors, std::int64_t stored);
void AddProperty(std::vector<PropertyInfo>& list, PublishedName name, const IdentMap* idents,
                 const Accessors& accessors, std::string_view stored);
void AddProperty(std::vector<PropertyInfo>& list, PublishedName name, const IdentMap* idents,
                 const Accessors& accessors, PropertyValue stored);
// A class's name and parent, and its ancestors' methods and fields.
void Inherit(TClassInfo& info, std::string_view name, const TClassInfo* parent);
void AddMethod(TClassInfo& info, const MethodInfo& method);
void AddField(TClassInfo& info, const FieldInfo& field);
// The tables at their final size: a class keeps its entries for good.
void Finish(TClassInfo& info);
// Sets the range of the property `name`, an ancestor's taken into the
// class's own entries first.
void Narrow(TClassInfo& info, std::string_view name, std::int64_t min, std::int64_t max);

// The values an integer property accepts. Unsigned types also take negative
// values of their signed twin, which wrap (colours are often written so).
template <class T>
constexpr Accessors WithRange(Accessors accessors) {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    using Signed = std::make_signed_t<T>;
    accessors.Min = std::numeric_limits<Signed>::min();
    accessors.Max = static_cast<std::int64_t>(std::numeric_limits<T>::max());
  }
  return accessors;
}

}  // namespace typeinfo_detail

// Builds a class's description; ancestors' entries come first.
template <class C>
class ClassBuilder {
 public:
  ClassBuilder(std::string_view name, const TClassInfo* parent) {
    typeinfo_detail::Inherit(info_, name, parent);
  }

  // A property with a getter and a setter. `stored` is its stored default.
  template <auto Getter, auto Setter, class D>
  ClassBuilder& Property(typeinfo_detail::PublishedName name, D stored,
                         const IdentMap* idents = nullptr) {
    AddWithDefault<ValueOf<Setter>>(name, idents, kAccessors<Getter, Setter>, stored);
    return *this;
  }

  // A property without a stored default: written whenever it is assigned.
  template <auto Getter, auto Setter>
  ClassBuilder& Property(typeinfo_detail::PublishedName name, const IdentMap* idents = nullptr) {
    typeinfo_detail::AddProperty(info_.Properties, name, idents, kAccessors<Getter, Setter>);
    return *this;
  }

  // A property that reads and writes a field directly.
  template <auto Field, class D>
  ClassBuilder& FieldProperty(typeinfo_detail::PublishedName name, D stored,
                              const IdentMap* idents = nullptr) {
    using T = typename typeinfo_detail::MemberField<decltype(Field)>::Value;
    AddWithDefault<T>(name, idents, kFieldAccessors<Field>, stored);
    return *this;
  }

  // Narrows an integer property to the values the class can hold, so that a
  // layout cannot hand it one whose sums overflow or whose buffers cannot be
  // allocated.
  ClassBuilder& Range(std::string_view name, std::int64_t min, std::int64_t max) {
    typeinfo_detail::Narrow(info_, name, min, max);
    return *this;
  }

  // An owned sub-object whose own properties are set by path.
  template <auto Getter>
  ClassBuilder& ObjectProperty(typeinfo_detail::PublishedName name) {
    typeinfo_detail::AddProperty(info_.Properties, name, nullptr, kObjectAccessors<Getter>);
    return *this;
  }

  // A published method that stored layouts bind event handlers to.
  template <auto Method>
  ClassBuilder& PublishedMethod(std::string_view name) {
    using Owner = typename typeinfo_detail::MemberFn<decltype(Method)>::Class;
    typeinfo_detail::AddMethod(info_, MethodInfo{name, [](TObject* self, TObject* sender) {
                                                   (static_cast<Owner*>(self)->*Method)(sender);
                                                 }});
    return *this;
  }

  // A published field that receives the component of the same name.
  template <auto Field>
  ClassBuilder& PublishedField(std::string_view name) {
    using Owner = typename typeinfo_detail::MemberField<decltype(Field)>::Class;
    using T = typename typeinfo_detail::MemberField<decltype(Field)>::Value;
    typeinfo_detail::AddField(info_, FieldInfo{name, &std::remove_pointer_t<T>::StaticClass,
                                               [](TObject* self, TComponent* component) {
                                                 static_cast<Owner*>(self)->*Field =
                                                     static_cast<T>(component);
                                               }});
    return *this;
  }

  // Stored layouts may create instances of this class.
  ClassBuilder& Creatable() {
    info_.Create = [](TComponent* owner) -> TComponent* { return new C(owner); };
    return *this;
  }

  TClassInfo Build() {
    typeinfo_detail::Finish(info_);
    return std::move(info_);
  }

 private:
  template <auto Setter>
  using ValueOf = typename typeinfo_detail::MemberFn<decltype(Setter)>::Value;

  template <class T, class D>
  void AddWithDefault(typeinfo_detail::PublishedName name, const IdentMap* idents,
                      const typeinfo_detail::Accessors& accessors, const D& stored) {
    if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
      typeinfo_detail::AddProperty(info_.Properties, name, idents, accessors,
                                   static_cast<std::int64_t>(static_cast<T>(stored)));
    } else if constexpr (std::is_same_v<T, std::string> &&
                         std::is_convertible_v<const D&, std::string_view>) {
      typeinfo_detail::AddProperty(info_.Properties, name, idents, accessors,
                                   std::string_view(stored));
    } else {
      typeinfo_detail::AddProperty(info_.Properties, name, idents, accessors,
                                   typeinfo_detail::Traits<T>::To(static_cast<T>(stored)));
    }
  }

  // The accessors are reached through C: they may belong to a base that is
  // not itself persistent (the graphics classes under their published twins).
  template <auto Getter, auto Setter>
  static constexpr typeinfo_detail::Accessors kAccessors = [] {
    using T = ValueOf<Setter>;
    using Tr = typeinfo_detail::Traits<T>;
    typeinfo_detail::Accessors accessors;
    accessors.Kind = Tr::Kind();
    accessors.Enum = &Tr::Enum;
    if constexpr (Tr::Kind() == PropertyKind::Component) accessors.Class = Tr::Class();
    accessors.Set = [](TPersistent* self, const PropertyValue& value) {
      (static_cast<C*>(self)->*Setter)(Tr::From(value));
    };
    accessors.Get = [](TPersistent* self) -> PropertyValue {
      return Tr::To(static_cast<T>((static_cast<C*>(self)->*Getter)()));
    };
    return typeinfo_detail::WithRange<T>(accessors);
  }();

  template <auto Field>
  static constexpr typeinfo_detail::Accessors kFieldAccessors = [] {
    using Owner = typename typeinfo_detail::MemberField<decltype(Field)>::Class;
    using T = typename typeinfo_detail::MemberField<decltype(Field)>::Value;
    using Tr = typeinfo_detail::Traits<T>;
    typeinfo_detail::Accessors accessors;
    accessors.Kind = Tr::Kind();
    accessors.Enum = &Tr::Enum;
    accessors.Set = [](TPersistent* self, const PropertyValue& value) {
      static_cast<Owner*>(self)->*Field = Tr::From(value);
    };
    accessors.Get = [](TPersistent* self) { return Tr::To(static_cast<Owner*>(self)->*Field); };
    return typeinfo_detail::WithRange<T>(accessors);
  }();

  template <auto Getter>
  static constexpr typeinfo_detail::Accessors kObjectAccessors = [] {
    using Owner = typename typeinfo_detail::MemberFn<decltype(Getter)>::Class;
    using T = typename typeinfo_detail::MemberFn<decltype(Getter)>::Value;
    typeinfo_detail::Accessors accessors;
    accessors.Kind = PropertyKind::Object;
    accessors.Class = &std::remove_pointer_t<T>::StaticClass;
    accessors.Get = [](TPersistent* self) -> PropertyValue {
      return static_cast<TPersistent*>((static_cast<Owner*>(self)->*Getter)());
    };
    return accessors;
  }();

  TClassInfo info_;
};
