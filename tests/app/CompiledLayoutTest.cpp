// The main window read from its compiled layout is the one read from the
// layout's text: every published property of every component, through the
// type tables, and every pixel of the painted window.

#include <gtest/gtest.h>

#include <memory>

#include "app/ufrmMain.h"
#include "app/ufrmMainLayout.h"
#include "components/ComponentClasses.h"
#include "framework/Application.h"
#include "framework/Control.h"
#include "framework/FrameworkScope.h"
#include "framework/GraphicsClasses.h"
#include "framework/LayoutBinary.h"
#include "framework/SpeedButton.h"
#include "framework/StandardClasses.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// The main window as the previewer reads it: from the text.
class TTextMainWindow : public TfrmMain {
 public:
  using TfrmMain::TfrmMain;
  std::string_view StoredLayout() const override { return MainWindowLayout(); }
  std::string_view CompiledLayout() const override { return {}; }
};

std::string NameOf(const TPersistent* object) {
  if (object == nullptr) return "(none)";
  if (const auto* component = dynamic_cast<const TComponent*>(object)) {
    return component->GetName() + ": " + std::string(component->ClassType().Name);
  }
  return "(unnamed " + std::string(object->ClassType().Name) + ")";
}

// Every published property of `a` and `b` (of class `cls`), and those of
// their sub-objects; `where` names the path for the failure message.
void ExpectSameProperties(TPersistent* a, TPersistent* b, const TClassInfo& cls,
                          const std::string& where, int& compared) {
  for (const PropertyInfo* entry : cls.AllProperties()) {
    const PropertyInfo& info = *entry;
    std::string name = where + "." + std::string(info.Name);
    ASSERT_NE(info.Get, nullptr) << name;
    PropertyValue left = info.Get(a);
    PropertyValue right = info.Get(b);
    ASSERT_EQ(left.index(), right.index()) << name;
    ++compared;
    if (const auto* event = std::get_if<TNotifyEvent>(&left)) {
      const auto& other = std::get<TNotifyEvent>(right);
      EXPECT_EQ(static_cast<bool>(*event), static_cast<bool>(other)) << name;
      EXPECT_EQ(event->Name(), other.Name()) << name;
    } else if (const auto* object = std::get_if<TPersistent*>(&left)) {
      TPersistent* other = std::get<TPersistent*>(right);
      if (info.Kind == PropertyKind::Object && *object != nullptr && other != nullptr) {
        ExpectSameProperties(*object, other, info.Class(), name, compared);
      } else {
        EXPECT_EQ(NameOf(*object), NameOf(other)) << name;
      }
    } else if (const auto* number = std::get_if<std::int64_t>(&left)) {
      EXPECT_EQ(*number, std::get<std::int64_t>(right)) << name;
    } else if (const auto* text = std::get_if<std::string>(&left)) {
      EXPECT_EQ(*text, std::get<std::string>(right)) << name;
    } else if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&left)) {
      EXPECT_EQ(*bytes, std::get<std::vector<std::uint8_t>>(right)) << name;
    } else if (const auto* list = std::get_if<std::vector<std::int64_t>>(&left)) {
      EXPECT_EQ(*list, std::get<std::vector<std::int64_t>>(right)) << name;
    }
  }
}

void ExpectSameComponent(TComponent& a, TComponent& b, int& compared) {
  std::string where = NameOf(&a);
  EXPECT_EQ(NameOf(&a), NameOf(&b));
  EXPECT_EQ(NameOf(a.Owner()), NameOf(b.Owner())) << where << " owner";
  auto* controlA = dynamic_cast<TControl*>(&a);
  auto* controlB = dynamic_cast<TControl*>(&b);
  ASSERT_EQ(controlA != nullptr, controlB != nullptr) << where;
  if (controlA != nullptr) {
    EXPECT_EQ(NameOf(controlA->GetParent()), NameOf(controlB->GetParent())) << where << " parent";
  }
  ExpectSameProperties(&a, &b, a.ClassType(), where, compared);
  ASSERT_EQ(a.Components().size(), b.Components().size()) << where;
  for (std::size_t i = 0; i < a.Components().size(); ++i) {
    ExpectSameComponent(*a.Components()[i], *b.Components()[i], compared);
  }
}

class CompiledLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStandardClasses();
    RegisterComponentClasses();
    RegisterMainWindowClasses();
    RegisterMainWindowPictures();
  }

  template <class Form>
  std::unique_ptr<TfrmMain> Read() {
    // Unowned: two forms of one name cannot share an owner.
    std::unique_ptr<TfrmMain> form(new Form(nullptr));
    form->AfterConstruction();
    return form;
  }

  HeadlessPlatform platform_;
  platform::HeadlessBackend& backend_ = platform_.Backend();
  TFrameworkScope framework_{platform_.Services()};
};

TEST_F(CompiledLayoutTest, TheMainWindowIsTheSameFromEitherForm) {
  ASSERT_TRUE(IsBinaryLayout(TfrmMain(nullptr).CompiledLayout()));
  std::unique_ptr<TfrmMain> compiled = Read<TfrmMain>();
  std::unique_ptr<TfrmMain> text = Read<TTextMainWindow>();

  int compared = 0;
  ExpectSameComponent(*compiled, *text, compared);
  // Every published field found its component in both.
  for (const FieldInfo& field : TfrmMain::StaticClass().Fields) {
    TComponent* fromCompiled = compiled->FindComponent(std::string(field.Name));
    ASSERT_NE(fromCompiled, nullptr) << field.Name;
    EXPECT_EQ(NameOf(fromCompiled), NameOf(text->FindComponent(std::string(field.Name))));
  }
  EXPECT_EQ(NameOf(compiled->SpeedButton1), "SpeedButton1: TSpeedButton");
  EXPECT_EQ(NameOf(compiled->ILWinIcons), NameOf(text->ILWinIcons));
  // The comparison reached the sub-objects' pictures and fonts.
  EXPECT_GT(compared, 200);

  compiled->Show();
  text->Show();
  compiled->PaintAll();
  text->PaintAll();
  int differing = 0;
  for (int y = 0; y < compiled->GetHeight(); ++y) {
    for (int x = 0; x < compiled->GetWidth(); ++x) {
      differing += backend_.PixelAt(compiled->WindowHandle(), x, y) !=
                   backend_.PixelAt(text->WindowHandle(), x, y);
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
