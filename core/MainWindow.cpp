/*
 * Runs the main window's life and routes incoming chat messages to the monitor windows. Creation
 * reads the configuration and language list, fills both language boxes, makes the shared
 * found-window lists, sets the tray texts and launches the updater. Starting attaches to the chat
 * client, records its interface generation from the version, hides to the tray and enables the
 * timer that drives the tracking loop. Stopping, exiting and destruction free the monitor windows
 * slot by slot. Closing only hides to the tray unless the session is ending, when the settings are
 * saved early.
 */
#include "MainWindow.h"

#include <shellapi.h>

#include <memory>
#include <vector>

#include "Dialogs.h"
#include "MessageTexts.h"
#include "MonitorWindow.h"
#include "WideSysUtils.h"

TfrmSkype_Main* frmSkype_Main = nullptr;
// Null outside the window's life: made in UcFormCreate, freed and cleared in UcFormDestroy.
TUcStringList* FoundTitles = nullptr;
TStringList* FoundHandles = nullptr;

BEGIN_PUBLISHED(TfrmSkype_Main)
  PUBLISH_FIELD(TfrmSkype_Main, imgLogo)
  PUBLISH_FIELD(TfrmSkype_Main, Skype1)
  PUBLISH_FIELD(TfrmSkype_Main, MainPageControl)
  PUBLISH_FIELD(TfrmSkype_Main, FunctionSheet)
  PUBLISH_FIELD(TfrmSkype_Main, grpTranOption)
  PUBLISH_FIELD(TfrmSkype_Main, lblSendLang)
  PUBLISH_FIELD(TfrmSkype_Main, cbbSendLang)
  PUBLISH_FIELD(TfrmSkype_Main, lblRecvLang)
  PUBLISH_FIELD(TfrmSkype_Main, cbbRecvLang)
  PUBLISH_FIELD(TfrmSkype_Main, SystemSetSheet)
  PUBLISH_FIELD(TfrmSkype_Main, chkNeedConfirm)
  PUBLISH_FIELD(TfrmSkype_Main, chkAutoRead)
  PUBLISH_FIELD(TfrmSkype_Main, chkSaveHistory)
  PUBLISH_FIELD(TfrmSkype_Main, AboutSheet)
  PUBLISH_FIELD(TfrmSkype_Main, lblVersionHint)
  PUBLISH_FIELD(TfrmSkype_Main, lblVersionStr)
  PUBLISH_FIELD(TfrmSkype_Main, lblContactEmail)
  PUBLISH_FIELD(TfrmSkype_Main, lblEmail)
  PUBLISH_FIELD(TfrmSkype_Main, lblWebSite)
  PUBLISH_FIELD(TfrmSkype_Main, lblHomePage)
  PUBLISH_FIELD(TfrmSkype_Main, lblCopyright)
  PUBLISH_FIELD(TfrmSkype_Main, btnStart)
  PUBLISH_FIELD(TfrmSkype_Main, btnStop)
  PUBLISH_FIELD(TfrmSkype_Main, btnExit)
  PUBLISH_FIELD(TfrmSkype_Main, tmrMain)
  PUBLISH_FIELD(TfrmSkype_Main, SkinData1)
  PUBLISH_FIELD(TfrmSkype_Main, ImageList1)
  PUBLISH_FIELD(TfrmSkype_Main, LxHashLangFileStorage1)
  PUBLISH_FIELD(TfrmSkype_Main, LxLangManager1)
  PUBLISH_FIELD(TfrmSkype_Main, LxLangTranslator1)
  PUBLISH_FIELD(TfrmSkype_Main, HotKeyManager1)
  PUBLISH_FIELD(TfrmSkype_Main, pmTrayMenu)
  PUBLISH_FIELD(TfrmSkype_Main, mniMainWindow)
  PUBLISH_FIELD(TfrmSkype_Main, mniExitApp)
  PUBLISH_FIELD(TfrmSkype_Main, UcTrayIcon1)
  PUBLISH_METHOD(TfrmSkype_Main, UcFormCreate)
  PUBLISH_METHOD(TfrmSkype_Main, UcFormDestroy)
  PUBLISH_METHOD(TfrmSkype_Main, UcFormCloseQuery)
  PUBLISH_METHOD(TfrmSkype_Main, UcTrayIcon1Click)
  PUBLISH_METHOD(TfrmSkype_Main, mniMainWindowClick)
  PUBLISH_METHOD(TfrmSkype_Main, mniExitAppClick)
  PUBLISH_METHOD(TfrmSkype_Main, btnStartClick)
  PUBLISH_METHOD(TfrmSkype_Main, btnStopClick)
  PUBLISH_METHOD(TfrmSkype_Main, btnExitClick)
  PUBLISH_METHOD(TfrmSkype_Main, lblEmailClick)
  PUBLISH_METHOD(TfrmSkype_Main, lblHomePageClick)
  PUBLISH_METHOD(TfrmSkype_Main, Skype1AttachmentStatus)
  PUBLISH_METHOD(TfrmSkype_Main, Skype1MessageStatus)
  PUBLISH_METHOD(TfrmSkype_Main, tmrMainTimer)
