/*
 * Keeps the class descriptions that stored layouts work through: tables of properties, methods and
 * fields, and a registry that finds a class by name. During registration, Inherit starts a
 * description, the Add functions and Narrow fill it, and Finish trims it. Methods and fields are
 * copied down from the parent, while properties stay with the class that publishes them and are
 * looked up along the Parent chain. Names compare without regard to ASCII case throughout the
 * lookups. Descriptions are linked by address, so a parent must stay in place as long as its heirs
 * are used.
 */
#include "framework/TypeInfo.h"

#include <algorithm>
#include <deque>
#include <map>

#include "platform/AsciiText.h"

namespace {

// Orders names by their lower-cased characters, so spellings that differ only in ASCII case are
// one key. When one name begins the other, the shorter comes first: "Tab" and "TabStop" agree for
// three characters, then 3 < 7 decides.
struct IdentLess {
  bool operator()(std::string_view a, std::string_view b) const {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      char x = platform::AsciiLower(a[i]);
      char y = platform::AsciiLower(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

// Built on the first call, so a class may register during static initialisation whatever the order
// of the source files. The keys are views: the text of a registered name must outlive the map.
std::map<std::string_view, const TClassInfo*, IdentLess>& Registry() {
  static std::map<std::string_view, const TClassInfo*, IdentLess> registry;
  return registry;
}

// Property names are compared often (each one published against those
// before it, each one read against its class's): the lengths rule out most
// without a call.
bool SamePropertyName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SameIdent(a, b);
}

}  // namespace

bool SameIdent(std::string_view a, std::string_view b) {
  return platform::EqualsIgnoreAsciiCase(a, b);
}

int EnumInfo::Find(std::string_view name) const {
  for (std::size_t i = 0; i < Names.size(); ++i) {
    if (SameIdent(Names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// The result points into Entries and is valid only until that vector changes.
const std::int64_t* IdentMap::Find(std::string_view name) const {
  for (const auto& entry : Entries) {
    if (SameIdent(entry.first, name)) return &entry.second;
  }
  return nullptr;
}

// When several names share a value, the first one listed is returned.
std::string_view IdentMap::NameOf(std::int64_t value) const {
  for (const auto& entry : Entries) {
    if (entry.second == value) return entry.first;
  }
  return {};
}

// A class inherits from itself. Classes are compared by address, so each must have a single
// description.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  for (const TClassInfo* info = this; info != nullptr; info = info->Parent) {
    if (info == &other) return true;
  }
  return false;
}

const PropertyInfo* TClassInfo::FindProperty(std::string_view name) const {
  for (const TClassInfo* owner = this; owner != nullptr; owner = owner->Parent) {
    for (const PropertyInfo& info : owner->Properties) {
      if (SamePropertyName(info.Name, name)) return &info;
    }
  }
  return nullptr;
}

// Starts from the parent's full list and lays the class's own entries over it. With Left and Top
// from the parent, and Top and Color here, the result is Left, this class's Top, Color: a replaced
// entry keeps its ancestor's position.
std::vector<const PropertyInfo*> TClassInfo::AllProperties() const {
  std::vector<const PropertyInfo*> all =
      Parent != nullptr ? Parent->AllProperties() : std::vector<const PropertyInfo*>{};
  const std::size_t inherited = all.size();
  for (const PropertyInfo& info : Properties) {
    // Only the first `inherited` entries are searched, as those added by this loop are the class's
    // own.
    auto same = std::find_if(
        all.begin(), all.begin() + static_cast<std::ptrdiff_t>(inherited),
        [&](const PropertyInfo* other) { return SamePropertyName(other->Name, info.Name); });
    if (same != all.begin() + static_cast<std::ptrdiff_t>(inherited)) {
      *same = &info;
    } else {
      all.push_back(&info);
    }
  }
  return all;
}

// No walk up the parents is needed, because Inherit has already copied their methods into this
// table.
const MethodInfo* TClassInfo::FindMethod(std::string_view name) const {
  for (const MethodInfo& info : Methods) {
    if (SameIdent(info.Name, name)) return &info;
  }
  return nullptr;
}

const FieldInfo* TClassInfo::FindField(std::string_view name) const {
  for (const FieldInfo& info : Fields) {
    if (SameIdent(info.Name, name)) return &info;
  }
  return nullptr;
}

bool TObject::InheritsFrom(const TClassInfo& other) const {
  return ClassType().InheritsFrom(other);
}

// Stores the address, not a copy, so the description must live on. A second registration under the
// same name replaces the first.
void RegisterClass(const TClassInfo& info) {
  Registry()[info.Name] = &info;
}

const TClassInfo* FindClass(std::string_view name) {
  auto found = Registry().find(name);
  return found == Registry().end() ? nullptr : found->second;
}

namespace typeinfo_detail {

// A property published again in the same class takes over the earlier entry's place, so the
// declaration order holds.
void AddOrReplace(std::vector<PropertyInfo>& list, PropertyInfo info) {
  for (PropertyInfo& existing : list) {
    if (SamePropertyName(existing.Name, info.Name)) {
      existing = std::move(info);
      return;
    }
  }
  list.push_back(std::move(info));
}

namespace {

// Every class's property defaults: an entry that has one points here, and
// so do the copies its heirs inherit. A deque keeps its elements in place
// as it grows.
std::deque<PropertyValue>& DefaultValues() {
  static std::deque<PropertyValue> values;
  return values;
}

// Default stays null here, which means no stored default; the overload taking a PropertyValue
// fills it in afterwards.
PropertyInfo FromAccessors(PublishedName name, const IdentMap* idents, const Accessors& accessors) {
  PropertyInfo info;
  info.Name = name.Text;
  info.Kind = accessors.Kind;
  info.Enum = accessors.Enum != nullptr ? accessors.Enum() : nullptr;
  info.Idents = idents;
  info.Class = accessors.Class;
  info.Min = accessors.Min;
  info.Max = accessors.Max;
  info.Set = accessors.Set;
  info.Get = accessors.Get;
  return info;
}

}  // namespace

void AddProperty(std::vector<PropertyInfo>& list, PublishedName name, const IdentMap* idents,
                 const Accessors& accessors) {
  AddOrReplace(list, FromAccessors(name, idents, accessors));
}

void AddProperty(std::vector<PropertyInfo>& list, PublishedName name, const IdentMap* idents,
                 const Accessors& accessors, std::int64_t stored) {
  AddProperty(list, name, idents, accessors, PropertyValue(stored));
}

void AddProperty(std::vector<PropertyInfo>& list, PublishedName name, const IdentMap* idents,
                 const Accessors& accessors, std::string_view stored) {
  AddProperty(list, name, idents, accessors, PropertyValue(std::string(stored)));
}

void AddProperty(std::vector<PropertyInfo>& list, PublishedName name, const IdentMap* idents,
                 const Accessors& accessors, PropertyValue stored) {
  PropertyInfo info = FromAccessors(name, idents, accessors);
  // The entry keeps a plain pointer to the deque's element, so values must never be erased from
  // there.
  info.Default = &DefaultValues().emplace_back(std::move(stored));
  AddOrReplace(list, std::move(info));
}

// The parent's tables are copied as they stand now, so the parent must be complete first; methods
// or fields added to it later do not reach this class.
void Inherit(TClassInfo& info, std::string_view name, const TClassInfo* parent) {
  info.Name = name;
  info.Parent = parent;
  if (parent != nullptr) {
    info.Methods = parent->Methods;
    info.Fields = parent->Fields;
  }
}

void Finish(TClassInfo& info) {
  // What grew by doubling would keep up to half its room unused.
  info.Properties.shrink_to_fit();
  info.Methods.shrink_to_fit();
  info.Fields.shrink_to_fit();
}

// Changes the range for this class and its heirs only: an inherited entry is copied before Min and
// Max are set, so the ancestor keeps its own. A name found nowhere changes nothing.
void Narrow(TClassInfo& info, std::string_view name, std::int64_t min, std::int64_t max) {
  auto own = std::find_if(info.Properties.begin(), info.Properties.end(),
                          [&](const PropertyInfo& entry) { return entry.Name == name; });
  if (own == info.Properties.end()) {
    const PropertyInfo* inherited =
        info.Parent != nullptr ? info.Parent->FindProperty(name) : nullptr;
    if (inherited == nullptr) return;
    info.Properties.push_back(*inherited);
    // Taken anew, since push_back may have moved the entries and left the old iterator invalid.
    own = info.Properties.end() - 1;
  }
  own->Min = min;
  own->Max = max;
}

void AddMethod(TClassInfo& info, const MethodInfo& method) {
  info.Methods.push_back(method);
}

void AddField(TClassInfo& info, const FieldInfo& field) {
  info.Fields.push_back(field);
}

}  // namespace typeinfo_detail
