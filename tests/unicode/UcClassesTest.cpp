// Wide string lists and the wide file stream on real files: encodings by
// byte-order mark, sorting and duplicates, name=value access, change
// events, capacity, the 8-bit view and the file-stream errors.
#include <gtest/gtest.h>

#include <vector>

#include "TestEnvironment.h"
#include "UcClasses.h"

namespace {

// The bytes a file holds for the wide string: two per character, little-endian, with no mark and
// no terminator.
std::string Utf16(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// Copies the items into a vector so whole lists compare in one EXPECT_EQ and print on failure.
std::vector<std::wstring> Items(const TWideStrings& list) {
  std::vector<std::wstring> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
  return items;
}

TOwn<TUcStringList> ListOf(std::initializer_list<const wchar_t*> items) {
  TOwn<TUcStringList> list = Make<TUcStringList>();
  for (const wchar_t* s : items) list->Add(s);
  return list;
}

// Returns the message of an E thrown by body, or "(no exception)", so one comparison checks both
// that it threw and what it said; other exception types pass through.
template <class E, class F> std::wstring MessageOf(F&& body) {
  try {
    body();
  } catch (const E& e) {
    return e.Message();
  }
  return L"(no exception)";
}

class UcClassesTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeWideSysUtils(); }
  TempDir dir;
};

// Counts the change events of a list as "<" (changing) and ">" (changed).
class TChangeLog : public TObject {
 public:
  void Changing(TObject*) { log += L'<'; }
  void Changed(TObject*) { log += L'>'; }
  std::wstring log;
};

}  // namespace

TEST_F(UcClassesTest, LoadsTextFilesByTheirByteOrderMark) {
  // The 8-bit cases expect the Western code page 1252; under another the expected items would
  // differ.
  ASSERT_EQ(GetACP(), 1252u);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::wstring> items;
    TFileCharSet charSet;
  };
  // Each case gives raw file bytes, the items expected and the encoding LastFileCharSet must
  // report. The list holds "old" before each load, so a file that yields nothing must still clear
  // it. An odd last byte of UTF-16 is dropped, and reading stops at a zero character.
  const Case cases[] = {
      {"mark only", "\xFF\xFE", {}, fcsUtf16LE},
      {"big-endian", std::string("\xFE\xFF\0A\0\r\0\n", 8), {L"A"}, fcsUtf16BE},
      {"odd last byte", "\xFF\xFE" + Utf16(L"a\r\nb") + "c", {L"a", L"b"}, fcsUtf16LE},
      {"UTF-8", "\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87\r\nx", {L"\x4E2D\x6587", L"x"}, fcsUtf8},
      {"two bytes, no mark", "ab", {L"ab"}, fcsAnsi},
      {"8-bit", "caf\xE9\r\n\r\nx\n", {L"caf\x00E9", L"", L"x"}, fcsAnsi},
      {"one byte", "\xFF", {L"\x00FF"}, fcsAnsi},
      {"empty", "", {}, fcsAnsi},
      {"line breaks", "\xFF\xFE" + Utf16(L"a\rb\x2028" L"c\n\nd"), {L"a", L"b\x2028" L"c", L"", L"d"}, fcsUtf16LE},
      {"ends at a zero", "\xFF\xFE" + Utf16(std::wstring(L"a\0b", 3)), {L"a"}, fcsUtf16LE},
  };
  for (const Case& c : cases) {
    const std::wstring file = dir.File(L"t.txt");
    WriteFileBytes(file, c.bytes);
    const auto list = ListOf({L"old"});
    list->LoadFromFile(file);
    EXPECT_EQ(Items(*list), c.items) << c.what;
    EXPECT_EQ(list->LastFileCharSet(), c.charSet) << c.what;
  }
}

TEST_F(UcClassesTest, DetectionLeavesTheStreamAfterTheMarkOrWhereItWas) {
  struct Case {
    std::string bytes;
    TFileCharSet charSet;
    std::int64_t position;
  };
  // The stream holds "-" and then the case's bytes and starts at 1, so a found mark leaves it just
  // past the mark (3 for the two-byte marks, 4 for the three-byte one) and no mark leaves it at 1.
  const Case cases[] = {{"\xFF\xFEx", fcsUtf16LE, 3}, {"\xFE\xFF", fcsUtf16BE, 3}, {"\xEF\xBB\xBFx", fcsUtf8, 4},
                        {"\xEF\xBB", fcsAnsi, 1},      {"x\xEF\xBB", fcsAnsi, 1}};
  for (const Case& c : cases) {
    const auto stream = Make<TMemoryStream>();
    stream->SetBytes(("-" + c.bytes).data(), c.bytes.size() + 1);
    stream->SetPosition(1);
    EXPECT_EQ(DetectCharSet(*stream), c.charSet) << c.bytes;
    EXPECT_EQ(stream->Position(), c.position) << c.bytes;
  }
  // Without the mark the stream is UTF-16LE from its position.
  const auto stream = Make<TMemoryStream>();
  const std::string bytes = "\xFF\xFE" + Utf16(L"x\r\ny");
  stream->SetBytes(bytes.data(), bytes.size());
  // Position 2 is just past the mark bytes, where the list starts reading.
  stream->SetPosition(2);
  const auto list = Make<TUcStringList>();
  list->LoadFromStreamWithBOM(*stream, false);
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"x", L"y"}));
}

