#include "Lzh.h"

#include <algorithm>
#include <new>

using namespace lzh;

namespace {

// The upper six bits of a match position by the first byte read, and
// the number of bits that byte and its continuation take.
struct TPositionTables {
  std::array<Byte, 256> code{};
  std::array<Byte, 256> length{};
};

constexpr TPositionTables MakePositionTables() {
  // Runs of equal upper bits: {codes, entries per code, bits}.
  constexpr int runs[][3] = {{1, 32, 3}, {3, 16, 4}, {8, 8, 5}, {12, 4, 6}, {24, 2, 7}, {16, 1, 8}};
  TPositionTables t;
  int index = 0, upper = 0;
  for (const auto& run : runs)
    for (int c = 0; c < run[0]; ++c, ++upper)
      for (int e = 0; e < run[1]; ++e, ++index) {
        t.code[index] = static_cast<Byte>(upper);
        t.length[index] = static_cast<Byte>(run[2]);
      }
  return t;
}

constexpr TPositionTables kPosition = MakePositionTables();

// The most output one byte of code can give: a symbol takes at least
// one bit and a match position nine more, for at most F bytes.
constexpr std::int64_t kMostBytesPerCodeByte = 8 * F / 10;

}  // namespace

void TLzhTree::Start() {
  for (int i = 0; i < N_CHAR; ++i) {
    freq[i] = 1;
    son[i] = static_cast<std::int16_t>(i + T);
    prnt[i + T] = static_cast<std::int16_t>(i);
  }
  for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
    freq[j] = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
    son[j] = static_cast<std::int16_t>(i);
    prnt[i] = prnt[i + 1] = static_cast<std::int16_t>(j);
  }
  freq[T] = 0xFFFF;  // a sentinel that stops the searches below
  prnt[R] = 0;
}

void TLzhTree::Rebuild() {
  // The leaves move to the front with halved counts...
  int j = 0;
  for (int i = 0; i < T; ++i)
    if (son[i] >= T) {
      freq[j] = static_cast<std::uint16_t>((freq[i] + 1) / 2);
      son[j] = son[i];
      ++j;
    }
  // ...and the inner nodes are made again, each inserted in order.
  for (int i = 0, n = N_CHAR; n < T; i += 2, ++n) {
    const unsigned f = static_cast<unsigned>(freq[i]) + freq[i + 1];
    int k = n - 1;
    while (f < freq[k]) --k;
    ++k;
    std::copy_backward(freq.begin() + k, freq.begin() + n, freq.begin() + n + 1);
    std::copy_backward(son.begin() + k, son.begin() + n, son.begin() + n + 1);
    freq[k] = static_cast<std::uint16_t>(f);
    son[k] = static_cast<std::int16_t>(i);
  }
  for (int i = 0; i < T; ++i) {
    const int k = son[i];
    prnt[k] = static_cast<std::int16_t>(i);
    if (k < T) prnt[k + 1] = static_cast<std::int16_t>(i);
  }
}

void TLzhTree::Update(int symbol) {
  if (freq[R] == MAX_FREQ) Rebuild();
  int c = prnt[symbol + T];
  do {
    const unsigned k = ++freq[c];
    int l = c + 1;
    if (k > freq[l]) {
      while (k > freq[++l]) {
      }
      --l;
      freq[c] = freq[l];
      freq[l] = static_cast<std::uint16_t>(k);

      const int i = son[c];
      prnt[i] = static_cast<std::int16_t>(l);
      if (i < T) prnt[i + 1] = static_cast<std::int16_t>(l);
      const int j = son[l];
      son[l] = static_cast<std::int16_t>(i);
      prnt[j] = static_cast<std::int16_t>(c);
      if (j < T) prnt[j + 1] = static_cast<std::int16_t>(c);
      son[c] = static_cast<std::int16_t>(j);
      c = l;
    }
    c = prnt[c];
  } while (c != 0);
}

namespace {
constexpr int kBlock = 1 << 15;
}

struct TLZH::TTables {
  std::array<Byte, N + F - 1> text{};
  TLzhTree tree;
  std::array<Byte, kBlock> input{};
  std::array<Byte, kBlock> output{};
};

