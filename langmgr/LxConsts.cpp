/*
 * Holds the constant texts as UTF-16 literals and converts them to the system code page on the
 * first lookup, all at once. The converted table lives until FreeLxConstTexts drops it, and a
 * lookup after that builds it again.
 */
#include "LxConsts.h"

#include <array>

#include "SysUtils.h"

namespace {

// One entry per enumerator, which holds only while ErrorCode stays the last one.
constexpr std::size_t kTextCount = static_cast<std::size_t>(TLxConstText::ErrorCode) + 1;

// In the order of TLxConstText.
const WideChar* const kTexts[kTextCount] = {
    WIDE("\x63D0\x793A"),                  // hint
    WIDE("\x8B66\x544A"),                  // warning
    WIDE("\x9519\x8BEF"),                  // error
    WIDE("\x6709\x6548"),                  // valid
    WIDE("\x7981\x7528"),                  // disabled
    WIDE("\x786E\x8BA4(&O)"),              // confirm
    WIDE("\x53D6\x6D88(&C)"),              // cancel
    WIDE("The Velquin team"),              // the authors' credit
    WIDE("\x672A\x77E5\x9519\x8BEF"),      // unknown error
    WIDE("\x9519\x8BEF\x4EE3\x7801\xFF1A"),  // error code:
};

std::unique_ptr<std::array<AnsiString, kTextCount>> table;

}  // namespace

const AnsiString& LxConstText(TLxConstText id) {
  if (!table) {
    table = std::make_unique<std::array<AnsiString, kTextCount>>();
    for (std::size_t i = 0; i < kTextCount; ++i) (*table)[i] = WideStringToAnsi(kTexts[i]);
  }
  // The id's underlying value indexes the table directly.
  return (*table)[static_cast<std::size_t>(id)];
}

void FreeLxConstTexts() { table.reset(); }
