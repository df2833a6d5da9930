/*
 * Applies a layout tree, parsed from text or compiled, to a component in two passes. Check
 * resolves the classes, names, property paths and values and throws ELayoutError before the
 * component is touched; Apply then sets properties, creates the children, links references and
 * calls Loaded. The passes share the class tables and a flat list of resolved paths, which Apply
 * consumes in the order Check filled it, so both must walk the tree alike. The entry points either
 * fill an existing root or create one from the class the layout names.
 */
#include "framework/LayoutReader.h"

#include <map>
#include <memory>

#include "framework/Form.h"
#include "framework/LayoutBinary.h"
#include "platform/AsciiText.h"
#include "platform/StartupMarks.h"

namespace {

using Kind = LayoutValue::Kind;

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Integer:
      return "a number";
    case Kind::String:
      return "a string";
    case Kind::Ident:
      return "an identifier";
    case Kind::Set:
      return "a set";
    case Kind::IntegerList:
      return "a list";
    case Kind::Binary:
      return "binary data";
  }
  return "a value";
}

// Completes the "expects ..., not ..." message of WrongKind, with KindName giving the second half.
const char* ExpectedName(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::Integer:
      return "a number";
    case PropertyKind::Boolean:
      return "True or False";
    case PropertyKind::Enum:
      return "an identifier";
    case PropertyKind::Set:
      return "a set";
    case PropertyKind::String:
      return "a string";
    case PropertyKind::Event:
      return "a handler name";
    case PropertyKind::Component:
      return "a component name";
    case PropertyKind::Object:
      return "sub-properties";
    case PropertyKind::Binary:
      return "binary data";
    case PropertyKind::IntegerList:
      return "a list of numbers";
  }
  return "a value";
}

// Makes an owned string that can be joined with +, as the names of a compiled tree are views.
std::string Str(std::string_view text) {
  return std::string(text);
}

[[noreturn]] void Fail(int line, const std::string& message) {
  throw ELayoutError(line, message);
}

// A property path resolved down to the property that receives the value:
// its Object steps, then the target, in a run of the reader's step list.
struct ResolvedPath {
  // An index rather than a pointer, because the step list may reallocate while it grows.
  // Font.Height followed by Width gives the steps Font, Height, Width and the runs {0, 2} and {2,
  // 1}.
  std::uint32_t First = 0;
  std::uint32_t Count = 0;
};

// Appends the steps of `property`'s path to `steps`.
template <class Property, class Object>
ResolvedPath ResolvePath(const TClassInfo& cls, const Property& property, const Object& object,
                         std::vector<const PropertyInfo*>& steps) {
  ResolvedPath resolved{static_cast<std::uint32_t>(steps.size()),
                        static_cast<std::uint32_t>(property.Path.size())};
  const TClassInfo* current = &cls;
  for (std::size_t i = 0; i < property.Path.size(); ++i) {
    // Each part is looked up in the class reached so far: for Font.Height, Font in the object's
    // class and Height in the class of Font.
    const PropertyInfo* info = current->FindProperty(property.Path[i]);
    if (info == nullptr) {
      Fail(property.Line, "unknown property '" + property.PathText() + "' of " + Str(object.Name) +
                              ": " + std::string(current->Name));
    }
    // Every part but the last must be an Object property and the last must not be one, so a
    // resolved path always ends in a property that takes a value.
    bool last = i + 1 == property.Path.size();
    if (!last && info->Kind != PropertyKind::Object) {
      Fail(property.Line, "'" + Str(property.Path[i]) + "' of " + Str(object.Name) +
                              " has no sub-properties, in '" + property.PathText() + "'");
    }
    if (last && info->Kind == PropertyKind::Object) {
      Fail(property.Line, "'" + property.PathText() + "' of " + Str(object.Name) +
                              " takes sub-properties, not a value");
    }
    steps.push_back(info);
    if (!last) current = &info->Class();
  }
  return resolved;
}

// The names every layout object will carry, with their classes.
using NameTable = std::map<std::string, const TClassInfo*, std::less<>>;

// Reads a parsed tree (LayoutObject) or a compiled one read in place
// (CompiledObject): the same members, strings or views.
template <class Object>
class Reader {
  using Property = typename decltype(Object::Properties)::value_type;
  using Value = decltype(Property::Value);

