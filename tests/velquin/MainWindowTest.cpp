/*
 * Tests for the main form, run against a chat-client simulator (`client`) and the global
 * `frmSkype_Main`. Files in the program folder are written before `CreateMainWindow()`, because
 * the form reads its configuration, language lists and hints as it is created. Starting
 * translation goes through the simulator, whose logged calls the tests compare, and message boxes
 * are caught by a `BoxWatcher` created before the action that shows them. The exit cases run in a
 * child process through `EXPECT_EXIT`, and `std::_Exit` skips every destructor. The child reports
 * its findings on stderr as one line, which the expected pattern checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "AllocationFailures.h"
#include "DialogDriver.h"
#include "MonitorDriver.h"
#include "Screenshot.h"
#include "TypInfo.h"
#include "UcForms.h"

namespace {

// The tray icon's window, where the shell's callback messages arrive.
struct TrayAccess : TUcTrayIcon {
  using TUcTrayIcon::Window;
};

void ClickTrayIcon() {
  // `Window()` is protected in `TUcTrayIcon`, and the derived struct only re-exposes it with a
  // using-declaration, so the cast reaches the tray's message window.
  const HWND window = static_cast<TrayAccess*>(frmSkype_Main->UcTrayIcon1)->Window();
  // The shell puts the mouse message in lParam of the callback message, so a down followed by an
  // up is what a click on the icon delivers.
  SendMessageW(window, TUcTrayIcon::CallbackMessage, 0, WM_LBUTTONDOWN);
  SendMessageW(window, TUcTrayIcon::CallbackMessage, 0, WM_LBUTTONUP);
}

std::vector<std::wstring> Items(TUcComboBox* box) {
  std::vector<std::wstring> items;
  // The box's items are read through its string list by index, not through window messages, so the
  // list is seen as the form filled it.
  for (int i = 0; i < box->Items()->Count(); ++i) items.push_back(box->Items()->Strings(i));
  return items;
}

// `GetHintText` looks the key up in the form's language storage, so expected texts follow
// whichever language file was loaded.
std::wstring Hint(const wchar_t* key) { return frmSkype_Main->GetHintText(key); }

using MainWindow = VelquinTest;

TEST_F(MainWindow, OpensWithTheLanguageListAndTheStoredChoices) {
  const ProgramFileGuard config(L"ConfigEN.ini");
  // The indices select entries of the 14-name lists checked below: `SendIndex` 3 for the send box
  // and `RecvIndex` 5 for the receive box.
  config.Write("[Option]\r\nSendIndex=3\r\nRecvIndex=5\r\n");
  CreateMainWindow();

  EXPECT_EQ(frmSkype_Main->Caption(), L"Mirquel");
  SaveWindowScreenshot(frmSkype_Main->Handle(), "main-window");
  EXPECT_EQ(UnicodeApplication->Title(), L"Mirquel");
  const std::vector<std::wstring> names = Items(frmSkype_Main->cbbSendLang);
  ASSERT_EQ(names.size(), 14u);
  EXPECT_EQ(names[0], L"中文(简体)");
  EXPECT_EQ(names[13], L"越南语");
  EXPECT_EQ(Items(frmSkype_Main->cbbRecvLang), names);
  EXPECT_EQ(frmSkype_Main->cbbSendLang->Text(), L"日语");
  EXPECT_EQ(frmSkype_Main->cbbRecvLang->Text(), L"法语");

  EXPECT_EQ(frmSkype_Main->MainPageControl->ActivePage(), frmSkype_Main->FunctionSheet);
  EXPECT_FALSE(frmSkype_Main->chkNeedConfirm->Checked());
  EXPECT_FALSE(frmSkype_Main->chkAutoRead->Checked());
  EXPECT_TRUE(frmSkype_Main->chkSaveHistory->Checked());
  EXPECT_TRUE(frmSkype_Main->btnStart->Enabled());
  EXPECT_FALSE(frmSkype_Main->btnStop->Enabled());
  EXPECT_FALSE(frmSkype_Main->tmrMain->Enabled());

  EXPECT_EQ(frmSkype_Main->UcTrayIcon1->Hint(), L"Mirquel");
  EXPECT_EQ(frmSkype_Main->UcTrayIcon1->BalloonTitle(), Hint(L"TRAYINCON_BALLOON_CAPTION"));
  EXPECT_EQ(frmSkype_Main->UcTrayIcon1->BalloonHint(), L"Mirquel " + Hint(L"TRAYINCON_BALLOON_CONTENT"));

  // The version resource's first three numbers; the notice centred.
  EXPECT_EQ(frmSkype_Main->lblVersionStr->Caption(), L"1.0.0");
  // Three numbers, with no fourth, in both the label and the function's result.
  EXPECT_EQ(GetAppVersion(), "1.0.0");
  EXPECT_FALSE(frmSkype_Main->lblEmail->Caption().empty());
  const int left = frmSkype_Main->lblCopyright->Left();
  // The label is centred on its page: for example, a page 400 wide and a label 300 wide give a
  // left of (400 − 300) / 2 = 50.
  EXPECT_EQ(left, (frmSkype_Main->AboutSheet->Width() - frmSkype_Main->lblCopyright->Width()) / 2);
  EXPECT_GT(left, 0);
}

TEST_F(MainWindow, TakesItsLanguageFilesByInterfaceLanguage) {
  const ProgramFileGuard config(L"ConfigEN.ini");
  // Any interface language other than 0 is English; an index past the
  // list leaves its box without a choice.
  config.Write("[Option]\r\nLangIndex=7\r\nSendIndex=1\r\nRecvIndex=40\r\n");
  CreateMainWindow();
  const std::vector<std::wstring> names = Items(frmSkype_Main->cbbSendLang);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], L"Chinese (Simplified)");
  EXPECT_EQ(frmSkype_Main->cbbSendLang->ItemIndex(), 1);
  // The receive index of 40 is past the end of the list, so the box keeps `ItemIndex` −1 instead
  // of failing to load.
  EXPECT_EQ(frmSkype_Main->cbbRecvLang->ItemIndex(), -1);
  EXPECT_EQ(Hint(L"HINT_CAPTION"), L"Information");
}

TEST_F(MainWindow, RefusesToStartWithoutBothLanguages) {
  const ProgramFileGuard list(L"LangsCN.ini");
  // A `[List]` section with no entries leaves both language boxes empty, so the send language is
  // the first thing found missing.
  list.Write(Utf16File(L"[List]\r\n"));
  CreateMainWindow();
  ASSERT_EQ(frmSkype_Main->cbbSendLang->Items()->Count(), 0);
  {
    BoxWatcher watcher;
    Click(frmSkype_Main->btnStart);
    const auto boxes = watcher.Wait();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, Hint(L"NOT_SELECT_SENDLANG"));
    EXPECT_EQ(boxes[0].Caption, Hint(L"HINT_CAPTION"));
    EXPECT_EQ(boxes[0].Owner, frmSkype_Main->Handle());
  }
  // After the box is dismissed, focus is put on the missing choice's box, and the simulator logs
  // no call at all.
  EXPECT_EQ(GetFocus(), frmSkype_Main->cbbSendLang->Handle());
  EXPECT_FALSE(frmSkype_Main->tmrMain->Enabled());
  EXPECT_TRUE(client.Calls().empty());
}

TEST_F(MainWindow, RefusesToStartWithoutAReceiveLanguage) {
  CreateMainWindow();
  frmSkype_Main->cbbSendLang->SetItemIndex(0);
  frmSkype_Main->cbbRecvLang->SetItemIndex(-1);
  BoxWatcher watcher;
  Click(frmSkype_Main->btnStart);
  const auto boxes = watcher.Wait();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, Hint(L"NOT_SELECT_RECVLANG"));
  EXPECT_FALSE(frmSkype_Main->tmrMain->Enabled());
}

TEST_F(MainWindow, StartingAttachesToTheClientAndHidesToTheTray) {
  client.SetRunning(false);
  CreateMainWindow();
  ASSERT_TRUE(StartTranslation());
  // The simulator starts with its client not running, so the start call comes before the attach.
  EXPECT_EQ(client.Calls(), (std::vector<std::wstring>{L"start 0 0", L"attach 8 1"}));
  EXPECT_FALSE(frmSkype_Main->btnStart->Enabled());
  EXPECT_TRUE(frmSkype_Main->btnStop->Enabled());
  EXPECT_TRUE(frmSkype_Main->Enabled());
  EXPECT_FALSE(IsWindowVisible(frmSkype_Main->Handle()));

  // A tray click brings the window back.
  ClickTrayIcon();
  EXPECT_TRUE(IsWindowVisible(frmSkype_Main->Handle()));

  Click(frmSkype_Main->btnStop);
  EXPECT_TRUE(frmSkype_Main->btnStart->Enabled());
  EXPECT_FALSE(frmSkype_Main->btnStop->Enabled());
  EXPECT_FALSE(frmSkype_Main->tmrMain->Enabled());

  // A running client is brought forward instead of started.
  ASSERT_TRUE(StartTranslation());
  const auto calls = client.Calls();
  // Only the last two calls are compared, because the log still holds the first start's calls.
  EXPECT_EQ(std::vector<std::wstring>(calls.end() - 2, calls.end()), (std::vector<std::wstring>{L"focus", L"attach 8 1"}));
}

TEST_F(MainWindow, ReportsAClientThatCannotBeReached) {
  client.SetFailure(ChatFailure::Client, L"not installed");
  CreateMainWindow();
  BoxWatcher watcher;
  EXPECT_FALSE(StartTranslation());
  const auto boxes = watcher.Wait();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, Hint(L"SKYPE_NOT_INSTALL"));
  EXPECT_EQ(boxes[0].Caption, Hint(L"HINT_CAPTION"));
  EXPECT_TRUE(frmSkype_Main->Enabled());
  EXPECT_TRUE(frmSkype_Main->btnStart->Enabled());
}

TEST_F(MainWindow, ARefusedAttachmentStartsNothingAndSaysNothing) {
  client.SetFailure(ChatFailure::Attach, L"refused");
  CreateMainWindow();
  BoxWatcher watcher;
  EXPECT_FALSE(StartTranslation());
  // A 300 ms wait with no box shows the refusal is silent, and the window stays visible because
  // hiding to the tray only follows a successful start.
  EXPECT_TRUE(watcher.Wait(300).empty());
  EXPECT_TRUE(frmSkype_Main->Enabled());
  EXPECT_TRUE(frmSkype_Main->btnStart->Enabled());
  EXPECT_TRUE(IsWindowVisible(frmSkype_Main->Handle()));
}

TEST_F(MainWindow, TakesTheClientGenerationFromTheFirstDigitOfItsVersion) {
  const struct {
    const wchar_t* version;
    Cardinal generation;
  } cases[] = {{L"4.2.0.187", 4}, {L"3.8.0.188", 3}, {L"10.1", 3}, {L"9", 4}};
  CreateMainWindow();
  for (const auto& c : cases) {
    client.SetVersion(c.version);
    ASSERT_TRUE(StartTranslation()) << c.version;
    EXPECT_EQ(frmSkype_Main->SkypeUIVersion(), c.generation) << c.version;
    // Stopping after each case lets the next start attach again with the new version.
    Click(frmSkype_Main->btnStop);
  }
}

TEST_F(MainWindow, AVersionWithoutALeadingDigitIsReportedAndStartsNothing) {
  client.SetVersion(L"beta");
  CreateMainWindow();
  BoxWatcher watcher;
  EXPECT_FALSE(StartTranslation());
  const auto boxes = watcher.Wait();
  ASSERT_EQ(boxes.size(), 1u);
  // The first character 'b' is converted as an integer, and the conversion error's own text is
  // what the box shows.
  EXPECT_EQ(boxes[0].Text, L"'b' is not a valid integer value.");
  EXPECT_TRUE(frmSkype_Main->Enabled());
}

TEST_F(MainWindow, AttachesAgainWhenTheClientIsBack) {
  CreateMainWindow();
  client.FireAttachmentStatus(1);
  client.FireAttachmentStatus(4);
  // Waits for the first logged call, then pumps another 100 ms so that any further call would also
  // appear in the log compared below.
  ASSERT_TRUE(PumpUntil([&] { return !client.Calls().empty(); }, 3000));
  PumpMessages(100);
  EXPECT_EQ(client.Calls(), std::vector<std::wstring>{L"attach 8 0"});
}

TEST_F(MainWindow, ClosingOrMinimizingHidesItToTheTray) {
  CreateMainWindow();
  const HWND window = frmSkype_Main->Handle();
  // Closing through the system menu hides the window but keeps it, as `IsWindow` shows.
  SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpMessages(50);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_TRUE(IsWindow(window));

  ClickTrayIcon();
  EXPECT_TRUE(IsWindowVisible(window));

  SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  PumpMessages(50);
  EXPECT_FALSE(IsWindowVisible(window));
  ClickTrayIcon();
  PumpMessages(50);
  EXPECT_TRUE(IsWindowVisible(window));
  // The tray click after minimizing also restores the state to normal, so the window does not
  // reappear iconic.
  EXPECT_FALSE(IsIconic(window));
  EXPECT_EQ(frmSkype_Main->WindowState(), wsNormal);
}

TEST_F(MainWindow, StoresTheLanguageChoicesButNotTheOptions) {
  CreateMainWindow();
  frmSkype_Main->cbbSendLang->SetItemIndex(6);
  frmSkype_Main->cbbRecvLang->SetItemIndex(-1);
  frmSkype_Main->chkAutoRead->SetChecked(true);
  // Freeing the form stores the choices, including the receive box's −1, while the auto-read
  // option is not stored.
  FreeMainWindow();

  CreateMainWindow();
  EXPECT_EQ(frmSkype_Main->cbbSendLang->ItemIndex(), 6);
  EXPECT_EQ(frmSkype_Main->cbbRecvLang->ItemIndex(), -1);
  EXPECT_FALSE(frmSkype_Main->chkAutoRead->Checked());
}

TEST_F(MainWindow, StartsTheUpdaterWithItsProcessId) {
  const ProgramFileGuard updater(L"Updater.exe");
  const ProgramFileGuard log(L"Updater.log");
  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"UpdaterStandin.exe").c_str(), (ProgramFolder() + L"Updater.exe").c_str(), FALSE));
  DeleteFileW((ProgramFolder() + L"Updater.log").c_str());
  // Started from elsewhere: the updater still works in the program directory.
  const TempDir elsewhere;
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  // The current directory is moved elsewhere only for the form's creation and restored right
  // after, so a correct log proves the updater's directory does not follow the caller's.
  SetCurrentDirectoryW(elsewhere.Path().c_str());
  CreateMainWindow();
  SetCurrentDirectoryW(current);
  // The log's appearance shows the updater ran, and the extra 200 ms of pumping come before its
  // content is read.
  ASSERT_TRUE(PumpUntil([] { return GetFileAttributesW((ProgramFolder() + L"Updater.log").c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000));
  PumpMessages(200);
  // The stand-in's log: its command line, then its working directory.
  const std::string text = ReadFileBytes(ProgramFolder() + L"Updater.log");
  EXPECT_NE(text.find("-pid " + std::to_string(GetCurrentProcessId()) + " -language English\r\n"), std::string::npos) << text;
  const std::string folder = WideStringToAnsi(ProgramFolder());
  const std::size_t lineEnd = text.find("\r\n");
  ASSERT_NE(lineEnd, std::string::npos) << text;
  // `ProgramFolder()` ends with a path separator, as the concatenations with file names show,
  // while the logged directory does not, so the last character is dropped.
  EXPECT_EQ(text.substr(lineEnd + 2), folder.substr(0, folder.size() - 1) + "\r\n");
}

TEST_F(MainWindow, SpeaksEnglishWithAnInterfaceLanguageOtherThanChinese) {
  const ProgramFileGuard config(L"ConfigEN.ini");
  config.Write("[Option]\r\nLangIndex=1\r\n");
  CreateMainWindow();
  EXPECT_EQ(frmSkype_Main->btnStart->Caption(), L"Start");
  EXPECT_EQ(frmSkype_Main->AboutSheet->Caption(), L"About");
  EXPECT_EQ(frmSkype_Main->lblCopyright->Caption().rfind(L"Copyright (C) ", 0), 0u);
  // No caption of the window, its pages and menus is left in Chinese.
  for (int i = -1; i < frmSkype_Main->ComponentCount(); ++i) {
    TComponent* const component = i < 0 ? frmSkype_Main : frmSkype_Main->Components(i);
    const TPropInfo* const caption = GetPropInfo(component, "Caption");
    if (!caption) continue;
    const std::wstring text = GetWideStrProp(component, caption);
    // Any character at or above 0x2E80 fails the check, and the message names the component and
    // prints its text.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x2E80; }))
        << component->Name() << ": " << testing::PrintToString(text);
  }
  // The notice is centred on its page in its English width.
  const int left = frmSkype_Main->lblCopyright->Left();
  EXPECT_EQ(left, (frmSkype_Main->AboutSheet->Width() - frmSkype_Main->lblCopyright->Width()) / 2);
  EXPECT_GT(left, 0);
  frmSkype_Main->MainPageControl->SetActivePage(frmSkype_Main->AboutSheet);
  PumpMessages(100);
  SaveWindowScreenshot(frmSkype_Main->Handle(), "main-window-about-english");
}

using MainWindowExit = MonitorTest;

TEST_F(MainWindowExit, AConfigurationThatCannotBeSavedIsReportedAndTheMonitorsStillGo) {
  // A folder where the file should go.
  const std::wstring path = ProgramFolder() + L"ConfigEN.ini";
  // A directory under the configuration file's name makes the write fail when the form is freed.
  ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  const HWND window = monitor->Handle();
  std::wstring shown;
  {
    // Read at leisure: the tracking loop's timer must not tick into what
    // the window has freed meanwhile.
    const TDialogDriver driver([&](TDialogDriver& d) {
      // The driver runs beside the main thread. It reads the box's text after 500 ms and dismisses
      // it with `IDOK`, so `FreeMainWindow()` can return.
      if (const HWND box = d.WaitForDialog(true)) {
        Sleep(500);
        shown = TDialogDriver::Text(GetDlgItem(box, 0xFFFF));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      }
    });
    // The form is freed inside the driver's scope, so the box that freeing raises is handled
    // before the driver is destroyed.
    FreeMainWindow();
  }
  RemoveDirectoryW(path.c_str());
  EXPECT_EQ(shown, L"Unable to write to " + path);
  EXPECT_FALSE(IsWindow(window));
  // Freeing the form leaves these globals null, together with the monitor's window being gone.
  EXPECT_EQ(FoundTitles, nullptr);
  EXPECT_EQ(FoundHandles, nullptr);
}

// The session may end the process as soon as its end is answered, before
// the message loop unwinds to the destroy handler: what is on disk at the
// answer is what is kept. Each case runs in a process of its own, as the
// program ends.
TEST_F(MainWindowExit, TheSettingsAreOnDiskWhenTheEndOfTheSessionIsAnswered) {
  const std::wstring path = ProgramFolder() + L"ConfigEN.ini";
  const struct {
    const char* name;
    bool dialog;  // the confirmation dialog open as the session ends
  } cases[] = {{"nothing open", false}, {"the confirmation dialog open", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The child ends with `_Exit`, so no destructor or later handler can save anything: the
    // reported file is exactly what was on disk when the end was answered.
    EXPECT_EXIT(
        {
          TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
          frmSkype_Main->cbbSendLang->SetItemIndex(3);
          const HWND main = frmSkype_Main->Handle();
          const HWND monitorWindow = monitor->Handle();
          DWORD_PTR answer = 0;
          std::string saved;
          bool windows = false;
          // Answered, then read at once and the windows looked for.
          const auto endSession = [&](HWND dialog) {
            // Answer 1 is expected, and the file is read straight after the call returns, before
            // any further message is pumped.
            SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &answer);
            saved = ReadFileBytes(path);
            windows = IsWindow(main) && IsWindow(monitorWindow) && (!dialog || IsWindow(dialog));
          };
          if (c.dialog) {
            // With confirmation on, sending "Hello" opens the confirmation dialog, and
            // `endSession` runs once that dialog appears.
            Click(frmSkype_Main->chkNeedConfirm);
            const WindowAction confirm(L"TfrmConfirm.UnicodeClass", endSession);
            Type(monitor, L"Hello");
            PressEnter(monitor);
            PumpUntil([&] { return confirm.Done(); }, 10000);
          } else {
            endSession(nullptr);
          }
          std::replace(saved.begin(), saved.end(), '\r', ' ');
          std::replace(saved.begin(), saved.end(), '\n', ' ');
          std::fprintf(stderr, "answer %u, windows %d, saved: %s\n", static_cast<unsigned>(answer), windows,
                       saved.c_str());
          std::fflush(stderr);
          std::_Exit(0);
        },
        testing::ExitedWithCode(0), "answer 1, windows 1, saved: \\[Option\\] .*SendIndex=3 ");
  }
}

// No message box while the session ends: nothing is there to answer it.
TEST_F(MainWindowExit, SettingsThatCannotBeSavedAsTheSessionEndsAreNotReported) {
  // A folder where the file should go.
  const std::wstring path = ProgramFolder() + L"ConfigEN.ini";
  CreateDirectoryW(path.c_str(), nullptr);
  // The expected stderr requires both a positive answer and that no box appeared within 1000 ms
  // while the form was freed.
  EXPECT_EXIT(
      {
        OpenMonitor(L"Alice");
        BoxWatcher boxes;
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(frmSkype_Main->Handle(), WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &answer);
        // The loop unwinds, taking the quit message that would end a box at once.
        Application->ProcessMessages();
        FreeMainWindow();
        std::fprintf(stderr, "answer %u, boxes %u\n", static_cast<unsigned>(answer),
                     static_cast<unsigned>(boxes.Wait(1000).size()));
        std::fflush(stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "answer 1, boxes 0");
  // The directory is removed in the parent, since the child never returns to clean up.
  RemoveDirectoryW(path.c_str());
}

// Run in a process of its own: the program ends.
TEST(MainWindowStart, AnyErrorOfTheCreateHandlerIsReportedAndEndsTheProgram) {
  // The banner picture is read whole; that allocation fails.
  const ProgramFileGuard logo(L"LOGO_ENU_PRO.jpg");
  // A 20 MiB picture is larger than the 16 MiB from which allocations are made to fail below, so
  // reading it whole throws `std::bad_alloc` inside the create handler.
  logo.Write(std::string(20 << 20, 'x'));
  // The child expects one box captioned Information with the exception's text, and the application
  // marked terminated after `CreateForm` returns.
  EXPECT_EXIT(
      {
        BoxWatcher boxes;
        FailAllocationsFrom(16 << 20);
        Application->CreateForm(frmSkype_Main);
        FailAllocationsFrom(0);
        const std::vector<BoxWatcher::Box> shown = boxes.Wait();
        for (const BoxWatcher::Box& box : shown)
          std::fprintf(stderr, "[%s: %s]", UTF8Encode(box.Caption).c_str(), UTF8Encode(box.Text).c_str());
        std::fprintf(stderr, " terminated %d\n", Application->Terminated());
        std::fflush(stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "\\[Information: std::bad_alloc\\] terminated 1");
}

}  // namespace