TLZH::TLZH(TStream& source, TStream& target) : source_(source), target_(target) {}

TLZH::~TLZH() = default;

Byte TLZH::PullInput() {
  if (inPos_ == inEnd_) {
    inPos_ = 0;
    inEnd_ = std::max(source_.Read(tables_->input.data(), kBlock), 0);
    if (inEnd_ == 0) return 0;
  }
  return tables_->input[inPos_++];
}

// The bits not yet taken stand at the top of the buffer, 9 to 32 of them
// after a fill.
void TLZH::FillBits() {
  while (bitCount_ <= 24) {
    bitBuffer_ |= static_cast<std::uint32_t>(PullInput()) << (24 - bitCount_);
    bitCount_ += 8;
  }
}

int TLZH::GetBit() {
  if (bitCount_ == 0) FillBits();
  const int bit = static_cast<int>(bitBuffer_ >> 31);
  bitBuffer_ <<= 1;
  --bitCount_;
  return bit;
}

int TLZH::GetByte() {
  if (bitCount_ < 8) FillBits();
  const int byte = static_cast<int>(bitBuffer_ >> 24);
  bitBuffer_ <<= 8;
  bitCount_ -= 8;
  return byte;
}

int TLZH::DecodeChar() {
  TLzhTree& tree = tables_->tree;
  int c = tree.son[R];
  while (c < T) {
    if (bitCount_ == 0) FillBits();
    // The buffered bits in registers: a code takes one per node.
    std::uint32_t bits = bitBuffer_;
    int count = bitCount_;
    do {
      c = tree.son[c + static_cast<int>(bits >> 31)];
      bits <<= 1;
      --count;
    } while (c < T && count > 0);
    bitBuffer_ = bits;
    bitCount_ = count;
  }
  c -= T;
  tree.Update(c);
  return c;
}

int TLZH::DecodePosition() {
  int i = GetByte();
  const int upper = kPosition.code[i] << 6;
  for (int j = kPosition.length[i] - 2; j > 0; --j) i = (i << 1) + GetBit();
  return upper | (i & 0x3F);
}

void TLZH::Expand(std::int32_t unpackedSize) {
  const std::int64_t codeBytes = std::max<std::int64_t>(source_.Size() - source_.Position(), 0);
  if (unpackedSize > codeBytes * kMostBytesPerCodeByte + F)
    throw ElzhException("LZH : Unpacked size exceeds what the packed data can hold");
  try {
    tables_ = std::make_unique<TTables>();
  } catch (const std::bad_alloc&) {
    throw ElzhException("LZH : Cannot get memory for dictionary tables");
  }
  // The tables go with the expansion, also when an exception passes.
  struct TRelease {
    std::unique_ptr<TTables>& tables;
    ~TRelease() { tables.reset(); }
  } release{tables_};

  bitBuffer_ = 0;
  bitCount_ = 0;
  inPos_ = inEnd_ = 0;
  tables_->tree.Start();
  auto& text = tables_->text;
  std::fill(text.begin(), text.begin() + (N - F), Byte(' '));
  // The output goes to the target a block at a time.
  Byte* const block = tables_->output.data();
  int blockUsed = 0;
  auto put = [&](Byte b) {
    block[blockUsed++] = b;
    if (blockUsed == kBlock) {
      target_.WriteBuffer(block, blockUsed);
      blockUsed = 0;
    }
  };
  int r = N - F;
  for (std::int32_t count = 0; count < unpackedSize;) {
    const int c = DecodeChar();
    if (c < 256) {
      put(static_cast<Byte>(c));
      text[r] = static_cast<Byte>(c);
      r = (r + 1) & (N - 1);
      ++count;
      continue;
    }
    const int from = (r - DecodePosition() - 1) & (N - 1);
    const int length = c - 255 + THRESHOLD;
    for (int k = 0; k < length; ++k) {
      const Byte b = text[(from + k) & (N - 1)];
      put(b);
      text[r] = b;
      r = (r + 1) & (N - 1);
      ++count;
    }
  }
  target_.WriteBuffer(block, blockUsed);
  // The source stands after the last byte read for the code.
  if (inEnd_ > inPos_) source_.Seek(inPos_ - inEnd_, TSeekOrigin::soCurrent);
}
