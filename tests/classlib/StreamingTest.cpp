// Reading form descriptions onto components: property kinds, nested and
// defined properties, collections, binary data, references, handlers and
// the loading states.
#include <gtest/gtest.h>

#include "Classes.h"

namespace {

// Enumeration and set values are read by their names from the description.
DECLARE_ENUM(TShade, shLight, shDark)
using TShades = TSet<TShade>;

// A persistent object reached in the description through dotted names such as Nested.Size.
class TNested : public TPersistent {
  DECLARE_CLASS(TNested, TPersistent)
 public:
  AnsiString Name;
  int Size = 0;
};
BEGIN_PUBLISHED(TNested)
  PUBLISH(Name, &TNested::Name, &TNested::Name)
  PUBLISH(Size, &TNested::Size, &TNested::Size)
END_PUBLISHED

class TEntry : public TCollectionItem {
  DECLARE_CLASS(TEntry, TCollectionItem)
 public:
  WideString Label;
  int Code = 0;
};
BEGIN_PUBLISHED(TEntry)
  PUBLISH(Label, &TEntry::Label, &TEntry::Label)
  PUBLISH(Code, &TEntry::Code, &TEntry::Code)
END_PUBLISHED

class TPart : public TComponent {
  DECLARE_CLASS(TPart, TComponent)
 public:
  // The sub-objects are made here and freed in Destroy. They are published without a setter, so
  // the reader fills these existing objects rather than replacing them.
  void Create(TComponent* owner) override {
    TComponent::Create(owner);
    nested = New<TNested>();
    entries = New<TCollection>(TEntry::StaticClass());
    lines = New<TStringList>();
  }
  void Destroy() override {
    Free(nested);
    Free(entries);
    Free(lines);
    TComponent::Destroy();
  }
  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    // Blob is read through ReadBlob and has no writer; it counts as stored only when blob is not
    // empty.
    filer.DefineBinaryProperty("Blob", MakeEvent<&TPart::ReadBlob>(this), TStreamProc(), !blob.empty());
  }
  void ReadBlob(TStream& s) {
    // The stream holds exactly the decoded bytes, so {00FF10} sizes blob to 3.
    blob.resize(static_cast<std::size_t>(s.Size()));
    s.ReadBuffer(blob.data(), static_cast<std::int32_t>(blob.size()));
  }
  void SetLink(TPart* p) {
    // Starts out true, so a false here shows the link was set outside reading, at fix-up time.
    linkSeenWhileReading = IsReading();
    link = p;
  }
  void SetTitle(const WideString& t) {
    title = t;
    readingWhenTitleSet = IsReading();
    loadingWhenTitleSet = IsLoading();
  }
  // Runs once the whole tree is read and references are fixed; it notes whether link was already
  // set.
  void Loaded() override {
    TComponent::Loaded();
    loadedSawLink = link != nullptr;
    ++loadedCalls;
  }
  TNested* nested = nullptr;
  TCollection* entries = nullptr;
  TStringList* lines = nullptr;
  std::string blob;
  TPart* link = nullptr;
  TComponent* foreign = nullptr;
  WideString title;
  AnsiString ansi;
  TShade shade = shLight;
  TShades shades;
  WideChar mark = 0;
  double ratio = 0;
  bool flag = false;
  TNotifyEvent OnPoke;
  bool readingWhenTitleSet = false, loadingWhenTitleSet = false, linkSeenWhileReading = true, loadedSawLink = false;
  int loadedCalls = 0;
};
BEGIN_PUBLISHED(TPart)
  PUBLISH(Nested, &TPart::nested, nullptr)
  PUBLISH(Entries, &TPart::entries, nullptr)
  PUBLISH(Lines, &TPart::lines, nullptr)
  PUBLISH(Link, &TPart::link, &TPart::SetLink)
  PUBLISH(Foreign, &TPart::foreign, &TPart::foreign)
  PUBLISH(Title, &TPart::title, &TPart::SetTitle)
  PUBLISH(Ansi, &TPart::ansi, &TPart::ansi)
  PUBLISH(Shade, &TPart::shade, &TPart::shade)
  PUBLISH(Shades, &TPart::shades, &TPart::shades)
  PUBLISH(Mark, &TPart::mark, &TPart::mark)
  PUBLISH(Ratio, &TPart::ratio, &TPart::ratio)
  PUBLISH(Flag, &TPart::flag, &TPart::flag)
  PUBLISH(OnPoke, &TPart::OnPoke, &TPart::OnPoke)
