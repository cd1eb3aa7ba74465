#include "HistoryWriter.h"

#include "WideSysUtils.h"

namespace {

// How long the other program may hold a history file before its open
// fails after all: far longer than an append or a read takes.
constexpr DWORD SharingWaitMs = 2000;

}  // namespace

WideString HistoryFolder(const WideString& programDirectory) { return programDirectory + L"History\\"; }

WideString HistoryDayFile(const WideString& programDirectory, const WideString& partner, TDateTime day) {
  return HistoryFolder(programDirectory) + partner + L"\\" + AnsiStringToWide(FormatDateTime("yyyy-mm-dd", day)) +
         L".dat";
}

TOwn<TUcFileStream> OpenHistoryFile(const WideString& path, Word mode) {
  for (const DWORD start = GetTickCount();;) {
    const THandle handle = mode == fmCreate ? WideFileCreate(path) : WideFileOpen(path, mode);
    if (handle >= 0) return Make<TUcFileStream>(handle);
    if (GetLastError() != ERROR_SHARING_VIOLATION || GetTickCount() - start >= SharingWaitMs) break;
    Sleep(10);
  }
  // Once more through the stream, which raises the error of the open.
  return Make<TUcFileStream>(path, mode);
}

void AppendHistoryRecord(const WideString& programDirectory, const WideString& partner, const WideString& record,
                         TDateTime now) {
  // One reading of the clock names the file and stamps the record.
  const WideString path = HistoryDayFile(programDirectory, partner, now);
  // The folder itself, not the path's doubled backslash of an empty
  // partner, which would stop the climb before the history folder exists.
  if (!WideForceDirectories(HistoryFolder(programDirectory) + partner))
    throw EUcGeneralError("Unable to create directory");
  const Word mode = WideFileExists(path) ? Word(fmOpenWrite | fmShareDenyNone) : fmCreate;
  const TOwn<TUcFileStream> file = OpenHistoryFile(path, mode);
  file->Seek(0, TSeekOrigin::soEnd);
  const WideString text = L"\xFEFF" + AnsiStringToWide(FormatDateTime("yyyy-mm-dd", now)) + L" " + record + L"\r\n";
  file->WriteBuffer(text.data(), static_cast<std::int32_t>(text.size() * sizeof(WideChar)));
}
