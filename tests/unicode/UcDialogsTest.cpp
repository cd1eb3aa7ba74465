// The Unicode open and save dialogs on both of their paths (the shell
// dialog that Wine's Windows 7 takes, and the classic common dialog),
// the shell dialog classes, and the Unicode common-dialog base, driven
// as a user would from a thread of their own.
#include <gtest/gtest.h>

#include <atomic>

#include "DialogDriver.h"
#include "TestEnvironment.h"
#include "UcDialogs.h"
#include "UcForms.h"

#include <commctrl.h>

namespace {

// Drives the Unicode open and save dialogs, the shell-dialog components and a Unicode
// common-dialog base from a second thread while the test thread sits in Execute. The parameterised
// suite runs each file-dialog test twice, with UseLatestCommonDialogs on and off, so the shell
// dialog and the classic common dialog must give the same wide results. A TDialogDriver is built
// in a block around each Execute; its lambda waits for the dialog window, reads it, then accepts
// or cancels. Results are checked only after that block ends. A recording IFileDialog lets the
// settings a component passes to the system dialog be checked in order.
const WideString kChatName = L"\x804A\x5929\x8BB0\x5F55";      // 聊天记录
const WideString kSaveAs = L"\x53E6\x5B58\x4E3A";              // 另存为
const WideString kWordFiles = L"Word\x6587\x4EF6(*.doc)";       // Word文件(*.doc)

// A visible form standing for the program's other windows.
struct TVisibleForm {
  // Shown and pumped so it is a real enabled window; tests check that a modal dialog disables it
  // and that it is enabled again afterwards.
  TVisibleForm() : form(NewForm<TUcForm>(nullptr)) {
    form->SetBounds(10, 10, 200, 100);
    form->Show();
    PumpMessages(20);
  }
  HWND Handle() const { return form->Handle(); }
  TOwn<TUcForm> form;
};

// Sets a global switch for the life of the object.
template <class T> class TSwitch {
 public:
  // The old value is kept and put back by the destructor, so the switch is undone even when an
  // ASSERT leaves a test early.
  TSwitch(T& target, T value) : target_(target), kept_(target) { target = value; }
  ~TSwitch() { target_ = kept_; }

 private:
  T& target_;
  T kept_;
};

struct TEvents : TObject {
  // Atomic because the driver's lambda polls it while the dialog increments it during Execute.
  std::atomic<int> canCloseAsked{0};
  int typeChanges = 0;
  int refusals = 0;
  bool throwAtCanClose = false;
  WideString nameAtCanClose;
  int filterIndexAtTypeChange = 0;
  int shown = 0;

  void Show(TObject*) { ++shown; }
  // Records the full file name seen at that moment, throws first if asked to, and otherwise
  // refuses while refusals remain: with refusals 1, the first call refuses and drops it to 0, and
  // the second accepts.
  void CanClose(TObject* sender, bool& canClose) {
    nameAtCanClose = static_cast<TUcOpenDialog*>(sender)->FileName();
    ++canCloseAsked;
    if (throwAtCanClose) throw Exception(L"\x6821\x9A8C\x5931\x8D25");  // 校验失败
    canClose = refusals == 0;
    if (refusals > 0) --refusals;
  }
  // Keeps the filter index as it stands inside the event, which shows it is already updated when
  // OnTypeChange fires.
  void TypeChange(TObject* sender) {
    ++typeChanges;
    filterIndexAtTypeChange = static_cast<TUcOpenDialog*>(sender)->FilterIndex();
  }
};

// ---- both paths ----

enum class TPath { Vista, Classic };
void PrintTo(TPath path, std::ostream* os) { *os << (path == TPath::Vista ? "Vista" : "Classic"); }

class UcFileDialogs : public testing::TestWithParam<TPath> {
 protected:
  // OLE is set up once per suite, since the shell dialog path works through COM interfaces.
  static void SetUpTestSuite() { OleInitialize(nullptr); }
  static void TearDownTestSuite() { OleUninitialize(); }