 public:
  // Keeps references only: the component and the tree, with the bytes behind a compiled one, must
  // outlive the reader.
  Reader(TComponent& root, const Object& tree) : root_(root), tree_(tree) {}

  // Meant for one call per reader, as the tables and the path cursor are not reset.
  void Read() {
    Check();
    Apply();
  }

 private:
  // --- Checking: everything that can fail, before anything is changed. ---

  void Check() {
    const TClassInfo& rootClass = root_.ClassType();
    if (!SameIdent(tree_.ClassName, rootClass.Name)) {
      Fail(tree_.Line, "the layout describes a " + Str(tree_.ClassName) + ", not a " +
                           std::string(rootClass.Name));
    }
    if (!IsValidIdent(std::string(tree_.Name))) {
      Fail(tree_.Line, "'" + Str(tree_.Name) + "' is not a valid name");
    }
    // Names are gathered from the whole tree before any property is checked, so a property can
    // refer to a component that stands further down.
    for (const Object& child : tree_.Children) CollectNames(child);
    CheckProperties(tree_, rootClass);
    for (const Object& child : tree_.Children) CheckObject(child);
  }

  void CollectNames(const Object& object) {
    // A class that FindClass does not know can still be found through the root's field of the same
    // name, provided that field's class bears the name given in the layout.
    const TClassInfo* cls = FindClass(object.ClassName);
    if (cls == nullptr) {
      if (const FieldInfo* field = root_.ClassType().FindField(object.Name)) cls = &field->Class();
    }
    if (cls == nullptr || !SameIdent(cls->Name, object.ClassName)) {
      Fail(object.Line, "unknown class " + Str(object.ClassName) + " of " + Str(object.Name));
    }
    if (cls->Create == nullptr) {
      Fail(object.Line,
           "class " + Str(object.ClassName) + " of " + Str(object.Name) + " cannot be created");
    }
    if (!IsValidIdent(std::string(object.Name)) || object.Name.empty()) {
      Fail(object.Line, "'" + Str(object.Name) + "' is not a valid component name");
    }
    // Keys are lowered, so OkButton and OKBUTTON collide. The table is flat: names must be unique
    // across all nesting levels, and also differ from the root's name and from components the root
    // already has.
    std::string key = platform::AsciiLowered(object.Name);
    if (names_.count(key) != 0 || root_.FindComponent(std::string(object.Name)) != nullptr ||
        SameIdent(object.Name, tree_.Name)) {
      Fail(object.Line, "duplicate component name " + Str(object.Name));
    }
    // Apply will store the component in this field, so its class must be the field's class or
    // derive from it.
    if (const FieldInfo* field = root_.ClassType().FindField(object.Name)) {
      if (!cls->InheritsFrom(field->Class())) {
        Fail(object.Line, Str(object.Name) + " must be a " + std::string(field->Class().Name) +
                              ", not a " + Str(object.ClassName));
      }
    }
    names_[key] = cls;
    // Keyed by the node's address, which holds only while the tree is neither moved nor copied.
    classes_[&object] = cls;
    for (const Object& child : object.Children) CollectNames(child);
  }

  void CheckObject(const Object& object) {
    // Properties first, then children: CreateObject must keep to the same order, or the stored
    // paths would go to the wrong properties.
    CheckProperties(object, *classes_.at(&object));
    for (const Object& child : object.Children) CheckObject(child);
  }

  void CheckProperties(const Object& object, const TClassInfo& cls) {
    // Each path is resolved once: applying takes them in the same order.
    for (const Property& property : object.Properties) {
      ResolvedPath path = ResolvePath(cls, property, object, steps_);
      paths_.push_back(path);
      // The last step of the run is the property that takes the value; the steps before it only
      // lead there.
      CheckValue(*steps_[path.First + path.Count - 1], property);
    }
  }

  // Always throws, through Fail, so the code after a call in CheckValue can rely on the right
  // kind.
  void WrongKind(const PropertyInfo& info, const Property& property) {
    Fail(property.Line, "'" + property.PathText() + "' expects " + ExpectedName(info.Kind) +
                            ", not " + KindName(property.Value.Type));
  }