END_PUBLISHED

namespace {

const wchar_t* const ProductTitle = L"Mirquel";
const wchar_t* const SupportEmail = L"support@mirquel.net";
const wchar_t* const HomePage = L"http://www.mirquel.net";
constexpr Integer AttachProtocol = 8;
constexpr Integer StatusAvailable = 4;  // attachment status: the client is back
constexpr Integer StatusReceived = 2;   // message status

WideString TimeText() { return AnsiStringToWide(TimeToStr(Now())); }

// An empty text never counts, since find of an empty string would match any caption at position 0;
// a member without a full name is not counted as named for that.
bool Occurs(const WideString& text, const WideString& in) {
  return !text.empty() && in.find(text) != WideString::npos;
}

}  // namespace

// ---- creation and destruction ----

void TfrmSkype_Main::UcFormCreate(TObject*) {
  try {
    FTimerBusy = 0;
    FSessionEnding = 0;
    FConfig = Make<TDataObject>();
    // GetHintText reads FConfig, so the configuration must exist before the tray texts below are
    // set.
    LxLangManager1->SetCurrentLanguageIndex(FConfig->LangIndex);

    const auto lines = Make<TUcStringList>();
    // Both boxes get the same lines in the same order, so a saved index addresses the same
    // language in either; the indices are restored only after the items exist.
    ReadLanguageList(WideProgramDirectory(), FConfig->LangIndex, *lines);
    cbbSendLang->Items()->Clear();
    cbbRecvLang->Items()->Clear();
    for (int i = 0; i < lines->Count(); ++i) {
      cbbSendLang->Items()->Add(LanguageName(lines->Strings(i)));
      cbbRecvLang->Items()->Add(LanguageName(lines->Strings(i)));
    }
    cbbSendLang->SetItemIndex(FConfig->SendIndex);
    cbbRecvLang->SetItemIndex(FConfig->RecvIndex);

    FoundTitles = New<TUcStringList>();
    FoundHandles = New<TStringList>();
    MainPageControl->SetActivePage(FunctionSheet);
    UnicodeApplication->SetTitle(ProductTitle);

    UcTrayIcon1->SetBalloonTitle(GetHintText(L"TRAYINCON_BALLOON_CAPTION"));
    UcTrayIcon1->SetHint(ProductTitle);
    UcTrayIcon1->SetBalloonHint(UnicodeApplication->Title() + L" " + GetHintText(L"TRAYINCON_BALLOON_CONTENT"));
    UpdateCaptionAndLogo();

    lblEmail->SetCaption(SupportEmail);
    lblHomePage->SetCaption(HomePage);
    // Centres the label: a sheet 400 wide and a label 200 wide give a left of 100.
    lblCopyright->SetLeft((AboutSheet->Width() - lblCopyright->Width()) / 2);
    const AnsiString version = GetAppVersion();
    // An empty version (no resource, or fewer than three dots) leaves the designed caption.
    if (!version.empty()) lblVersionStr->SetCaption(AnsiStringToWide(version));
    RunUpdater();
  } catch (...) {
    // Any error, also one that is no library exception (out of memory),
    // ends the start.
    MessageBoxA(Handle(), WideStringToAnsi(ExceptionMessage(std::current_exception())).c_str(), "Information",
                MB_ICONERROR);
    // The destroy handler still runs, possibly with FConfig unset, which it checks.
    Application->Terminate();
  }
}