  // Picks the dialog path from the test parameter before any test body runs, and restores the
  // global when the fixture is destroyed.
  TSwitch<bool> latest{UseLatestCommonDialogs, GetParam() == TPath::Vista};
  TempDir dir;
  TEvents events;
  // Expected paths are joined by plain concatenation, so these tests rely on dir.Path() ending in
  // a backslash.
  WideString Path(const WideString& name) const { return dir.Path() + name; }
};

INSTANTIATE_TEST_SUITE_P(Paths, UcFileDialogs, testing::Values(TPath::Vista, TPath::Classic),
                         [](const testing::TestParamInfo<TPath>& info) {
                           return info.param == TPath::Vista ? "Vista" : "Classic";
                         });

TEST_P(UcFileDialogs, SaveReturnsTheChineseNameWithTheDefaultExtensionInTheInitialFolder) {
  TVisibleForm other;
  const TOwn<TUcSaveDialog> dialog = Make<TUcSaveDialog>(nullptr);
  dialog->SetInitialDir(dir.Path());
  // Three description and mask pairs, so the driver should count three file types.
  dialog->SetFilter(kWordFiles + L"|*.doc|" + L"\x6587\x672C|*.txt|All|*.*");
  // Given with a leading dot; the typed name without an extension gains exactly one .doc.
  dialog->SetDefaultExt(L".doc");
  dialog->SetTitle(kSaveAs);
  dialog->OnShow = MakeEvent<&TEvents::Show>(&events);

  std::wstring caption;
  LRESULT types = 0;
  bool otherEnabledDuring = true;
  bool result;
  {
    // The driver reads the caption, the type count and the other form's state while the dialog is
    // still open, then accepts the Chinese name.
    TDialogDriver driver([&](TDialogDriver& d) {
      HWND dlg = d.WaitForDialog();
      caption = TDialogDriver::Text(dlg);
      types = TDialogDriver::FileTypeCount(dlg);
      otherEnabledDuring = IsWindowEnabled(other.Handle());
      TDialogDriver::Accept(dlg, kChatName);
    });
    // Runs the dialog on this thread until the driver closes it; the driver's block ends before
    // any result is checked.
    result = dialog->Execute();
  }
  ASSERT_TRUE(result);
  EXPECT_EQ(Path(kChatName + L".doc"), dialog->FileName());
  ASSERT_EQ(1, dialog->Files()->Count());
  EXPECT_EQ(dialog->FileName(), dialog->Files()->Get(0));
  // FilterIndex counts from 1, so the untouched first filter gives 1.
  EXPECT_EQ(1, dialog->FilterIndex());
  EXPECT_EQ(kSaveAs, caption);
  EXPECT_EQ(3, types);
  // Only the common dialog has a hook window that shows the dialog.
  EXPECT_EQ(GetParam() == TPath::Classic ? 1 : 0, events.shown);
  EXPECT_FALSE(otherEnabledDuring);
  EXPECT_TRUE(IsWindowEnabled(other.Handle()));
  // The 8-bit twins carry the system code page's form.
  EXPECT_EQ(WideStringToAnsi(dialog->FileName()), dialog->TOpenDialog::FileName());
  EXPECT_EQ(WideStringToAnsi(dialog->FileName()), dialog->TOpenDialog::Files()->Get(0));
}

TEST_P(UcFileDialogs, CancelReturnsFalseAndKeepsTheFileName) {
  const TOwn<TUcSaveDialog> dialog = Make<TUcSaveDialog>(nullptr);
  dialog->SetInitialDir(dir.Path());
  // A name set beforehand must survive a cancelled Execute unchanged.
  dialog->SetFileName(kChatName + L".doc");
  bool result;
  {
    TDialogDriver driver([](TDialogDriver& d) { TDialogDriver::Cancel(d.WaitForDialog()); });
    result = dialog->Execute();
  }
  EXPECT_FALSE(result);
  EXPECT_EQ(kChatName + L".doc", dialog->FileName());
}

TEST_P(UcFileDialogs, RefusingOnCanCloseKeepsTheDialogOpen) {
  const TOwn<TUcSaveDialog> dialog = Make<TUcSaveDialog>(nullptr);
  dialog->SetInitialDir(dir.Path());
  dialog->OnCanClose = MakeEvent<&TEvents::CanClose>(&events);
  // One refusal: the first accept is refused, and the second is let through.
  events.refusals = 1;
  bool openAfterRefusal = false;
  WideString nameAtRefusal;
  bool result;
  {
    TDialogDriver driver([&](TDialogDriver& d) {
      HWND dlg = d.WaitForDialog();
      TDialogDriver::Accept(dlg, L"\x7B2C\x4E00.txt");  // 第一.txt
      // Waits until CanClose has run, then sleeps so that a dialog ignoring the refusal would have
      // had time to close before visibility is checked.
      TDialogDriver::WaitFor(dlg, [&] { return events.canCloseAsked > 0; });
      Sleep(300);
      openAfterRefusal = IsWindow(dlg) && IsWindowVisible(dlg);
      nameAtRefusal = events.nameAtCanClose;
      TDialogDriver::Accept(dlg, L"\x7B2C\x4E8C.txt");  // 第二.txt
    });
    result = dialog->Execute();
  }
  EXPECT_TRUE(openAfterRefusal);
  // CanClose already sees the full path in the initial folder, not just the typed name.
  EXPECT_EQ(Path(L"\x7B2C\x4E00.txt"), nameAtRefusal);
  EXPECT_TRUE(result);
  // Two asks: one refused and one accepted.
  EXPECT_EQ(2, events.canCloseAsked);
  EXPECT_EQ(Path(L"\x7B2C\x4E8C.txt"), dialog->FileName());
}

TEST_P(UcFileDialogs, MultipleSelectionGivesFullPathsAndTheFirstAsFileName) {
  const WideString first = L"\x7532.txt", second = L"\x4E59.txt";  // 甲.txt, 乙.txt
  WriteFileBytes(dir.File(first), "1");
  WriteFileBytes(dir.File(second), "2");
  const TOwn<TUcOpenDialog> dialog = Make<TUcOpenDialog>(nullptr);
  dialog->SetInitialDir(dir.Path());
  // Adds the two options to the existing set rather than replacing it.
  dialog->SetOptions(dialog->Options() + TOpenOptions{ofAllowMultiSelect, ofFileMustExist});
  bool result;
  {
    TDialogDriver driver([&](TDialogDriver& d) {
      // Both names are typed into the one field, each quoted and separated by a space.
      TDialogDriver::Accept(d.WaitForDialog(), L"\"" + first + L"\" \"" + second + L"\"");
    });
    result = dialog->Execute();
  }
  ASSERT_TRUE(result);
  ASSERT_EQ(2, dialog->Files()->Count());
  EXPECT_EQ(Path(first), dialog->Files()->Get(0));
  EXPECT_EQ(Path(second), dialog->Files()->Get(1));
  // FileName is the first of the selected files, in the order typed.
  EXPECT_EQ(Path(first), dialog->FileName());
}

TEST_P(UcFileDialogs, TheFileTypeTheUserPicksBecomesTheFilterIndex) {
  const TOwn<TUcSaveDialog> dialog = Make<TUcSaveDialog>(nullptr);
  dialog->SetInitialDir(dir.Path());
  dialog->SetFilter(L"Text|*.txt|Word|*.doc|All|*.*");
  // Starts on the second filter, Word.
  dialog->SetFilterIndex(2);
  dialog->OnTypeChange = MakeEvent<&TEvents::TypeChange>(&events);
  bool result;
  {
    TDialogDriver driver([](TDialogDriver& d) {
      HWND dlg = d.WaitForDialog();
      // The driver picks by zero-based position: position 2 is the third filter, All, which
      // becomes FilterIndex 3.
      TDialogDriver::SelectFileType(dlg, 2);
      TDialogDriver::Accept(dlg, L"notes.txt");
    });
    result = dialog->Execute();
  }
  ASSERT_TRUE(result);
  EXPECT_EQ(3, dialog->FilterIndex());
  EXPECT_GE(events.typeChanges, 1);
  EXPECT_EQ(3, events.filterIndexAtTypeChange);
}

TEST_P(UcFileDialogs, AFailingOnCanCloseIsReportedAndKeepsTheDialogOpen) {
  struct TCatcher : TObject {
    WideString message;
    // Keeps the message of whatever exception reaches Application's handler.
    void OnException(TObject*, const Exception& e) { message = e.Message(); }
  } catcher;
  // The previous handler is saved and put back before the checks.
  const TExceptionEvent previous = Application->OnException;
  Application->OnException = MakeEvent<&TCatcher::OnException>(&catcher);
  const TOwn<TUcSaveDialog> dialog = Make<TUcSaveDialog>(nullptr);
  dialog->SetInitialDir(dir.Path());
  dialog->OnCanClose = MakeEvent<&TEvents::CanClose>(&events);
  events.throwAtCanClose = true;
  bool openAfterFailure = false;
  bool result;
  {
    TDialogDriver driver([&](TDialogDriver& d) {
      HWND dlg = d.WaitForDialog();
      TDialogDriver::Accept(dlg, L"x.txt");
      // After the throwing CanClose has run, waits so the visibility check would notice a dialog
      // that had closed.
      TDialogDriver::WaitFor(dlg, [&] { return events.canCloseAsked > 0; });
      Sleep(300);
      openAfterFailure = IsWindow(dlg) && IsWindowVisible(dlg);
      TDialogDriver::Cancel(dlg);
    });
    result = dialog->Execute();
  }
  Application->OnException = previous;
  // Only one ask: CanClose increments its counter before throwing, and the driver cancels instead
  // of accepting again.
  EXPECT_EQ(1, events.canCloseAsked);
  EXPECT_TRUE(openAfterFailure);
  EXPECT_FALSE(result);
  // The exception's own wide message arrives unchanged at Application's handler.
  EXPECT_EQ(L"\x6821\x9A8C\x5931\x8D25", catcher.message);
}

// ---- single paths, the shell dialog classes ----

class UcDialogs : public testing::Test {
 protected:
  static void SetUpTestSuite() { OleInitialize(nullptr); }
  static void TearDownTestSuite() { OleUninitialize(); }
  TempDir dir;
};

// A form whose published dlgSave field is filled when the form is made, so the dialog settings
// checked below come from its stored description.
class TfrmDialogTest : public TUcForm {
  DECLARE_CLASS(TfrmDialogTest, TUcForm)
 public:
  TUcSaveDialog* dlgSave = nullptr;
};
BEGIN_PUBLISHED(TfrmDialogTest)
  PUBLISH_FIELD(TfrmDialogTest, dlgSave)
END_PUBLISHED

TEST_F(UcDialogs, AStreamedSaveDialogAddsItsExtensionToTheTypedName) {
  const TOwn<TfrmDialogTest> form = Make<TfrmDialogTest>(nullptr);
  TUcSaveDialog* dialog = form->dlgSave;
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(L".doc", dialog->DefaultExt());
  EXPECT_EQ(kWordFiles + L"|*.doc", dialog->Filter());
  EXPECT_EQ(kSaveAs, dialog->Title());
  dialog->SetInitialDir(dir.Path());
  // A name already set is replaced by the typed one, which then gains the streamed extension.
  dialog->SetFileName(L"Chat_2024-05-06.doc");
  bool result;
  {
    TDialogDriver driver([](TDialogDriver& d) { TDialogDriver::Accept(d.WaitForDialog(), kChatName); });
    result = dialog->Execute();
  }
  ASSERT_TRUE(result);
  EXPECT_EQ(dir.Path() + kChatName + L".doc", dialog->FileName());
}

TEST_F(UcDialogs, ADialogTemplateTakesTheClassicDialog) {
  const TOwn<TUcSaveDialog> dialog = Make<TUcSaveDialog>(nullptr);
  dialog->SetInitialDir(dir.Path());
  // Setting a template makes Execute use the classic common dialog, with no change to
  // UseLatestCommonDialogs.
  dialog->SetTemplate("EXPORTTEMPLATE");
  std::wstring label;
  bool result;
  {
    TDialogDriver driver([&](TDialogDriver& d) {
      HWND dlg = d.WaitForDialog();
      // EnumChildWindows visits every descendant; the stdcall callback writes the matching child's
      // text into label through the LPARAM.
      EnumChildWindows(
          dlg,
          [](HWND w, LPARAM p) -> BOOL __attribute__((stdcall)) {
            if (GetDlgCtrlID(w) == 0x5001) *reinterpret_cast<std::wstring*>(p) = TDialogDriver::Text(w);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&label));
      TDialogDriver::Accept(dlg, kChatName + L".doc");
    });
    result = dialog->Execute();
  }
  EXPECT_EQ(L"\x5BFC\x51FA\x4E3A Word \x6587\x4EF6", label);  // 导出为 Word 文件
  ASSERT_TRUE(result);
  EXPECT_EQ(dir.Path() + kChatName + L".doc", dialog->FileName());
}

TEST_F(UcDialogs, OnIncludeItemGetsTheWideNotificationAndShowsWhatTheFilterHides) {
  struct TIncluder : TObject {
    int asked = 0;
    bool wideRecord = false;
    void Include(const OFNOTIFYEXW& notify, bool& include) {
      ++asked;
      // True only if the record is the wide OPENFILENAMEW and carries both the shell folder and
      // the item.
      wideRecord = notify.lpOFN->lStructSize == sizeof(OPENFILENAMEW) && notify.psf && notify.pidl;
      // Includes every item, so a.txt and the .doc file that the Text filter hides are both
      // listed.
      include = true;
    }
  } includer;
  WriteFileBytes(dir.File(L"a.txt"), "a");
  WriteFileBytes(dir.File(L"\x804A\x5929.doc"), "b");  // 聊天.doc
  // The include notification belongs to the classic common dialog, so that path is forced here.
  const TSwitch<bool> classic(UseLatestCommonDialogs, false);
  const TOwn<TUcOpenDialog> dialog = Make<TUcOpenDialog>(nullptr);
  dialog->SetInitialDir(dir.Path());
  dialog->SetFilter(L"Text|*.txt");
  dialog->SetOptions(dialog->Options() + TOpenOptions{ofEnableIncludeNotify});
  dialog->OnIncludeItem = MakeEvent<&TIncluder::Include>(&includer);
  LRESULT shown = 0;
  {
    TDialogDriver driver([&](TDialogDriver& d) {
      HWND dlg = d.WaitForDialog();
      HWND list = nullptr;
      EnumChildWindows(
          dlg,
          [](HWND w, LPARAM p) -> BOOL __attribute__((stdcall)) {
            wchar_t cls[32] = {};
            GetClassNameW(w, cls, 32);
            // SysListView32 is the list of files; its item count is how many entries the dialog
            // shows.
            if (std::wstring(cls) == L"SysListView32") *reinterpret_cast<HWND*>(p) = w;
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&list));
      shown = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
      TDialogDriver::Cancel(dlg);
    });
    dialog->Execute();
  }
  EXPECT_EQ(2, shown);
  EXPECT_GE(includer.asked, 2);
  EXPECT_TRUE(includer.wideRecord);
}

TEST_F(UcDialogs, TheShellDialogNeedsWindowsVista) {
  const TOwn<TFileSaveDialog> dialog = Make<TFileSaveDialog>(nullptr);
  // Pretends to run on an older system, so Execute must throw.
  const TSwitch<bool> older(IsVistaOrLater, false);
  try {
    dialog->Execute();
    FAIL() << "no exception";
  } catch (const EPlatformVersionException& e) {
    EXPECT_EQ(L"TFileSaveDialog requires Windows Vista or later", e.Message());
  }
}

// A system dialog that writes down what it is given, and is cancelled.
class TRecordingFileDialog final : public IFileDialog {
 public:
  // Every setting it receives is appended to the caller's log, which must outlive the object
  // because Release writes released into it.
  explicit TRecordingFileDialog(std::vector<std::wstring>& log) : log_(log) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // Answers only IUnknown, IModalWindow and IFileDialog; any other query fails with
    // E_NOINTERFACE.
    if (iid != IID_IUnknown && iid != IID_IModalWindow && iid != IID_IFileDialog) return E_NOINTERFACE;
    *object = static_cast<IFileDialog*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // Logs and deletes itself when the count reaches zero, so the log shows whether the component
  // let go of its reference.
  ULONG STDMETHODCALLTYPE Release() override {
    if (--refs_ == 0) {
      log_.push_back(L"released");
      delete this;
      return 0;
    }
    return refs_;
  }
  // Returns the HRESULT for a cancelled dialog, so Execute ends as if the user had cancelled.
  HRESULT STDMETHODCALLTYPE Show(HWND) override { return Log(L"Show", HRESULT_FROM_WIN32(ERROR_CANCELLED)); }
  HRESULT STDMETHODCALLTYPE SetFileTypes(UINT count, const COMDLG_FILTERSPEC* specs) override {
    std::wstring text = L"FileTypes";
    for (UINT i = 0; i < count; ++i) text += std::wstring(L" ") + specs[i].pszName + L"=" + specs[i].pszSpec;
    return Log(text);
  }
  HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT index) override {
    return Log(L"FileTypeIndex " + std::to_wstring(index));
  }
  HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IFileDialogEvents*, DWORD* cookie) override {
    *cookie = 7;
    return Log(L"Advise");
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override { return Log(L"Unadvise " + std::to_wstring(cookie)); }
  HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS options) override {
    return Log(L"Options " + std::to_wstring(options));
  }
  HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem*) override { return Log(L"DefaultFolder"); }
  HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* item) override { return Log(L"Folder " + ShellItemName(item)); }
  HRESULT STDMETHODCALLTYPE GetFolder(IShellItem**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurrentSelection(IShellItem**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR name) override { return Log(std::wstring(L"FileName ") + name); }
  HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR title) override { return Log(std::wstring(L"Title ") + title); }
  HRESULT STDMETHODCALLTYPE SetOkButtonLabel(LPCWSTR text) override { return Log(std::wstring(L"OkButtonLabel ") + text); }
  HRESULT STDMETHODCALLTYPE SetFileNameLabel(LPCWSTR text) override {
    return Log(std::wstring(L"FileNameLabel ") + text);
  }
  HRESULT STDMETHODCALLTYPE GetResult(IShellItem**) override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE AddPlace(IShellItem* item, FDAP where) override {
    return Log(L"Place " + ShellItemName(item) + (where == FDAP_BOTTOM ? L" bottom" : L" top"));
  }
  HRESULT STDMETHODCALLTYPE SetDefaultExtension(LPCWSTR ext) override {
    return Log(std::wstring(L"DefaultExtension ") + ext);
  }
  HRESULT STDMETHODCALLTYPE Close(HRESULT) override { return Log(L"Close"); }
  HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID guid) override {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return Log(std::wstring(L"ClientGuid ") + text);
  }
  HRESULT STDMETHODCALLTYPE ClearClientData() override { return Log(L"ClearClientData"); }
  HRESULT STDMETHODCALLTYPE SetFilter(IShellItemFilter*) override { return Log(L"Filter"); }

 private:
  HRESULT Log(const std::wstring& call, HRESULT result = S_OK) {
    log_.push_back(call);
    return result;
  }
  std::vector<std::wstring>& log_;
  // Starts at 1 for the reference handed over in CreateFileDialog.
  ULONG refs_ = 1;
};