  void CheckValue(const PropertyInfo& info, const Property& property) {
    const Value& value = property.Value;
    switch (info.Kind) {
      case PropertyKind::Integer:
        // A number property with an identifier table also takes a name. A known name is accepted
        // without the range test below.
        if (value.Type == Kind::Ident && info.Idents != nullptr) {
          if (info.Idents->Find(value.Text) == nullptr) {
            Fail(property.Line,
                 "unknown value '" + Str(value.Text) + "' for " + property.PathText());
          }
          return;
        }
        if (value.Type != Kind::Integer) WrongKind(info, property);
        if (value.Integer < info.Min || value.Integer > info.Max) {
          Fail(property.Line, "number " + std::to_string(value.Integer) + " is out of range for " +
                                  property.PathText() + " (" + std::to_string(info.Min) + " to " +
                                  std::to_string(info.Max) + ")");
        }
        return;
      case PropertyKind::Boolean:
        if (value.Type != Kind::Ident ||
            (!SameIdent(value.Text, "True") && !SameIdent(value.Text, "False"))) {
          Fail(property.Line, "'" + property.PathText() + "' expects True or False, not " +
                                  (value.Type == Kind::Ident ? "'" + Str(value.Text) + "'"
                                                             : std::string(KindName(value.Type))));
        }
        return;
      case PropertyKind::Enum:
        if (value.Type != Kind::Ident) WrongKind(info, property);
        if (info.Enum->Find(value.Text) < 0) {
          Fail(property.Line, "unknown value '" + Str(value.Text) + "' for " + property.PathText() +
                                  " (" + std::string(info.Enum->TypeName) + ")");
        }
        return;
      case PropertyKind::Set:
        if (value.Type != Kind::Set) WrongKind(info, property);
        // An empty set passes, and Convert turns it into 0.
        for (const auto& item : value.Items) {
          if (info.Enum->Find(item) < 0) {
            Fail(property.Line,
                 "unknown set element '" + Str(item) + "' for " + property.PathText());
          }
        }
        return;
      case PropertyKind::String:
        if (value.Type != Kind::String) WrongKind(info, property);
        return;
      case PropertyKind::Event:
        if (value.Type != Kind::Ident) WrongKind(info, property);
        // Handlers are methods of the root's class, even when the event belongs to a nested child.
        if (root_.ClassType().FindMethod(value.Text) == nullptr) {
          Fail(property.Line, "unknown handler '" + Str(value.Text) + "' for " +
                                  property.PathText() + ": " + std::string(root_.ClassType().Name) +
                                  " has no such method");
        }
        return;
      case PropertyKind::Component: {
        if (value.Type != Kind::Ident) WrongKind(info, property);
        // The component may not exist yet, so the test uses the class it will be created with.
        const TClassInfo* target = ReferencedClass(value.Text);
        if (target == nullptr) {
          Fail(property.Line,
               "unknown component '" + Str(value.Text) + "' for " + property.PathText());
        }
        if (!target->InheritsFrom(info.Class())) {
          Fail(property.Line, "'" + Str(value.Text) + "' is a " + std::string(target->Name) +
                                  ", but " + property.PathText() + " needs a " +
                                  std::string(info.Class().Name));
        }
        return;
      }
      case PropertyKind::Binary:
        if (value.Type != Kind::Binary) WrongKind(info, property);
        return;
      case PropertyKind::IntegerList:
        if (value.Type != Kind::IntegerList) WrongKind(info, property);
        // The tree stores 64-bit numbers, but each item must fit an int.
        for (std::int64_t item : value.Integers) {
          if (item < std::numeric_limits<int>::min() || item > std::numeric_limits<int>::max()) {
            Fail(property.Line, "number out of range in " + property.PathText());
          }
        }
        return;
      // ResolvePath has already refused a path that ends in an Object property.
      case PropertyKind::Object:
        WrongKind(info, property);
    }
  }

  // Looks at the root, then at the names in this layout, then at components the root already had.
  // Null means that none of them bears the name.
  const TClassInfo* ReferencedClass(std::string_view name) const {
    if (SameIdent(name, tree_.Name)) return &root_.ClassType();
    auto found = names_.find(platform::AsciiLowered(name));
    if (found != names_.end()) return found->second;
    if (TComponent* existing = root_.FindComponent(std::string(name)))
      return &existing->ClassType();
    return nullptr;
  }

  // --- Applying: the layout is known to be sound. ---

  struct Fixup {
    // May be a sub-object reached through a path, not just the component itself.
    TPersistent* Target;
    const PropertyInfo* Info;
    std::string Name;
  };