TEST_F(UcClassesTest, SavesUtf16LittleEndianWithMarkWhateverWasLoaded) {
  const std::wstring file = dir.File(L"t.txt");
  WriteFileBytes(file, "\xEF\xBB\xBF" "a\r\nb");
  const auto list = Make<TUcStringList>();
  list->LoadFromFile(file);
  list->SaveToFile(file);
  // Saving writes the UTF-16LE mark and ends every item with CR LF, the last included, whatever
  // encoding was loaded.
  EXPECT_EQ(ReadFileBytes(file), "\xFF\xFE" + Utf16(L"a\r\nb\r\n"));
  // Saving leaves LastFileCharSet at what the load found.
  EXPECT_EQ(list->LastFileCharSet(), fcsUtf8);

  ListOf({L""})->SaveToFile(file);
  // A single empty item still writes its line break; an empty list writes only the mark.
  EXPECT_EQ(ReadFileBytes(file), std::string("\xFF\xFE\r\0\n\0", 6));
  Make<TUcStringList>()->SaveToFile(file);
  EXPECT_EQ(ReadFileBytes(file), "\xFF\xFE");

  const auto stream = Make<TMemoryStream>();
  // With false no mark is written, only the item and its line break.
  ListOf({L"x"})->SaveToStreamWithBOM(*stream, false);
  EXPECT_EQ(std::string(static_cast<const char*>(stream->Memory()), stream->Size()), Utf16(L"x\r\n"));
}

TEST_F(UcClassesTest, ChineseTextSurvivesSaveAndLoadOnAWesternCodePage) {
  ASSERT_EQ(GetACP(), 1252u);
  const std::wstring file = dir.File(L"\x804A\x5929\x8BB0\x5F55.txt");  // a name outside the code page too
  // Items with characters outside code page 1252, which only a wide save keeps.
  const auto saved = ListOf({L"\x4F60\x597D\xFF0C\x4E16\x754C", L"caf\x00E9", L"\xD83D\xDE00 \x65E5\x672C\x8A9E"});
  saved->SaveToFile(file);
  const auto loaded = Make<TUcStringList>();
  loaded->LoadFromFile(file);
  EXPECT_EQ(Items(*loaded), Items(*saved));
  EXPECT_EQ(loaded->LastFileCharSet(), fcsUtf16LE);
}

