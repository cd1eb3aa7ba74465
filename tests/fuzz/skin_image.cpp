// The unpacked image of a skin package (header, member names, sizes and
// data), packed here with literals only so that every input reaches the
// reader's index and member look-ups.
#include "FuzzSupport.h"
#include "LzhTestEncoder.h"
#include "SkinReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string image(reinterpret_cast<const char*>(data), size);
  TOwn<TMemoryStream> package = fuzz::StreamOf(lzhtest::Pack(image, false));

  TSkinReader reader;
  const bool known = reader.ReadPackage(*package);
  const std::int32_t version = fuzz::Int32At(data, size);
  const bool knownVersion = std::find(std::begin(kSkinPackageVersions), std::end(kSkinPackageVersions), version) !=
                            std::end(kSkinPackageVersions);
  fuzz::Check(known == (size >= 16 && knownVersion), "known versions only");
  if (!known) return 0;

  fuzz::Check(reader.Names().size() == reader.Sizes().size(), "one size per member");
  TOwn<TMemoryStream> member = Make<TMemoryStream>();
  for (const AnsiString& name : reader.Names()) {
    fuzz::Check(name == LowerCase(name), "names are lower-cased");
    reader.ExtractMember(UpperCase(name), *member);
    fuzz::Check(member->Position() == 0, "member at its start");
    // Whatever the sizes say, a member is a piece of the image's data.
    const std::string bytes = fuzz::BytesOf(*member);
    const auto first = std::find(reader.Names().begin(), reader.Names().end(), name) - reader.Names().begin();
    fuzz::Check(bytes.size() <= std::size_t(std::max(reader.Sizes()[static_cast<std::size_t>(first)], 0)),
                "member not longer than its size");
    fuzz::Check(bytes.empty() || image.find(bytes) != std::string::npos, "member bytes come from the image");
  }
  AnsiString found;
  reader.ExtractMemberLike(".bmp", *member, found);
  return 0;
}