END_PUBLISHED

class TRoot : public TComponent {
  DECLARE_CLASS(TRoot, TComponent)
 public:
  TPart* First = nullptr;
  TPart* Second = nullptr;
  TObject* poked = nullptr;
  void PartPoke(TObject* sender) { poked = sender; }
  void WrongSignature(TMessage&) {}
};
// Published fields let the reader assign First and Second by the child's name. The published
// methods let OnPoke = PartPoke resolve, while WrongSignature's type does not match.
BEGIN_PUBLISHED(TRoot)
  PUBLISH_FIELD(TRoot, First)
  PUBLISH_FIELD(TRoot, Second)
  PUBLISH_METHOD(TRoot, PartPoke)
  PUBLISH_METHOD(TRoot, WrongSignature)
END_PUBLISHED

// Another live "form" that references across forms point into.
TRoot* otherForm = nullptr;
// Matches only the one registered form, ignoring case; tests register this for lookups across
// forms.
TComponent* FindOther(const AnsiString& name) {
  return otherForm && SameText(otherForm->Name(), name) ? otherForm : nullptr;
}

// A static object registers TPart and TEntry at start-up so the reader can create them by class
// name.
struct Registered {
  Registered() { RegisterClasses({TPart::StaticClass(), TEntry::StaticClass()}); }
} registered;

// Each call reads into a fresh root that the caller owns; errors from parsing or reading
// propagate.
TOwn<TRoot> Read(const std::string& text) {
  TOwn<TRoot> root = Make<TRoot>(nullptr);
  TOwn<TReader> reader = Make<TReader>();
  reader->ReadRootComponent(root.get(), ParseFormText(text));
  return root;
}

// Apostrophes are doubled inside quotes, #13 joins a character code, -$10 is hexadecimal, <> holds
// collection items, {} holds binary data, and Other.Shared points into another form.
const char* kDescription = R"(object Root1: TRoot
  object First: TPart
    Link = Second
    Title = '中文 ''quoted'''#13'next'
    Ansi = 'plain'
    Shade = shDark
    Shades = [shLight, shDark]
    Mark = 'Ω'
    Ratio = 1.5
    Flag = True
    Tag = -$10
    Nested.Name = 'inner'
    Nested.Size = 12
    Lines.Strings = (
      'one'
      'two')
    Entries = <
      item
        Label = 'a'
        Code = 1
      end
      item
        Label = 'b'
        Code = 2
      end>
    Blob = {00FF10}
    OnPoke = PartPoke
    Foreign = Other.Shared
  end
  object Second: TPart
    Link = First
  end
end
)";

}  // namespace