class TRecordedSaveDialog : public TCustomFileSaveDialog {
  DECLARE_CLASS(TRecordedSaveDialog, TCustomFileSaveDialog)
 public:
  std::vector<std::wstring> log;
  void Executing(TObject*) { log.push_back(L"OnExecute"); }

 protected:
  // Replaces the system dialog with the recorder, so the component's calls can be checked without
  // showing a window.
  TComPtr<IFileDialog> CreateFileDialog() override {
    return TComPtr<IFileDialog>::Take(new TRecordingFileDialog(log));
  }
};
IMPLEMENT_CLASS(TRecordedSaveDialog)

TEST_F(UcDialogs, SettingsReachTheSystemDialogInOrderAndOnlyWhenSet) {
  const TOwn<TRecordedSaveDialog> plain = Make<TRecordedSaveDialog>(nullptr);
  EXPECT_FALSE(plain->Execute());
  // With nothing set, none of the setters is called: only the event hookup, Show, unhooking and
  // release.
  EXPECT_EQ((std::vector<std::wstring>{L"Advise", L"Show", L"Unadvise 7", L"released"}), plain->log);

  const TOwn<TRecordedSaveDialog> dialog = Make<TRecordedSaveDialog>(nullptr);
  const std::wstring folder = WideExcludeTrailingBackslash(dir.Path());
  // A malformed GUID string is rejected with EConvertError; the valid one set next is what reaches
  // the dialog.
  EXPECT_THROW(dialog->SetClientGuid(L"not a guid"), EConvertError);
  dialog->SetClientGuid(L"{4F565A7A-F39C-4445-9605-95F08387E983}");
  dialog->SetDefaultExtension(L".doc");  // as form descriptions store it
  dialog->SetFileName(kChatName);
  dialog->SetFileNameLabel(L"Name");
  dialog->SetOkButtonLabel(L"Export");
  dialog->SetTitle(kSaveAs);
  // Logged as Folder, so the default folder reaches the dialog through SetFolder rather than
  // SetDefaultFolder.
  dialog->SetDefaultFolder(folder);
  TFileTypeItem* type = dialog->FileTypes()->Add();
  type->DisplayName = kWordFiles;
  type->FileMask = L"*.doc";
  dialog->SetFileTypeIndex(1);
  dialog->SetOptions({fdoOverWritePrompt, fdoNoChangeDir});
  dialog->FavoriteLinks()->Add()->Location = folder;
  dialog->OnExecute = MakeEvent<&TRecordedSaveDialog::Executing>(dialog.get());
  EXPECT_FALSE(dialog->Execute());
  // The order is the component's: settings, then the favourite place at the bottom, then
  // OnExecute, and only then advise, show, unadvise and release; the extension has lost its dot.
  const std::vector<std::wstring> expected = {
      L"ClientGuid {4F565A7A-F39C-4445-9605-95F08387E983}",
      L"DefaultExtension doc",
      L"FileName " + kChatName,
      L"FileNameLabel Name",
      L"OkButtonLabel Export",
      L"Title " + kSaveAs,
      L"Folder " + folder,
      L"FileTypes " + kWordFiles + L"=*.doc",
      L"FileTypeIndex 1",
      L"Options " + std::to_wstring(FOS_OVERWRITEPROMPT | FOS_NOCHANGEDIR),
      L"Place " + folder + L" bottom",
      L"OnExecute",
      L"Advise",
      L"Show",
      L"Unadvise 7",
      L"released",
  };
  EXPECT_EQ(expected, dialog->log);
}

