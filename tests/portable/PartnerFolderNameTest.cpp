// Partner handles as history folder names: names that can stand stay as
// they are, the rest are written so that they can, and every folder
// name reads back as its partner.
#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "PartnerFolderName.h"

namespace {

std::string Printable(const WideString& s) {
  std::string r;
  for (WideChar c : s) r += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "<" + std::to_string(c) + ">";
  return r;
}

}  // namespace

TEST(PartnerFolderName, NamesThatCanStandStayAsTheyAre) {
  for (const WideString& partner :
       {WideString(), WideString(WIDE("alice")), WideString(WIDE("Bob Smith")), WideString(WIDE("echo123")),
        WideString(WIDE("a.b,c-d_e")), WideString(WIDE("\x5F20\x4E09")), WideString(WIDE(" lead")),
        WideString(WIDE("100%")), WideString(WIDE("%zz")), WideString(WIDE("50%-off")), WideString(WIDE(".hidden")),
        WideString(WIDE("CONSOLE")), WideString(WIDE("COM10")), WideString(WIDE("xCON")), WideString(WIDE("2024-01-01.dat"))}) {
    SCOPED_TRACE(Printable(partner));
    EXPECT_EQ(PartnerFolderName(partner), partner);
    EXPECT_EQ(PartnerOfFolderName(partner), partner);
  }
}

TEST(PartnerFolderName, OtherHandlesAreWrittenSoThatTheyCanStandAndReadBack) {
  struct Case {
    WideString partner, folder;
  };
  const Case cases[] = {
      {WIDE("live:alice"), WIDE("live%3Aalice")},
      {WIDE("guest:\x5F20\x4E09"), WIDE("guest%3A\x5F20\x4E09")},
      {WIDE("."), WIDE("%2E")},
      {WIDE(".."), WIDE("%2E%2E")},
      {WIDE("a\\b"), WIDE("a%5Cb")},
      {WIDE("../x"), WIDE("%2E.%2Fx")},
      {WIDE("<>\"|?*"), WIDE("%3C%3E%22%7C%3F%2A")},
      {WideString(WIDE("a\tb\0c"), 5), WIDE("a%09b%00c")},
      {WIDE("dot."), WIDE("dot%2E")},
      {WIDE("blank "), WIDE("blank%20")},
      {WIDE("CON"), WIDE("%43ON")},
      {WIDE("nul.txt"), WIDE("%6Eul.txt")},
      {WIDE("Aux .x"), WIDE("%41ux .x")},
      {WIDE("COM1"), WIDE("%43OM1")},
      {WIDE("lpt\xB9"), WIDE("%6Cpt\xB9")},
      {WIDE("CONOUT$"), WIDE("%43ONOUT$")},
      // "%" and two hex digits would read as an escape, in either case,
      // and every "%" of a handle written so is escaped with it.
      {WIDE("live%3Aalice"), WIDE("live%253Aalice")},
      {WIDE("a%3ab"), WIDE("a%253ab")},
      {WIDE("100%:"), WIDE("100%25%3A")},
  };
  std::set<WideString> folders;
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.partner));
    EXPECT_EQ(PartnerFolderName(c.partner), c.folder);
    EXPECT_EQ(PartnerOfFolderName(c.folder), c.partner);
    folders.insert(c.folder);
  }
  EXPECT_EQ(folders.size(), std::size(cases));
}

TEST(PartnerFolderName, FolderNamesTheMappingDoesNotMakeAreTheirOwnPartners) {
  // Read back as they are, so that such a folder is still found by its name.
  for (const WideString& folder : {WideString(WIDE("live%3aalice")), WideString(WIDE("%41lice")),
                                   WideString(WIDE("x%2E%2E")), WideString(WIDE("%E9t%E9"))}) {
    SCOPED_TRACE(Printable(folder));
    EXPECT_EQ(PartnerOfFolderName(folder), folder);
  }
}