TEST(Streaming, EveryPropertyKindIsReadInStreamOrder) {
  TOwn<TRoot> other = Make<TRoot>(nullptr);
  other->SetName("Other");
  TPart* shared = New<TPart>(other.get());
  shared->SetName("Shared");
  otherForm = other.get();
  // Other.Shared resolves only through FindOther, which is unregistered again once reading ends.
  RegisterFindGlobalComponentProc(&FindOther);
  TOwn<TRoot> root = Read(kDescription);
  UnregisterFindGlobalComponentProc(&FindOther);
  otherForm = nullptr;

  EXPECT_EQ(root->Name(), "Root1");
  ASSERT_NE(root->First, nullptr);
  ASSERT_NE(root->Second, nullptr);
  TPart* p = root->First;
  // The doubled apostrophes read as single ones, and #13 becomes a carriage return.
  EXPECT_EQ(p->title, L"\x4E2D\x6587 'quoted'\rnext");
  EXPECT_EQ(p->ansi, "plain");
  EXPECT_EQ(p->shade, shDark);
  EXPECT_EQ(p->shades, (TShades{shLight, shDark}));
  EXPECT_EQ(p->mark, L'\x3A9');
  EXPECT_DOUBLE_EQ(p->ratio, 1.5);
  EXPECT_TRUE(p->flag);
  // -$10 reads as -16.
  EXPECT_EQ(p->Tag(), -16);
  EXPECT_EQ(p->nested->Name, "inner");
  EXPECT_EQ(p->nested->Size, 12);
  EXPECT_EQ(p->lines->Text(), "one\r\ntwo\r\n");
  ASSERT_EQ(p->entries->Count(), 2);
  EXPECT_EQ(static_cast<TEntry*>(p->entries->Items(1))->Label, L"b");
  EXPECT_EQ(static_cast<TEntry*>(p->entries->Items(1))->Code, 2);
  EXPECT_EQ(p->blob, std::string("\x00\xFF\x10", 3));
  EXPECT_EQ(p->foreign, shared);
  p->OnPoke(p);
  EXPECT_EQ(root->poked, p);
}

TEST(Streaming, ReferencesAreResolvedAfterReadingAndLoadedRunsOnEveryComponent) {
  TOwn<TRoot> root = Read(kDescription);
  // First names Second before Second exists.
  EXPECT_EQ(root->First->link, root->Second);
  EXPECT_EQ(root->Second->link, root->First);
  EXPECT_FALSE(root->First->linkSeenWhileReading);  // set at fix-up time
  EXPECT_TRUE(root->First->readingWhenTitleSet);
  EXPECT_TRUE(root->First->loadingWhenTitleSet);
  EXPECT_TRUE(root->First->loadedSawLink);
  EXPECT_EQ(root->First->loadedCalls, 1);
  EXPECT_EQ(root->Second->loadedCalls, 1);
  EXPECT_FALSE(root->First->IsLoading());
  EXPECT_FALSE(root->First->IsReading());
  EXPECT_FALSE(root->IsLoading());
}

TEST(Streaming, ASecondRootOfTheSameNameGetsAUniqueName) {
  TOwn<TRoot> first = Read("object Twin: TRoot\nend\n");
  otherForm = first.get();
  RegisterFindGlobalComponentProc(&FindOther);
  // The second read finds a root of the same name through FindOther, so it gets the suffix _1.
  TOwn<TRoot> second = Read("object Twin: TRoot\nend\n");
  UnregisterFindGlobalComponentProc(&FindOther);
  otherForm = nullptr;
  EXPECT_EQ(second->Name(), "Twin_1");
}

TEST(Streaming, BadDescriptionsRaiseErrorsThatNameTheProblem) {
  struct Case {
    const char* text;
    const char* fragment;
  } cases[] = {
      {"object R: TRoot\n object P: TPart\n  Missing = 1\n end\nend\n", "Property Missing does not exist"},
      {"object R: TRoot\n object P: TNoSuchClass\n end\nend\n", "Class TNoSuchClass not found"},
      {"object R: TRoot\n object P: TPart\n  Shade = shPurple\n end\nend\n", "Invalid property value"},
      {"object R: TRoot\n object P: TPart\n  Shade = 7\n end\nend\n", "Invalid property value"},
      {"object R: TRoot\n object P: TPart\n  OnPoke = Nowhere\n end\nend\n", "Method Nowhere not found"},
      {"object R: TRoot\n object P: TPart\n  OnPoke = WrongSignature\n end\nend\n", "incompatible"},
      {"object R: TRoot\n object P: TPart\n  Link = Ghost\n end\nend\n", "Unresolved reference to Ghost"},
      {"object R: TRoot\n object P: TPart\n  Title = 'open\n end\nend\n", "line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Read(c.text);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
}
