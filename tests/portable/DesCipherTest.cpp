// The configuration cipher: DES known answers, the padding and hex rules,
// and its two failures.
#include <gtest/gtest.h>

#include "DesCipher.h"
#include "SysUtils.h"

namespace {

// Reserves half the hex length, then shrinks to the byte count HexToBin returns.
AnsiString FromHex(const AnsiString& hex) {
  AnsiString bytes(hex.size() / 2, '\0');
  bytes.resize(HexToBin(hex, bytes.data(), bytes.size()));
  return bytes;
}

TDesBlock Block(const AnsiString& hex) {
  const AnsiString bytes = FromHex(hex);
  // The block starts zeroed, so fewer than eight key or text bytes leave zeros at its end.
  TDesBlock b{};
  std::copy(bytes.begin(), bytes.end(), b.begin());
  return b;
}

// The vectors below are upper case, so comparisons rely on BinToHex writing upper-case digits.
AnsiString HexOf(const TDesBlock& b) { return BinToHex(b.data(), b.size()); }

// Returns the message of any caught Exception, or a fixed sentinel if f returns normally, so a
// missing throw fails the comparison instead of passing; exceptions of other types escape and fail
// the test.
template <class F> WideString MessageOf(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return WIDE("no exception");
}

const WideString kNotHex = WIDE("Error: not a Hex String");
// Twelve bytes long; the key tests below show that only its first eight bytes take part.
const AnsiString kKey = "tarnwick1987";

}  // namespace

TEST(DesCipher, BlockRoutineReproducesPublishedKnownAnswersBothWays) {
  struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Vector vectors[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},  // the standard's worked example
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},  // variable plain text
      {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
      {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},  // variable key
      {"0101010101010102", "0000000000000000", "869EFD7F9F265A09"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},  // S-box tests
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},  // "Now is t"
  };
  // Both directions use the same round keys, and the streamed key and text name the vector that
  // failed.
  for (const Vector& v : vectors) {
    const TDesRoundKeys keys = BuildRoundKeys(Block(v.key));
    EXPECT_EQ(HexOf(CryptBlock(keys, dmEncipher, Block(v.plain))), v.cipher) << v.key << " " << v.plain;
    EXPECT_EQ(HexOf(CryptBlock(keys, dmDecipher, Block(v.cipher))), v.plain) << v.key << " " << v.cipher;
  }
}

TEST(DesCipher, EnciphersInEcbModeWithZeroPaddingAndUppercaseHex) {
  // "Now is the time for all " under 0123456789ABCDEF, each block alone.
  EXPECT_EQ(EncipherToHexText("Now is the time for all ", FromHex("0123456789ABCDEF")),
            "3FA40E8A984D48156A271787AB8883F9893D51EC4B563B53");
  // The configuration's key: only "tarnwick" takes part.
  EXPECT_EQ(EncipherToHexText("translate.google.com", kKey), "4AEDE0F4AE75305F7961E52F29F9F673449297B219F8C09B");
  // A byte below 16 keeps its leading zero digit (0F, 05).
  EXPECT_EQ(EncipherToHexText(FromHex("0123456789ABCDEF"), FromHex("133457799BBCDFF1")), "85E813540F0AB405");

  // Empty input gives empty output both ways: no block is padded out of nothing.
  EXPECT_EQ(EncipherToHexText("", kKey), "");
  EXPECT_EQ(DecipherFromHexText("", kKey), "");
  // Exactly eight bytes make one block of 16 digits, with no extra padding block.
  EXPECT_EQ(EncipherToHexText("12345678", kKey).size(), 16u);
  const AnsiString nine = EncipherToHexText("123456789", kKey);
  // Nine bytes need two blocks, so 32 digits.
  EXPECT_EQ(nine.size(), 32u);
  // Each block on its own; the last one padded with zero bytes.
  EXPECT_EQ(nine.substr(0, 16), EncipherToHexText("12345678", kKey));
  // The second block equals "9" alone, padded with seven zero bytes; equal results here mean no
  // chaining between blocks.
  EXPECT_EQ(nine.substr(16), EncipherToHexText("9", kKey));
  for (char c : nine) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << nine;
}

// The texts include inner zero bytes and high bytes; because a text may not end in a zero byte,
// decipher can drop the zero padding without cutting the text, while inner zeros survive.
TEST(DesCipher, RoundTripsTextsAndAcceptsLowerCaseHex) {
  const AnsiString texts[] = {"translate.google.com", "a", "12345678", AnsiString("in\0side\0zeros", 13),
                              AnsiString("\xFF\x80\x01", 3)};
  for (const AnsiString& text : texts) {
    const AnsiString hex = EncipherToHexText(text, kKey);
    EXPECT_EQ(DecipherFromHexText(hex, kKey), text);
    EXPECT_EQ(DecipherFromHexText(LowerCase(hex), kKey), text);
  }
}

