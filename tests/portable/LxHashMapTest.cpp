// The language storage's hash map: hashing, probing past collisions and
// deleted slots, growth, iteration and its two failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "LxHashMap.h"

namespace {

using TMapPtr = TOwn<TLxStrToStrHashMap>;

// The increment defaults to 2, the smallest one the map accepts.
TMapPtr NewMap(Integer length, Integer increment = 2) { return Make<TLxStrToStrHashMap>(length, increment); }

// The sentinel keeps a missing key apart from a key whose value is empty.
WideString FindOr(TLxBaseHashMap& map, const WideString& key, const WideString& missing = WIDE("<missing>")) {
  WideString value;
  return map.Find(key, value) ? value : missing;
}

// The live pairs in iteration (slot) order.
std::vector<std::pair<WideString, WideString>> Entries(TLxBaseHashMap& map) {
  // Iteration is reset first, so a walk left unfinished earlier does not shorten the list.
  std::vector<std::pair<WideString, WideString>> entries;
  WideString key, value;
  map.ResetIteration();
  while (map.GetNext(key, value)) entries.emplace_back(key, value);
  return entries;
}

WideString Numbered(int i) {
  WideString s = WIDE("TfrmSkype_Main.key");
  // Digits are widened one by one: Numbered(7) is "TfrmSkype_Main.key7".
  for (const char c : std::to_string(i)) s += static_cast<WideChar>(c);
  return s;
}

// Only ELxHashException is caught, so other exceptions (such as EConvertError) escape and fail the
// test.
template <class F> WideString MessageOf(F&& f) {
  try {
    f();
  } catch (const ELxHashException& e) {
    return e.Message();
  }
  return WIDE("no exception");
}

}  // namespace

TEST(LxHashMap, HashIsTimes33OverTheEightBitFormAndNeverNegativeExceptOneValue) {
  const TMapPtr map = NewMap(16);
  struct Case {
    WideString key;
    Integer hash;
  };
  const Case cases[] = {
      {WIDE(""), 0},
      {WIDE("a"), 97},
      {WIDE("ab"), 97 * 33 + 98},
      {WIDE("TfrmSkype_Main.btnStart.Caption"), 1684339333},
      {WIDE("LanguageID"), 347939247},  // wrapped negative, then made positive
      {WIDE("zzzzzzzzz"), 278378166},
  };
  // The key size is streamed because the keys are wide strings.
  for (const Case& c : cases) EXPECT_EQ(map->HashCode(c.key), c.hash) << c.key.size();
}

TEST(LxHashMap, AnEqualKeyReplacesTheValueAndLetterCaseMakesKeysDiffer) {
  const TMapPtr map = NewMap(16);
  map->Add(WIDE("Caption"), WIDE("first"));
  // An equal key replaces the value instead of adding a second entry, so Count stays at 2 with
  // "caption" as a separate key.
  map->Add(WIDE("Caption"), WIDE("second"));
  map->Add(WIDE("caption"), WIDE("lower"));
  EXPECT_EQ(map->Count(), 2);
  EXPECT_EQ(FindOr(*map, WIDE("Caption")), WIDE("second"));
  EXPECT_EQ(FindOr(*map, WIDE("caption")), WIDE("lower"));
  EXPECT_EQ(FindOr(*map, WIDE("CAPTION")), WIDE("<missing>"));
}

TEST(LxHashMap, KeysAreOneWhenTheirEightBitFormsAreEqual) {
  const TMapPtr map = NewMap(16);
  // Neither character has an 8-bit form: both keys read "x?".
  map->Add(WIDE("x\x4E2D"), WIDE("1"));
  map->Add(WIDE("x\x6587"), WIDE("2"));
  EXPECT_EQ(map->Count(), 1);
  EXPECT_EQ(FindOr(*map, WIDE("x\x4E2D")), WIDE("2"));
}