TEST_F(UcDialogs, ShellOpenDialogReturnsEveryChosenFile) {
  WriteFileBytes(dir.File(L"a.txt"), "a");
  WriteFileBytes(dir.File(L"b.txt"), "b");
  const TOwn<TFileOpenDialog> dialog = Make<TFileOpenDialog>(nullptr);
  dialog->SetDefaultFolder(dir.Path());
  // Each mask is both its own display name and its file mask, giving two file types.
  for (const wchar_t* mask : {L"*.txt", L"*.*"}) {
    TFileTypeItem* type = dialog->FileTypes()->Add();
    type->DisplayName = mask;
    type->FileMask = mask;
  }
  dialog->SetOptions({fdoAllowMultiSelect, fdoFileMustExist});
  struct TTypeSpy : TObject {
    HWND handle = nullptr;
    Cardinal index = 0;
    void TypeChange(TObject* sender) {
      handle = static_cast<TFileOpenDialog*>(sender)->Handle();
      index = static_cast<TFileOpenDialog*>(sender)->FileTypeIndex();
    }
  } spy;
  dialog->OnTypeChange = MakeEvent<&TTypeSpy::TypeChange>(&spy);
  LRESULT types = 0;
  HWND shown = nullptr;
  bool result;
  {
    TDialogDriver driver([&](TDialogDriver& d) {
      shown = d.WaitForDialog();
      types = TDialogDriver::FileTypeCount(shown);
      // Zero-based position 1 is the second type, which the component reports as FileTypeIndex 2.
      TDialogDriver::SelectFileType(shown, 1);
      TDialogDriver::Accept(shown, L"\"a.txt\" \"b.txt\"");
    });
    result = dialog->Execute();
  }
  ASSERT_TRUE(result);
  EXPECT_EQ(2, types);
  // While the event runs, Handle is the shown dialog window; after Execute both Handle and Dialog
  // are null again.
  EXPECT_EQ(shown, spy.handle);
  EXPECT_EQ(2u, spy.index);
  EXPECT_EQ(2u, dialog->FileTypeIndex());
  EXPECT_EQ(nullptr, dialog->Handle());
  ASSERT_EQ(2, dialog->Files()->Count());
  EXPECT_EQ(dir.Path() + L"a.txt", dialog->Files()->Get(0));
  EXPECT_EQ(dir.Path() + L"b.txt", dialog->Files()->Get(1));
  EXPECT_EQ(dialog->Files()->Get(0), dialog->FileName());
  EXPECT_EQ(nullptr, dialog->Dialog());
}