TEST(DesCipher, OnlyTheFirstEightKeyBytesCountAndShortKeysArePaddedWithZeros) {
  // Key bytes past the eighth are ignored: "1987" and "XYZ" give the same result as no suffix.
  EXPECT_EQ(EncipherToHexText("secret host", "tarnwick1987"), EncipherToHexText("secret host", "tarnwickXYZ"));
  EXPECT_EQ(EncipherToHexText("secret host", "tarnwick1987"), EncipherToHexText("secret host", "tarnwick"));
  // Letter case in the key changes the result.
  EXPECT_NE(EncipherToHexText("secret host", "tarnwick"), EncipherToHexText("secret host", "tarnwicK"));
  // Keys under eight bytes are padded with zeros, so "abc" acts as "abc" plus five zero bytes, and
  // the empty key as eight zeros.
  EXPECT_EQ(EncipherToHexText("secret host", "abc"), EncipherToHexText("secret host", AnsiString("abc\0\0\0\0\0", 8)));
  EXPECT_EQ(EncipherToHexText("secret host", ""), EncipherToHexText("secret host", AnsiString(8, '\0')));
  EXPECT_EQ(DecipherFromHexText(EncipherToHexText("secret host", ""), ""), "secret host");
}

TEST(DesCipher, DecipheringIgnoresAnOddLastCharacterAndBytesAfterTheLastBlock) {
  const AnsiString hex = EncipherToHexText("sixteen bytes!!!", kKey);
  ASSERT_EQ(hex.size(), 32u);
  // 33 digits: the odd last digit is dropped before any check, so even the non-hex 'z' below is
  // accepted.
  EXPECT_EQ(DecipherFromHexText(hex + "7", kKey), "sixteen bytes!!!");
  EXPECT_EQ(DecipherFromHexText(hex + "z", kKey), "sixteen bytes!!!");    // not checked
  // Three extra bytes make no full block and are dropped.
  EXPECT_EQ(DecipherFromHexText(hex + "A1B2C3", kKey), "sixteen bytes!!!");  // 3 bytes of no block
  // 30 digits are 15 bytes, so only the first full block, "sixteen ", is deciphered.
  EXPECT_EQ(DecipherFromHexText(hex.substr(0, 30), kKey), "sixteen ");
}

TEST(DesCipher, WrongKeysAndForeignBytesAreNoError) {
  const AnsiString hex = EncipherToHexText("translate.google.com", kKey);
  // A wrong key yields other bytes, not an error: nothing checks the deciphered text.
  EXPECT_NE(DecipherFromHexText(hex, "another1"), "translate.google.com");
  EXPECT_NO_THROW(DecipherFromHexText("00112233445566778899AABBCCDDEEFF", kKey));
}

TEST(DesCipher, RefusesTextsEndingInZeroAndHexTextsWithOtherCharacters) {
  // A text whose last byte is zero is refused both by the hex form and by EncipherText itself.
  EXPECT_EQ(MessageOf([] { EncipherToHexText(AnsiString("host\0", 5), kKey); }),
            WIDE("Error: the last char is NULL char."));
  EXPECT_EQ(MessageOf([] { EncipherText(AnsiString(1, '\0'), kKey); }), WIDE("Error: the last char is NULL char."));
  // Every two-character entry fails on its first pair; the last one is valid up to its final 'g',
  // so the whole string is checked, not only its start.
  const AnsiString bad[] = {"zz", "0G", "1 ", " 1", "-1", "0x", "ABCDEF0123456789ABCDEF012345678g"};
  for (const AnsiString& hex : bad) EXPECT_EQ(MessageOf([&] { DecipherFromHexText(hex, kKey); }), kNotHex) << hex;
}

TEST(DesCipher, ParsesHexNumbersOfEitherCase) {
  EXPECT_EQ(ParseHexNumber("1e"), 30);
  EXPECT_EQ(ParseHexNumber("1E"), 30);
  EXPECT_EQ(ParseHexNumber("ff"), 255);
  EXPECT_EQ(ParseHexNumber("0a"), 10);
  // An empty text parses as 0.
  EXPECT_EQ(ParseHexNumber(""), 0);
  EXPECT_EQ(ParseHexNumber("7FFFFFFF"), 0x7FFFFFFF);
  // Eight digits form a 32-bit pattern, so FFFFFFFF wraps to -1.
  EXPECT_EQ(ParseHexNumber("FFFFFFFF"), -1);
  EXPECT_EQ(MessageOf([] { ParseHexNumber("g"); }), kNotHex);
}