TEST(LxHashMap, ProbingPassesDeletedSlotsAndNewKeysTakeTheFirstEmptySlot) {
  // In 16 slots "a" (97), "q" (113) and "A" (65) share home slot 1.
  const TMapPtr map = NewMap(16);
  // 97, 113 and 65 are each 1 modulo 16: "a" takes slot 1 and "q" probes on to slot 2.
  map->Add(WIDE("a"), WIDE("1"));
  map->Add(WIDE("q"), WIDE("2"));
  // Deleting marks slot 1 as deleted rather than empty, so the lookup of "q" still probes past it;
  // a second delete of "a" finds nothing.
  ASSERT_TRUE(map->Delete(WIDE("a")));
  EXPECT_FALSE(map->Delete(WIDE("a")));
  EXPECT_EQ(map->Count(), 1);
  EXPECT_EQ(FindOr(*map, WIDE("q")), WIDE("2"));
  EXPECT_EQ(FindOr(*map, WIDE("a")), WIDE("<missing>"));

  map->Add(WIDE("A"), WIDE("3"));
  // Slot 1 stays deleted: "q" is in slot 2, "A" after it in slot 3.
  using Pairs = std::vector<std::pair<WideString, WideString>>;
  EXPECT_EQ(Entries(*map), (Pairs{{WIDE("q"), WIDE("2")}, {WIDE("A"), WIDE("3")}}));
  // Re-adding the deleted key finds no match in the chain and appends it too.
  map->Add(WIDE("a"), WIDE("4"));
  // "a" goes after "A" into slot 4, not back into the deleted slot 1.
  EXPECT_EQ(Entries(*map).back(), std::make_pair(WideString(WIDE("a")), WideString(WIDE("4"))));
  EXPECT_EQ(map->Count(), 3);
}

TEST(LxHashMap, AFullTableOfTheStoragesSizeDoublesAtTheNextKeyAndKeepsEveryEntry) {
  const TMapPtr map = NewMap(1024);
  // 1024 keys fill all 1024 slots without growing the table.
  for (int i = 0; i < 1024; ++i) map->Add(Numbered(i), Numbered(i + 1));
  EXPECT_EQ(map->TableLength(), 1024);
  // The 1025th key doubles the table instead of adding the increment 2, and every earlier entry is
  // rehashed and still found.
  map->Add(Numbered(1024), WIDE("last"));
  EXPECT_EQ(map->TableLength(), 2048);
  EXPECT_EQ(map->Count(), 1025);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(FindOr(*map, Numbered(i)), Numbered(i + 1)) << i;
  EXPECT_EQ(FindOr(*map, Numbered(1024)), WIDE("last"));
}

TEST(LxHashMap, ALookupInAnExactlyFullTableGrowsItByTheIncrement) {
  // Four slots with an increment of 3: the fourth Add fills the table without growing it.
  const TMapPtr map = NewMap(4, 3);
  for (int i = 0; i < 4; ++i) map->Add(Numbered(i), Numbered(i));
  ASSERT_EQ(map->TableLength(), 4);
  // A lookup in the exactly full table grows it by the increment, 4 + 3 = 7, before probing.
  EXPECT_EQ(FindOr(*map, Numbered(2)), Numbered(2));
  EXPECT_EQ(map->TableLength(), 7);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(FindOr(*map, Numbered(i)), Numbered(i));
}

TEST(LxHashMap, AnEmptyTableStillTakesKeys) {
  // A zero-slot table answers a lookup with "missing" and grows on the first Add.
  const TMapPtr map = NewMap(0);
  EXPECT_EQ(FindOr(*map, WIDE("k")), WIDE("<missing>"));
  map->Add(WIDE("k"), WIDE("v"));
  map->Add(WIDE("l"), WIDE("w"));
  EXPECT_EQ(FindOr(*map, WIDE("k")), WIDE("v"));
  EXPECT_EQ(FindOr(*map, WIDE("l")), WIDE("w"));
}

