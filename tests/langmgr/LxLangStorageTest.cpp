// The language storage: language files in every encoding, selecting a
// language, the folder scan, saving, the iterator and the table sizes.
#include <gtest/gtest.h>

#include <memory>

#include "LangTestSupport.h"

namespace {

using TStoragePtr = TOwn<TLxHashLangFileStorage>;

// A storage of Chinese (0) and English (1) whose files are in Dir.
TStoragePtr MakeStorage(const TempDir& dir) {
  // MakeStorage has no owner, so the returned owning pointer alone frees it. The folder is set
  // before any language is added, so nothing is loaded until a test calls SelectLanguage.
  TStoragePtr storage = Make<TLxHashLangFileStorage>(nullptr);
  UseLanguageFolder(storage.get(), dir);
  // The order of adding fixes the indexes the tests select by: index 0 is 2052, whose file is
  // CHS.txt, and index 1 is 1033, whose file is ENU.txt.
  storage->Languages()->Add()->SetLanguageID(2052);
  storage->Languages()->Add()->SetLanguageID(1033);
  return storage;
}

// A present key with an empty value returns an empty string. An absent key returns the "<missing>"
// marker instead, so the two cases can be told apart, as the empty-key check needs.
WideString TextOf(TLxCustomLangStorage& storage, const WideString& key) {
  WideString value;
  return storage.GetString(key, value) ? value : L"<missing>";
}

// LanguageEvents records every index the storage reports, in call order. The allow flag is what
// the Changing handler hands back, so a test can turn refusal on and off between calls.
struct LanguageEvents : TObject {
  std::vector<Integer> changed;
  std::vector<Integer> asked;
  bool allow = true;
  void Changed(TObject*, Integer index) { changed.push_back(index); }
  void Changing(TObject*, Integer index, bool& allowChange) {
    asked.push_back(index);
    allowChange = allow;
  }
  void Attach(TLxCustomLangStorage& storage) {
    // Attach replaces both handlers the storage had. The storage then calls into this object for
    // every later language switch.
    storage.OnLanguageChanged = MakeEvent<&LanguageEvents::Changed>(this);
    storage.OnLanguageChanging = MakeEvent<&LanguageEvents::Changing>(this);
  }
};

// Adds languages the way the file storage itself does: each language is
// selected and its header read through the storage's lookups.
class TFileLangStorage : public TLxHashLangFileStorage {
  DECLARE_CLASS(TFileLangStorage, TLxHashLangFileStorage)
 public:
  // The qualified call names TLxCustomLangFileStorage's implementation, so the test runs that one
  // however TLxHashLangFileStorage handles adding.
  void AddLanguageFromFile(const WideString& fileName) override {
    TLxCustomLangFileStorage::AddLanguageFromFile(fileName);
  }
};
IMPLEMENT_CLASS(TFileLangStorage)

template <class F> WideString MessageOf(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return L"no exception";
}

}  // namespace

