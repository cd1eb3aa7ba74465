// Companion values of wide properties and wide lists read from form
// descriptions onto a component that defines them.
#include <gtest/gtest.h>

#include <vector>

#include "UcClasses.h"
#include "UcPropertyFilers.h"
#include "Utf7.h"

namespace {

class TWideHolder : public TComponent {
  DECLARE_CLASS(TWideHolder, TComponent)
 public:
  // Creates both lists; the reference in the loop is what lets the assignment fill the array.
  void Create(TComponent* owner) override {
    TComponent::Create(owner);
    for (TUcStringList*& list : lists) list = New<TUcStringList>();
  }
  void Destroy() override {
    for (TUcStringList*& list : lists) FreeAndNil(list);
    TComponent::Destroy();
  }
  // The inherited properties first, then the companion entries for the wide ones.
  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    DefineWideProperties(filer, this);
  }
  TUcStringList* Filled() const { return lists[0]; }
  TUcStringList* Empty() const { return lists[1]; }

  WideString Caption;
  WideChar Mark = L'-';
  AnsiString Plain;
  // Index 0 backs Filled and index 1 Empty; both are published read-only.
  TUcStringList* lists[2] = {};
};
BEGIN_PUBLISHED(TWideHolder)
  PUBLISH(Caption, &TWideHolder::Caption, &TWideHolder::Caption)
  PUBLISH(Mark, &TWideHolder::Mark, &TWideHolder::Mark)
  PUBLISH(Plain, &TWideHolder::Plain, &TWideHolder::Plain)
  PUBLISH(Filled, &TWideHolder::Filled, nullptr)
  PUBLISH(Empty, &TWideHolder::Empty, nullptr)
END_PUBLISHED

TOwn<TWideHolder> Read(const std::string& properties) {
  // The property lines are wrapped in an object block and read onto the holder as its root.
  TOwn<TWideHolder> holder = Make<TWideHolder>(nullptr);
  const TOwn<TReader> reader = Make<TReader>();
  reader->ReadRootComponent(holder.get(), ParseFormText("object Holder: TWideHolder\n" + properties + "end\n"));
  return holder;
}

std::vector<std::wstring> Items(const TWideStrings& list) {
  std::vector<std::wstring> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
  return items;
}

}  // namespace

TEST(UcPropertyFilersTest, WideStringCompanionsAreReadAndDropped) {
  // CaptionW and Caption_UTF7 are accepted, but the value comes from Caption alone; even text that
  // is not UTF-7 is not decoded.
  const auto holder = Read(
      "  Caption = '\xE4\xB8\xAD\xE6\x96\x87'\n"
      "  CaptionW = 'other'\n"
      "  Caption_UTF7 = 'not UTF-7 \xC3\xA9'\n");
  EXPECT_EQ(holder->Caption, L"\x4E2D\x6587");
}

TEST(UcPropertyFilersTest, WideCharCompanionsSetTheCharacter) {
  struct Case {
    std::string line;
    WideChar mark;
  };
  // MarkW takes its single character and '' gives zero; Mark_UTF7 takes the first character of the
  // decoded two-character text.
  const Case cases[] = {
      {"MarkW = '\xE6\x96\x87'", L'\x6587'},
      {"MarkW = 'a'", L'a'},
      {"MarkW = ''", L'\0'},
      {"Mark_UTF7 = '" + WideToUTF7(L"\x6587x") + "'", L'\x6587'},
      {"Mark_UTF7 = ''", L'\0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Read("  " + c.line + "\n")->Mark, c.mark) << c.line;

  // More than one character, a number, or a list is refused with the same message.
  for (const char* bad : {"MarkW = 'ab'", "MarkW = 5", "MarkW = ('a')"}) {
    try {
      Read(std::string("  ") + bad + "\n");
      ADD_FAILURE() << bad;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), L"Invalid property value") << bad;
    }
  }
  EXPECT_THROW(Read("  Mark_UTF7 = '+'\n"), EReadError);  // invalid UTF-7
}

TEST(UcPropertyFilersTest, OnlyWidePropertiesGetCompanions) {
  // Plain is an AnsiString and Name is not among the wide properties, and only the W and _UTF7
  // suffixes are defined, so each line names a property that does not exist.
  for (const char* line : {"PlainW = 'x'", "Plain_UTF7 = 'x'", "NameW = 'x'", "CaptionX = 'x'"}) {
    try {
      Read(std::string("  ") + line + "\n");
      ADD_FAILURE() << line;
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find(L"does not exist"), std::wstring::npos) << line;
    }
  }
}

TEST(UcPropertyFilersTest, WideListsReadTheirLegacyValues) {
  // Filled already has Strings, so its WideStringsW and _UTF7 values change nothing; Empty has no
  // Strings line, so its WideStringsW fills it.
  const auto holder = Read(
      "  Filled.Strings = ('a' '\xE4\xB8\xAD')\n"
      "  Filled.WideStringsW = ('dropped')\n"
      "  Filled.WideStrings_UTF7 = ('+ThY-')\n"
      "  Empty.WideStringsW = ('\xE6\x96\x87' 'b')\n");
  EXPECT_EQ(Items(*holder->Filled()), (std::vector<std::wstring>{L"a", L"\x4E2D"}));
  EXPECT_EQ(Items(*holder->Empty()), (std::vector<std::wstring>{L"\x6587", L"b"}));

  struct Case {
    std::string value;
    std::vector<std::wstring> items;
  };
  // One string splits at CR LF and at a lone CR; a list gives its items; "()" gives none. Each
  // replaces the "old" item.
  const Case cases[] = {
      {"'one'#13#10'two'#13'three'", {L"one", L"two", L"three"}},
      {"('x' '\xE4\xB8\xAD')", {L"x", L"\x4E2D"}},
      {"()", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Items(*Read("  Filled.Strings = ('old')\n  Filled.WideStrings = " + c.value + "\n")->Filled()), c.items)
        << c.value;
  EXPECT_THROW(Read("  Filled.WideStrings = 5\n"), EReadError);
  // A _UTF7 value on its own leaves the list empty.
  EXPECT_TRUE(Read("  Empty.WideStrings_UTF7 = ('+ThY-')\n")->Empty()->Count() == 0);
}