TEST_F(UcClassesTest, FileStreamErrorsNameTheFileAndTheSystemsReason) {
  const std::wstring held = dir.File(L"held.txt");
  WriteFileBytes(held, "x");
  // Share mode 0 holds the file exclusively, so the opens below fail with a sharing violation.
  const HANDLE other = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // The folder "missing" does not exist, so creating new.txt in it fails with path not found.
  const std::wstring missing = dir.File(L"missing\\new.txt");
  // The message is the file name in quotes followed by the system's text for the error code.
  EXPECT_EQ(MessageOf<EFOpenError>([&] { Make<TUcFileStream>(held, Word(fmOpenRead | fmShareDenyWrite)); }),
            L"Cannot open file \"" + held + L"\". " + WideSysErrorMessage(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(MessageOf<EFOpenError>([&] { Make<TUcStringList>()->LoadFromFile(held); }),
            L"Cannot open file \"" + held + L"\". " + WideSysErrorMessage(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(MessageOf<EFCreateError>([&] { Make<TUcFileStream>(missing, fmCreate); }),
            L"Cannot create file \"" + missing + L"\". " + WideSysErrorMessage(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(MessageOf<EFCreateError>([&] { ListOf({L"a"})->SaveToFile(missing); }),
            L"Cannot create file \"" + missing + L"\". " + WideSysErrorMessage(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(MessageOf<EFOpenError>([&] { Make<TUcFileStream>(dir.File(L"none.txt"), fmOpenRead); }),
            L"Cannot open file \"" + dir.File(L"none.txt") + L"\". " + WideSysErrorMessage(ERROR_FILE_NOT_FOUND));
  // Releases the exclusive handle before the sharing checks.
  CloseHandle(other);

  // A reader that denies writing keeps a writer out, and the other way round.
  const std::wstring day = dir.File(L"2024-01-02.dat");
  WriteFileBytes(day, "\xFF\xFE");
  {
    // A reader that denies writes keeps out a later writer even though that writer would share
    // everything.
    const auto reader = Make<TUcFileStream>(day, Word(fmOpenRead | fmShareDenyWrite));
    EXPECT_EQ(MessageOf<EFOpenError>([&] { Make<TUcFileStream>(day, Word(fmOpenWrite | fmShareDenyNone)); }),
              L"Cannot open file \"" + day + L"\". " + WideSysErrorMessage(ERROR_SHARING_VIOLATION));
  }
  {
    const auto writer = Make<TUcFileStream>(day, Word(fmOpenWrite | fmShareDenyNone));
    writer->Seek(0, TSeekOrigin::soEnd);
    writer->WriteBuffer("a\0", 2);
    // The open writer has write access, so a reader denying writes cannot open.
    EXPECT_THROW(Make<TUcFileStream>(day, Word(fmOpenRead | fmShareDenyWrite)), EFOpenError);
  }
  // Freed streams have closed their handles.
  EXPECT_EQ(ReadFileBytes(day), std::string("\xFF\xFE" "a\0", 4));
  // DeleteFileW fails while a handle without delete sharing is still open.
  EXPECT_TRUE(DeleteFileW(day.c_str()));
}

TEST_F(UcClassesTest, SortedListsFollowTheDuplicatesRule) {
  struct Case {
    TDuplicates duplicates;
    int addResult;  // -1: raises
    std::vector<std::wstring> items;
  };
  // b, C, a sorts without case to a, b, C; adding "B" is then ignored (returning 1, the index of
  // b), accepted (placed before b) or refused.
  const Case cases[] = {
      {dupIgnore, 1, {L"a", L"b", L"C"}},
      {dupAccept, 1, {L"a", L"B", L"b", L"C"}},
      {dupError, -1, {L"a", L"b", L"C"}},
  };
  for (const Case& c : cases) {
    const auto list = ListOf({L"b", L"C", L"a"});
    list->SetDuplicates(c.duplicates);
    list->SetSorted(true);
    EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"a", L"b", L"C"}));
    if (c.addResult < 0)
      EXPECT_EQ(MessageOf<EStringListError>([&] { list->Add(L"B"); }), L"String list does not allow duplicates");
    else EXPECT_EQ(list->Add(L"B"), c.addResult);
    EXPECT_EQ(Items(*list), c.items) << c.duplicates;
    // "0" sorts before the letters, so it lands at index 0.
    EXPECT_EQ(list->Add(L"0"), 0);
    // IndexOf ignores case: "c" finds "C", the last item.
    EXPECT_EQ(list->IndexOf(L"c"), list->Count() - 1);
    EXPECT_EQ(list->IndexOf(L"bb"), -1);
  }

  const auto list = ListOf({L"x", L"a", L"X", L"x"});
  list->SetDuplicates(dupAccept);
  list->SetSorted(true);
  int index = -1;
  EXPECT_TRUE(list->Find(L"X", index));
  EXPECT_EQ(index, 1);  // the first of the equal entries
  // Not found, Find still sets index to where "b" would go: after a, at 1.
  EXPECT_FALSE(list->Find(L"b", index));
  EXPECT_EQ(index, 1);
  // Put and Insert at a chosen index could break the order, so a sorted list refuses both.
  EXPECT_EQ(MessageOf<EStringListError>([&] { list->Put(0, L"z"); }), L"Operation not allowed on sorted list");
  EXPECT_EQ(MessageOf<EStringListError>([&] { list->Insert(0, L"z"); }), L"Operation not allowed on sorted list");

  // A case-sensitive sorted list is sorted again and searched by that rule.
  list->SetCaseSensitive(true);
  EXPECT_TRUE(list->Find(L"X", index));
  EXPECT_EQ(list->Get(index), L"X");
  // Case-sensitive search no longer matches "A" to "a".
  EXPECT_EQ(list->IndexOf(L"A"), -1);
  EXPECT_EQ(list->IndexOf(L"a"), 0);

  // Switching Sorted off keeps the order; inserting is allowed again.
  list->SetSorted(false);
  const auto before = Items(*list);
  list->Insert(list->Count(), L"0");
  EXPECT_EQ(list->Get(list->Count() - 1), L"0");
  list->Delete(list->Count() - 1);
  EXPECT_EQ(Items(*list), before);
}

TEST_F(UcClassesTest, UnsortedListsCheckIndexesAndCarryObjects) {
  const auto one = Make<TChangeLog>(), two = Make<TChangeLog>();
  const auto list = ListOf({L"b", L"a"});
  // Each item carries an object pointer that moves with its string on sort, exchange and move.
  list->AddObject(L"c", one.get());
  list->InsertObject(0, L"d", two.get());
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"d", L"b", L"a", L"c"}));
  EXPECT_EQ(list->Objects(0), two.get());
  EXPECT_EQ(list->IndexOfObject(one.get()), 3);
  EXPECT_EQ(list->IndexOf(L"A"), 2);

  list->Sort();
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
  EXPECT_EQ(list->Objects(2), one.get());
  EXPECT_EQ(list->Objects(3), two.get());
  // Exchange(0, 3) gives d, b, c, a; Move(1, 2) then takes b to index 2, giving d, c, b, a.
  list->Exchange(0, 3);
  list->Move(1, 2);
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"d", L"c", L"b", L"a"}));
  EXPECT_EQ(list->Objects(0), two.get());
  EXPECT_EQ(list->Objects(1), one.get());
  // Comparing b against a reverses the order, so the list sorts descending and stays d, c, b, a.
  list->CustomSort([](TUcStringList& l, int a, int b) { return WideCompareText(l[b], l[a]); });
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"d", L"c", L"b", L"a"}));
  list->Put(3, L"z");
  list->PutObject(3, one.get());
  EXPECT_EQ(list->Objects(3), one.get());

  struct Case {
    std::function<void()> call;
    const wchar_t* message;
  };
  // Each check names the offending index: Exchange(7, 9) reports 7, Exchange(0, 9) reports 9, and
  // a capacity below the count of 4 is refused.
  const Case cases[] = {
      {[&] { list->Get(4); }, L"List index out of bounds (4)"},
      {[&] { list->GetObject(-1); }, L"List index out of bounds (-1)"},
      {[&] { list->Put(-1, L"x"); }, L"List index out of bounds (-1)"},
      {[&] { list->PutObject(4, nullptr); }, L"List index out of bounds (4)"},
      {[&] { list->Insert(5, L"x"); }, L"List index out of bounds (5)"},
      {[&] { list->Delete(4); }, L"List index out of bounds (4)"},
      {[&] { list->Exchange(7, 9); }, L"List index out of bounds (7)"},
      {[&] { list->Exchange(0, 9); }, L"List index out of bounds (9)"},
      {[&] { list->SetCapacity(3); }, L"List capacity out of bounds (3)"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf<EStringListError>(c.call), c.message);
  // None of the failed calls changed the list.
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"d", L"c", L"b", L"z"}));
  // Insert accepts Count itself and appends at index 4.
  list->Insert(4, L"end");
  EXPECT_EQ(list->Get(4), L"end");
}

