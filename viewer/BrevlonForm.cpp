#include "BrevlonForm.h"

#include <algorithm>
#include <utility>

#include "HistoryWriter.h"
#include "MessageTexts.h"
#include "PartnerFolderName.h"

BEGIN_PUBLISHED(TfrmBrevlon)
  PUBLISH_FIELD(TfrmBrevlon, UcPanel1)
  PUBLISH_FIELD(TfrmBrevlon, lblViewRange)
  PUBLISH_FIELD(TfrmBrevlon, lblStartDate)
  PUBLISH_FIELD(TfrmBrevlon, dtpStartDate)
  PUBLISH_FIELD(TfrmBrevlon, lblEndDate)
  PUBLISH_FIELD(TfrmBrevlon, dtpEndDate)
  PUBLISH_FIELD(TfrmBrevlon, btnQuery)
  PUBLISH_FIELD(TfrmBrevlon, btnQueryAll)
  PUBLISH_FIELD(TfrmBrevlon, UcPanel2)
  PUBLISH_FIELD(TfrmBrevlon, lblFriendList)
  PUBLISH_FIELD(TfrmBrevlon, lstFriendList)
  PUBLISH_FIELD(TfrmBrevlon, UcSplitter1)
  PUBLISH_FIELD(TfrmBrevlon, UcPanel3)
  PUBLISH_FIELD(TfrmBrevlon, edtContent)
  PUBLISH_FIELD(TfrmBrevlon, LxHashLangFileStorage1)
  PUBLISH_FIELD(TfrmBrevlon, LxLangTranslator1)
  PUBLISH_FIELD(TfrmBrevlon, LxLangManager1)
  PUBLISH_METHOD(TfrmBrevlon, UcFormCreate)
  PUBLISH_METHOD(TfrmBrevlon, btnQueryClick)
  PUBLISH_METHOD(TfrmBrevlon, btnQueryAllClick)
  PUBLISH_METHOD(TfrmBrevlon, edtContentChange)
END_PUBLISHED

namespace {

// Paths are built in UTF-16 throughout, so a program directory or partner
// name outside the system code page still finds its files.
WideString HistoryFolder() { return ::HistoryFolder(WideProgramDirectory()); }

constexpr Integer faDirectory = FILE_ATTRIBUTE_DIRECTORY;
constexpr Integer faAnyFile = 0x3F;

// Visits every entry that a search of Path with Attr finds, "." and ".."
// excepted.
template <class F> void ForEachEntry(const WideString& path, Integer attr, F&& visit) {
  TSearchRecW found;
  if (WideFindFirst(path, attr, found) != 0) return;
  do {
    if (found.Name != L"." && found.Name != L"..") visit(found);
  } while (WideFindNext(found) == 0);
}

WideString DayFileName(TDateTime day) { return AnsiStringToWide(FormatDateTime("yyyy-mm-dd", day)) + L".dat"; }

// The hourglass while a query works, the earlier cursor after it.
class TWaitCursor {
 public:
  TWaitCursor() : saved_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
  ~TWaitCursor() { Screen->SetCursor(saved_); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  TCursor saved_;
};

// The text of a wide string list that holds Text: its lines up to a zero
// character, each ended by CR LF.
WideString ListText(const WideString& text) {
  const std::size_t end = std::min(text.size(), text.find(L'\0'));
  WideString lines;
  lines.reserve(end + 2);
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] != L'\r' && text[i] != L'\n') {
      lines += text[i];
      continue;
    }
    if (text[i] == L'\r' && i + 1 < end && text[i + 1] == L'\n') ++i;
    lines += L"\r\n";
  }
  if (!lines.empty() && lines.back() != L'\n') lines += L"\r\n";
  return lines;
}

// Appends texts to the end of a read-only rich edit as its lines' Add
// does, but fast: nothing to undo, no drawing and no change notices until
// the end, then one scroll to the end. Under this platform's rich edit,
// one insertion per text keeps the cost in step with the text's length,
// and drawing while inserting costs more than the insertion itself.
class TRichEditAppender {
 public:
  explicit TRichEditAppender(TUcRichEdit* edit)
      : lines_(static_cast<TUcMemoStrings*>(edit->Lines())), window_(edit->Handle()), quiet_(window_) {
    SendWindowMessage(window_, EM_SETUNDOLIMIT, 0, 0);
    SendWindowMessage(window_, WM_SETREDRAW, FALSE, 0);
  }
  // Also when a file fails: what was appended shows, scrolled to its end.
  ~TRichEditAppender() {
    SendWindowMessage(window_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(window_, nullptr, TRUE);
    PostMessageA(window_, WM_VSCROLL, SB_BOTTOM, 0);
  }
  TRichEditAppender(const TRichEditAppender&) = delete;
  TRichEditAppender& operator=(const TRichEditAppender&) = delete;

  // The text of a string list that holds Text, as one more line.
  void Append(const WideString& text) {
    if (!TakesWideMessages(window_)) {
      lines_->Add(ListText(text));  // the lines' 8-bit path
      return;
    }
    // The line after the last: the text so far ends with a line break.
    SendMessageW(window_, EM_SETSEL, MAXINT, MAXINT);
    lines_->InsertAtCaret(ListText(text) + L"\r\n");
  }

 private:
  TUcMemoStrings* lines_;
  HWND window_;
  const TChangeNoticesOff quiet_;  // after the window it is made for
};

}  // namespace