// ---- properties and name rules ----

TEST(UcFileDialogProperties, WideTextsFollowTheirEightBitTwins) {
  const TOwn<TUcOpenDialog> dialog = Make<TUcOpenDialog>(nullptr);
  dialog->SetTitle(kSaveAs);
  EXPECT_EQ(kSaveAs, dialog->Title());
  EXPECT_EQ(WideStringToAnsi(kSaveAs), dialog->TOpenDialog::Title());
  // Code that knows only the 8-bit title changes it: the wide one follows.
  dialog->TOpenDialog::SetTitle("Export");
  EXPECT_EQ(L"Export", dialog->Title());
  // The file name keeps both forms as given.
  dialog->SetFileName(kChatName);
  EXPECT_EQ(kChatName, dialog->FileName());
  EXPECT_EQ(WideStringToAnsi(kChatName), dialog->TOpenDialog::FileName());
}

TEST(UcFileDialogProperties, InitialDirDropsAFinalBackslashExceptAtARoot) {
  const TOwn<TUcOpenDialog> dialog = Make<TUcOpenDialog>(nullptr);
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"C:\\dir\\", L"C:\\dir"}, {L"C:\\", L"C:\\"}, {L"\\", L"\\"}, {L"C:\\dir", L"C:\\dir"}, {L"", L""},
  };
  for (const auto& [given, stored] : cases) {
    dialog->SetInitialDir(given);
    EXPECT_EQ(stored, dialog->InitialDir()) << given;
  }
}

