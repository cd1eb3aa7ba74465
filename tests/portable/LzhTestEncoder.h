// An LZHUF encoder for the tests of the package decoder: greedy longest
// matches against the history the decoder keeps (N - F spaces, then the
// output), the code tree updated as the decoder updates it.
#pragma once

#include <string>
#include <vector>

#include "Lzh.h"

namespace lzhtest {

// Position prefix codes, from the published table: the code of the upper
// six bits u (its first bits, MSB first) and their number.
inline int PositionBits(int u) { return u < 1 ? 3 : u < 4 ? 4 : u < 12 ? 5 : u < 24 ? 6 : u < 48 ? 7 : 8; }
inline int PositionCode(int u) {
  if (u < 1) return 0x00;
  if (u < 4) return 0x20 + 0x10 * (u - 1);
  if (u < 12) return 0x50 + 8 * (u - 4);
  if (u < 24) return 0x90 + 4 * (u - 12);
  if (u < 48) return 0xC0 + 2 * (u - 24);
  return 0xF0 + (u - 48);
}

class BitSink {
 public:
  void Put(int bit) {
    acc_ = static_cast<unsigned>((acc_ << 1) | (bit & 1));
    if (++n_ == 8) {
      out_ += static_cast<char>(acc_);
      acc_ = n_ = 0;
    }
  }
  void PutValue(int count, unsigned value) {
    for (int i = count - 1; i >= 0; --i) Put(static_cast<int>((value >> i) & 1));
  }
  std::string Flush() {
    if (n_) out_ += static_cast<char>(acc_ << (8 - n_));
    return out_;
  }

 private:
  std::string out_;
  unsigned acc_ = 0;
  int n_ = 0;
};

// A package code stream with its unpacked-size field; WithMatches false
// gives literals only.
inline std::string Pack(const std::string& input, bool withMatches = true) {
  using namespace lzh;
  TLzhTree tree;
  tree.Start();
  BitSink bits;
  auto putSymbol = [&](int s) {
    std::vector<int> path;  // from the leaf up; sent from the root down
    for (int k = tree.prnt[s + T]; k != R; k = tree.prnt[k]) path.push_back(k & 1);
    for (auto it = path.rbegin(); it != path.rend(); ++it) bits.Put(*it);
    tree.Update(s);
  };
  const std::string history = std::string(N - F, ' ') + input;
  const std::size_t u = input.size();
  // Chains of earlier positions with the same first three bytes.
  std::vector<std::ptrdiff_t> head(1 << 16, -1), previous(history.size(), -1);
  auto hash = [&](std::size_t p) {
    return (static_cast<unsigned char>(history[p]) << 8 ^ static_cast<unsigned char>(history[p + 1]) << 4 ^
            static_cast<unsigned char>(history[p + 2])) & 0xFFFF;
  };
  auto remember = [&](std::size_t p) {
    if (p + 3 > history.size()) return;
    previous[p] = head[hash(p)];
    head[hash(p)] = static_cast<std::ptrdiff_t>(p);
  };
  for (std::size_t p = N - F - 128; p < N - F; ++p) remember(p);
  for (std::size_t i = 0; i < u;) {
    const std::size_t pos = N - F + i;
    const std::size_t longest = std::min<std::size_t>(F, u - i);
    std::size_t best = 0, bestD = 0;
    if (withMatches && longest > THRESHOLD) {
      int steps = 0;
      for (std::ptrdiff_t c = head[hash(pos)]; c >= 0 && steps < 256 && best < longest; c = previous[c], ++steps) {
        const std::size_t d = pos - static_cast<std::size_t>(c);
        if (d > N - F) break;
        std::size_t n = 0;
        while (n < longest && history[c + n] == history[pos + n]) ++n;
        if (n > best) best = n, bestD = d;
      }
    }
    const std::size_t step = best > THRESHOLD ? best : 1;
    for (std::size_t k = 0; k < step; ++k) remember(pos + k);
    if (best > THRESHOLD) {
      putSymbol(static_cast<int>(255 - THRESHOLD + best));
      const int p = static_cast<int>(bestD - 1);
      const int u6 = p >> 6;
      bits.PutValue(PositionBits(u6), static_cast<unsigned>(PositionCode(u6) >> (8 - PositionBits(u6))));
      bits.PutValue(6, static_cast<unsigned>(p & 0x3F));
      i += best;
    } else {
      putSymbol(static_cast<unsigned char>(input[i]));
      ++i;
    }
  }
  std::string out(4, '\0');
  for (int b = 0; b < 4; ++b) out[b] = static_cast<char>((u >> (8 * b)) & 0xFF);
  return out + bits.Flush();
}

}  // namespace lzhtest
