// The string map under any sequence of adds, finds, deletes, resizes,
// increment changes and iterations, checked against a plain map of the
// keys' 8-bit forms.
#include <map>
#include <set>

#include "FuzzSupport.h"
#include "LxHashMap.h"

namespace {

// Few short keys, so that they collide; U+4E2D and U+0100 share their
// 8-bit form "?" with "?" itself.
WideString KeyFrom(fuzz::Input& input) {
  // The trailing 0 is one of the eight choices, so a key can hold a zero character as well as the
  // letters that share an 8-bit form.
  static const WideChar kLetters[] = {'a', 'b', '?', 0x4E2D, 0x100, 'A', '=', 0};
  WideString key;
  // The length is 0 to 3, so the empty key comes up as often as any other length.
  const int length = input.Byte() % 4;
  for (int i = 0; i < length; ++i) key += kLetters[input.Byte() % std::size(kLetters)];
  return key;
}

// Every live entry once, in slot order.
std::map<AnsiString, WideString> Iterate(TLxBaseHashMap& map) {
  std::map<AnsiString, WideString> seen;
  WideString key, value;
  map.ResetIteration();
  while (map.GetNext(key, value))
    fuzz::Check(seen.emplace(WideStringToAnsi(key), value).second, "iteration gives each key once");
  // After the first false, another GetNext must stay false rather than restart from the first
  // slot.
  fuzz::Check(!map.GetNext(key, value), "the end stays the end");
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  // The table length may be 0 and the increment 0 to 4, so both the refused and the accepted
  // constructions are reached.
  const Integer length = input.Byte() % 8;
  const Integer increment = input.Byte() % 5;
  TOwn<TLxStrToStrHashMap> map;
  try {
    map = Make<TLxStrToStrHashMap>(length, increment);
  } catch (const ELxHashException&) {
    fuzz::Check(increment <= 1, "only an increment of 1 or less is refused");
    return 0;
  }
  fuzz::Check(increment > 1, "an increment of 1 or less is refused");

  std::map<AnsiString, WideString> expected;
  // The value counts the steps, so each Add stores a different text and a find that returns an
  // older value fails the check.
  for (int value = 0; !input.Empty(); ++value) {
    const WideString key = KeyFrom(input);
    const AnsiString narrow = WideStringToAnsi(key);
    WideString found;
    // Bytes 0 and 1 both add, so adds come twice as often as each other step and the table fills
    // while deletes and resizes try to empty or shrink it.
    switch (input.Byte() % 6) {
      case 0:
      case 1:
        map->Add(key, AnsiStringToWide(IntToStr(value)));
        // A key that narrows like an earlier one replaces it here, so the hash map must treat the
        // two as one key.
        expected[narrow] = AnsiStringToWide(IntToStr(value));
        break;
      case 2: {
        const bool present = expected.count(narrow) > 0;
        // When the key is absent, found is not compared.
        fuzz::Check(map->Find(key, found) == present && (!present || found == expected[narrow]), "find");
        break;
      }
      case 3:
        fuzz::Check(map->Delete(key) == (expected.erase(narrow) > 0), "delete");
        break;
      case 4: {
        // For example, with a count of 5, lengths 0 to 4 must be refused and 5 to 23 must take
        // effect exactly.
        const Integer newLength = input.Byte() % 24;
        try {
          map->Resize(newLength);
          fuzz::Check(newLength >= map->Count() && map->TableLength() == newLength, "resize");
        } catch (const ELxHashException&) {
          fuzz::Check(newLength < map->Count(), "a resize below the count is refused");
        }
        break;
      }
      case 5: {
        const Integer newIncrement = input.Byte() % 5;
        try {
          map->SetIncSize(newIncrement);
          fuzz::Check(newIncrement > 1 && map->IncSize() == newIncrement, "increment");
        } catch (const ELxHashException&) {
          // Only increments above 1 are ever accepted, so the one still in force after a refusal
          // must be above 1.
          fuzz::Check(newIncrement <= 1 && map->IncSize() > 1, "a bad increment keeps the old one");
        }
        break;
      }
    }
    // Both checks run after every step, whichever case it took.
    fuzz::Check(map->Count() == static_cast<Integer>(expected.size()), "count");
    fuzz::Check(map->TableLength() >= map->Count(), "the table holds every entry");
  }
  // The iteration runs once, at the end, and must give exactly the plain map's keys and values.
  fuzz::Check(Iterate(*map) == expected, "the entries are the plain map's");
  return 0;
}