  void Apply() {
    // Filled in creation order, parents before their children; the failure paths delete it
    // backwards, so children go first.
    std::vector<TComponent*> created;
    try {
      // Both flags are raised before the first setter runs. This method itself lowers them only on
      // its failure paths.
      root_.ComponentState.Include(csLoading);
      root_.ComponentState.Include(csReading);
      root_.SetName(std::string(tree_.Name));
      ApplyProperties(root_, tree_);
      for (const Object& child : tree_.Children) CreateObject(child, root_, created);
      // References wait until every component exists, so one may point to a component created
      // later.
      for (const Fixup& fixup : fixups_) {
        TComponent* target =
            SameIdent(fixup.Name, tree_.Name) ? &root_ : root_.FindComponent(fixup.Name);
        // The cast selects the TPersistent* alternative, the one ApplyProperties reads back with
        // std::get.
        fixup.Info->Set(fixup.Target, PropertyValue(static_cast<TPersistent*>(target)));
      }
      for (const FieldInfo& field : root_.ClassType().Fields) {
        // A field without a component of its name keeps the value it had.
        if (TComponent* component = root_.FindComponent(std::string(field.Name))) {
          field.Assign(&root_, component);
        }
      }
    } catch (const std::exception& error) {
      // A setter refused a value the checks let through: undo the creation.
      for (auto it = created.rbegin(); it != created.rend(); ++it) delete *it;
      // Only the creation is undone: properties already set on the root keep their new values.
      root_.ComponentState.Exclude(csLoading);
      root_.ComponentState.Exclude(csReading);
      // The line is that of the object or property that was begun last.
      throw ELayoutError(currentLine_, error.what());
    }
    try {
      // Runs after all properties, references and fields are set, the root first and then the
      // others in creation order.
      root_.Loaded();
      for (TComponent* component : created) component->Loaded();
    } catch (const std::exception& error) {
      // Loaded sizes buffers and windows from the values just read; what it
      // cannot do is still a fault of the layout, reported as one.
      for (const FieldInfo& field : root_.ClassType().Fields) field.Assign(&root_, nullptr);
      for (auto it = created.rbegin(); it != created.rend(); ++it) delete *it;
      root_.ComponentState.Exclude(csLoading);
      root_.ComponentState.Exclude(csReading);
      // Such an error already carries its own message and line, which wrapping it below would
      // replace with the root's line.
      if (const auto* layoutError = dynamic_cast<const ELayoutError*>(&error)) throw *layoutError;
      // A window the system would not make is no fault of the layout.
      if (dynamic_cast<const EWindowError*>(&error) != nullptr) throw;
      throw ELayoutError(tree_.Line, std::string("the layout cannot be loaded: ") + error.what());
    }
  }

  void CreateObject(const Object& object, TComponent& parent, std::vector<TComponent*>& created) {
    currentLine_ = object.Line;
    // The root is passed to Create for every component, however deep it is nested; the nesting
    // itself is set through SetParentComponent.
    TComponent* component = classes_.at(&object)->Create(&root_);
    // Recorded at once, so that a throw from any later step still gets the component deleted.
    created.push_back(component);
    component->ComponentState.Include(csLoading);
    component->ComponentState.Include(csReading);
    component->SetName(std::string(object.Name));
    component->SetParentComponent(&parent);
    ApplyProperties(*component, object);
    for (const Object& child : object.Children) CreateObject(child, *component, created);
  }

  void ApplyProperties(TComponent& component, const Object& object) {
    for (const Property& property : object.Properties) {
      currentLine_ = property.Line;
      // Takes exactly one path per property, before the branch that defers references, to stay in
      // step with CheckProperties.
      ResolvedPath path = paths_[nextPath_++];
      // This pointer stays valid because nothing is added to the step list after Check.
      const PropertyInfo* const* steps = steps_.data() + path.First;
      TPersistent* target = &component;
      // Walks down to the sub-object that owns the last property: for Font.Height, Get returns the
      // font and Height is then set on it.
      for (std::size_t i = 0; i + 1 < path.Count; ++i) {
        target = std::get<TPersistent*>(steps[i]->Get(target));
      }
      const PropertyInfo& info = *steps[path.Count - 1];
      if (info.Kind == PropertyKind::Component) {
        fixups_.push_back({target, &info, std::string(property.Value.Text)});
        continue;
      }
      info.Set(target, Convert(info, property.Value));
    }
  }