TEST(LxHashMap, IterationReturnsEveryLiveEntryOnceInSlotOrder) {
  const TMapPtr map = NewMap(64);
  WideString key, value;
  // An empty map has nothing to iterate.
  EXPECT_FALSE(map->GetNext(key, value));

  std::map<WideString, WideString> expected;
  for (int i = 0; i < 40; ++i) {
    map->Add(Numbered(i), Numbered(i * 2));
    expected[Numbered(i)] = Numbered(i * 2);
  }
  // Deletes every third key (0, 3, ... 39), 14 in all, leaving 26 entries.
  for (int i = 0; i < 40; i += 3) {
    map->Delete(Numbered(i));
    expected.erase(Numbered(i));
  }
  const auto entries = Entries(*map);
  const std::map<WideString, WideString> seen(entries.begin(), entries.end());
  EXPECT_EQ(seen, expected);
  // The size check catches an entry returned twice, which the map comparison would hide.
  EXPECT_EQ(entries.size(), expected.size());
  // At the end it stays at the end until reset.
  EXPECT_FALSE(map->GetNext(key, value));
  map->ResetIteration();
  EXPECT_TRUE(map->GetNext(key, value));
}

TEST(LxHashMap, RefusesAnIncrementOfOneOrLessAndATableSmallerThanItsEntries) {
  // An increment of 1 is refused by the constructor as well as by the setter.
  EXPECT_EQ(MessageOf([] { NewMap(16, 1); }), WIDE("Incr should be lagerer than 1"));
  const TMapPtr map = NewMap(16, 3);
  EXPECT_EQ(MessageOf([&] { map->SetIncSize(0); }), WIDE("Incr should be lagerer than 1"));
  // A refused increment leaves the old one in place.
  EXPECT_EQ(map->IncSize(), 3);

  for (int i = 0; i < 5; ++i) map->Add(Numbered(i), Numbered(i));
  // A size below the 5 entries is refused and the length stays 16; exactly 5 is allowed and every
  // entry is still found.
  EXPECT_EQ(MessageOf([&] { map->Resize(4); }), WIDE("New list size is not valid"));
  EXPECT_EQ(map->TableLength(), 16);
  map->Resize(5);
  EXPECT_EQ(map->TableLength(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(FindOr(*map, Numbered(i)), Numbered(i));
}

TEST(LxHashMap, TheBaseMapHashesNumericKeysAndRefusesOthers) {
  const TOwn<TLxBaseHashMap> map = Make<TLxBaseHashMap>(8, 2);
  // The base map hashes the key as a number, so "-12" works while "twelve" fails in the conversion
  // with EConvertError.
  map->Add(WIDE("-12"), WIDE("minus twelve"));
  EXPECT_EQ(FindOr(*map, WIDE("-12")), WIDE("minus twelve"));
  EXPECT_THROW(map->Add(WIDE("twelve"), WIDE("x")), EConvertError);
}

namespace {
class TRecordingMap : public TLxStrToStrHashMap {
  DECLARE_CLASS(TRecordingMap, TLxStrToStrHashMap)
 public:
  // Must point at a vector before the first value is freed.
  std::vector<WideString>* freed = nullptr;
  // Records each value passed to the hook instead of freeing it.
  void FreeValue(WideString& value) override { freed->push_back(value); }
};
IMPLEMENT_CLASS(TRecordingMap)
}  // namespace

TEST(LxHashMap, ReplacedDeletedAndRemainingValuesPassTheFreeHook) {
  std::vector<WideString> freed;
  {
    const TOwn<TRecordingMap> map = Make<TRecordingMap>(8, 2);
    map->freed = &freed;
    map->Add(WIDE("a"), WIDE("old"));
    map->Add(WIDE("a"), WIDE("new"));
    map->Add(WIDE("b"), WIDE("gone"));
    map->Delete(WIDE("b"));
    map->Add(WIDE("c"), WIDE("kept"));
  }
  // Replacing "a" frees "old" and Delete frees "gone", in that order; "new" and "kept" are freed
  // when the map is destroyed, in slot order, so only that tail is sorted before comparing.
  std::sort(freed.begin() + 2, freed.end());
  EXPECT_EQ(freed, (std::vector<WideString>{WIDE("old"), WIDE("gone"), WIDE("kept"), WIDE("new")}));
}
