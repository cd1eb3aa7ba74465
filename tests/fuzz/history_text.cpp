// A history file as the history viewer loads it into a wide list: the
// character set by the byte-order mark, the text split into lines; the
// list saved the way the programs write text files loads back the same.
#include "FuzzSupport.h"
#include "TextCharSet.h"

namespace {

TFileCharSet MarkOf(const std::string& bytes) {
  if (bytes.rfind("\xFF\xFE", 0) == 0) return fcsUtf16LE;
  if (bytes.rfind("\xFE\xFF", 0) == 0) return fcsUtf16BE;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return fcsUtf8;
  return fcsAnsi;
}

std::vector<WideString> Load(const std::string& bytes, TFileCharSet& charSet) {
  TOwn<TMemoryStream> file = fuzz::StreamOf(bytes);
  charSet = DetectCharSet(*file);
  const std::int64_t markLength = file->Position();
  fuzz::Check(markLength == (charSet == fcsAnsi ? 0 : charSet == fcsUtf8 ? 3 : 2), "the mark is skipped");
  TOwn<fuzz::TLineList> lines = Make<fuzz::TLineList>();
  lines->SetTextStr(ReadStreamText(*file, charSet));
  return lines->lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TFileCharSet charSet;
  const std::vector<WideString> lines = Load(bytes, charSet);
  fuzz::Check(charSet == MarkOf(bytes), "the character set by the mark");
  for (const WideString& line : lines)
    fuzz::Check(line.find_first_of(WideString(WIDE("\r\n\0"), 3)) == WideString::npos, "lines hold no breaks");

  // FF FE, then every line and CR LF as UTF-16LE.
  std::string saved = "\xFF\xFE";
  for (const WideString& line : lines)
    for (const WideChar c : line + WIDE("\r\n")) {
      saved += static_cast<char>(c & 0xFF);
      saved += static_cast<char>(c >> 8);
    }
  TFileCharSet savedSet;
  fuzz::Check(Load(saved, savedSet) == lines && savedSet == fcsUtf16LE, "saved lines load back");
  return 0;
}
