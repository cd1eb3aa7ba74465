// Shared pieces of the fuzz targets: the input as a stream or as a
// source of small decisions, a check that stops the run with a message,
// and a wide list that holds its lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes.h"

namespace fuzz {

// A broken expectation: the fuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

inline TOwn<TMemoryStream> StreamOf(const std::string& bytes) {
  TOwn<TMemoryStream> stream = Make<TMemoryStream>();
  stream->SetBytes(bytes.data(), bytes.size());
  stream->SetPosition(0);
  return stream;
}

inline std::string BytesOf(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

// A little-endian 32-bit field at the start of the input; 0 when shorter.
inline std::int32_t Int32At(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  return static_cast<std::int32_t>(data[0] | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
                                   std::uint32_t(data[3]) << 24);
}

// Takes the input from the front, a piece at a time; reads past the end
// give zeros and empty texts.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A text of up to maxLength bytes, its length taken first.
  std::string Text(std::size_t maxLength) {
    const std::size_t n = std::min<std::size_t>(Byte() % (maxLength + 1), size_ - std::min(at_, size_));
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }
  std::string Rest() {
    std::string s(reinterpret_cast<const char*>(data_ + std::min(at_, size_)), size_ - std::min(at_, size_));
    at_ = size_;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A wide list of lines, for the loading code that fills any wide list.
class TLineList : public TWideStrings {
 public:
  WideString Get(int index) const override { return lines.at(static_cast<std::size_t>(index)); }
  int GetCount() const override { return static_cast<int>(lines.size()); }
  void Clear() override { lines.clear(); }
  void Delete(int index) override { lines.erase(lines.begin() + index); }
  void Insert(int index, const WideString& s) override { lines.insert(lines.begin() + index, s); }

  std::vector<WideString> lines;
};

}  // namespace fuzz
