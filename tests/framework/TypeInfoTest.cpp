/*
 * Checks how a class's published property table builds on its parent's. TBase adds two properties
 * to TComponent's, and THeir republishes one, narrows the other and adds a third. Each StaticClass
 * hands its parent's table to ClassBuilder, and the test compares entries by address and value to
 * see which class supplied them.
 */
#include "framework/TypeInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Component.h"

namespace {

class TBase : public TComponent {
 public:
  explicit TBase(TComponent* owner) : TComponent(owner) {}
  static const TClassInfo& StaticClass() {
    static const TClassInfo info = ClassBuilder<TBase>("TBase", &TComponent::StaticClass())
                                       .Property<&TBase::GetCount, &TBase::SetCount>("Count", 0)
                                       .Property<&TBase::GetSize, &TBase::SetSize>("Size", 0)
                                       .Build();
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
  int GetCount() const { return count_; }
  void SetCount(int v) { count_ = v; }
  int GetSize() const { return size_; }
  void SetSize(int v) { size_ = v; }

 private:
  int count_ = 0;
  int size_ = 0;
};

// Publishes an inherited property again with another default, narrows an
// inherited one, and adds one of its own.
class THeir : public TBase {
 public:
  explicit THeir(TComponent* owner) : TBase(owner) {}
  static const TClassInfo& StaticClass() {
    // Built on the first call. Asking for TBase's table here completes it before this one refers
    // to it, whichever class is asked first.
    static const TClassInfo info = ClassBuilder<THeir>("THeir", &TBase::StaticClass())
                                       .Property<&THeir::GetCount, &THeir::SetCount>("Count", 5)
                                       .Range("Size", 0, 100)
                                       .Property<&THeir::GetExtra, &THeir::SetExtra>("Extra", 1)
                                       .Build();
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
  int GetExtra() const { return extra_; }
  void SetExtra(int v) { extra_ = v; }

 private:
  int extra_ = 1;
};

// Gives -1 for an unknown property as well as for one without a default. No expected default is
// -1, so either case fails the comparison.
std::int64_t DefaultOf(const PropertyInfo* info) {
  return info != nullptr && info->Default != nullptr ? std::get<std::int64_t>(*info->Default) : -1;
}

// An heir's entry wins over its ancestor's, for the heir alone; every
// property is listed once, in the place its first publisher gave it.
TEST(TypeInfoTest, AnHeirsEntryReplacesItsAncestorsForTheHeirAlone) {
  const TClassInfo& base = TBase::StaticClass();
  const TClassInfo& heir = THeir::StaticClass();
  // The lower-case name must find the entry published as "Count".
  EXPECT_EQ(DefaultOf(heir.FindProperty("count")), 5);
  EXPECT_EQ(DefaultOf(base.FindProperty("Count")), 0);
  EXPECT_EQ(heir.FindProperty("Size")->Max, 100);
  EXPECT_NE(base.FindProperty("Size")->Max, 100);
  EXPECT_EQ(heir.FindProperty("Name"), TComponent::StaticClass().FindProperty("Name"));
  EXPECT_EQ(base.FindProperty("Extra"), nullptr);

  std::vector<std::string> names;
  for (const PropertyInfo* info : heir.AllProperties()) {
    // A replaced TBase entry left in the list would differ in address from what FindProperty
    // returns.
    EXPECT_EQ(info, heir.FindProperty(info->Name)) << info->Name;
    names.emplace_back(info->Name);
  }
  std::vector<std::string> expected;
  for (const PropertyInfo* info : TComponent::StaticClass().AllProperties()) {
    expected.emplace_back(info->Name);
  }
  // Count and Size keep the places TBase gave them; only Extra joins at the end.
  expected.insert(expected.end(), {"Count", "Size", "Extra"});
  EXPECT_EQ(names, expected);
}

}  // namespace
