// DES (FIPS 46-3) in electronic-codebook mode over 8-bit texts, with the
// cipher bytes written as hexadecimal text. Needs no Windows header.
// Only the first 8 bytes of a key string take part; a shorter key is
// padded with zero bytes. Failures raise Exception with the message text.
#pragma once

#include <array>

#include "System.h"

using TDesBlock = std::array<Byte, 8>;
// The 16 round keys of 48 bits, right-aligned.
using TDesRoundKeys = std::array<std::uint64_t, 16>;

enum TDesMode { dmEncipher = 0, dmDecipher = 1 };

// Two uppercase hex digits per cipher byte.
AnsiString EncipherToHexText(const AnsiString& plainText, const AnsiString& key);
// Accepts either case; an odd last character is ignored.
AnsiString DecipherFromHexText(const AnsiString& hexText, const AnsiString& key);
// The plain text is padded with zero bytes to a multiple of 8; a text
// ending in a zero byte is refused ("Error: the last char is NULL char.").
AnsiString EncipherText(const AnsiString& plainText, const AnsiString& key);
// Bytes after the last full block are ignored; trailing zero bytes go.
AnsiString DecipherText(const AnsiString& cipherBytes, const AnsiString& key);
// "Error: not a Hex String" for a character other than 0-9, A-F, a-f.
Integer ParseHexNumber(const AnsiString& text);
TDesRoundKeys BuildRoundKeys(const TDesBlock& key);
TDesBlock CryptBlock(const TDesRoundKeys& roundKeys, TDesMode mode, const TDesBlock& input);
