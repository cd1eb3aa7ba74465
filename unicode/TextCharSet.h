// Text files by their byte-order mark: UTF-16LE, UTF-16BE, UTF-8, else
// 8-bit in the system code page. Needs no Windows header.
#pragma once

#include "Classes.h"

enum TFileCharSet : Byte { fcsAnsi = 0, fcsUtf16LE = 1, fcsUtf16BE = 2, fcsUtf8 = 3 };

// Reads the mark at the stream's position and leaves the position after
// it; without a mark the position is unchanged and the text is 8-bit.
TFileCharSet DetectCharSet(TStream& stream);

// The rest of the stream as text in that character set; for UTF-16 an
// odd last byte is not part of the text.
WideString ReadStreamText(TStream& stream, TFileCharSet charSet);