TEST_F(UcClassesTest, NameValueAccessOnUnsortedAndSortedLists) {
  for (bool sorted : {false, true}) {
    // Names compare without case; "noValue" has no '=' and so no name, and "e=" names e with an
    // empty value.
    const auto list = ListOf({L"ab=3", L"B=2", L"a=1", L"noValue", L"e="});
    list->SetSorted(sorted);
    EXPECT_EQ(list->Values(L"a"), L"1") << sorted;
    EXPECT_EQ(list->Values(L"AB"), L"3") << sorted;
    EXPECT_EQ(list->Values(L"b"), L"2") << sorted;
    EXPECT_EQ(list->IndexOfName(L"noValue"), -1) << sorted;
    EXPECT_EQ(list->IndexOfName(L"c"), -1) << sorted;
    EXPECT_EQ(list->IndexOfName(L"zz"), -1) << sorted;
    EXPECT_EQ(list->Names(list->IndexOfName(L"e")), L"e") << sorted;
    EXPECT_EQ(list->ValueFromIndex(list->IndexOfName(L"e")), L"") << sorted;
  }
  const auto list = ListOf({L"a=1"});
  list->SetValue(L"b", L"\x4E2D");
  // Setting an existing name replaces its value in place; a new name is appended.
  list->SetValue(L"a", L"2");
  EXPECT_EQ(list->Text(), L"a=2\r\nb=\x4E2D\r\n");
  // An empty value removes the entry.
  list->SetValue(L"a", L"");
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"b=\x4E2D"}));
}