WideString CommandLinePartner() {
  WideString partner;
  for (int i = 1;; ++i) {
    const WideString argument = WideParamStr(i);
    if (argument.empty()) return partner;
    partner = partner.empty() ? argument : partner + L" " + argument;
  }
}

void ListFolderEntries(const WideString& folder, bool withPath, TUcStrings& list) {
  ForEachEntry(folder + L"*.*", faDirectory,
               [&](const TSearchRecW& entry) { list.Add(withPath ? folder + entry.Name : entry.Name); });
}

void CollectFiles(const WideString& folder, const WideString& mask, TUcStrings& list) {
  list.Clear();
  CollectFilesRecursive(folder + mask, list);
}

void CollectFilesRecursive(const WideString& path, TUcStrings& list) {
  const WideString dir = WideExtractFilePath(path);
  const WideString mask = WideExtractFileName(path);
  ForEachEntry(path, faAnyFile, [&](const TSearchRecW& entry) {
    if (!(entry.Attr & faDirectory)) list.Add(dir + entry.Name);
  });
  ForEachEntry(dir + L"*.*", faDirectory, [&](const TSearchRecW& entry) {
    if (entry.Attr & faDirectory) CollectFilesRecursive(dir + entry.Name + L"\\" + mask, list);
  });
}

// ---- TfrmBrevlon ----

void TfrmBrevlon::UcFormCreate(TObject*) {
  dtpStartDate->SetDate(Date());
  dtpEndDate->SetDate(Date());
  FConfig = Make<TDataObject>();
  LxLangManager1->SetCurrentLanguageIndex(FConfig->LangIndex);
  const WideString partner = CommandLinePartner();
  LoadFriendList(partner);
  if (partner.empty()) return;
  btnQueryClick(this);
  Application->BringToFront();
}

int TfrmBrevlon::LoadFriendList(const WideString& partner) {
  const WideString folder = HistoryFolder();
  if (!WideDirectoryExists(folder)) return 0;
  const TOwn<TUcStringList> names = Make<TUcStringList>();
  ListFolderEntries(folder, false, *names);
  const TOwn<TUcStringList> partners = Make<TUcStringList>();
  for (int i = 0; i < names->GetCount(); ++i) {
    FFolderNames.push_back(names->Get(i));
    partners->Add(PartnerOfFolderName(names->Get(i)));
  }
  lstFriendList->Items()->AddStrings(*partners);
  if (!partner.empty()) lstFriendList->SetItemIndex(lstFriendList->Items()->IndexOf(partner));
  return names->GetCount();
}

WideString TfrmBrevlon::GetHintText(const WideString& key) {
  return ::GetHintText(WideProgramDirectory(), FConfig->LangIndex, key);
}

void TfrmBrevlon::ReportNoPartnerSelected() {
  MessageBoxW(Handle(), GetHintText(L"NOT_SELECT_FRIEND").c_str(), GetHintText(L"HINT_CAPTION").c_str(),
              MB_ICONINFORMATION);
  lstFriendList->SetFocus();
}

WideString TfrmBrevlon::PartnerFolder() {
  return HistoryFolder() + FFolderNames.at(static_cast<std::size_t>(lstFriendList->ItemIndex())) + L"\\";
}

void TfrmBrevlon::ShowFiles(const TUcStrings& files) {
  const TWaitCursor wait;
  edtContent->Lines()->Clear();
  TRichEditAppender content(edtContent);
  for (int i = 0; i < files.GetCount(); ++i) {
    const WideString file = files.Get(i);
    if (!WideFileExists(file)) continue;
    // Opened and decoded as the wide string list loads a file, without
    // making a list of its lines.
    const TOwn<TUcFileStream> stream = OpenHistoryFile(file, Word(fmOpenRead | fmShareDenyWrite));
    content.Append(ReadStreamText(*stream, DetectCharSet(*stream)));
  }
}

void TfrmBrevlon::btnQueryClick(TObject*) {
  if (lstFriendList->Items()->GetCount() == 0) return;
  if (lstFriendList->ItemIndex() < 0) {
    // Started for a partner: the query at start stays silent when the
    // partner has no history, and so does the button afterwards.
    if (CommandLinePartner().empty()) ReportNoPartnerSelected();
    return;
  }
  // The days between the two dates, whichever of them comes first.
  TDateTime first = dtpStartDate->Date();
  TDateTime last = dtpEndDate->Date();
  if (last < first) std::swap(first, last);
  const WideString folder = PartnerFolder();
  const TOwn<TUcStringList> files = Make<TUcStringList>();
  for (int day = 0, days = DaysBetween(first, last); day <= days; ++day)
    files->Add(folder + DayFileName(first + day));
  ShowFiles(*files);
}

void TfrmBrevlon::btnQueryAllClick(TObject*) {
  if (lstFriendList->Items()->GetCount() == 0) return;
  if (lstFriendList->ItemIndex() < 0) return ReportNoPartnerSelected();
  const TOwn<TUcStringList> files = Make<TUcStringList>();
  CollectFiles(PartnerFolder(), L"*.dat", *files);
  files->Sort();
  ShowFiles(*files);
}

void TfrmBrevlon::edtContentChange(TObject*) {
  PostMessageA(edtContent->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
}