void TfrmSkype_Main::UcFormDestroy(TObject*) {
  // The tracking loop works on what goes below, and the components freed
  // after this handler may let a tick through.
  tmrMain->SetEnabled(false);
  if (!FConfig) return;  // the create handler failed before it was made
  // Held so the message comes only after everything is freed.
  WideString failure;
  try {
    SaveSettings();
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  // The monitor windows and lists go also when the settings could not be
  // saved: the units they use shut down after this window.
  for (int slot = 0; slot < MonitorSlots; ++slot) {
    try {
      FreeMonitor(slot);
    } catch (...) {
      // The others go all the same.
    }
  }
  // Reset after the monitor windows, which read the configuration through Config().
  FConfig.reset();
  Free(FoundTitles);
  FoundTitles = nullptr;
  Free(FoundHandles);
  FoundHandles = nullptr;
  // Nobody is there to answer a message while the session ends.
  if (failure.empty() || FSessionEnding) return;
  try {
    // Nothing may escape the destroy handler.
    ShowMessage(failure);
  } catch (...) {
  }
}

void TfrmSkype_Main::SaveSettings() {
  FConfig->SendIndex = cbbSendLang->ItemIndex();
  FConfig->RecvIndex = cbbRecvLang->ItemIndex();
  // May raise; each caller catches it.
  FConfig->SaveConfig();
}

void TfrmSkype_Main::UpdateCaptionAndLogo() {
  SetCaption(ProductTitle);
  const AnsiString logo = ProgramDirectory() + "LOGO_ENU_PRO.jpg";
  if (FileExists(logo)) imgLogo->Picture()->LoadFromFile(logo);
}

void TfrmSkype_Main::RunUpdater() {
  const AnsiString directory = ProgramDirectory();
  // A process id of 1234 gives "-pid 1234 -language English".
  const AnsiString parameters = "-pid " + IntToStr(GetCurrentProcessId()) + " -language English";
  ShellExecuteA(Application->Handle(), "open", (directory + "Updater.exe").c_str(), parameters.c_str(),
                directory.c_str(), SW_SHOWNORMAL);
}

WideString TfrmSkype_Main::GetHintText(const WideString& key) {
  return FHintTexts.Get(WideProgramDirectory(), FConfig->LangIndex, key);
}

// ---- showing and hiding ----

void TfrmSkype_Main::HideMainWindow() {
  SetVisible(false);
  // The application's own window is hidden too, and only when it is still visible.
  if (IsWindowVisible(Application->Handle())) ShowWindow(Application->Handle(), SW_HIDE);
}

void TfrmSkype_Main::ShowMainWindow() {
  // The application is restored before the form is shown, so a minimized application comes back.
  Application->Restore();
  if (WindowState() == wsMinimized) SetWindowState(wsNormal);
  SetVisible(true);
  SetForegroundWindow(Application->Handle());
}

void TfrmSkype_Main::UcTrayIcon1Click(TObject*) {
  ShowMainWindow();
  Application->BringToFront();
}

void TfrmSkype_Main::mniMainWindowClick(TObject*) { ShowMainWindow(); }

void TfrmSkype_Main::WndProc(TMessage& m) {
  TUcForm::WndProc(m);
  // The system uses the low four bits of wParam, so they are masked before comparing. The base
  // handler runs first, then the window goes to the tray.
  if (m.Msg == WM_SYSCOMMAND && (m.WParam & 0xFFF0) == SC_MINIMIZE) {
    HideMainWindow();
    UcTrayIcon1->ShowBalloonHint();
  }
}

void TfrmSkype_Main::Dispatch(TMessage& m) {
  // Handled here instead of by the base dispatch, so the flag and save below happen.
  if (m.Msg == WM_QUERYENDSESSION) return WMQueryEndSession(m);
  TUcForm::Dispatch(m);
}

void TfrmSkype_Main::UcFormCloseQuery(TObject*, bool& canClose) {
  // While the session ends the close goes through and the timer stops, so no tick runs during
  // teardown.
  if (FSessionEnding) {
    tmrMain->SetEnabled(false);
    canClose = true;
    return;
  }
  // Otherwise closing only hides; the program ends through btnExitClick.
  HideMainWindow();
  UcTrayIcon1->ShowBalloonHint();
  canClose = false;
}

void TfrmSkype_Main::WMQueryEndSession(TMessage& m) {
  FSessionEnding = 1;
  // The session may end the process as soon as this is answered, before
  // the loop unwinds to the destroy handler (which saves again): the
  // settings go to disk first. A failure goes unsaid, as it does there:
  // nobody is there to answer a message while the session ends.
  if (FConfig) {
    try {
      SaveSettings();
    } catch (...) {
    }
  }
  // Agrees to end the session; Close then reaches UcFormCloseQuery with FSessionEnding set.
  m.Result = 1;
  Close();
}

// ---- starting and stopping ----

void TfrmSkype_Main::btnStartClick(TObject*) {
  // Returns void, so "return refuse(...)" shows the warning, focuses the empty box and ends the
  // handler.
  const auto refuse = [this](const wchar_t* key, TUcComboBox* box) {
    MessageBoxW(Handle(), GetHintText(key).c_str(), GetHintText(L"HINT_CAPTION").c_str(), MB_ICONWARNING);
    box->SetFocus();
  };
  if (cbbSendLang->Text().empty()) return refuse(L"NOT_SELECT_SENDLANG", cbbSendLang);
  if (cbbRecvLang->Text().empty()) return refuse(L"NOT_SELECT_RECVLANG", cbbRecvLang);
  StartTranslate();
}

void TfrmSkype_Main::StartTranslate() {
  WideString version;
  {
    // Enabled again however the attachment ends.
    SetEnabled(false);
    // The deleter enables the window again on every exit from this block: the early returns, a
    // throw or the normal end.
    const std::unique_ptr<TfrmSkype_Main, void (*)(TfrmSkype_Main*)> enable(
        this, [](TfrmSkype_Main* form) { form->SetEnabled(true); });
    try {
      // A running client is focused, else started; any failure is taken as no client being
      // installed.
      const TSkypeClient client = Skype1->Client();
      if (client.IsRunning()) client.Focus();
      else client.Start(false, false);
    } catch (...) {
      MessageBoxW(Handle(), GetHintText(L"SKYPE_NOT_INSTALL").c_str(), GetHintText(L"HINT_CAPTION").c_str(),
                  MB_ICONINFORMATION | MB_TOPMOST);
      return;
    }
    try {
      Skype1->Attach(AttachProtocol, true);
    } catch (...) {
      // A failed attachment ends the start silently: buttons and timer stay as they were.
      return;
    }
    FSkypeUIVersion = 3;
    version = Skype1->Version();
  }
  // Only the first character counts: "4.2" gives 4 and so generation 4, "10.1" gives 1 and leaves
  // 3. A version not beginning with a digit makes StrToInt raise, after the window is enabled
  // again.
  const int generation = StrToInt(WideStringToAnsi(version.substr(0, 1)));
  if (generation >= 3) FSkypeUIVersion = 3;
  if (generation >= 4) FSkypeUIVersion = 4;
  btnStart->SetEnabled(false);
  btnStop->SetEnabled(true);
  HideMainWindow();
  UcTrayIcon1->ShowBalloonHint();
  // The timer's ticks run the tracking loop.
  tmrMain->SetEnabled(true);
}

void TfrmSkype_Main::Skype1AttachmentStatus(TObject*, Integer Status) {
  if (Status != StatusAvailable) return;
  try {
    // Re-attaches when the client comes back; a failure is ignored.
    Skype1->Attach(AttachProtocol, false);
  } catch (...) {
  }
}

void TfrmSkype_Main::btnStopClick(TObject*) {
  btnStart->SetEnabled(true);
  btnStop->SetEnabled(false);
  // The timer stops before the slots are freed, so no tick works on a window being freed.
  tmrMain->SetEnabled(false);
  for (int slot = 0; slot < MonitorSlots; ++slot) FreeMonitor(slot);
}

void TfrmSkype_Main::FreeMonitor(int slot) {
  TfrmSkype_Monitor* const monitor = FMonitors[slot];
  // The slot is emptied before freeing, so code reached during Free finds no half-destroyed window
  // there.
  FMonitors[slot] = nullptr;
  if (monitor) Free(monitor);
}

void TfrmSkype_Main::btnExitClick(TObject* sender) {
  // Stopping first frees the monitor windows before the application terminates.
  btnStopClick(sender);
  Application->Terminate();
}

void TfrmSkype_Main::mniExitAppClick(TObject* sender) { btnExitClick(sender); }

// ---- about page ----

void TfrmSkype_Main::lblEmailClick(TObject*) {
  const WideString parameter = L"mailto:" + lblEmail->Caption();
  // The mailto address is handed to Explorer.exe as its parameter.
  ShellExecuteW(Handle(), L"open", L"Explorer.exe", parameter.c_str(), nullptr, SW_SHOWNORMAL);
}

void TfrmSkype_Main::lblHomePageClick(TObject*) {
  const WideString parameter = lblHomePage->Caption();
  ShellExecuteW(Handle(), L"open", L"Explorer.exe", parameter.c_str(), nullptr, SW_SHOWNORMAL);
}

AnsiString GetFileVersionStr(const AnsiString& fileName) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &ignored);
  // Zero size means no version resource could be read: empty result.
  if (size == 0) return {};
  try {
    // An allocation failure here, as any other exception, yields "-1".
    std::vector<char> buffer(size);
    if (!GetFileVersionInfoA(fileName.c_str(), 0, size, buffer.data())) return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The root block "\\" yields the fixed file information.
    if (!VerQueryValueA(buffer.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info) return {};
    return IntToStr(HIWORD(info->dwFileVersionMS)) + "." + IntToStr(LOWORD(info->dwFileVersionMS)) + "." +
           IntToStr(HIWORD(info->dwFileVersionLS)) + "." + IntToStr(LOWORD(info->dwFileVersionLS));
  } catch (...) {
    return "-1";
  }
}

