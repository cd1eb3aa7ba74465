// A skin package as it comes from a form or a skin file: the decoder,
// then the reader's index and every member, then the description.
#include "FuzzSupport.h"
#include "Lzh.h"
#include "QuickIni.h"
#include "SkinReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TOwn<TMemoryStream> package = fuzz::StreamOf(bytes);

  // The whole last match is written, so at most F - 1 bytes more than asked.
  TOwn<TMemoryStream> unpacked = Make<TMemoryStream>();
  try {
    TSkinReader::UnpackStream(*package, *unpacked);
  } catch (const ElzhException&) {
    return 0;
  }
  const std::int32_t wanted = fuzz::Int32At(data, size);
  fuzz::Check(unpacked->Size() >= std::max(wanted, 0) && unpacked->Size() < std::int64_t(std::max(wanted, 0)) + lzh::F,
              "unpacked size against the size field");

  // Only a known version gets indexed; unpacking again is skipped for the rest.
  const std::string image = fuzz::BytesOf(*unpacked);
  const std::int32_t version = fuzz::Int32At(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
  if (image.size() < 16 || std::find(std::begin(kSkinPackageVersions), std::end(kSkinPackageVersions), version) ==
                               std::end(kSkinPackageVersions))
    return 0;
  TSkinReader reader;
  fuzz::Check(reader.ReadPackage(*package) && reader.Version() == version, "a known version is read");
  fuzz::Check(reader.Names().size() == reader.Sizes().size(), "one size per member");
  TOwn<TMemoryStream> member = Make<TMemoryStream>();
  for (const AnsiString& name : reader.Names()) {
    reader.ExtractMember(name, *member);
    fuzz::Check(member->Size() <= unpacked->Size() && member->Position() == 0, "member within the image");
  }
  AnsiString iniName;
  if (reader.ExtractMemberLike(".ini", *member, iniName)) {
    TQuickIni ini;
    ini.LoadText(*member);
    for (const AnsiString& section : ini.SectionNames()) ParseColourText(ini.ReadText(section, "Image", ""));
  }
  return 0;
}
