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

  TSkinReader reader;
  if (!reader.ReadPackage(*package)) return 0;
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
