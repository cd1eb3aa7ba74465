// A second LZHUF encoder, written from the format's description and
// sharing no code with the package decoder: its adaptive code model keeps
// nodes in a count-ordered list of its own making, so that a fault in the
// decoder's tree (its update or its rebuild at the count limit) does not
// hide behind an encoder that repeats it. Its matches are found against a
// few fixed distances only; any choice of matches is a valid code stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lzhseparate {

constexpr int kLiterals = 256;
constexpr int kShortest = 3, kLongest = 60;
constexpr int kSymbols = kLiterals + kLongest - kShortest + 1;  // 314
constexpr int kNodes = 2 * kSymbols - 1;                        // 627
constexpr int kRoot = kNodes - 1;
constexpr unsigned kCountLimit = 0x8000;
constexpr int kRing = 4096;
constexpr int kFarthest = kRing - kLongest;  // the spaces the ring starts with

// The adaptive code: nodes by position, counts ascending with position;
// an inner node names the first of its two children's positions, a leaf
// its symbol.
class CodeModel {
 public:
  CodeModel() {
    for (int s = 0; s < kSymbols; ++s) nodes_.push_back({1, true, s});
    for (int first = 0; static_cast<int>(nodes_.size()) < kNodes; first += 2)
      nodes_.push_back({nodes_[first].count + nodes_[first + 1].count, false, first});
    Link();
  }

  // The code of the symbol, root first.
  std::vector<int> Code(int symbol) const {
    std::vector<int> bits;
    for (int p = leaf_[symbol]; p != kRoot; p = parent_[p]) bits.push_back(p - nodes_[parent_[p]].first);
    std::reverse(bits.begin(), bits.end());
    return bits;
  }

  // One more occurrence of the symbol.
  void Count(int symbol) {
    if (nodes_[kRoot].count == kCountLimit) Rebuild();
    for (int p = leaf_[symbol];; p = parent_[p]) {
      const unsigned count = ++nodes_[p].count;
      // The node moves past every node of a lower count above it; the
      // node it changes places with takes its old place.
      int last = p;
      while (last + 1 < kNodes && nodes_[last + 1].count < count) ++last;
      if (last != p) {
        std::swap(nodes_[p], nodes_[last]);
        Relink(p);
        Relink(last);
        p = last;
      }
      if (p == kRoot) break;
    }
  }

  int Rebuilds() const { return rebuilds_; }

 private:
  struct Node {
    unsigned count;
    bool leaf;
    int first;  // a leaf's symbol, an inner node's first child
  };

  // The leaves keep their order with their counts halved (rounding up);
  // the inner nodes are made again pairwise from the front, each placed
  // after every node whose count is not above its own.
  void Rebuild() {
    ++rebuilds_;
    std::vector<Node> rebuilt;
    for (const Node& n : nodes_)
      if (n.leaf) rebuilt.push_back({(n.count + 1) / 2, true, n.first});
    for (int first = 0; static_cast<int>(rebuilt.size()) < kNodes; first += 2) {
      const Node inner{rebuilt[first].count + rebuilt[first + 1].count, false, first};
      const auto at = std::upper_bound(rebuilt.begin(), rebuilt.end(), inner.count,
                                       [](unsigned count, const Node& n) { return count < n.count; });
      rebuilt.insert(at, inner);
    }
    nodes_ = std::move(rebuilt);
    Link();
  }

  void Relink(int p) {
    const Node& n = nodes_[p];
    if (n.leaf) {
      leaf_[n.first] = p;
    } else {
      parent_[n.first] = p;
      parent_[n.first + 1] = p;
    }
  }

  void Link() {
    parent_.assign(kNodes, -1);
    leaf_.assign(kSymbols, -1);
    for (int p = 0; p < kNodes; ++p) Relink(p);
  }

  std::vector<Node> nodes_;
  std::vector<int> parent_;
  std::vector<int> leaf_;
  int rebuilds_ = 0;
};

// Bits into bytes, the first bit in the top of each byte.
class BitWriter {
 public:
  void Bit(int b) {
    current_ = static_cast<unsigned char>(current_ << 1 | (b & 1));
    if (++used_ == 8) {
      bytes_ += static_cast<char>(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  void Bits(unsigned value, int count) {
    while (count-- > 0) Bit(static_cast<int>(value >> count & 1));
  }
  std::string Finish() {
    if (used_) bytes_ += static_cast<char>(current_ << (8 - used_));
    return bytes_;
  }

 private:
  std::string bytes_;
  unsigned char current_ = 0;
  int used_ = 0;
};

// The upper six bits of a match position: groups of values of equal code
// length (3 bits for one value, then 4, 5, 6, 7 and 8 bits); each code is
// the next free prefix of the 8-bit first byte the decoder reads.
struct PositionCode {
  unsigned prefix;
  int length;
};
inline PositionCode UpperBitsCode(int upper) {
  const int groups[][2] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};  // values, bits
  unsigned next = 0;  // the next free first byte
  for (const auto& [values, bits] : groups) {
    if (upper < values) return {(next >> (8 - bits)) + static_cast<unsigned>(upper), bits};
    upper -= values;
    next += static_cast<unsigned>(values) << (8 - bits);
  }
  return {0, 0};
}

struct Packed {
  std::string package;  // the unpacked size, then the code stream
  int symbols = 0;
  int matches = 0;
  int rebuilds = 0;
};

inline Packed Pack(const std::string& input) {
  CodeModel model;
  BitWriter out;
  Packed result;
  auto put = [&](int symbol) {
    for (int b : model.Code(symbol)) out.Bit(b);
    model.Count(symbol);
    ++result.symbols;
  };
  // The decoder's history: the ring's spaces, then the output.
  const std::string history = std::string(kFarthest, ' ') + input;
  const int distances[] = {1, 2, 3, 4, 7, 12, 31, 64, 100, 255, 700, 1500, 4036};
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t here = kFarthest + at;
    const std::size_t most = std::min<std::size_t>(kLongest, input.size() - at);
    std::size_t bestLength = 0;
    int bestDistance = 0;
    for (int d : distances) {
      std::size_t n = 0;
      while (n < most && history[here - d + n] == history[here + n]) ++n;
      if (n > bestLength) bestLength = n, bestDistance = d;
    }
    if (bestLength >= kShortest) {
      put(kLiterals - kShortest + static_cast<int>(bestLength));
      const unsigned position = static_cast<unsigned>(bestDistance - 1);
      const PositionCode code = UpperBitsCode(static_cast<int>(position >> 6));
      out.Bits(code.prefix, code.length);
      out.Bits(position & 0x3F, 6);
      ++result.matches;
      at += bestLength;
    } else {
      put(static_cast<unsigned char>(input[at]));
      ++at;
    }
  }
  const auto size = static_cast<std::uint32_t>(input.size());
  for (int b = 0; b < 4; ++b) result.package += static_cast<char>(size >> (8 * b) & 0xFF);
  result.package += out.Finish();
  result.rebuilds = model.Rebuilds();
  return result;
}

}  // namespace lzhseparate