AnsiString GetAppVersion() {
  const AnsiString version = GetFileVersionStr(ParamStr(0));
  std::size_t dot = AnsiString::npos;
  for (int i = 0; i < 3; ++i) {
    dot = version.find('.', dot == AnsiString::npos ? 0 : dot + 1);
    if (dot == AnsiString::npos) return {};
  }
  return version.substr(0, dot);
}

// ---- received messages ----

bool HasTranslationBraces(const WideString& text) {
  // Tested in UTF-16: in a double-byte code page the second byte of a
  // final character may be "}".
  const WideString trimmed = Trim(text);
  // The emptiness test keeps back() off an empty string; find already fails there. " hi {hola} "
  // passes, "}" alone does not.
  return trimmed.find(L'{') != WideString::npos && !trimmed.empty() && trimmed.back() == L'}';
}

namespace {

// The author's handle, or empty where the client cannot name one: the
// message goes on without a speaker.
WideString AuthorOf(const TSkypeChatMessage& message) {
  try {
    // Only EOleSysError is turned into an empty handle; other errors go on to the caller.
    return message.FromHandle();
  } catch (const EOleSysError&) {
    return {};
  }
}

}  // namespace

void TfrmSkype_Main::Skype1MessageStatus(TObject*, const TSkypeChatMessage& pMessage, Integer Status) {
  if (Status != StatusReceived) return;
  const TSkypeChat chat = pMessage.Chat();
  const WideString friendlyName = chat.FriendlyName();
  const std::size_t bar = friendlyName.find(L'|');
  // The part before the first "|", trimmed: "Ann | topic" gives "Ann". Without a bar the whole
  // name is used untrimmed.
  const WideString partner = bar == WideString::npos ? friendlyName : Trim(friendlyName.substr(0, bar));

  for (TfrmSkype_Monitor* monitor : FMonitors) {
    // Empty slots and monitors whose conversation window no longer exists are passed over.
    if (!monitor || !IsWindow(monitor->FSkypeWnd)) continue;
    const WideString caption = monitor->Caption();
    const TSkypeUsers members = chat.Members();
    const Integer memberCount = members.Count();
    bool match;
    // Two members: a one-to-one chat, matched when the caption contains the partner's name.
    if (memberCount == 2) {
      match = Occurs(partner, caption);
    } else {
      Integer named = 0;
      // The member collection counts from 1. With 4 members, a caption listing three comma items
      // that names three of them by full name or handle matches.
      for (Integer i = 1; i <= memberCount; ++i) {
        const TSkypeUser member = members.Item(i);
        if (Occurs(member.FullName(), caption) || Occurs(member.Handle(), caption)) ++named;
      }
      match = memberCount - 1 == named && memberCount - 1 == CountCommaItems(caption);
    }
    if (!match) continue;

    const WideString body = pMessage.Body();
    // A group chat's window has no partner handle: its lines name who wrote.
    const bool namesAuthor = monitor->GetPartnerHandle().empty();
    const WideString author = namesAuthor ? AuthorOf(pMessage) : WideString();
    // Text already carrying a translation is shown as is: time, speaker, the localized say word,
    // CR, body. Other text goes to the monitor for translation with its author.
    if (HasTranslationBraces(body)) {
      const WideString speaker = namesAuthor ? author : partner;
      monitor->ShowReceivedLine(TimeText() + L" " + speaker + GetHintText(L"SAY_WORD") + L"\r" + body);
    } else {
      monitor->TranslateReceived(body, author);
    }
    // Only the first matching monitor takes the message.
    return;
  }
}
