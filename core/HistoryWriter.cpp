#include "HistoryWriter.h"

#include "PartnerFolderName.h"
#include "WideSysUtils.h"

namespace {

// How long the other program may hold a history file before its open
// fails after all: far longer than an append or a read takes.
constexpr DWORD SharingWaitMs = 2000;

}  // namespace

WideString HistoryFolder(const WideString& programDirectory) { return programDirectory + L"History\\"; }

WideString HistoryPartnerFolder(const WideString& programDirectory, const WideString& partner) {
  return HistoryFolder(programDirectory) + PartnerFolderName(partner);
}

WideString HistoryDayFile(const WideString& programDirectory, const WideString& partner, TDateTime day) {
  return HistoryPartnerFolder(programDirectory, partner) + L"\\" +
         AnsiStringToWide(FormatDateTime("yyyy-mm-dd", day)) + L".dat";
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
  const WideString folder = HistoryPartnerFolder(programDirectory, partner);
  if (!WideForceDirectories(folder)) {
    const DWORD error = GetLastError();
    throw EUcGeneralError(
        WideFormat(L"Unable to create directory \"%s\". %s", {WideExpandFileName(folder), WideSysErrorMessage(error)}));
  }
  const Word mode = WideFileExists(path) ? Word(fmOpenWrite | fmShareDenyNone) : fmCreate;
  const TOwn<TUcFileStream> file = OpenHistoryFile(path, mode);
  file->Seek(0, TSeekOrigin::soEnd);
  const WideString text = L"\xFEFF" + AnsiStringToWide(FormatDateTime("yyyy-mm-dd", now)) + L" " + record + L"\r\n";
  file->WriteBuffer(text.data(), static_cast<std::int32_t>(text.size() * sizeof(WideChar)));
}
