/*
 * Reads a skin package. UnpackStream expands a packed stream whose first four bytes give the
 * unpacked size. ReadPackage then splits that image into a 16-byte header (version, name-list
 * length), a reserved block whose length depends on the version, a line list of member names, one
 * 32-bit size per name, and the member data laid end to end. The Extract calls find a member by
 * name and copy its slice of the data; lengths read from the image are clamped to what is present.
 */
#include "SkinReader.h"

#include <algorithm>

#include "Lzh.h"

namespace {

// Lines end in CR LF, CR or LF; the last one needs no break.
std::vector<AnsiString> SplitLines(const AnsiString& text) {
  std::vector<AnsiString> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // A CR directly followed by LF is one break: "a\r\nb" gives "a" and "b", while "a\n\nb" keeps
    // an empty middle line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A trailing break adds no empty last line, so "a\n" gives only "a".
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::int32_t ReadInt32(const std::vector<Byte>& bytes, std::size_t at) {
  // Little-endian; the caller must make sure four bytes exist at At.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[at]) | (std::uint32_t(bytes[at + 1]) << 8) |
                                   (std::uint32_t(bytes[at + 2]) << 16) | (std::uint32_t(bytes[at + 3]) << 24));
}

// Version 20000 is known but has no reserved block, so it takes the default 0.
std::size_t ReservedLength(std::int32_t version) {
  switch (version) {
    case 30000: return 256;
    case 40000: return 80;
    case 50000: return 48;
    default: return 0;
  }
}

// ReadPackage reads only the first 8 bytes of the header; the other 8 are skipped.
constexpr std::size_t kHeaderLength = 16;

}  // namespace

void TSkinReader::UnpackStream(TStream& package, TStream& target) {
  package.SetPosition(0);
  target.SetPosition(0);
  Byte size[4] = {};
  package.Read(size, 4);
  // The prefix is little-endian, like ReadInt32; the package stream is left just after it, where
  // the expander starts.
  const auto unpacked = static_cast<std::int32_t>(std::uint32_t(size[0]) | (std::uint32_t(size[1]) << 8) |
                                                  (std::uint32_t(size[2]) << 16) | (std::uint32_t(size[3]) << 24));
  TLZH(package, target).Expand(unpacked);
}

bool TSkinReader::ReadPackage(TStream& package) {
  std::vector<Byte> image;
  {
    // The scratch stream is freed at the end of the block; only the byte copy is kept.
    TOwn<TMemoryStream> unpacked = Make<TMemoryStream>();
    UnpackStream(package, *unpacked);
    const auto* bytes = static_cast<const Byte*>(unpacked->Memory());
    image.assign(bytes, bytes + unpacked->Size());
  }
  if (image.size() < kHeaderLength) return false;
  version_ = ReadInt32(image, 0);
  nameListLength_ = ReadInt32(image, 4);
  // version_ and nameListLength_ already hold the image's values even when this returns false.
  if (std::find(std::begin(kSkinPackageVersions), std::end(kSkinPackageVersions), version_) ==
      std::end(kSkinPackageVersions))
    return false;

  // Lengths that reach past the image are cut to what is there.
  const std::size_t listStart = std::min(kHeaderLength + ReservedLength(version_), image.size());
  const std::size_t listLength =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(nameListLength_, 0)), image.size() - listStart);
  // Names are lower-cased once here, which is why ExtractMember lower-cases only the query.
  names_ = SplitLines(LowerCase(AnsiString(image.begin() + listStart, image.begin() + listStart + listLength)));

  std::size_t at = listStart + listLength;
  // There is one size per name. A name whose size the image does not hold keeps 0: with 3 names
  // and 8 bytes left, the third size stays 0.
  sizes_.assign(names_.size(), 0);
  for (std::int32_t& size : sizes_) {
    if (at + 4 > image.size()) break;
    size = ReadInt32(image, at);
    at += 4;
  }
  // The data starts where the size reading stopped.
  data_.assign(image.begin() + static_cast<std::ptrdiff_t>(std::min(at, image.size())), image.end());
  return true;
}

void TSkinReader::CopyMember(std::size_t index, TMemoryStream& target) const {
  // Offsets are the sums of the sizes before; what lies outside the data
  // (sizes past its end, negative sizes) is not read.
  std::int64_t offset = 0;
  // The sum is 64-bit so that large sizes cannot overflow. Example with sizes 10, -4, 20: member 1
  // is empty because To is clamped up to From (10), and member 2 spans 6..26.
  for (std::size_t i = 0; i < index; ++i) offset += sizes_[i];
  const auto end = static_cast<std::int64_t>(data_.size());
  const std::int64_t from = std::clamp<std::int64_t>(offset, 0, end);
  const std::int64_t to = std::clamp<std::int64_t>(offset + sizes_[index], from, end);
  target.SetBytes(data_.data() + from, static_cast<std::size_t>(to - from));
}

void TSkinReader::ExtractMember(const AnsiString& name, TMemoryStream& target) const {
  target.Clear();
  // With duplicate names the first one wins.
  const auto it = std::find(names_.begin(), names_.end(), LowerCase(name));
  if (it != names_.end()) CopyMember(static_cast<std::size_t>(it - names_.begin()), target);
}

bool TSkinReader::ExtractMemberLike(const AnsiString& text, TMemoryStream& target, AnsiString& name) const {
  target.Clear();
  // Text is not lower-cased here, so a query with upper-case letters never matches a stored name.
  const auto it = std::find_if(names_.begin(), names_.end(),
                               [&](const AnsiString& n) { return n.find(text) != AnsiString::npos; });
  if (it == names_.end()) return false;
  CopyMember(static_cast<std::size_t>(it - names_.begin()), target);
  name = *it;
  return true;
}
