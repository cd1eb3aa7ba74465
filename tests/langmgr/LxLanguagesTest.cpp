// The system's locale list and the language items of a storage.
#include <gtest/gtest.h>

#include "LangTestSupport.h"

namespace {

// GetLocaleInfoW counts the terminating null, so n - 1 characters are kept. A result of 0 means
// failure and gives an empty string.
WideString SystemLocaleText(LCID id, LCTYPE type) {
  wchar_t buffer[256];
  const int n = GetLocaleInfoW(id, type, buffer, 256);
  return n > 0 ? WideString(buffer, n - 1) : WideString();
}

// ChangeCounter counts OnChange calls.
struct ChangeCounter : TObject {
  int changes = 0;
  void Changed(TObject*) { ++changes; }
};

}  // namespace

TEST(LxLanguages, TheLocaleListNamesTheSystemsLocalesByIdentifier) {
  TLxLanguages* languages = GlobalLanguages();
  // Every call returns the same list object.
  EXPECT_EQ(GlobalLanguages(), languages);
  struct Case {
    LCID id;
    const wchar_t* abbreviation;
  };
  for (const Case c : {Case{2052, L"CHS"}, Case{1033, L"ENU"}}) {
    const int index = languages->IndexOfID(c.id);
    ASSERT_GE(index, 0) << c.id;
    EXPECT_EQ(languages->AbbreviationOf(index), c.abbreviation);
    // The expected name goes through the ANSI code page and back, so it matches the list's
    // eight-bit name even for characters the code page lacks.
    EXPECT_EQ(languages->NameOf(index), AnsiStringToWide(WideStringToAnsi(SystemLocaleText(c.id, LOCALE_SLANGUAGE))));
    EXPECT_EQ(languages->NameOfID(c.id), languages->NameOf(index));
  }
  EXPECT_EQ(languages->IndexOfID(65535), -1);
  EXPECT_EQ(languages->NameOfID(65535), L"<unknown>");
  // Count is one past the last index, so it throws.
  EXPECT_THROW(languages->NameOf(languages->Count()), EListError);
}

TEST(LxLanguageItem, AnIdentifierNamesTheItemAndZeroClearsWhatItDerived) {
  const TOwn<TLxLanguageCollection> collection = Make<TLxLanguageCollection>(nullptr);
  TLxLanguageItem* item = collection->Add();
  ChangeCounter counter;
  item->OnChange = MakeEvent<&ChangeCounter::Changed>(&counter);

  // One identifier fills the abbreviation, the file name (the abbreviation), the folder name (the
  // identifier in decimal) and the system's name, with a single change event.
  item->SetLanguageID(2052);
  EXPECT_EQ(item->LanguageID(), 2052u);
  EXPECT_EQ(item->Abbreviation(), L"CHS");
  EXPECT_EQ(item->LanguageFileName(), L"CHS");
  EXPECT_EQ(item->LanguageDirName(), L"2052");
  EXPECT_EQ(item->LanguageName(), GlobalLanguages()->NameOfID(2052));
  EXPECT_EQ(counter.changes, 1);

  // The same identifier again changes nothing, even edited texts.
  item->SetLanguageDirName(L"edited");
  item->SetLanguageID(2052);
  EXPECT_EQ(item->LanguageDirName(), L"edited");
  EXPECT_EQ(counter.changes, 1);

  // A file name of its own is kept.
  item->SetLanguageID(1033);
  EXPECT_EQ(item->LanguageFileName(), L"CHS");
  EXPECT_EQ(item->Abbreviation(), L"ENU");
  EXPECT_EQ(item->LanguageDirName(), L"1033");

  item->SetAuthor(L"author");
  // Zero clears every derived text but keeps the author. The counter reaches 3 in all.
  item->SetLanguageID(0);
  EXPECT_EQ(item->LanguageID(), 0u);
  for (const WideString& derived :
       {item->LanguageName(), item->Abbreviation(), item->LanguageFileName(), item->LanguageDirName()})
    EXPECT_EQ(derived, L"");
  EXPECT_EQ(item->Author(), L"author");
  EXPECT_EQ(counter.changes, 3);
}

TEST(LxLanguageItem, AnIdentifierTheSystemDoesNotSupportIsRefusedAndChangesNothing) {
  const TOwn<TLxLanguageCollection> collection = Make<TLxLanguageCollection>(nullptr);
  TLxLanguageItem* item = collection->Add();
  item->SetLanguageID(1033);
  try {
    // An identifier the system does not support throws, names the number in the message, and
    // leaves the item as it was.
    item->SetLanguageID(65535);
    FAIL() << "no exception";
  } catch (const ELanguageStorageError& e) {
    EXPECT_NE(e.Message().find(L"65535"), WideString::npos);
  }
  EXPECT_EQ(item->LanguageID(), 1033u);
  EXPECT_EQ(item->Abbreviation(), L"ENU");
}

TEST(LxLanguageCollection, AssigningCopiesEveryItemWithItsFont) {
  const TOwn<TLxLanguageCollection> source = Make<TLxLanguageCollection>(nullptr);
  TLxLanguageItem* item = source->Add();
  item->SetLanguageID(2052);
  item->SetLanguageName(L"\x4E2D\x6587");
  item->SetAuthor(L"a");
  item->SetAuthorEmail(L"a@example.org");
  item->DefaultFont()->SetName(WideString(L"Arial"));
  source->Add()->SetLanguageID(1033);

  const TOwn<TLxLanguageCollection> copy = Make<TLxLanguageCollection>(nullptr);
  // Assign copies each item's fields, including the file name derived from its identifier.
  copy->Assign(source.get());
  ASSERT_EQ(copy->Count(), 2);
  const TLxLanguageItem* first = copy->Items(0);
  EXPECT_EQ(first->LanguageID(), 2052u);
  EXPECT_EQ(first->LanguageName(), L"\x4E2D\x6587");
  EXPECT_EQ(first->Author(), L"a");
  EXPECT_EQ(first->AuthorEmail(), L"a@example.org");
  EXPECT_EQ(first->LanguageFileName(), L"CHS");
  EXPECT_EQ(first->DefaultFont()->Name(), L"Arial");
  // The font is copied into a separate object with the same name.
  EXPECT_NE(first->DefaultFont(), item->DefaultFont());
  EXPECT_EQ(copy->Items(1)->Abbreviation(), L"ENU");
}
