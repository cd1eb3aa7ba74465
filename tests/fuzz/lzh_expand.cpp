// The package decoder on any code stream and any size up to 64 KiB: it
// writes what it is asked for (the last match whole) or refuses a size the
// stream cannot hold; and what the encoder of the tests packs, it unpacks.
#include "FuzzSupport.h"
#include "LzhTestEncoder.h"

namespace {

std::string Expand(const std::string& code, std::int32_t size) {
  TOwn<TMemoryStream> source = fuzz::StreamOf(code);
  TOwn<TMemoryStream> target = Make<TMemoryStream>();
  TLZH(*source, *target).Expand(size);
  return fuzz::BytesOf(*target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::int32_t wanted = input.Byte() | input.Byte() << 8;
  const std::string code = input.Rest();
  try {
    const std::string out = Expand(code, wanted);
    fuzz::Check(out.size() >= std::size_t(wanted) && out.size() < std::size_t(wanted) + lzh::F,
                "the size asked for, and at most the rest of one match");
  } catch (const ElzhException&) {
    fuzz::Check(wanted > 0 && std::size_t(wanted) > code.size(), "only a size the stream cannot hold is refused");
  }

  const std::string packed = lzhtest::Pack(code).substr(4);
  fuzz::Check(Expand(packed, std::int32_t(code.size())).substr(0, code.size()) == code, "what is packed unpacks");
  return 0;
}
