// The language manager's table of constant texts: dialog words, the
// credit of its authors and error words, 8-bit in the system code page.
// Made on first use and released at shut-down. Needs no Windows header.
#pragma once

#include "System.h"

enum class TLxConstText {
  Hint,
  Warning,
  Error,
  Valid,
  Disabled,
  Confirm,
  Cancel,
  AuthorCredit,
  UnknownError,
  ErrorCode,
};

const AnsiString& LxConstText(TLxConstText id);
void FreeLxConstTexts();
