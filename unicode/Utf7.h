// UTF-7 (RFC 2152) for the stream-property filers. Needs no Windows header.
#pragma once

#include "System.h"

// Direct and optional direct characters go out as they are, "+" as "+-",
// everything else in base64 runs; a run is closed with "-" only where the
// next character would otherwise be read as part of it.
AnsiString WideToUTF7(const WideString& text);
// Raises EUcGeneralError "Invalid UTF7" for a byte above 127, a run that
// gives no character (other than "+-") or non-zero bits left over at the
// end of a run.
WideString UTF7ToWide(const AnsiString& text);