TEST(UcFileDialogProperties, SelectedNamesAreSplitIntoFullPaths) {
  struct Case {
    const wchar_t* buffer;  // with its zeros
    std::size_t length;
    WideChar separator;
    std::vector<WideString> names;
  };
  // Zero-separated lists: an empty buffer gives one empty name, a single entry is a full path, and
  // otherwise the first entry is the folder and each later name is joined to it unless already
  // absolute. A root folder gets no second backslash, and the last case uses spaces.
  const Case cases[] = {
      {L"\0\0", 2, 0, {L""}},
      {L"C:\\dir\\a.txt\0\0", 14, 0, {L"C:\\dir\\a.txt"}},
      {L"C:\\dir\0a.txt\0b.txt\0\0", 21, 0, {L"C:\\dir\\a.txt", L"C:\\dir\\b.txt"}},
      {L"C:\\\0a.txt\0\0", 12, 0, {L"C:\\a.txt"}},
      {L"C:\\dir\0D:\\x.txt\0\\\\srv\\y.txt\0\0", 30, 0, {L"D:\\x.txt", L"\\\\srv\\y.txt"}},
      {L"C:\\dir a.txt b.txt\0", 19, L' ', {L"C:\\dir\\a.txt", L"C:\\dir\\b.txt"}},
  };
  for (const Case& c : cases) {
    // Copies exactly length characters so the embedded zeros reach the splitter; the literal's own
    // terminator is not counted.
    const std::vector<WideChar> buffer(c.buffer, c.buffer + c.length);
    EXPECT_EQ(c.names, SplitSelectedFileNames(buffer.data(), c.separator)) << testing::PrintToString(c.names);
  }
}