TEST_F(UcClassesTest, ChangeEventsFireAroundEveryChangeAndOnceAfterAnUpdate) {
  const auto log = Make<TChangeLog>();
  const auto list = Make<TUcStringList>();
  list->OnChanging = MakeEvent<&TChangeLog::Changing>(log.get());
  list->OnChange = MakeEvent<&TChangeLog::Changed>(log.get());
  list->Clear();  // nothing to clear: no events
  list->Add(L"b");
  list->Insert(0, L"a");
  list->Put(0, L"c");
  list->Delete(0);
  // Each of Add, Insert, Put and Delete fires OnChanging then OnChange once.
  EXPECT_EQ(log->log, L"<><><><>");

  log->log.clear();
  list->SetSorted(true);
  list->Add(L"B");  // ignored duplicate: no change
  EXPECT_EQ(log->log, L"");
  // Between BeginUpdate and EndUpdate no event fires; EndUpdate fires OnChange once, without
  // OnChanging.
  list->BeginUpdate();
  list->Add(L"x");
  list->Add(L"y");
  list->EndUpdate();
  EXPECT_EQ(log->log, L">");
  log->log.clear();
  // SetText replaces all items as one update, so again a single '>'.
  list->SetText(L"p\r\nq");
  EXPECT_EQ(log->log, L">");
  log->log.clear();
  list->Clear();
  // Clearing a list with items fires the pair once.
  EXPECT_EQ(log->log, L"<>");
}

TEST_F(UcClassesTest, CapacityGrowsByTheRuleAndClearReleasesIt) {
  const auto list = Make<TUcStringList>();
  std::vector<int> capacities;
  for (int i = 0; i < 100; ++i) {
    list->Add(std::to_wstring(i));
    if (capacities.empty() || capacities.back() != list->GetCapacity()) capacities.push_back(list->GetCapacity());
  }
  // Growth adds 4 while the capacity is at most 8, 16 while at most 64, then a quarter of it: 76 +
  // 19 = 95 and 95 + 23 = 118.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  list->SetCapacity(100);
  EXPECT_EQ(list->GetCapacity(), 100);
  EXPECT_EQ(list->Get(99), L"99");
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  // Clear drops the storage as well as the items.
  EXPECT_EQ(list->GetCapacity(), 0);
}

TEST_F(UcClassesTest, TheEightBitViewConvertsInItsCodePage) {
  ASSERT_EQ(GetACP(), 1252u);
  const auto list = ListOf({L"caf\x00E9", L"\x4E2D\x6587"});
  // The view shows the same items converted through the system code page, and changes made through
  // it reach the wide list.
  TAnsiStrings& view = *list->AnsiStrings();
  EXPECT_EQ(view.Count(), 2);
  EXPECT_EQ(view[0], "caf\xE9");
  EXPECT_EQ(view[1], "??");  // no 8-bit form in the system code page
  view.Add("na\xEFve");
  EXPECT_EQ(list->Get(2), L"na\x00EFve");

  // An adapter over the same list with code page 936 given explicitly.
  const auto chinese = Make<TAnsiStringsForWideStringsAdapter>(list.get(), 936u);
  EXPECT_EQ(chinese->Get(1), "\xD6\xD0\xCE\xC4");
  chinese->Put(0, "\xBA\xC3");
  chinese->Insert(0, "x");
  // Put replaced item 0, then Insert put "x" before it.
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"x", L"\x597D", L"\x4E2D\x6587", L"na\x00EFve"}));
  chinese->Delete(0);
  EXPECT_EQ(list->Count(), 3);

  const auto stream = Make<TMemoryStream>();
  const std::string utf8 = "\xE4\xB8\xAD\r\nb";
  stream->SetBytes(utf8.data(), utf8.size());
  // Loads in the given code page, here UTF-8, replacing the list's items.
  view.LoadFromStreamEx(*stream, CP_UTF8);
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"\x4E2D", L"b"}));
  const auto out = Make<TMemoryStream>();
  view.SaveToStreamEx(*out, 936);
  // Saved in code page 936 with CR LF after every item, the last included.
  EXPECT_EQ(std::string(static_cast<const char*>(out->Memory()), out->Size()), "\xD6\xD0\r\nb\r\n");

  // Assigning a view copies the items through their 8-bit form.
  const auto other = ListOf({L"\x00E9t\x00E9", L"\x4E2D"});
  list->SetAnsiStrings(other->AnsiStrings());
  // The copy passes through code page 1252, so a character outside it arrives as "?".
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"\x00E9t\x00E9", L"?"}));
  view.Clear();
  // Clearing the view clears the wide list behind it.
  EXPECT_EQ(list->Count(), 0);
}
