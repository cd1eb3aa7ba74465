// The skin package: versions and their reserved blocks, the member-name
// list, look-ups by name, damaged layouts, and the authored package.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "LzhTestEncoder.h"
#include "SkinReader.h"

namespace {

// Writes the value low byte first through an unsigned copy, so a negative size keeps its
// two's-complement bytes: -5 gives FB FF FF FF.
std::string Int32(std::int32_t v) {
  std::string s(4, '\0');
  for (int b = 0; b < 4; ++b) s[b] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF);
  return s;
}

struct Member {
  std::string name;
  std::string data;
};

// An unpacked image: header, reserved block, names, sizes, data.
std::string Image(std::int32_t version, const std::string& names, const std::vector<Member>& members,
                  std::size_t reserved = 0) {
  std::string sizes, data;
  for (const Member& m : members) {
    sizes += Int32(static_cast<std::int32_t>(m.data.size()));
    data += m.data;
  }
  // The header is 16 bytes: version, name-list length and eight zero bytes. The reserved block is
  // filled with 0x5A bytes, so a reader that failed to skip it would read them as names.
  return Int32(version) + Int32(static_cast<std::int32_t>(names.size())) + std::string(8, '\0') +
         std::string(reserved, '\x5A') + names + sizes + data;
}

// The stored names differ in case from what Names() reports, which is lowercased.
const std::vector<Member> kMembers = {{"Skin.INI", "[Buttons]\r\n"}, {"Left.bmp", "LLLL"}, {"top.bmp", "TT"}};

// Every image is packed with the test encoder, so each reader test also passes through the
// decoder; ok holds what ReadPackage returned.
struct Package {
  TSkinReader reader;
  bool ok = false;
  // The stream is destroyed when the constructor returns, while Member later extracts through the
  // reader alone.
  explicit Package(const std::string& image) {
    const std::string packed = lzhtest::Pack(image);
    TOwn<TMemoryStream> stream = Make<TMemoryStream>();
    stream->SetBytes(packed.data(), packed.size());
    ok = reader.ReadPackage(*stream);
  }
  std::string Member(const AnsiString& name) const {
    TOwn<TMemoryStream> target = Make<TMemoryStream>();
    reader.ExtractMember(name, *target);
    // ExtractMember must leave the target rewound to its start.
    EXPECT_EQ(target->Position(), 0);
    return std::string(static_cast<const char*>(target->Memory()), static_cast<std::size_t>(target->Size()));
  }
};

}  // namespace

TEST(SkinReader, EveryKnownVersionSkipsItsReservedBlock) {
  // Each version is paired with the length of the reserved block that follows its header: none for
  // 20000, then 256, 80 and 48 bytes.
  const std::pair<std::int32_t, std::size_t> versions[] = {{20000, 0}, {30000, 256}, {40000, 80}, {50000, 48}};
  for (const auto& [version, reserved] : versions) {
    Package p(Image(version, "Skin.INI\r\nLeft.bmp\r\ntop.bmp\r\n", kMembers, reserved));
    ASSERT_TRUE(p.ok) << version;
    EXPECT_EQ(p.reader.Version(), version);
    EXPECT_EQ(p.reader.Names(), (std::vector<AnsiString>{"skin.ini", "left.bmp", "top.bmp"})) << version;
    EXPECT_EQ(p.Member("left.bmp"), "LLLL") << version;
    EXPECT_EQ(p.Member("top.bmp"), "TT") << version;
  }
  EXPECT_FALSE(Package(Image(12345, "a\r\n", {{"a", "x"}})).ok);
  EXPECT_FALSE(Package(std::string("\x20\x4E\0\0\0\0\0\0", 8)).ok) << "an image shorter than its header";
}

TEST(SkinReader, NameListBreaksAreCrLfCrOrLfAndTheLastIsOptional) {
  // The three lists use CRLF, lone CR and lone LF breaks, sometimes mixed, and end with a break,
  // with none, or with a lone CR.
  const char* lists[] = {"Skin.INI\r\nLeft.bmp\r\ntop.bmp\r\n", "Skin.INI\rLeft.bmp\ntop.bmp",
                         "Skin.INI\nLeft.bmp\r\ntop.bmp\r"};
  for (const char* list : lists) {
    Package p(Image(20000, list, kMembers));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.reader.Count(), 3) << list;
    EXPECT_EQ(p.Member("TOP.BMP"), "TT") << list;
  }
}

TEST(SkinReader, ExactLookUpIgnoresCaseAndTheSubstringLookUpDoesNot) {
  Package p(Image(20000, "Skin.INI\r\nLeft.bmp\r\ntop.bmp\r\n", kMembers));
  EXPECT_EQ(p.Member("SKIN.ini"), "[Buttons]\r\n");
  // An unknown name leaves the target empty.
  EXPECT_EQ(p.Member("missing.bmp"), "");

  TOwn<TMemoryStream> target = Make<TMemoryStream>();
  AnsiString name = "unchanged";
  // The substring look-up compares with the lowercased stored names and keeps case, so ".INI"
  // matches nothing. On failure both the name and the target are left as they were.
  EXPECT_FALSE(p.reader.ExtractMemberLike(".INI", *target, name));
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(target->Size(), 0);
  ASSERT_TRUE(p.reader.ExtractMemberLike(".bmp", *target, name));
  // Both bitmaps match; the one listed first wins.
  EXPECT_EQ(name, "left.bmp") << "the first in package order";
  EXPECT_EQ(target->Size(), 4);
  ASSERT_TRUE(p.reader.ExtractMemberLike(".ini", *target, name));
  EXPECT_EQ(name, "skin.ini");
}