TEST(LxLangStorage, LanguageFilesInEveryEncodingReadByTheSameRules) {
  // The entries cover break tags in both cases, spaces around key and value, a repeated key, a
  // value holding '=', a Latin accented letter and a line without '='. Every case writes the same
  // list, so each encoding must give the same table.
  const std::vector<WideString> entries{
      L"Greeting=Hello<br>wide<BR>world",
      L" spaced key = spaced value ",
      L"dup=first",
      L"dup=second",
      L"a=b=c",
      L"Accent=caf\xE9",
      L"a line without separator",
  };
  const struct {
    TTextEncoding encoding;
    const char* name;
  } cases[] = {{TTextEncoding::Utf16LE, "UTF-16LE"},
               {TTextEncoding::Utf16BE, "UTF-16BE"},
               {TTextEncoding::Utf8, "UTF-8"},
               {TTextEncoding::Ansi, "8-bit"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    // Each case works on its own copy, because the Chinese line is appended only for some
    // encodings.
    std::vector<WideString> lines = entries;
    // Only the Unicode encodings can hold Chinese.
    if (c.encoding != TTextEncoding::Ansi) lines.push_back(L"Chinese=\x4E2D\x6587");
    WriteLangFile(dir.File(L"ENU.txt"), 1033, L"English", lines, c.encoding);
    const TStoragePtr storage = MakeStorage(dir);
    storage->SelectLanguage(1);
    // Both "<br>" and "<BR>" become CR LF when read.
    EXPECT_EQ(TextOf(*storage, L"Greeting"), L"Hello\r\nwide\r\nworld");
    // Spaces on both sides of the separator belong to the key and the value; nothing is trimmed.
    EXPECT_EQ(TextOf(*storage, L" spaced key "), L" spaced value ");
    // The later duplicate replaces the earlier one.
    EXPECT_EQ(TextOf(*storage, L"dup"), L"second");
    // Only the first '=' separates key and value, so "a=b=c" stores "b=c" under "a".
    EXPECT_EQ(TextOf(*storage, L"a"), L"b=c");
    EXPECT_EQ(TextOf(*storage, L"Accent"), L"caf\xE9");
    // The empty key is in the table with an empty value, and it is one of the counted entries.
    EXPECT_EQ(TextOf(*storage, L""), L"");
    // Header lines are ordinary entries, readable by their '!' keys.
    EXPECT_EQ(TextOf(*storage, L"!LanguageName"), L"English");
    // Lookups are case-sensitive, so "greeting" does not find "Greeting".
    EXPECT_EQ(TextOf(*storage, L"greeting"), L"<missing>");
    // The duplicate counts once, so 5 header keys + 5 keys + the empty key = 11. The Chinese line
    // adds the twelfth.
    if (c.encoding != TTextEncoding::Ansi) {
      EXPECT_EQ(TextOf(*storage, L"Chinese"), L"\x4E2D\x6587");
    }
    // Five header keys, five distinct keys and the empty key.
    EXPECT_EQ(storage->Table()->Count(), c.encoding == TTextEncoding::Ansi ? 11 : 12);
  }
}

TEST(LxLangStorage, SelectingALanguageLoadsItsFileAndDefaultFontOnlyWhenTheFileCanBeRead) {
  const TempDir dir;
  const TStoragePtr storage = MakeStorage(dir);
  LanguageEvents events;
  events.Attach(*storage);
  // The font is captured before any file is read. The last check can then show that Arial came
  // from the file and was not already the default.
  const WideString guiFont = storage->DefaultFont()->Name();

  // No "CHS.txt": the index is kept, nothing else happens.
  storage->SelectLanguage(0);
  EXPECT_EQ(storage->CurrentLanguageIndex(), 0);
  EXPECT_EQ(storage->CurrentLanguage(), storage->Languages()->Items(0));
  EXPECT_FALSE(storage->LanguageLoaded());
  EXPECT_TRUE(events.changed.empty());
  // Nothing was loaded, so even header keys are absent.
  EXPECT_EQ(TextOf(*storage, L"!LanguageID"), L"<missing>");

  // The header's font text is applied to the storage's DefaultFont when the file loads: name
  // Arial, size 10, "B" bold.
  WriteLangFile(dir.File(L"ENU.txt"), 1033, L"English", {L"key=one"}, TTextEncoding::Utf8,
                L"Arial,10,B,0,clRed,ANSI_CHARSET");
  storage->SelectLanguage(1);
  // Changed fires only for the load that read a file. Asked also recorded the first selection.
  EXPECT_EQ(events.changed, (std::vector<Integer>{1}));
  EXPECT_TRUE(storage->LanguageLoaded());
  EXPECT_EQ(storage->DefaultFont()->Name(), L"Arial");
  EXPECT_EQ(storage->DefaultFont()->Size(), 10);
  EXPECT_EQ(storage->DefaultFont()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(TextOf(*storage, L"key"), L"one");

  // The current index again: no reload, no event.
  WriteLangFile(dir.File(L"ENU.txt"), 1033, L"English", {L"key=two"});
  storage->SelectLanguage(1);
  EXPECT_EQ(TextOf(*storage, L"key"), L"one");
  // Reselecting the current index does not even ask the Changing handler.
  EXPECT_EQ(events.asked, (std::vector<Integer>{0, 1}));

  // A refusing handler keeps the index and the table.
  events.allow = false;
  storage->SelectLanguage(0);
  EXPECT_EQ(storage->CurrentLanguageIndex(), 1);
  EXPECT_EQ(TextOf(*storage, L"key"), L"one");

  // Indexes outside the languages are not asked about.
  events.allow = true;
  // With two languages, 2 and -1 are out of range. Neither call asks or moves the index; the 0 in
  // asked comes from the refused call.
  storage->SelectLanguage(2);
  storage->SelectLanguage(-1);
  EXPECT_EQ(events.asked, (std::vector<Integer>{0, 1, 0}));
  EXPECT_EQ(storage->CurrentLanguageIndex(), 1);

  // Back to the missing file: the table is empty, the font stays.
  storage->SelectLanguage(0);
  // The switch went through, so the table was replaced by an empty one.
  EXPECT_EQ(TextOf(*storage, L"key"), L"<missing>");
  // The default font is only set from a file that was read, so Arial stays.
  EXPECT_EQ(storage->DefaultFont()->Name(), L"Arial");
  EXPECT_NE(guiFont, L"Arial");
}

TEST(LxLangStorage, TheFolderScanTakesFilesWithAFullValidHeaderOnly) {
  const TempDir dir;
  WriteLangFile(dir.File(L"CHS.txt"), 2052, L"\x4E2D\x6587(\x4E2D\x56FD)", {L"x=1"}, TTextEncoding::Utf8);
  WriteLangFile(dir.File(L"ENU.txt"), 1033, L"English (United States)", {}, TTextEncoding::Utf16LE,
                L"Arial,10,,0,clWindowText,ANSI_CHARSET");
  // Short.txt stops after the author line.
  WriteTextFile(dir.File(L"Short.txt"), {L"!LanguageID=2052", L"!LanguageName=Short", L"!TranslationAuthor=a"},
                TTextEncoding::Utf16LE);
  // 65535 is an identifier the system does not support; the item tests show it refused.
  WriteLangFile(dir.File(L"Unknown.txt"), 65535, L"Unknown", {});
  WriteTextFile(dir.File(L"NotANumber.txt"),
                {L"!LanguageID=abc", L"!LanguageName=x", L"!TranslationAuthor=a", L"!TranslationAuthorEmail=e",
                 L"!TranslationDefaultFont="},
                TTextEncoding::Utf8);
  // Comment.txt opens with a line starting with ';' and has no default font line.
  WriteTextFile(dir.File(L"Comment.txt"),
                {L";!LanguageID=1033", L"!LanguageID=1033", L"!LanguageName=x", L"!TranslationAuthor=a",
                 L"!TranslationAuthorEmail=e"},
                TTextEncoding::Utf8);
  // Lower.txt spells the identifier key in lower case.
  WriteTextFile(dir.File(L"Lower.txt"),
                {L"!languageid=1033", L"!LanguageName=x", L"!TranslationAuthor=a", L"!TranslationAuthorEmail=e",
                 L"!TranslationDefaultFont="},
                TTextEncoding::Utf8);
  // English.ini has a full header but not the .txt extension.
  WriteLangFile(dir.File(L"English.ini"), 1033, L"not a .txt file", {});
  // Entries that cannot be read are passed over: a language file held
  // without sharing, a folder so named.
  WriteLangFile(dir.File(L"Held.txt"), 1033, L"Held", {});
  // Share mode 0 makes every other open of Held.txt fail while this handle lives. The handle is
  // closed by CloseHandle when the test ends, after the scan.
  const std::unique_ptr<void, decltype(&CloseHandle)> held(
      CreateFileW(dir.File(L"Held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), &CloseHandle);
  ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CreateDirectoryW(dir.File(L"Folder.txt").c_str(), nullptr));

  // This storage starts with no languages, so the scan alone fills the list.
  const TStoragePtr storage = Make<TLxHashLangFileStorage>(nullptr);
  storage->SetLanguagePath(dir.Path());  // scans, since AutoDetect is on
  // Only CHS.txt and ENU.txt of all the files written are taken.
  ASSERT_EQ(storage->LanguageCount(), 2);
  // The scan adds languages but selects none.
  EXPECT_EQ(storage->CurrentLanguageIndex(), -1);
  const TLxLanguageItem* chs = storage->Languages()->Items(0);
  const TLxLanguageItem* enu = storage->Languages()->Items(1);
  // The scan order is not relied on; the two items are swapped when needed.
  if (chs->LanguageID() != 2052) std::swap(chs, enu);
  EXPECT_EQ(chs->LanguageID(), 2052u);
  // The file name is the base name without ".txt".
  EXPECT_EQ(chs->LanguageFileName(), L"CHS");
  EXPECT_EQ(chs->LanguageName(), L"\x4E2D\x6587(\x4E2D\x56FD)");
  // The author, email and Tahoma font are the values WriteLangFile writes by default, as the saved
  // file in the save test shows.
  EXPECT_EQ(chs->Author(), L"Test team");
  EXPECT_EQ(chs->AuthorEmail(), L"test@example.org");
  EXPECT_EQ(chs->Abbreviation(), L"CHS");
  EXPECT_EQ(chs->DefaultFont()->Name(), L"Tahoma");
  EXPECT_EQ(enu->LanguageID(), 1033u);
  EXPECT_EQ(enu->LanguageFileName(), L"ENU");
  EXPECT_EQ(enu->DefaultFont()->Name(), L"Arial");
  // The charset name in the font text is turned into its constant.
  EXPECT_EQ(enu->DefaultFont()->Charset(), ANSI_CHARSET);
}

TEST(LxLangStorage, TheLanguageIDIsTheSelectedFilesDecimalValue) {
  const TempDir dir;
  const TStoragePtr storage = MakeStorage(dir);
  // With no table, the identifier reads 0.
  EXPECT_EQ(storage->ReadLanguageID(), 0u);  // nothing loaded
  WriteLangFile(dir.File(L"ENU.txt"), 1033, L"English", {});
  // CHS.txt holds only a non-decimal identifier, yet selecting it still loads it as a table.
  WriteTextFile(dir.File(L"CHS.txt"), {L"!LanguageID=abc"}, TTextEncoding::Utf8);
  storage->SelectLanguage(1);
  EXPECT_EQ(storage->ReadLanguageID(), 1033u);
  storage->SelectLanguage(0);
  // "abc" is not decimal, so the identifier reads 0 again.
  EXPECT_EQ(storage->ReadLanguageID(), 0u);
}

TEST(LxLangStorage, TheFileStoragesOwnAddingSelectsEachLanguageAndReadsItsHeaderByKey) {
  const TempDir dir;
  // The "<br>" in the name shows that the header is read through the storage's lookups, which turn
  // break tags into CR LF.
  WriteLangFile(dir.File(L"ENU.txt"), 1033, L"English<br>(United States)", {L"key=en"}, TTextEncoding::Utf8,
                L"Arial,10,,0,clWindowText,ANSI_CHARSET");
  WriteLangFile(dir.File(L"CHS.txt"), 2052, L"Chinese", {L"key=zh"});
  WriteLangFile(dir.File(L"Unknown.txt"), 65535, L"Unknown", {});
  WriteTextFile(dir.File(L"NotANumber.txt"),
                {L"!LanguageID=abc", L"!LanguageName=x", L"!TranslationAuthor=a", L"!TranslationAuthorEmail=e",
                 L"!TranslationDefaultFont="},
                TTextEncoding::Utf8);

  const TOwn<TFileLangStorage> storage = Make<TFileLangStorage>(nullptr);
  storage->SetLanguagePath(dir.Path());  // scans
  // Unknown.txt and NotANumber.txt are left out, as in the plain scan.
  ASSERT_EQ(storage->LanguageCount(), 2);
  const TLxLanguageItem* english = storage->Languages()->Items(0);
  if (english->LanguageID() != 1033) english = storage->Languages()->Items(1);
  EXPECT_EQ(english->LanguageFileName(), L"ENU");
  EXPECT_EQ(english->LanguageName(), L"English\r\n(United States)");  // read as a stored text
  EXPECT_EQ(english->Author(), L"Test team");
  EXPECT_EQ(english->AuthorEmail(), L"test@example.org");
  EXPECT_EQ(english->DefaultFont()->Name(), L"Arial");

  // An added language stays selected; one that is not added leaves no
  // selection, whatever was selected before.
  LanguageEvents events;
  events.Attach(*storage);
  // Adding ENU.txt a second time makes a third item; no duplicate check stops it.
  storage->AddLanguageFromFile(dir.File(L"ENU.txt"));
  EXPECT_EQ(storage->LanguageCount(), 3);
  EXPECT_EQ(storage->CurrentLanguageIndex(), 2);
  EXPECT_EQ(events.changed, std::vector<Integer>{2});
  EXPECT_EQ(TextOf(*storage, L"key"), L"en");
  // Missing.txt does not exist at all. Each file is rejected, and the earlier selection of 1 is
  // gone afterwards.
  for (const wchar_t* file : {L"Unknown.txt", L"NotANumber.txt", L"Missing.txt"}) {
    SCOPED_TRACE(UTF8Encode(file));
    storage->SelectLanguage(1);
    storage->AddLanguageFromFile(dir.File(file));
    EXPECT_EQ(storage->LanguageCount(), 3);
    EXPECT_EQ(storage->CurrentLanguageIndex(), -1);
  }
  // A refused selection adds nothing, not even the header of the
  // language still loaded.
  storage->SelectLanguage(1);
  events.allow = false;
  storage->AddLanguageFromFile(dir.File(L"CHS.txt"));
  EXPECT_EQ(storage->LanguageCount(), 3);
  EXPECT_EQ(storage->CurrentLanguageIndex(), -1);

  // In folder mode the language is read from its own folder.
  CreateDirectoryW(dir.File(L"1033").c_str(), nullptr);
  WriteLangFile(dir.File(L"1033\\app.txt"), 1033, L"English", {L"key=folder"});
  events.allow = true;
  storage->SetFileName(L"app");
  storage->SetStorageMode(smByDirectory);
  ASSERT_EQ(storage->LanguageCount(), 1);
  EXPECT_EQ(storage->Languages()->Items(0)->LanguageID(), 1033u);
  // No SelectLanguage call is made here, yet the language found by the rescan is already selected
  // and loaded.
  EXPECT_EQ(storage->GetCurrentFileName(), L"1033\\app.txt");
  EXPECT_EQ(TextOf(*storage, L"key"), L"folder");
}

TEST(LxLangStorage, InFolderModeEachLanguageIsAFolderHoldingTheNamedFile) {
  const TempDir dir;
  CreateDirectoryW(dir.File(L"2052").c_str(), nullptr);
  CreateDirectoryW(dir.File(L"1033").c_str(), nullptr);
  // The "empty" folder lacks app.txt, and 1033\other.txt is not the named file. Neither adds a
  // language.
  CreateDirectoryW(dir.File(L"empty").c_str(), nullptr);
  WriteLangFile(dir.File(L"2052\\app.txt"), 2052, L"Chinese", {L"key=\x4E2D"});
  WriteLangFile(dir.File(L"1033\\app.txt"), 1033, L"English", {L"key=en"});
  WriteLangFile(dir.File(L"1033\\other.txt"), 1033, L"Other", {});

  const TStoragePtr storage = Make<TLxHashLangFileStorage>(nullptr);
  UseLanguageFolder(storage.get(), dir);
  storage->SetFileName(L"app");
  // Changing the mode rescans by itself; no path call is made after it.
  storage->SetStorageMode(smByDirectory);
  ASSERT_EQ(storage->LanguageCount(), 2);
  const Integer english = storage->Languages()->Items(0)->LanguageID() == 1033 ? 0 : 1;
  storage->SelectLanguage(english);
  // The current file name is relative: folder name, then the set name with ".txt" added.
  EXPECT_EQ(storage->GetCurrentFileName(), L"1033\\app.txt");
  EXPECT_EQ(TextOf(*storage, L"key"), L"en");
  // A name that already has an extension is used as given. The current file name follows at once,
  // without reselecting.
  storage->SetFileName(L"app.lang");
  EXPECT_EQ(storage->GetCurrentFileName(), L"1033\\app.lang");
}

TEST(LxLangStorage, StoredTextsAreSavedSortedInTheSystemCodePageWithBreakTags) {
  const TempDir dir;
  // The keys are written out of order, so the sorted save below shows the reordering.
  WriteLangFile(dir.File(L"ENU.txt"), 1033, L"English", {L"zeta=last", L"Alpha=first"});
  const TStoragePtr storage = MakeStorage(dir);
  storage->SelectLanguage(1);
  storage->SetString(L"beta", L"line one\r\nline two");
  // SetString replaces the value loaded from the file.
  storage->SetString(L"zeta", L"replaced");
  EXPECT_EQ(TextOf(*storage, L"beta"), L"line one\r\nline two");

  const TOwn<TUcStringList> keys = Make<TUcStringList>();
  storage->ListKeys(keys.get());
  // Header keys starting with '!' come before "Alpha", "beta" and "zeta" in the list.
  EXPECT_EQ(keys->Text(), L"!LanguageID\r\n!LanguageName\r\n!TranslationAuthor\r\n!TranslationAuthorEmail\r\n"
                          L"!TranslationDefaultFont\r\nAlpha\r\nbeta\r\nzeta\r\n");

  // The saved bytes are eight-bit text without a byte-order mark. The header comes first and the
  // rest is sorted; CR LF inside a value is written as "<BR>".
  storage->SaveCurrentFile();
  EXPECT_EQ(ReadFileBytes(dir.File(L"ENU.txt")),
            "!LanguageID=1033\r\n!LanguageName=English\r\n!TranslationAuthor=Test team\r\n"
            "!TranslationAuthorEmail=test@example.org\r\n"
            "!TranslationDefaultFont=Tahoma,8,,0,clWindowText,DEFAULT_CHARSET\r\n"
            "Alpha=first\r\nbeta=line one<BR>line two\r\nzeta=replaced\r\n");

  // The table is emptied and saved, so the file ends up with zero bytes, not even a header.
  storage->ResetAndSave();
  EXPECT_EQ(ReadFileBytes(dir.File(L"ENU.txt")), "");
}

TEST(LxLangStorage, SavingWhereNoFolderCanBeMadeFails) {
  const TempDir dir;
  // A file named "blocker" means no folder "blocker\sub" can be made under it.
  WriteFileBytes(dir.File(L"blocker"), "a file, not a folder");
  const TStoragePtr storage = Make<TLxHashLangFileStorage>(nullptr);
  // AutoDetect off keeps SetLanguagePath from scanning the unusable path.
  storage->SetAutoDetect(false);
  storage->SetLanguagePath(dir.File(L"blocker\\sub"));
  storage->Languages()->Add()->SetLanguageID(1033);
  storage->SelectLanguage(0);  // no file there: an empty table
  // The message names the path that could not be made.
  const WideString message = MessageOf([&] { storage->SaveCurrentFile(); });
  EXPECT_NE(message.find(L"blocker"), WideString::npos) << UTF8Encode(message);
  // The second save fails again, with ELanguageStorageError.
  EXPECT_THROW(storage->SaveCurrentFile(), ELanguageStorageError);
}

TEST(LxLangStorage, TheIteratorWalksTheEntriesOfAPrefix) {
  const TempDir dir;
  WriteLangFile(dir.File(L"ENU.txt"), 1033, L"English", {L"TfrmA.x=1", L"TfrmA.y=2<BR>", L"TfrmB.z=3"});
  const TStoragePtr storage = MakeStorage(dir);
  // The iterator is made before any table exists and keeps working once one is loaded.
  const TLanguageStringIteratorPtr iterator = storage->CreateIterator();
  iterator->StartIteration(L"");  // no table yet: nothing
  storage->SelectLanguage(1);

  std::vector<WideString> lines;
  iterator->StartIteration(L"TfrmA.");
  EXPECT_FALSE(iterator->WasEmptyAtStart());
  // CurrentLine gives the raw "key=value" with the break tag as stored, unlike GetString.
  for (; !iterator->IsAtEnd(); iterator->Next()) lines.push_back(iterator->CurrentLine());
  // The hash table has no defined order, so the lines are sorted before comparing.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<WideString>{L"TfrmA.x=1", L"TfrmA.y=2<BR>"}));

  iterator->StartIteration(L"TfrmC.");
  // No key has this prefix, so the iteration is empty from the start and already at its end.
  EXPECT_TRUE(iterator->WasEmptyAtStart());
  EXPECT_TRUE(iterator->IsAtEnd());
  iterator->EndIteration();
  // Both strings are filled in first, so the check shows CurrentPair cleared them after
  // EndIteration.
  WideString key = L"k", value = L"v";
  iterator->CurrentPair(key, value);
  EXPECT_EQ(key + value, L"");
  // Walking backwards throws an Exception with this message.
  EXPECT_EQ(MessageOf([&] { iterator->Previous(); }), L"Previous operation NOT supported.");
}

TEST(LxLangStorage, TableSizesApplyToTheNextTableAndAnIncrementOfOneFailsTheNextLoad) {
  const TempDir dir;
  WriteLangFile(dir.File(L"CHS.txt"), 2052, L"Chinese", {});
  WriteLangFile(dir.File(L"ENU.txt"), 1033, L"English", {});
  const TStoragePtr storage = MakeStorage(dir);
  // The default table length is 1024.
  EXPECT_EQ(storage->ListLength(), 1024);
  storage->SetListLength(0);
  storage->SetIncSize(-3);
  // A length of 0 leaves 1024, and after -3 the increment reads 2.
  EXPECT_EQ(storage->ListLength(), 1024);
  EXPECT_EQ(storage->IncSize(), 2);
  // The new length takes effect with the next table, the one made by this selection.
  storage->SetListLength(64);
  storage->SelectLanguage(0);
  EXPECT_EQ(storage->Table()->TableLength(), 64);

  // The setter accepts an increment of 1, but the next load throws.
  storage->SetIncSize(1);
  EXPECT_EQ(storage->IncSize(), 1);
  EXPECT_EQ(MessageOf([&] { storage->SelectLanguage(1); }), L"Incr should be lagerer than 1");
}
