// The 8-bit open and save dialogs and the plain message box, driven as
// a user would from a thread of their own.
#include <gtest/gtest.h>

#include <atomic>

#include "DialogDriver.h"
#include "Dialogs.h"
#include "TestEnvironment.h"

namespace {

// A visible form standing for the program's other windows.
struct TVisibleForm {
  TVisibleForm() : form(NewForm<TForm>(nullptr)) {
    form->SetBounds(10, 10, 200, 100);
    form->Show();
    PumpMessages(20);
  }
  HWND Handle() const { return form->Handle(); }
  TOwn<TForm> form;
};

struct TEvents : TObject {
  std::atomic<int> shown{0}, closed{0}, canCloseAsked{0}, typeChanges{0};
  HWND handleAtShow = nullptr;
  std::atomic<HWND> dialogAtShow{nullptr};
  AnsiString nameAtCanClose;
  AnsiString filesAtCanClose;
  int refusals = 0;
  int filterIndexAtTypeChange = 0;
  bool throwAtCanClose = false;

  void Show(TObject* sender) {
    ++shown;
    handleAtShow = static_cast<TOpenDialog*>(sender)->Handle();
    dialogAtShow = GetParent(handleAtShow);
  }
  void Close(TObject*) { ++closed; }
  void CanClose(TObject* sender, bool& canClose) {
    auto* dialog = static_cast<TOpenDialog*>(sender);
    nameAtCanClose = dialog->FileName();
    filesAtCanClose = dialog->Files()->Text();
    if (throwAtCanClose) throw Exception("check failed");
    canClose = refusals == 0;
    if (refusals > 0) --refusals;
    ++canCloseAsked;
  }
  void TypeChange(TObject* sender) {
    ++typeChanges;
    filterIndexAtTypeChange = static_cast<TOpenDialog*>(sender)->FilterIndex();
  }
};

class DialogsTest : public testing::Test {
 protected:
  TempDir dir;
  TEvents events;
  AnsiString Path(const char* name) const { return dir.AnsiPath() + name; }
};

// The save dialog gets the initial folder, a two-pair filter, the default extension, a title and
// both events; the driver then types only a base name, so the full name and its extension have to
// come from the dialog's own settings.
TEST_F(DialogsTest, SaveTakesTheTypedNameInTheInitialFolderWithTheDefaultExtension) {
  TVisibleForm other;
  const TOwn<TSaveDialog> dialog = Make<TSaveDialog>(nullptr);
  dialog->SetInitialDir(dir.AnsiPath());
  dialog->SetFilter("Text (*.txt)|*.txt|All files|*.*");
  dialog->SetDefaultExt(".txt");  // as form descriptions store it
  dialog->SetTitle("Export the chat");
  dialog->OnShow = MakeEvent<&TEvents::Show>(&events);
  dialog->OnClose = MakeEvent<&TEvents::Close>(&events);

  std::wstring caption;
  LRESULT types = 0;
  bool otherEnabledDuring = true;
  bool result;
  {
    // The lambda runs while Execute blocks this thread, and the braces end the driver's life just
    // after Execute returns, so everything the lambda wrote is read only after that point.
    TDialogDriver driver([&](TDialogDriver& d) {
      HWND dlg = d.WaitForDialog();
      caption = TDialogDriver::Text(dlg);
      types = TDialogDriver::FileTypeCount(dlg);
      // The other form is read while the dialog is still up; it must be disabled then (checked at
      // 99) and enabled again once Execute returns (checked at 100).
      otherEnabledDuring = IsWindowEnabled(other.Handle());
      // "report" has no extension, so the expected "report.txt" shows that DefaultExt was applied;
      // the leading dot given at 68 must not come out doubled as "report..txt".
      TDialogDriver::Accept(dlg, L"report");
    });
    result = dialog->Execute();
  }
  EXPECT_TRUE(result);
  EXPECT_EQ(Path("report.txt"), dialog->FileName());
  ASSERT_EQ(1, dialog->Files()->Count());
  EXPECT_EQ(Path("report.txt"), dialog->Files()->Get(0));
  // The first description|pattern pair was in use, so FilterIndex counts from 1.
  EXPECT_EQ(1, dialog->FilterIndex());
  EXPECT_EQ(L"Export the chat", caption);
  // "Text (*.txt)|*.txt|All files|*.*" splits at '|' into two description|pattern pairs, which
  // gives 2 file types in the dialog's list.
  EXPECT_EQ(2, types);
  // The hook window was bound while the dialog ran, and let go after.
  EXPECT_EQ(1, events.shown);
  EXPECT_EQ(1, events.closed);
  EXPECT_NE(nullptr, events.handleAtShow);
  // The handle is non-null inside OnShow (checked at 97) and null after Execute, so the dialog's
  // window is bound only for the length of the run.
  EXPECT_EQ(nullptr, dialog->Handle());
  EXPECT_FALSE(otherEnabledDuring);
  EXPECT_TRUE(IsWindowEnabled(other.Handle()));
}

TEST_F(DialogsTest, CancelReturnsFalseAndKeepsTheNames) {
  TVisibleForm other;
  const TOwn<TSaveDialog> dialog = Make<TSaveDialog>(nullptr);
  dialog->SetInitialDir(dir.AnsiPath());
  dialog->SetFileName("keep.txt");
  bool result;
  {
    TDialogDriver driver([](TDialogDriver& d) { TDialogDriver::Cancel(d.WaitForDialog()); });
    result = dialog->Execute();
  }
  EXPECT_FALSE(result);
  // After a cancel, the preset FileName is left unchanged but Files is emptied, so a caller cannot
  // mistake the old name for a fresh selection.
  EXPECT_EQ("keep.txt", dialog->FileName());
  EXPECT_EQ(0, dialog->Files()->Count());
  EXPECT_TRUE(IsWindowEnabled(other.Handle()));
}

TEST_F(DialogsTest, RefusingOnCanCloseKeepsTheDialogOpen) {
  const TOwn<TSaveDialog> dialog = Make<TSaveDialog>(nullptr);
  dialog->SetInitialDir(dir.AnsiPath());
  dialog->OnCanClose = MakeEvent<&TEvents::CanClose>(&events);
  // With one refusal, the first CanClose call sets canClose to false and counts refusals down to
  // 0, and the second call accepts.
  events.refusals = 1;
  bool openAfterRefusal = false;
  bool result;
  {
    TDialogDriver driver([&](TDialogDriver& d) {
      HWND dlg = d.WaitForDialog();
      TDialogDriver::Accept(dlg, L"first.txt");
      while (events.canCloseAsked == 0 && IsWindow(dlg)) Sleep(20);
      // The loop just above waits until the refusal has been handled; this pause then gives a
      // dialog that wrongly ignored the refusal time to close, so the visibility check that
      // follows means something.
      Sleep(300);
      openAfterRefusal = IsWindow(dlg) && IsWindowVisible(dlg);
      TDialogDriver::Accept(dlg, L"second.txt");
    });
    result = dialog->Execute();
  }
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_TRUE(result);
  // The first Accept was refused and the second taken, so there were 2 asks; nameAtCanClose holds
  // the name from the last ask, second.txt.
  EXPECT_EQ(2, events.canCloseAsked);
  EXPECT_EQ(Path("second.txt"), events.nameAtCanClose);
  EXPECT_EQ(Path("second.txt"), dialog->FileName());
}

TEST_F(DialogsTest, MultipleSelectionGivesFullPathsAndTheFirstAsFileName) {
  WriteFileBytes(dir.File(L"a.txt"), "a");
  WriteFileBytes(dir.File(L"b.txt"), "b");
  const TOwn<TOpenDialog> dialog = Make<TOpenDialog>(nullptr);
  dialog->SetInitialDir(dir.AnsiPath());
  // Both options are added to the current set rather than replacing it, so the dialog's default
  // options are kept.
  dialog->SetOptions(dialog->Options() + TOpenOptions{ofAllowMultiSelect, ofFileMustExist});
  dialog->OnCanClose = MakeEvent<&TEvents::CanClose>(&events);
  bool result;
  {
    // A multi-selection is typed as quoted names separated by spaces, all relative to the initial
    // folder.
    TDialogDriver driver([](TDialogDriver& d) { TDialogDriver::Accept(d.WaitForDialog(), L"\"a.txt\" \"b.txt\""); });
    result = dialog->Execute();
  }
  ASSERT_TRUE(result);
  ASSERT_EQ(2, dialog->Files()->Count());
  EXPECT_EQ(Path("a.txt"), dialog->Files()->Get(0));
  EXPECT_EQ(Path("b.txt"), dialog->Files()->Get(1));
  // FileName is the first entry of Files, and each entry is a full path even though the names were
  // typed bare.
  EXPECT_EQ(Path("a.txt"), dialog->FileName());
  // OnCanClose saw the same selection.
  EXPECT_EQ(dialog->Files()->Text(), events.filesAtCanClose);
}

TEST_F(DialogsTest, TheFileTypeTheUserPicksBecomesTheFilterIndex) {
  const TOwn<TSaveDialog> dialog = Make<TSaveDialog>(nullptr);
  dialog->SetInitialDir(dir.AnsiPath());
  dialog->SetFilter("Text|*.txt|Word|*.doc|All|*.*");
  // The preset index 2 picks the second pair; setting it must not count as a type change (only 1
  // change is expected at 182).
  dialog->SetFilterIndex(2);
  dialog->OnTypeChange = MakeEvent<&TEvents::TypeChange>(&events);
  bool result;
  {
    TDialogDriver driver([](TDialogDriver& d) {
      HWND dlg = d.WaitForDialog();
      // Driver index 2 ends as FilterIndex 3, so the driver counts the list from 0 while
      // FilterIndex counts from 1; OnTypeChange already sees the new index.
      TDialogDriver::SelectFileType(dlg, 2);
      TDialogDriver::Accept(dlg, L"notes.txt");
    });
    result = dialog->Execute();
  }
  ASSERT_TRUE(result);
  EXPECT_EQ(3, dialog->FilterIndex());
  EXPECT_EQ(1, events.typeChanges);
  EXPECT_EQ(3, events.filterIndexAtTypeChange);
}

TEST_F(DialogsTest, AFailingOnCanCloseIsReportedAndKeepsTheDialogOpen) {
  struct TCatcher : TObject {
    std::wstring message;
    void OnException(TObject*, const Exception& e) { message = e.Message(); }
  } catcher;
  // The application's handler is saved here and put back at 208; nothing in between returns early,
  // so later tests get the old handler back.
  const TExceptionEvent previous = Application->OnException;
  Application->OnException = MakeEvent<&TCatcher::OnException>(&catcher);
  const TOwn<TSaveDialog> dialog = Make<TSaveDialog>(nullptr);
  dialog->SetInitialDir(dir.AnsiPath());
  dialog->OnCanClose = MakeEvent<&TEvents::CanClose>(&events);
  events.throwAtCanClose = true;
  bool openAfterFailure = false;
  bool result;
  {
    TDialogDriver driver([&](TDialogDriver& d) {
      HWND dlg = d.WaitForDialog();
      TDialogDriver::Accept(dlg, L"x.txt");
      // True means the dialog was still open when the wait ran out, because the exception from
      // OnCanClose blocked the close instead of accepting.
      openAfterFailure = !TDialogDriver::WaitUntilClosed(dlg, 500);
      // The dialog is still open at this point, so it has to be cancelled to end Execute, which
      // then returns false.
      TDialogDriver::Cancel(dlg);
    });
    result = dialog->Execute();
  }
  Application->OnException = previous;
  // The exception thrown in OnCanClose did not escape Execute; it reached Application->OnException
  // with its message intact.
  EXPECT_EQ(L"check failed", catcher.message);
  EXPECT_TRUE(openAfterFailure);
  EXPECT_FALSE(result);
}

TEST_F(DialogsTest, ShowMessageShowsTheTextUnderTheApplicationTitle) {
  const AnsiString title = Application->Title();
  Application->SetTitle("Velquin test");
  std::wstring caption, text;
  {
    TDialogDriver driver([&](TDialogDriver& d) {
      HWND box = d.WaitForDialog(true);
      caption = TDialogDriver::Text(box);
      // The enumeration keeps the text of whichever child contains the searched substring, so the
      // message's static text is found without knowing the control's ID; the lambda captures
      // nothing, so it can be passed as the stdcall callback the API expects.
      EnumChildWindows(
          box,
          [](HWND w, LPARAM p) -> BOOL __attribute__((stdcall)) {
            const std::wstring t = TDialogDriver::Text(w);
            if (t.find(L"\x4E0D\x540C") != std::wstring::npos) *reinterpret_cast<std::wstring*>(p) = t;
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&text));
      // Posting WM_COMMAND with IDOK closes the box the way the OK button would, which lets the
      // blocked ShowMessage return.
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    ShowMessage(L"\x6B64\x6587\x4EF6\x7248\x672C\x4E0D\x540C");  // 此文件版本不同
  }
  Application->SetTitle(title);
  // The box's caption is the application title set at 216, which is restored at 234 so later tests
  // see the old one.
  EXPECT_EQ(L"Velquin test", caption);
  EXPECT_EQ(L"\x6B64\x6587\x4EF6\x7248\x672C\x4E0D\x540C", text);
}

}  // namespace