TEST(SkinReader, DamagedLayoutsAreNeverReadPastTheData) {
  // Sizes that reach past the data, and a negative one.
  std::string image = Image(20000, "a\r\nb\r\nc\r\n", {{"a", "12"}, {"b", "345"}, {"c", "6"}});
  // The sizes start after the 16-byte header and the 9-byte name list, at offset 25. Adding 4
  // reaches b's size and adding 8 reaches c's.
  image.replace(16 + 9 + 4, 4, Int32(1000));  // b claims 1000 bytes
  image.replace(16 + 9 + 8, 4, Int32(-5));
  Package p(image);
  ASSERT_TRUE(p.ok);
  // The data is "123456". a takes "12", b's claim of 1000 is cut to the four bytes left, "3456",
  // and c's negative size gives nothing.
  EXPECT_EQ(p.Member("a"), "12");
  EXPECT_EQ(p.Member("b"), "3456");
  EXPECT_EQ(p.Member("c"), "");

  // A name list longer than the image, and more than 1001 members.
  std::string longList = Image(20000, "a\r\nb", {{"a", "1"}});
  // The name-list length is set to 1 MiB, far past the image, and the package still reads.
  longList.replace(4, 4, Int32(1 << 20));
  EXPECT_TRUE(Package(longList).ok);
  std::string names;
  std::vector<Member> many;
  for (int i = 0; i < 1200; ++i) {
    names += "m" + std::to_string(i) + ".bmp\r\n";
    many.push_back({"m" + std::to_string(i) + ".bmp", std::to_string(i)});
  }
  Package big(Image(20000, names, many));
  ASSERT_TRUE(big.ok);
  EXPECT_EQ(big.reader.Count(), 1200);
  EXPECT_EQ(big.Member("m1199.bmp"), "1199");
}

#ifdef VELQUIN_SKIN_PACKAGE
namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// This is the reflected CRC-32 with polynomial 0xEDB88320, all-ones start and final inversion. 0u
// - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
// applied without a branch.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace

// The package in the tree, against the manifest its tool wrote.
TEST(SkinReader, AuthoredPackageDecodesToTheImageItsToolPacked) {
  const std::string package = ReadFile(VELQUIN_SKIN_PACKAGE);
  ASSERT_FALSE(package.empty());
  std::istringstream manifest(ReadFile(VELQUIN_SKIN_MANIFEST));
  std::string word;
  std::size_t unpackedSize = 0;
  std::uint32_t unpackedCrc = 0;
  // The first manifest line is "unpacked", the decimal size and the hexadecimal CRC of the whole
  // image. std::dec is restored so that the member sizes that follow read as decimal.
  manifest >> word >> unpackedSize >> std::hex >> unpackedCrc >> std::dec;
  ASSERT_EQ(word, "unpacked");

  TOwn<TMemoryStream> source = Make<TMemoryStream>();
  source->SetBytes(package.data(), package.size());
  TOwn<TMemoryStream> image = Make<TMemoryStream>();
  TSkinReader::UnpackStream(*source, *image);
  const std::string bytes(static_cast<const char*>(image->Memory()), static_cast<std::size_t>(image->Size()));
  EXPECT_EQ(bytes.size(), unpackedSize);
  EXPECT_EQ(Crc32(bytes), unpackedCrc);

  TSkinReader reader;
  ASSERT_TRUE(reader.ReadPackage(*source));
  EXPECT_EQ(reader.Version(), 20000);
  ASSERT_EQ(reader.Count(), 35);
  std::string name;
  std::size_t size = 0;
  std::uint32_t crc = 0;
  int ini = 0;
  // Each further manifest line gives a member's name, decimal size and hexadecimal CRC, in the
  // reader's name order. The loop ends when extraction fails at the end of the manifest.
  for (int i = 0; manifest >> name >> size >> std::hex >> crc >> std::dec; ++i) {
    ASSERT_LT(i, reader.Count());
    EXPECT_EQ(reader.Names()[i], name);
    TOwn<TMemoryStream> member = Make<TMemoryStream>();
    reader.ExtractMember(name, *member);
    const std::string data(static_cast<const char*>(member->Memory()), static_cast<std::size_t>(member->Size()));
    EXPECT_EQ(data.size(), size) << name;
    EXPECT_EQ(Crc32(data), crc) << name;
    // Counts the names containing ".ini"; the package must hold exactly one.
    ini += name.find(".ini") != std::string::npos;
  }
  EXPECT_EQ(ini, 1);

  // The image survives another trip through the code.
  const std::string again = lzhtest::Pack(bytes);
  // The decoded image is repacked with the test encoder and decoded again, and it must come back
  // byte for byte.
  TOwn<TMemoryStream> source2 = Make<TMemoryStream>();
  source2->SetBytes(again.data(), again.size());
  TOwn<TMemoryStream> image2 = Make<TMemoryStream>();
  TSkinReader::UnpackStream(*source2, *image2);
  EXPECT_EQ(image2->Size(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(std::memcmp(image2->Memory(), bytes.data(), bytes.size()), 0);
}
#endif
