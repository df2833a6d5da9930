/*
 * Reads component layouts, as text and in compiled form, into probe components and checks what the
 * reader did to them. The probes' setters, font changes and Loaded calls write to one shared log,
 * so a test can compare the order of the reader's steps as well as the final values. The fixture
 * registers the probe classes first, because layouts name their classes as text. A good layout
 * shows the order of building, a table of bad ones shows that a refused layout leaves its root as
 * it was, and random edits look for crashes. The last tests call the parser alone.
 */
#include "framework/LayoutReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/Control.h"
#include "framework/GraphicsClasses.h"
#include "framework/LayoutBinary.h"

namespace {

// Global because the reader creates the child probes itself, which leaves a test no chance to hand
// them a log. Tests that compare it clear it before each read.
std::vector<std::string> gLog;

// A component with one property of every stored kind; each setter logs.
class TProbe : public TComponent {
 public:
  // The font is changed through the pointer from GetFont, past any setter of the probe, so its
  // change event is what puts an entry in the log. Each changed font property makes one entry.
  explicit TProbe(TComponent* owner) : TComponent(owner) {
    font_.OnChange = TNotifyEvent([this](TObject*) { Log("Font"); });
  }
  static const TClassInfo& StaticClass() {
    // Built on the first call and shared from then on. The strings are the names a layout uses;
    // Color also gets a table of identifiers so that a name such as clBtnFace can stand for a
    // number. Font has a getter only, as an object reached by paths like Font.Height.
    static const TClassInfo info =
        ClassBuilder<TProbe>("TProbe", &TComponent::StaticClass())
            .Property<&TProbe::GetCount, &TProbe::SetCount>("Count", 0)
            .Property<&TProbe::GetFlag, &TProbe::SetFlag>("Flag", false)
            .Property<&TProbe::GetAlign, &TProbe::SetAlign>("Align", alNone)
            .Property<&TProbe::GetAnchors, &TProbe::SetAnchors>("Anchors", TAnchors{})
            .Property<&TProbe::GetText, &TProbe::SetText>("Text", std::string())
            .Property<&TProbe::GetColor, &TProbe::SetColor>("Color", clBlack, &ColorIdents())
            .Property<&TProbe::GetOnPing, &TProbe::SetOnPing>("OnPing")
            .Property<&TProbe::GetBuddy, &TProbe::SetBuddy>("Buddy")
            .Property<&TProbe::GetData, &TProbe::SetData>("Data")
            .Property<&TProbe::GetSizes, &TProbe::SetSizes>("Sizes")
            .ObjectProperty<&TProbe::GetFont>("Font")
            .Creatable()
            .Build();
    return info;
  }
  // The virtual way to the class info: through a TComponent pointer it yields the info of the
  // actual class, which is why TProbeRoot overrides it again.
  const TClassInfo& ClassType() const override { return StaticClass(); }

  int GetCount() const { return count_; }
  // The setters store first and log second; the comma keeps both in that order in one statement.
  void SetCount(int v) { count_ = v, Log("Count=" + std::to_string(v)); }
  bool GetFlag() const { return flag_; }
  void SetFlag(bool v) { flag_ = v, Log(std::string("Flag=") + (v ? "1" : "0")); }
  TAlign GetAlign() const { return align_; }
  void SetAlign(TAlign v) { align_ = v, Log("Align=" + std::to_string(v)); }
  TAnchors GetAnchors() const { return anchors_; }
  // Logged as a bit mask, so [akTop, akRight] appears as 2 + 4 = 6.
  void SetAnchors(TAnchors v) { anchors_ = v, Log("Anchors=" + std::to_string(v.Bits())); }
  std::string GetText() const { return text_; }
  void SetText(const std::string& v) { text_ = v, Log("Text=" + v); }
  TColor GetColor() const { return color_; }
  void SetColor(TColor v) { color_ = v, Log("Color=" + std::to_string(v)); }
  TNotifyEvent GetOnPing() const { return onPing_; }
  void SetOnPing(TNotifyEvent v) { onPing_ = v, Log("OnPing=" + v.Name()); }
  TProbe* GetBuddy() const { return buddy_; }
  // Logs the buddy's name, so the buddy must already be named when the reference is set.
  void SetBuddy(TProbe* v) {
    buddy_ = v;
    Log("Buddy=" + (v ? v->GetName() : std::string("nil")));
  }
  std::vector<std::uint8_t> GetData() const { return data_; }
  // Only the size is logged; a test that cares about the bytes has to look at data_.
  void SetData(std::vector<std::uint8_t> v) { data_ = v, Log("Data=" + std::to_string(v.size())); }
  std::vector<int> GetSizes() const { return sizes_; }
  void SetSizes(std::vector<int> v) { sizes_ = v, Log("Sizes=" + std::to_string(v.size())); }
  TFont* GetFont() { return &font_; }

