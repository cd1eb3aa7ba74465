// The skin package: a packed image of one skin description and the
// bitmaps it names, looked up by member name. Needs no Windows header.
#pragma once

#include <vector>

#include "Classes.h"

// The unpacked image starts with the version; each known version is
// followed by a reserved block of its own length.
constexpr std::int32_t kSkinPackageVersions[] = {20000, 30000, 40000, 50000};

// One package, unpacked and indexed by ReadPackage.
class TSkinReader {
 public:
  // Unpacks the whole package (from its start) and indexes its members;
  // false when the image is not of a known version (also when it is
  // shorter than its header).
  bool ReadPackage(TStream& package);
  // Expands the package (its size, then the code stream) into Target;
  // both streams start at position 0.
  static void UnpackStream(TStream& package, TStream& target);

  // The member of that name (compared lower-cased) into Target, which is
  // left at position 0; empty when there is none.
  void ExtractMember(const AnsiString& name, TMemoryStream& target) const;
  // The first member whose stored (lower-cased) name contains Text as it
  // is given; true and its name when there is one, else Target is empty
  // and Name unchanged.
  bool ExtractMemberLike(const AnsiString& text, TMemoryStream& target, AnsiString& name) const;

  std::int32_t Version() const { return version_; }
  std::int32_t NameListLength() const { return nameListLength_; }
  const std::vector<AnsiString>& Names() const { return names_; }
  const std::vector<std::int32_t>& Sizes() const { return sizes_; }
  int Count() const { return static_cast<int>(names_.size()); }

 private:
  void CopyMember(std::size_t index, TMemoryStream& target) const;

  std::int32_t version_ = 0;
  std::int32_t nameListLength_ = 0;
  std::vector<AnsiString> names_;
  std::vector<std::int32_t> sizes_;
  std::vector<Byte> data_;
};
