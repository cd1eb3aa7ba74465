// The package decoder: round trips through an encoder of the same code,
// streams of a separately written encoder through several rebuilds of the
// code tree, the whole last match, missing input and sizes the input
// cannot hold.
#include <gtest/gtest.h>

#include "LzhSeparateEncoder.h"
#include "LzhTestEncoder.h"
#include "SkinReader.h"

namespace {

std::string Unpack(const std::string& package) {
  TOwn<TMemoryStream> source = Make<TMemoryStream>();
  source->SetBytes(package.data(), package.size());
  TOwn<TMemoryStream> target = Make<TMemoryStream>();
  TSkinReader::UnpackStream(*source, *target);
  return std::string(static_cast<const char*>(target->Memory()), static_cast<std::size_t>(target->Size()));
}

// Deterministic noise.
std::string Noise(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return s;
}

std::string AllByteValues(int rounds) {
  std::string s;
  for (int r = 0; r < rounds; ++r)
    for (int b = 0; b < 256; ++b) s += static_cast<char>((b * (r + 1)) & 0xFF);
  return s;
}

// Symbol counts growing like the Fibonacci numbers make codes far longer
// than 16 bits before the tree is rebuilt.
std::string FibonacciSkewed() {
  std::string s;
  long long a = 1, b = 1;
  for (int sym = 0; sym < 24; ++sym) {
    s += std::string(static_cast<std::size_t>(a), static_cast<char>('A' + sym));
    const long long next = a + b;
    a = b;
    b = next;
  }
  return s;
}

// Words of letters of very different frequencies, and runs of 3 to 60
// bytes repeated from the distances the separate encoder tries, so that
// literals and match lengths alike reach the code tree.
std::string SkewedWordsAndRepeats(std::size_t length) {
  std::string s;
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const int distances[] = {1, 2, 3, 4, 7, 12, 31, 64, 100, 255, 700, 1500, 4036};
  while (s.size() < length) {
    if (s.size() > 4036 && next(4) == 0) {
      const std::size_t from = s.size() - static_cast<std::size_t>(distances[next(13)]);
      const std::size_t n = 3 + next(58);
      for (std::size_t k = 0; k < n; ++k) s += s[from + k];
      continue;
    }
    for (unsigned letters = 1 + next(9); letters > 0; --letters) {
      unsigned rank = 0;  // halving odds for each further letter
      while (rank < 40 && next(2)) ++rank;
      s += static_cast<char>('A' + rank + 10 * next(3));
    }
    s += ' ';
  }
  return s;
}

template <class F> WideString MessageOf(F&& f) {
  try {
    f();
  } catch (const ElzhException& e) {
    return e.Message();
  }
  return WIDE("no exception");
}

}  // namespace

TEST(Lzh, RoundTripsCraftedInputs) {
  struct Case {
    const char* name;
    std::string input;
    bool matches;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"one byte", "x", true},
      {"spaces matching the initial ring", std::string(5000, ' '), true},
      {"all byte values", AllByteValues(8), true},
      {"long runs with overlapping matches", std::string(3000, 'a') + "b" + std::string(4000, '\0') + "cd", true},
      {"repeated text", [] {
         std::string s;
         for (int i = 0; i < 300; ++i) s += "Buttons=button.bmp\r\nLeftWidth=" + std::to_string(i) + "\r\n";
         return s;
       }(), true},
      {"noise with several tree rebuilds", Noise(300 * 1024, 7), false},
      {"codes longer than 16 bits", FibonacciSkewed(), false},
  };
  for (const Case& c : cases) {
    const std::string package = lzhtest::Pack(c.input, c.matches);
    EXPECT_EQ(Unpack(package), c.input) << c.name;
  }
  EXPECT_EQ(lzhtest::Pack("").size(), 4u) << "an empty input has no code bytes";
}

// The count limit forces a rebuild of the code tree every 16,000 symbols
// or so (the first after about 32,500); only an encoder with a tree of its
// own shows whether the decoder rebuilds it as the format does.
TEST(Lzh, DecodesTheStreamOfASeparateEncoderThroughTreeRebuilds) {
  const std::string text = SkewedWordsAndRepeats(256 * 1024);
  const lzhseparate::Packed packed = lzhseparate::Pack(text);
  EXPECT_GT(packed.symbols, 33000);
  EXPECT_GE(packed.rebuilds, 3);
  EXPECT_GT(packed.matches, 5000);
  const std::string unpacked = Unpack(packed.package);
  ASSERT_EQ(unpacked.size(), text.size());
  std::size_t firstDifference = 0;
  while (firstDifference < text.size() && unpacked[firstDifference] == text[firstDifference]) ++firstDifference;
  EXPECT_EQ(firstDifference, text.size()) << "the decoded text departs there";
}

TEST(Lzh, WritesTheWholeLastMatchAndReadsMissingInputAsZeros) {
  const std::string input(100, 'x');
  std::string package = lzhtest::Pack(input);
  package[0] = 50;  // ask for fewer bytes than the second symbol's match gives
  const std::string straddling = Unpack(package);
  EXPECT_GT(straddling.size(), 50u);
  EXPECT_LE(straddling.size(), 50u + 59u);
  EXPECT_EQ(straddling, std::string(straddling.size(), 'x'));

  const std::string text = AllByteValues(4);
  const std::string full = lzhtest::Pack(text, false);
  const std::string cut = full.substr(0, full.size() / 2);
  const std::string garbage = Unpack(cut);
  ASSERT_GE(garbage.size(), text.size());
  // What the remaining code held still decodes; the rest is whatever zeros give.
  EXPECT_EQ(garbage.substr(0, text.size() / 4), text.substr(0, text.size() / 4));
}

TEST(Lzh, NegativeSizeGivesNothingAndAnImpossibleSizeRaises) {
  std::string negative = lzhtest::Pack("abc");
  negative.replace(0, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(Unpack(negative), "");

  // A damaged size field must not make the decoder write gigabytes.
  std::string huge = lzhtest::Pack(std::string(1000, 'q'));
  huge.replace(0, 4, std::string("\x00\x00\x00\x40", 4));
  EXPECT_EQ(MessageOf([&] { Unpack(huge); }), WIDE("LZH : Unpacked size exceeds what the packed data can hold"));
  EXPECT_EQ(MessageOf([&] { Unpack(std::string("\x00\x10\x00\x00", 4)); }),
            WIDE("LZH : Unpacked size exceeds what the packed data can hold"));
}
