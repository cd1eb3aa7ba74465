// The decoder of skin packages: LZSS over a 4096-byte ring buffer with an
// adaptive Huffman code for literals and match lengths and a static code
// for the upper six bits of match positions. Needs no Windows header.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Classes.h"

DECLARE_EXCEPTION(ElzhException, Exception)

namespace lzh {
constexpr int N = 4096;                       // ring size
constexpr int F = 60;                         // longest match
constexpr int THRESHOLD = 2;                  // a match is at least 3 bytes
constexpr int N_CHAR = 256 - THRESHOLD + F;   // 256 literals and 58 lengths
constexpr int T = N_CHAR * 2 - 1;             // nodes of the code tree
constexpr int R = T - 1;                      // its root
constexpr unsigned MAX_FREQ = 0x8000;         // the root's count that forces a rebuild
}  // namespace lzh

// The adaptive code tree: leaves are symbols (son >= T), inner nodes
// hold the sum of their two children's counts, kept in ascending order.
// Whoever writes the code and whoever reads it must update it alike.
struct TLzhTree {
  std::array<std::uint16_t, lzh::T + 1> freq{};
  std::array<std::int16_t, lzh::T + lzh::N_CHAR> prnt{};
  std::array<std::int16_t, lzh::T> son{};

  void Start();
  // Counts one more occurrence of the symbol and restores the order.
  void Update(int symbol);

 private:
  void Rebuild();
};

// One expansion of a code stream from a source stream into a target
// stream (neither owned).
class TLZH {
 public:
  TLZH(TStream& source, TStream& target);
  ~TLZH();
  TLZH(const TLZH&) = delete;
  TLZH& operator=(const TLZH&) = delete;

  // Decodes from the source's position until unpackedSize bytes are
  // written; the last match is written whole, so up to 59 bytes more may
  // follow. Missing input reads as zero bytes. A size no code stream of
  // the source's remaining length can expand to raises ElzhException.
  void Expand(std::int32_t unpackedSize);

 private:
  struct TTables;

  Byte PullInput();
  void FillBits();
  int GetBit();
  int GetByte();
  int DecodeChar();
  int DecodePosition();

  TStream& source_;
  TStream& target_;
  std::uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
  // The streams are read and written in blocks, not byte by byte.
  int inPos_ = 0;
  int inEnd_ = 0;
  std::unique_ptr<TTables> tables_;
};