  // Keeps the parent apart from the owner, so a test can tell the two relations from each other.
  void SetParentComponent(TComponent* parent) override { parent_ = parent; }
  void Loaded() override {
    TComponent::Loaded();
    gLog.push_back("Loaded " + GetName());
  }

  TComponent* parent_ = nullptr;
  int count_ = 0;
  bool flag_ = false;
  TAlign align_ = alNone;
  TAnchors anchors_;
  std::string text_;
  TColor color_ = 0;
  TNotifyEvent onPing_;
  TProbe* buddy_ = nullptr;
  std::vector<std::uint8_t> data_;
  std::vector<int> sizes_;
  TFont font_;
  // Overwritten at each entry, so it tells the state at the latest one only. For Second in
  // kGoodLayout that is Buddy, which is set after all components exist.
  bool readingSeen_ = false;

 private:
  // Puts the component's current name in front, so entries read "First.Flag=1" only if the reader
  // names a component before setting its properties.
  void Log(const std::string& entry) {
    gLog.push_back(GetName() + "." + entry);
    readingSeen_ = ComponentState.Contains(csReading);
  }
};

// The root adds what a layout can refer to by name: a method for events and a field for a child.
// The properties come from TProbe through the parent class info.
class TProbeRoot : public TProbe {
 public:
  explicit TProbeRoot(TComponent* owner) : TProbe(owner) {}
  static const TClassInfo& StaticClass() {
    static const TClassInfo info = ClassBuilder<TProbeRoot>("TProbeRoot", &TProbe::StaticClass())
                                       .PublishedMethod<&TProbeRoot::Ping>("Ping")
                                       .PublishedField<&TProbeRoot::First>("First")
                                       .Creatable()
                                       .Build();
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
  // Keeps the senders, so a test can see both that the call arrived and for whom.
  void Ping(TObject* sender) { pings.push_back(sender); }

  // Filled by the reader with the component of the same name; the root owns that component as its
  // Owner, not through this pointer.
  TProbe* First = nullptr;
  std::vector<TObject*> pings;
};

class LayoutReaderTest : public ::testing::Test {
 protected:
  // Runs before every test, so the same two classes are registered repeatedly.
  void SetUp() override {
    RegisterClass(TProbe::StaticClass());
    RegisterClass(TProbeRoot::StaticClass());
    gLog.clear();
  }
  TProbeRoot root{nullptr};
};

// Buddy = Second points forward to a component not yet declared, and Buddy = Main points back to
// the root. The data mixes upper and lower case and breaks across lines, yet makes four bytes: 0A
// 0B FF 00.
const char* const kGoodLayout = R"(object Main: TProbeRoot
  Count = 7
  Text = 'It''s' + #9 + 'x'
  object First: TProbe
    Buddy = Second
    Flag = True
    Align = alClient
    Count = $10
    Anchors = [akTop, akRight]
    Color = clBtnFace
    OnPing = Ping
    Data = {
      0A0b FF
      00}
    Sizes = (228
      23)
    Font.Height = -13
    Font.Style = [fsBold]
    object Second: TProbe
      Count = -3
      Buddy = Main
    end
  end
end
)";

TEST_F(LayoutReaderTest, BuildsTheTreeWithSettersInListedOrder) {
  // From the text and from its compiled form alike.
  for (bool compiled : {false, true}) {
    SCOPED_TRACE(compiled ? "compiled" : "text");
    gLog.clear();
    // A new root for each form, since the first pass leaves its root filled.
    TProbeRoot built(nullptr);
    if (compiled) {
      ReadCompiledComponentLayout(built, WriteBinaryLayout(ParseLayout(kGoodLayout)));
    } else {
      ReadComponentLayout(built, kGoodLayout);
    }
    // Two, although Second is nested in First: nesting sets the parent, while the root owns both.
    ASSERT_EQ(built.ComponentCount(), 2);
    auto* first = static_cast<TProbe*>(built.FindComponent("First"));
    auto* second = static_cast<TProbe*>(built.FindComponent("Second"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(built.GetName(), "Main");
    EXPECT_EQ(built.First, first);
    EXPECT_EQ(first->Owner(), &built);
    EXPECT_EQ(second->Owner(), &built);
    EXPECT_EQ(first->parent_, &built);
    EXPECT_EQ(second->parent_, first);

    // Some of the values worked out: $10 is 16, clBtnFace is $FF00000F = 4278190095, and
    // First.Font comes twice, for Height and for Style. First's Buddy is listed first in the text
    // but logged after Second.Count, as references wait.
    const std::vector<std::string> expected = {
        "Main.Count=7", "Main.Text=It's\tx", "First.Flag=1", "First.Align=5", "First.Count=16",
        "First.Anchors=6", "First.Color=4278190095", "First.OnPing=Ping", "First.Data=4",
        "First.Sizes=2", "First.Font", "First.Font", "Second.Count=-3",
        // References are resolved once every component exists.
        "First.Buddy=Second", "Second.Buddy=Main",
        // Then Loaded, the root first.
        "Loaded Main", "Loaded First", "Loaded Second"};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(first->data_, (std::vector<std::uint8_t>{0x0A, 0x0B, 0xFF, 0x00}));
    EXPECT_EQ(first->sizes_, (std::vector<int>{228, 23}));
    EXPECT_EQ(first->font_.GetHeight(), -13);
    EXPECT_TRUE(first->font_.GetStyle().Contains(fsBold));
  }
}

TEST_F(LayoutReaderTest, SettersRunWhileReadingAndFlagsClearAfterwards) {
  ReadComponentLayout(root, kGoodLayout);
  auto* second = static_cast<TProbe*>(root.FindComponent("Second"));
  // Second's last entry is its Buddy, so this shows that csReading is still set while references
  // are resolved.
  EXPECT_TRUE(second->readingSeen_);
  EXPECT_FALSE(second->ComponentState.Contains(csReading));
  EXPECT_FALSE(second->ComponentState.Contains(csLoading));
  EXPECT_FALSE(root.ComponentState.Contains(csReading));
}

TEST_F(LayoutReaderTest, HandlersCallTheRootsMethodWithTheSender) {
  ReadComponentLayout(root, kGoodLayout);
  auto* first = static_cast<TProbe*>(root.FindComponent("First"));
  // Checked first, because calling an event with no handler would not test the binding.
  ASSERT_TRUE(first->onPing_);
  // Called as the component would call it, with itself as sender; the method that runs is the
  // root's, found by the name Ping.
  first->onPing_(first);
  ASSERT_EQ(root.pings.size(), 1u);
  EXPECT_EQ(root.pings[0], first);
}

TEST_F(LayoutReaderTest, CreatesTheRootFromItsRegisteredClass) {
  TComponent owner(nullptr);
  // No root is passed in: its class comes from the layout's first line, and `owner` becomes its
  // owner, so the test does not delete it.
  TComponent* created = CreateComponentFromLayout(kGoodLayout, &owner);
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->Is<TProbeRoot>());
  EXPECT_EQ(created->Owner(), &owner);
  EXPECT_EQ(created->ComponentCount(), 2);
}

struct BadLayout {
  const char* Label;
  const char* Text;
  // Counted from 1. For something left open it is the line where that began, not where the text
  // ran out.
  int Line;
  const char* Message;  // part of the message
};

const BadLayout kBadLayouts[] = {
    {"empty", "", 1, "empty"},
    {"unterminated object", "object Main: TProbeRoot\n  Count = 1\n", 1, "not terminated"},
    {"unterminated child", "object Main: TProbeRoot\n  object A: TProbe\n    Count = 1\nend\n", 1,
     "not terminated"},
    {"unknown class", "object Main: TProbeRoot\n  object A: TNoSuchThing\n  end\nend\n", 2,
     "unknown class TNoSuchThing"},
    {"wrong root class", "object Main: TProbe\nend\n", 1, "not a TProbeRoot"},
    {"unknown property", "object Main: TProbeRoot\n  Colour = 1\nend\n", 2,
     "unknown property 'Colour'"},
    {"unknown sub-property", "object Main: TProbeRoot\n  Font.Size2 = 1\nend\n", 2,
     "unknown property 'Font.Size2'"},
    {"path through a plain property", "object Main: TProbeRoot\n  Count.X = 1\nend\n", 2,
     "no sub-properties"},
    {"unknown enum value", "object Main: TProbeRoot\n  Align = alMiddle\nend\n", 2,
     "unknown value 'alMiddle'"},
    {"unknown set element", "object Main: TProbeRoot\n  Anchors = [akTop, akUp]\nend\n", 2,
     "unknown set element 'akUp'"},
    {"unknown colour", "object Main: TProbeRoot\n  Color = clPaleMauve\nend\n", 2,
     "unknown value 'clPaleMauve'"},
    {"unknown handler", "object Main: TProbeRoot\n  OnPing = Pong\nend\n", 2,
     "unknown handler 'Pong'"},
    {"unknown reference", "object Main: TProbeRoot\n  Buddy = Nobody\nend\n", 2,
     "unknown component 'Nobody'"},
    {"bad boolean", "object Main: TProbeRoot\n  Flag = Yes\nend\n", 2, "True or False"},
    {"bad number", "object Main: TProbeRoot\n  Count = 12abc\nend\n", 2, "bad number"},
    {"bad hex number", "object Main: TProbeRoot\n  Count = $\nend\n", 2, "bad number"},
    {"number out of range", "object Main: TProbeRoot\n  Count = 99999999999\nend\n", 2,
     "out of range"},
    {"huge number", "object Main: TProbeRoot\n  Count = 999999999999999999999999\nend\n", 2,
     "out of range"},
    {"string for a number", "object Main: TProbeRoot\n  Count = 'seven'\nend\n", 2,
     "expects a number"},
    {"unterminated string", "object Main: TProbeRoot\n  Text = 'abc\nend\n", 2,
     "unterminated string"},
    {"truncated binary", "object Main: TProbeRoot\n  Data = {0A0B0\n}\nend\n", 3,
     "truncated binary data"},
    {"unterminated binary", "object Main: TProbeRoot\n  Data = {0A0B\n 0C\n", 2,
     "unterminated binary data"},
    {"binary running into the next line", "object Main: TProbeRoot\n  Data = {0A0B\nend\n", 3,
     "bad character 'n'"},
    {"bad binary character", "object Main: TProbeRoot\n  Data = {0A0G}\nend\n", 2, "bad character"},
    {"unterminated list", "object Main: TProbeRoot\n  Sizes = (1 2\n", 2, "unterminated list"},
    {"missing value", "object Main: TProbeRoot\n  Count =\nend\n", 2, "missing value"},
    {"duplicate name",
     "object Main: TProbeRoot\n  object A: TProbe\n  end\n  object a: TProbe\n  end\nend\n", 4,
     "duplicate component name a"},
    {"text after end", "object Main: TProbeRoot\nend\nobject X: TProbe\nend\n", 3,
     "unexpected text"},
    {"junk on a line", "object Main: TProbeRoot\n  Count = 1 2\nend\n", 2, "unexpected text"},
};

TEST_F(LayoutReaderTest, RejectsMalformedLayoutsWithLineAndChangesNothing) {
  for (const BadLayout& bad : kBadLayouts) {
    SCOPED_TRACE(bad.Label);
    gLog.clear();
    TProbeRoot fresh(nullptr);
    // A name no layout here uses, so a root renamed before the fault was found would show.
    fresh.SetName("Untouched");
    try {
      ReadComponentLayout(fresh, bad.Text);
      ADD_FAILURE() << "accepted";
    } catch (const ELayoutError& error) {
      EXPECT_EQ(error.Line(), bad.Line) << error.what();
      EXPECT_NE(std::string(error.what()).find(bad.Message), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("line " + std::to_string(bad.Line)),
                std::string::npos);
    }
    EXPECT_EQ(fresh.ComponentCount(), 0);
    EXPECT_EQ(fresh.GetName(), "Untouched");
    // Empty means no setter ran, even for faults that come after good lines: the whole layout is
    // checked before any of it is applied. front() is evaluated only when the check fails, and
    // then the log has an entry.
    EXPECT_TRUE(gLog.empty()) << gLog.front();
    EXPECT_FALSE(fresh.ComponentState.Contains(csReading));
  }
}

// The compiled form keeps the lines: a fault found while checking or
// applying names the same line of the text, with the same message.
TEST_F(LayoutReaderTest, CompiledLayoutsAreRejectedAtTheLinesOfTheirText) {
  int compiled = 0;
  for (const BadLayout& bad : kBadLayouts) {
    std::string bytes;
    try {
      bytes = WriteBinaryLayout(ParseLayout(bad.Text));
    } catch (const ELayoutError&) {
      continue;  // a fault of the text itself: nothing to compile
    }
    SCOPED_TRACE(bad.Label);
    // Counts the cases that reach the compiled reader.
    ++compiled;
    TProbeRoot fresh(nullptr);
    try {
      ReadCompiledComponentLayout(fresh, bytes);
      ADD_FAILURE() << "accepted";
    } catch (const ELayoutError& error) {
      EXPECT_EQ(error.Line(), bad.Line) << error.what();
      EXPECT_NE(std::string(error.what()).find(bad.Message), std::string::npos) << error.what();
    }
    EXPECT_EQ(fresh.ComponentCount(), 0);
  }
  // Without this the test would pass with nothing tested if every case were skipped above.
  EXPECT_GT(compiled, 0);
}

// Mutations of a good layout must either load or be rejected cleanly.
TEST_F(LayoutReaderTest, ArbitraryTextNeverCrashes) {
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(20071215);
  std::string good = kGoodLayout;
  // Mostly characters that mean something in a layout, so that edits often get past the first
  // checks, plus two bytes that do not belong in one.
  const std::string alphabet =
      "object end:=[](){}'#$+-,.\n \tTProbeRootFirst0123456789AaZz\x01\xff";
  for (int round = 0; round < 3000; ++round) {
    std::string text = good;
    int edits = 1 + static_cast<int>(random() % 6);
    // An erase can leave the text empty, and random() % 0 is undefined, so the edits stop there.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          // Removes one to eight characters; erase stops at the end of the text if fewer are left.
          text.erase(at, 1 + random() % 8);
          break;
        case 1:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        default:
          text[at] = alphabet[random() % alphabet.size()];
          break;
      }
    }
    TProbeRoot target(nullptr);
    // Both outcomes are fine here, as an edit inside a string, say, leaves a valid layout. An
    // exception of another type would fail the test.
    try {
      ReadComponentLayout(target, text);
    } catch (const ELayoutError&) {
    }
  }
  // Plain noise, too.
  for (int round = 0; round < 500; ++round) {
    // Lengths run from 0 to 199, so an empty text can come up as well.
    std::string text(random() % 200, '\0');
    for (char& c : text) c = static_cast<char>(random() % 256);
    TProbeRoot target(nullptr);
    // Stricter than the loop above: random bytes are not expected to form a layout, so each round
    // must throw.
    EXPECT_THROW(ReadComponentLayout(target, text), ELayoutError);
  }
}