// ---- the Unicode common-dialog base ----

// A colour dialog on the base: the hook binds its window.
class TUcColorTestDialog : public TUcCommonDialog {
  DECLARE_CLASS(TUcColorTestDialog, TUcCommonDialog)
 public:
  // Runs the system colour dialog with TDialogWindow::Hook through TaskModalDialog, so the base
  // can bind the dialog's window while it is open.
  bool Execute(HWND parent) {
    COLORREF custom[16] = {};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = parent;
    cc.lpCustColors = custom;
    cc.Flags = CC_ENABLEHOOK;
    cc.lpfnHook = &TDialogWindow::Hook;
    return TaskModalDialog(ChooseColorW, cc);
  }
};
IMPLEMENT_CLASS(TUcColorTestDialog)

struct TShowClose : TObject {
  std::atomic<HWND> handleAtShow{nullptr};
  int closed = 0;
  HWND handleAtClose = nullptr;
  TUcCommonDialog* dialog = nullptr;
  void Show(TObject*) { handleAtShow = dialog->Handle(); }
  void Close(TObject*) {
    ++closed;
    handleAtClose = dialog->Handle();
  }
};

TEST(UcCommonDialog, BindsItsWindowWhileItRunsModally) {
  TVisibleForm other;
  const TOwn<TUcColorTestDialog> dialog = Make<TUcColorTestDialog>(nullptr);
  TShowClose spy;
  spy.dialog = dialog.get();
  dialog->OnShow = MakeEvent<&TShowClose::Show>(&spy);
  dialog->OnClose = MakeEvent<&TShowClose::Close>(&spy);
  HWND shown = nullptr;
  bool otherEnabledDuring = true;
  bool result;
  {
    TDialogDriver driver([&](TDialogDriver& d) {
      shown = d.WaitForDialog(true);
      otherEnabledDuring = IsWindowEnabled(other.Handle());
      TDialogDriver::Cancel(shown);
    });
    // Passes the application window as owner; the visible other form must still be disabled while
    // the dialog runs.
    result = dialog->Execute(Application->Handle());
  }
  EXPECT_FALSE(result);
  EXPECT_EQ(shown, spy.handleAtShow.load());
  EXPECT_EQ(1, spy.closed);
  // OnClose runs once while the handle is still bound, and Handle is null after Execute returns.
  EXPECT_EQ(shown, spy.handleAtClose);
  EXPECT_EQ(nullptr, dialog->Handle());
  EXPECT_FALSE(otherEnabledDuring);
  EXPECT_TRUE(IsWindowEnabled(other.Handle()));
}

}  // namespace
