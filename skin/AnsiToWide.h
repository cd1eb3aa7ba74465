// 8-bit text in the system code page to UTF-16, for the skin engine's
// drawing and the message-text file names of both programs.
#pragma once

#include "System.h"

// The code page AnsiToWide converts from; 0 is the system ANSI code page.
extern Cardinal AnsiToWideCodePage;

// Every byte takes part, zero bytes included; bytes the code page cannot
// map become the system's replacement character.
WideString AnsiToWide(const AnsiString& text);