TEST(LayoutParserTest, DeepNestingIsRejectedNotOverflowed) {
  std::string text;
  // Each line opens an object inside the one before, 10000 levels deep.
  for (int i = 0; i < 10000; ++i) text += "object A" + std::to_string(i) + ": TProbe\n";
  EXPECT_THROW(ParseLayout(text), ELayoutError);
}

TEST(LayoutParserTest, BinaryDataReadsPairsAcrossSpacesAndLines) {
  struct Case {
    const char* Data;
    std::vector<std::uint8_t> Bytes;
  };
  const Case cases[] = {
      {"{}", {}},
      {"{0A0b}", {0x0A, 0x0B}},
      {"{\n    00FF\n    7f80\n  }", {0x00, 0xFF, 0x7F, 0x80}},
      // A pair may be split by spaces or a line break; it still makes one byte.
      {"{0 A 0\n B C3}", {0x0A, 0x0B, 0xC3}},
      {"{1\t2\r\n34}", {0x12, 0x34}},
  };
  for (const Case& c : cases) {
    LayoutObject root = ParseLayout(std::string("object Main: TProbeRoot\n  Data = ") + c.Data +
                                    "\n  Tag = 7\nend\n");
    // Stops the test here on a wrong count, since both properties are indexed below.
    ASSERT_EQ(root.Properties.size(), 2u) << c.Data;
    EXPECT_EQ(root.Properties[0].Value.Bytes, c.Bytes) << c.Data;
    // Lines inside the data are counted for what follows.
    EXPECT_EQ(root.Properties[1].Line,
              3 + static_cast<int>(std::count(c.Data, c.Data + std::strlen(c.Data), '\n')))
        << c.Data;
  }
}

}  // namespace
