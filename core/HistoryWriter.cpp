#include "HistoryWriter.h"

#include "UcClasses.h"
#include "WideSysUtils.h"

WideString HistoryFolder(const WideString& programDirectory) { return programDirectory + L"History\\"; }

WideString HistoryDayFile(const WideString& programDirectory, const WideString& partner, TDateTime day) {
  return HistoryFolder(programDirectory) + partner + L"\\" + AnsiStringToWide(FormatDateTime("yyyy-mm-dd", day)) +
         L".dat";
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
  TOwn<TUcFileStream> file = Make<TUcFileStream>(path, mode);
  file->Seek(0, TSeekOrigin::soEnd);
  const WideString text = L"\xFEFF" + AnsiStringToWide(FormatDateTime("yyyy-mm-dd", now)) + L" " + record + L"\r\n";
  file->WriteBuffer(text.data(), static_cast<std::int32_t>(text.size() * sizeof(WideChar)));
}