  // Relies on CheckValue having passed the same pair: lookup results are used here without another
  // test.
  PropertyValue Convert(const PropertyInfo& info, const Value& value) {
    switch (info.Kind) {
      case PropertyKind::Integer:
        if (value.Type == Kind::Ident) return *info.Idents->Find(value.Text);
        return value.Integer;
      case PropertyKind::Boolean:
        return std::int64_t{SameIdent(value.Text, "True") ? 1 : 0};
      case PropertyKind::Enum:
        return std::int64_t{info.Enum->Find(value.Text)};
      case PropertyKind::Set: {
        std::int64_t bits = 0;
        // Each element sets the bit of its ordinal: ordinals 0 and 2 give 1 | 4 = 5. A repeated
        // element changes nothing.
        for (const auto& item : value.Items) bits |= std::int64_t{1} << info.Enum->Find(item);
        return bits;
      }
      case PropertyKind::String:
        return std::string(value.Text);
      case PropertyKind::Event: {
        const MethodInfo* method = root_.ClassType().FindMethod(value.Text);
        TComponent* root = &root_;
        auto invoke = method->Invoke;
        // Captures the root and the method by value, not the reader, which is gone by the time the
        // event fires. The root must still exist then.
        return TNotifyEvent([root, invoke](TObject* sender) { invoke(root, sender); },
                            std::string(method->Name));
      }
      case PropertyKind::Binary:
        // Copied into a vector of its own, as the bytes of a compiled tree are only a view.
        return std::vector<std::uint8_t>(value.Bytes.begin(), value.Bytes.end());
      case PropertyKind::IntegerList:
        return std::vector<std::int64_t>(value.Integers.begin(), value.Integers.end());
      // Component values go through the fixups and Object targets were refused, so neither needs a
      // conversion.
      default:
        return std::monostate{};
    }
  }

  TComponent& root_;
  const Object& tree_;
  NameTable names_;
  std::map<const Object*, const TClassInfo*> classes_;
  std::vector<Fixup> fixups_;
  std::vector<const PropertyInfo*> steps_;
  std::vector<ResolvedPath> paths_;
  // The next entry of the path list to apply; it moves forward only.
  std::size_t nextPath_ = 0;
  int currentLine_ = 0;
};

template <class Object>
void ReadParsedLayout(TComponent& root, const Object& tree) {
  // The tree arrives as a finished argument, so parsing is over when the mark is set.
  platform::StartupMark("layout_parsed");
  Reader<Object>(root, tree).Read();
}

}  // namespace

void ReadComponentLayout(TComponent& root, std::string_view text) {
  // The temporary tree lives until the end of this full expression, which covers the whole read.
  ReadParsedLayout(root, ParseLayout(text));
}

void ReadCompiledComponentLayout(TComponent& root, std::string_view bytes) {
  // Must stay in scope during the read, since the tree consists of views into it and into the
  // bytes. A malformed layout throws here, before the root is touched.
  CompiledLayout compiled(bytes);
  ReadParsedLayout(root, compiled.Root());
}

namespace {

template <class Object>
TComponent* CreateFromParsedLayout(const Object& tree, TComponent* owner) {
  const TClassInfo* cls = FindClass(tree.ClassName);
  if (cls == nullptr)
    Fail(tree.Line, "unknown class " + Str(tree.ClassName) + " of " + Str(tree.Name));
  if (cls->Create == nullptr)
    Fail(tree.Line, "class " + Str(tree.ClassName) + " cannot be created");
  // Holds the new root while the layout is read, so a fault deletes it; release() then hands the
  // bare pointer to the caller.
  std::unique_ptr<TComponent> root(cls->Create(owner));
  Reader<Object>(*root, tree).Read();
  return root.release();
}

}  // namespace

TComponent* CreateComponentFromLayout(std::string_view text, TComponent* owner) {
  return CreateFromParsedLayout(ParseLayout(text), owner);
}

TComponent* CreateComponentFromCompiledLayout(std::string_view bytes, TComponent* owner) {
  // Needed only until the component has been built, as with ReadCompiledComponentLayout.
  CompiledLayout compiled(bytes);
  return CreateFromParsedLayout(compiled.Root(), owner);
}
