#include "MonitorWindow.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ConfirmForm.h"
#include "Dialogs.h"
#include "HistoryWriter.h"
#include "MainWindow.h"
#include "MessageTexts.h"

BEGIN_PUBLISHED(TfrmSkype_Monitor)
  PUBLISH_FIELD(TfrmSkype_Monitor, pnlContent)
  PUBLISH_FIELD(TfrmSkype_Monitor, edtReceive)
  PUBLISH_FIELD(TfrmSkype_Monitor, pnlInput)
  PUBLISH_FIELD(TfrmSkype_Monitor, tlbMain)
  PUBLISH_FIELD(TfrmSkype_Monitor, btnSendLang)
  PUBLISH_FIELD(TfrmSkype_Monitor, btnRecvLang)
  PUBLISH_FIELD(TfrmSkype_Monitor, btnSendMethod)
  PUBLISH_FIELD(TfrmSkype_Monitor, btnStopTranslate)
  PUBLISH_FIELD(TfrmSkype_Monitor, btnChatHistory)
  PUBLISH_FIELD(TfrmSkype_Monitor, pnlSend)
  PUBLISH_FIELD(TfrmSkype_Monitor, btnSendMessage)
  PUBLISH_FIELD(TfrmSkype_Monitor, edtInput)
  PUBLISH_FIELD(TfrmSkype_Monitor, pnlStart)
  PUBLISH_FIELD(TfrmSkype_Monitor, ToolBar2)
  PUBLISH_FIELD(TfrmSkype_Monitor, btnStartTranslate)
  PUBLISH_FIELD(TfrmSkype_Monitor, dlgSave)
  PUBLISH_FIELD(TfrmSkype_Monitor, pmSendMethod)
  PUBLISH_FIELD(TfrmSkype_Monitor, mniSingle)
  PUBLISH_FIELD(TfrmSkype_Monitor, mniDouble)
  PUBLISH_FIELD(TfrmSkype_Monitor, pmSendLang)
  PUBLISH_FIELD(TfrmSkype_Monitor, pmRecvLang)
  PUBLISH_FIELD(TfrmSkype_Monitor, pmOperate)
  PUBLISH_FIELD(TfrmSkype_Monitor, mniClean)
  PUBLISH_FIELD(TfrmSkype_Monitor, N5)
  PUBLISH_FIELD(TfrmSkype_Monitor, mniSaveAs)
  PUBLISH_FIELD(TfrmSkype_Monitor, LxHashLangFileStorage1)
  PUBLISH_FIELD(TfrmSkype_Monitor, LxLangTranslator1)
  PUBLISH_FIELD(TfrmSkype_Monitor, LxLangManager1)
  PUBLISH_METHOD(TfrmSkype_Monitor, FormCreate)
  PUBLISH_METHOD(TfrmSkype_Monitor, FormShow)
  PUBLISH_METHOD(TfrmSkype_Monitor, FormCloseQuery)
  PUBLISH_METHOD(TfrmSkype_Monitor, FormDestroy)
  PUBLISH_METHOD(TfrmSkype_Monitor, btnSendLangClick)
  PUBLISH_METHOD(TfrmSkype_Monitor, btnRecvLangClick)
  PUBLISH_METHOD(TfrmSkype_Monitor, btnSendMethodClick)
  PUBLISH_METHOD(TfrmSkype_Monitor, mniSingleClick)
  PUBLISH_METHOD(TfrmSkype_Monitor, mniDoubleClick)
  PUBLISH_METHOD(TfrmSkype_Monitor, mniSendChineseClick)
  PUBLISH_METHOD(TfrmSkype_Monitor, mniRecvChineseClick)
  PUBLISH_METHOD(TfrmSkype_Monitor, btnStopTranslateClick)
  PUBLISH_METHOD(TfrmSkype_Monitor, btnStartTranslateClick)
  PUBLISH_METHOD(TfrmSkype_Monitor, btnSendMessageClick)
  PUBLISH_METHOD(TfrmSkype_Monitor, edtInputKeyPress)
  PUBLISH_METHOD(TfrmSkype_Monitor, edtInputMouseUp)
  PUBLISH_METHOD(TfrmSkype_Monitor, edtReceiveMouseUp)
  PUBLISH_METHOD(TfrmSkype_Monitor, edtReceiveChange)
  PUBLISH_METHOD(TfrmSkype_Monitor, mniCleanClick)
  PUBLISH_METHOD(TfrmSkype_Monitor, mniSaveAsClick)
  PUBLISH_METHOD(TfrmSkype_Monitor, btnChatHistoryClick)
END_PUBLISHED

namespace {

constexpr WideChar CR = L'\r';
// The most the input box may hand to the engine, in UTF-16 units.
constexpr std::size_t MaxInputLength = 255;

TfrmSkype_Main& MainWindow() { return *frmSkype_Main; }

WideString MessageText(const wchar_t* key) { return MainWindow().GetHintText(key); }

// The time of day in the system's long time format.
WideString TimeStamp() { return AnsiStringToWide(TimeToStr(Now())); }

// The lines of a text: split at CR LF, CR or LF, no empty line after a
// final break.
TOwn<TUcStringList> LinesOf(const WideString& text) {
  TOwn<TUcStringList> lines = Make<TUcStringList>();
  lines->SetText(text);
  return lines;
}

// The lines of a text, each between Before and After, joined with CR.
WideString JoinedLines(const WideString& text, const wchar_t* before, const wchar_t* after) {
  const TOwn<TUcStringList> lines = LinesOf(text);
  WideString result;
  for (int i = 0; i < lines->GetCount(); ++i) {
    if (i > 0) result += CR;
    result += before + lines->Get(i) + after;
  }
  return result;
}

// Each line of the translation as "{ line }", joined with CR.
WideString BracedLines(const WideString& translation) { return JoinedLines(translation, L"{ ", L" }"); }

// The message in a send method: 0 the translation's lines joined with CR;
// 1 every source line with TAB CR, then the braced translation.
WideString ComposeMessage(const WideString& source, const WideString& translation, Integer method) {
  if (method == 0) return JoinedLines(translation, L"", L"");
  const TOwn<TUcStringList> lines = LinesOf(source);
  WideString result;
  for (int i = 0; i < lines->GetCount(); ++i) result += lines->Get(i) + L"\t\r";
  return result + BracedLines(translation);
}

// A case-sensitive search; an empty text occurs nowhere.
bool Occurs(const WideString& text, const WideString& in) { return !text.empty() && in.find(text) != WideString::npos; }

// The partner part of a chat's friendly name: the text before its first
// "|", trimmed; the whole name without one.
WideString PartnerName(const WideString& friendlyName) {
  const std::size_t bar = friendlyName.find(L'|');
  return bar == WideString::npos ? friendlyName : Trim(friendlyName.substr(0, bar));
}

// Whether a chat's or friend's name is the title, or begins with it.
// Compared in UTF-16: an 8-bit comparison would let every name outside
// the system code page match every other of its length.
bool NameMatches(const WideString& name, const WideString& title, bool exact) {
  return exact ? name == title : name.compare(0, title.size(), title) == 0;
}

// A collection of the partner search (the chats or the friends) as far
// as it was read: each item's name and how its handle is asked for.
class TPartnerNames {
 public:
  using THandle = std::function<WideString()>;
  void Add(WideString name, THandle handle) { items_.emplace_back(std::move(name), std::move(handle)); }
  // The handle of the first item whose name is Title (Exact) or begins
  // with it; empty without one, or when the chat client fails to give it.
  WideString HandleOf(const WideString& title, bool exact) const {
    for (const auto& [name, handle] : items_)
      if (NameMatches(name, title, exact)) {
        try {
          return handle();
        } catch (const Exception&) {
          return {};
        }
      }
    return {};
  }

 private:
  std::vector<std::pair<WideString, THandle>> items_;
};

// Reads the items of the collection that Items() gives, each through
// Entry(item) as its name and handle, up to the first one named exactly
// Title. An error of the chat client ends the reading with what was read.
template <class Items, class Entry>
TPartnerNames ReadPartnerNames(const WideString& title, Items&& items, Entry&& entry) {
  TPartnerNames names;
  try {
    const auto collection = items();
    for (Integer i = 1, n = collection.Count(); i <= n; ++i) {
      auto [name, handle] = entry(collection.Item(i));
      const bool exact = NameMatches(name, title, true);
      names.Add(std::move(name), std::move(handle));
      if (exact) break;
    }
  } catch (const Exception&) {
    // The search goes on with the items read.
  }
  return names;
}

// The chats that Chats() gives by the partner part of their friendly
// names; a chat's handle is its dialog partner.
template <class Chats> TPartnerNames ReadChatNames(const WideString& title, Chats&& chats) {
  return ReadPartnerNames(title, chats, [](const TSkypeChat& chat) {
    return std::pair(PartnerName(chat.FriendlyName()), TPartnerNames::THandle([chat] { return chat.DialogPartner(); }));
  });
}

// The friends by their display names, or full names where that is empty.
TPartnerNames ReadFriendNames(const WideString& title) {
  return ReadPartnerNames(title, [] { return MainWindow().Skype1->Friends(); }, [](const TSkypeUser& user) {
    WideString name = user.DisplayName();
    if (name.empty()) name = user.FullName();
    return std::pair(std::move(name), TPartnerNames::THandle([user] { return user.Handle(); }));
  });
}

// The menu group of a language name: its first unit, ASCII letters
// upper-cased.
WideString GroupOf(const WideString& name) {
  if (name.empty()) return {};
  const WideChar c = name[0];
  return WideString(1, c >= L'a' && c <= L'z' ? static_cast<WideChar>(c - L'a' + L'A') : c);
}

// The language items under the group items of a menu, in menu order.
template <class F> void ForEachLanguageItem(TPopupMenu* menu, F&& visit) {
  TMenuItem* groups = menu->Items();
  for (int g = 0; g < groups->Count(); ++g)
    for (int i = 0; i < groups->Items(g)->Count(); ++i)
      if (auto* item = Cast<TUcMenuItem>(groups->Items(g)->Items(i)); item && !visit(*item)) return;
}

// Today's date in the short date format, as a part of a file name.
WideString FileNameDate() {
  WideString date = AnsiStringToWide(DateToStr(Date()));
  std::replace_if(date.begin(), date.end(), [](WideChar c) { return c == L'/' || c == L'\\' || c == L':'; }, L'-');
  return date;
}

// The edited text of a confirmation dialog, however it was closed.
WideString ConfirmTranslation(const WideString& translation) {
  const TOwn<TfrmConfirm> dialog = Make<TfrmConfirm>(nullptr);
  dialog->FLangIndex = MainWindow().Config()->LangIndex;
  dialog->edtConfirmContent->Lines()->SetText(translation);
  dialog->ShowModal();
  return dialog->edtConfirmContent->Text().substr(0, TTransResult::TextUnits);
}

}  // namespace

Integer CountCommaItems(const WideString& text) {
  return 1 + static_cast<Integer>(std::count(text.begin(), text.end(), L','));
}

// ---- creation and destruction ----

void TfrmSkype_Monitor::FormCreate(TObject*) {
  FMenusBuilt = 0;
  LxLangManager1->SetCurrentLanguageIndex(MainWindow().Config()->LangIndex);
  FStopped = 0;
  FLangNames = Make<TUcStringList>();
  FLangCodes = Make<TUcStringList>();
  BuildLanguageMenus();
  pnlStart->SetWidth(btnStartTranslate->Width() + 2);
  btnChatHistory->SetVisible(true);
  FSpeakList = Make<TSpeakThreadList>();
  FSpeakList->SetMaxThreads(1);
  FSpeakList->Paused = false;
  // The rich edit of this platform breaks the line on the Enter key itself,
  // before the key handler sees the character.
  edtInput->OnKeyDown = MakeEvent<&TfrmSkype_Monitor::edtInputKeyDown>(this);
}

void TfrmSkype_Monitor::BeforeDestruction() {
  // Results still under way must not reach a window being torn down.
  WithdrawFromEngine();
  *alive_ = false;
  inherited::BeforeDestruction();
}

void TfrmSkype_Monitor::FormDestroy(TObject*) {
  FLangNames.reset();
  FLangCodes.reset();
  FSpeakList.reset();
}

void TfrmSkype_Monitor::FormShow(TObject*) {
  SetForegroundWindow(Handle());
  if (pnlInput->Visible()) edtInput->SetFocus();
}

void TfrmSkype_Monitor::FormCloseQuery(TObject*, bool& canClose) { canClose = false; }

// ---- languages and send method ----

void TfrmSkype_Monitor::BuildLanguageMenus() {
  if (FMenusBuilt) return;
  FMenusBuilt = 1;
  const TOwn<TUcStringList> lines = Make<TUcStringList>();
  ReadLanguageList(WideProgramDirectory(), MainWindow().Config()->LangIndex, *lines);
  const TOwn<TUcStringList> groups = Make<TUcStringList>();
  groups->SetSorted(true);
  pmSendLang->Items()->Clear();
  pmRecvLang->Items()->Clear();
  for (int i = 0; i < lines->GetCount(); ++i) {
    const WideString name = LanguageName(lines->Get(i));
    FLangNames->Add(name);
    FLangCodes->Add(LanguageCode(lines->Get(i)));
    const WideString group = GroupOf(name);
    int index = groups->IndexOf(group);
    if (index < 0) {
      index = groups->Add(group);
      for (TPopupMenu* menu : {pmSendLang, pmRecvLang}) {
        auto* groupItem = New<TUcMenuItem>(menu);
        groupItem->SetCaption(group);
        menu->Items()->Insert(index, groupItem);
      }
    }
    auto* sendItem = New<TUcMenuItem>(pmSendLang);
    sendItem->SetCaption(name);
    sendItem->OnClick = MakeEvent<&TfrmSkype_Monitor::mniSendChineseClick>(this);
    pmSendLang->Items()->Items(index)->Add(sendItem);
    auto* recvItem = New<TUcMenuItem>(pmRecvLang);
    recvItem->SetCaption(name);
    recvItem->OnClick = MakeEvent<&TfrmSkype_Monitor::mniRecvChineseClick>(this);
    pmRecvLang->Items()->Items(index)->Add(recvItem);
  }
}

void TfrmSkype_Monitor::ChooseLanguage(TPopupMenu* menu, TObject* sender) {
  WideString text;
  if (auto* item = Cast<TUcMenuItem>(sender)) text = item->Caption();
  else if (auto* box = Cast<TUcComboBox>(sender)) text = box->Text();
  ForEachLanguageItem(menu, [&](TUcMenuItem& item) {
    item.SetChecked(item.Caption() == text);
    return true;
  });
}

void TfrmSkype_Monitor::mniSendChineseClick(TObject* sender) { ChooseLanguage(pmSendLang, sender); }
void TfrmSkype_Monitor::mniRecvChineseClick(TObject* sender) { ChooseLanguage(pmRecvLang, sender); }

AnsiString TfrmSkype_Monitor::CheckedLanguageCode(TPopupMenu* menu) {
  AnsiString code;
  ForEachLanguageItem(menu, [&](TUcMenuItem& item) {
    if (!item.Checked()) return true;
    // The wide caption: a name outside the system code page keeps its code.
    const WideString name = item.Caption();
    for (int i = 0; i < FLangNames->GetCount(); ++i)
      if (FLangNames->Get(i) == name) {
        code = WideStringToAnsi(FLangCodes->Get(i));
        break;
      }
    return false;
  });
  return code;
}

AnsiString TfrmSkype_Monitor::GetSendLangCode() { return CheckedLanguageCode(pmSendLang); }
AnsiString TfrmSkype_Monitor::GetRecvLangCode() { return CheckedLanguageCode(pmRecvLang); }

void TfrmSkype_Monitor::mniSingleClick(TObject*) {
  mniSingle->SetChecked(true);
  mniDouble->SetChecked(false);
}

void TfrmSkype_Monitor::mniDoubleClick(TObject*) {
  mniDouble->SetChecked(true);
  mniSingle->SetChecked(false);
}

Integer TfrmSkype_Monitor::GetSendMethod() { return mniSingle->Checked() ? 0 : 1; }

void TfrmSkype_Monitor::PopupBelowToolBar(TPopupMenu* menu) {
  POINT cursor{};
  GetCursorPos(&cursor);
  const POINT top = tlbMain->ClientToScreen(POINT{0, 0});
  menu->Popup(cursor.x, top.y + tlbMain->Height());
}

void TfrmSkype_Monitor::btnSendLangClick(TObject*) { PopupBelowToolBar(pmSendLang); }
void TfrmSkype_Monitor::btnRecvLangClick(TObject*) { PopupBelowToolBar(pmRecvLang); }
void TfrmSkype_Monitor::btnSendMethodClick(TObject*) { PopupBelowToolBar(pmSendMethod); }

// ---- running and stopped ----

void TfrmSkype_Monitor::btnStopTranslateClick(TObject*) {
  pnlContent->SetVisible(false);
  pnlInput->SetVisible(false);
  pnlStart->SetVisible(true);
  FStopped = 1;
}

void TfrmSkype_Monitor::btnStartTranslateClick(TObject*) {
  pnlContent->SetVisible(true);
  pnlInput->SetVisible(true);
  pnlStart->SetVisible(false);
  FStopped = 0;
}

// ---- input and display ----

void TfrmSkype_Monitor::edtInputKeyDown(TObject*, Word& key, TShiftState shift) {
  // Ctrl+Enter gives no character 13 and still breaks the line.
  if (key == VK_RETURN && !shift.Contains(ssCtrl)) key = 0;
}

void TfrmSkype_Monitor::edtInputKeyPress(TObject*, char& key) {
  if (key != 13) return;
  key = 0;
  btnSendMessageClick(this);
}

void TfrmSkype_Monitor::edtInputMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  SetForegroundWindow(FSkypeWnd);
  SetForegroundWindow(Handle());
  edtInput->SetFocus();
}

void TfrmSkype_Monitor::edtReceiveMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  SetForegroundWindow(FSkypeWnd);
  SetForegroundWindow(Handle());
}

void TfrmSkype_Monitor::edtReceiveChange(TObject*) { PostMessageW(edtReceive->Handle(), WM_VSCROLL, SB_BOTTOM, 0); }

void TfrmSkype_Monitor::mniCleanClick(TObject*) { edtReceive->Lines()->Clear(); }

void TfrmSkype_Monitor::AddDisplayLine(const WideString& line, TColor color) {
  // The window went with its conversation: showing the line would make a
  // new one, nowhere to be seen.
  if (!HandleAllocated()) return;
  const HWND display = edtReceive->Handle();
  // The display is read-only: an undo stack would only grow with it.
  SendWindowMessage(display, EM_SETUNDOLIMIT, 0, 0);
  // The line goes in at the end, in the control's own positions (a line
  // break counts one, any character one, also in an 8-bit window): adding
  // it through the lines would walk every line shown, each time a little
  // longer all day.
  GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const auto end =
      static_cast<LONG>(SendWindowMessage(display, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
  TUcStrings& lines = *edtReceive->Lines();
  const WideString text = WideAdjustLineBreaks(line + L"\r\n", static_cast<TUcMemoStrings&>(lines).LineBreakStyle());
  // Put in, coloured and scrolled to the end without drawing, then drawn
  // once; no change notice either, whose handler would scroll (and draw
  // the scroll bar) once more.
  const TChangeNoticesOff quiet(display);
  DuringUpdate(lines, [&] {
    CHARRANGE range{end, end};
    SendWindowMessage(display, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    SendWindowTextMessage(display, EM_REPLACESEL, FALSE, text);
    range.cpMax = -1;
    SendWindowMessage(display, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    edtReceive->SelAttributes()->SetColor(color);
    SendWindowMessage(display, EM_SCROLLCARET, 0, 0);
  });
}

void TfrmSkype_Monitor::ShowReceivedLine(const WideString& line) { AddDisplayLine(line, clGreen); }

void TfrmSkype_Monitor::mniSaveAsClick(TObject*) {
  dlgSave->SetFileName(L"Chat_" + FileNameDate() + L".doc");
  if (dlgSave->Execute()) edtReceive->Lines()->SaveToFile(dlgSave->FileName());
}

void TfrmSkype_Monitor::btnChatHistoryClick(TObject*) {
  // Quoted, so that a program directory with blanks still gives the
  // viewer the handle alone as its arguments.
  const AnsiString command =
      "\"" + ProgramDirectory() + "Brevlon.exe\" " + WideStringToAnsi(GetPartnerHandle());
  WinExec(command.c_str(), SW_SHOWNORMAL);
}

// ---- the partner ----

// The chat client's chat collection, asked for once for all that one
// result does with it (each request is a round trip to the client).
class TfrmSkype_Monitor::TChats {
 public:
  const TSkypeChats& Get() {
    if (!chats_) chats_.emplace(MainWindow().Skype1->Chats());
    return *chats_;
  }

 private:
  std::optional<TSkypeChats> chats_;
};

WideString TfrmSkype_Monitor::GetPartnerHandle() {
  TChats chats;
  return PartnerHandle(chats);
}

WideString TfrmSkype_Monitor::PartnerHandle(TChats& collection) {
  const WideString title = Caption();
  // Each collection is read once. A name equal to the title first, chats
  // before friends, so that "Bob" is not taken for an earlier "Bobby";
  // then the first name that begins with it, in the same order.
  const TPartnerNames chats = ReadChatNames(title, [&] { return collection.Get(); });
  if (WideString handle = chats.HandleOf(title, true); !handle.empty()) return handle;
  const TPartnerNames friends = ReadFriendNames(title);
  if (WideString handle = friends.HandleOf(title, true); !handle.empty()) return handle;
  if (WideString handle = chats.HandleOf(title, false); !handle.empty()) return handle;
  return friends.HandleOf(title, false);
}

// ---- the outgoing path ----

void TfrmSkype_Monitor::ShowHintBox(const wchar_t* textKey) {
  MessageBoxW(Handle(), MessageText(textKey).c_str(), MessageText(L"HINT_CAPTION").c_str(), MB_TOPMOST | MB_ICONINFORMATION);
}

void TfrmSkype_Monitor::btnSendMessageClick(TObject*) {
  const auto alive = alive_;
  const WideString text = Trim(edtInput->Text());
  if (text.empty()) {
    ShowHintBox(L"MESSAGE_CANNOT_EMPTY");
    if (*alive) edtInput->SetFocus();
    return;
  }
  if (text.size() > MaxInputLength) return ShowHintBox(L"CONTENT_OVER_LENGTH");
  // A synchronous engine answers inside the call, before the box is cleared.
  SendTranslate(text, GetSendLangCode(), GetRecvLangCode(), &OnSendTranslated, *this, MainWindow().Config()->TimeOut);
  if (*alive) ClearInput();
}

void TfrmSkype_Monitor::ClearInput() {
  // All of it replaced by nothing, as the user deletes it: the box draws
  // itself once when next painted. A new window text would be drawn at
  // once, then again when the skin follows the text change.
  const HWND input = edtInput->Handle();
  CHARRANGE all{0, -1};
  SendWindowMessage(input, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
  SendWindowTextMessage(input, EM_REPLACESEL, FALSE, WideString());
}

void TfrmSkype_Monitor::SendToConversation(const WideString& message, const WideString& partnerHandle,
                                           TChats& collection) {
  switch (MainWindow().SkypeUIVersion()) {
    case 3: {
      if (!partnerHandle.empty()) {
        MainWindow().Skype1->SendMessage(partnerHandle, message);
        return;
      }
      const TSkypeChats& chats = collection.Get();
      for (Integer i = 1, n = chats.Count(); i <= n; ++i) {
        const TSkypeChat chat = chats.Item(i);
        if (Occurs(chat.FriendlyName(), Caption())) {
          chat.SendMessage(message);
          return;
        }
      }
      SendToGroupChat(message, collection);
      return;
    }
    case 4: {
      const TSkypeChats& chats = collection.Get();
      if (chats.Count() == 1) chats.Item(1).SendMessage(message);
      else SendToGroupChat(message, collection);
      return;
    }
    default:
      return;
  }
}

void TfrmSkype_Monitor::SendToGroupChat(const WideString& message, TChats& collection) {
  const WideString caption = Caption();
  const TSkypeChats& chats = collection.Get();
  for (Integer i = 1, n = chats.Count(); i <= n; ++i) {
    const TSkypeChat chat = chats.Item(i);
    const TSkypeUsers members = chat.Members();
    const Integer count = members.Count();
    Integer named = 0;
    for (Integer m = 1; m <= count; ++m) {
      const TSkypeUser member = members.Item(m);
      if (Occurs(member.Handle(), caption) || Occurs(member.FullName(), caption)) ++named;
    }
    if (CountCommaItems(caption) == named && count == named + 1) chat.SendMessage(message);
  }
}

void TfrmSkype_Monitor::SendTranslatedMessage() {
  try {
    SendResult();
  } catch (...) {
    // An error ends the handling of this result without a message.
  }
}

void TfrmSkype_Monitor::SendResult() {
  const auto alive = alive_;
  TfrmSkype_Main& main = MainWindow();
  const WideString source = FSendSource;
  // The partner search and the sending see one chat collection.
  TChats chats;
  if (!FSendResult.Success) {
    const WideString partner = PartnerHandle(chats);
    const WideString message = source + CR + MessageText(L"TANSLATE_TIMEOUT");
    // A conversation without a partner (a group chat) gets it the way it
    // gets a translation.
    if (partner.empty()) SendToConversation(message, partner, chats);
    else main.Skype1->SendMessage(partner, message);
    AddDisplayLine(TimeStamp() + L" " + MessageText(L"I_SAY") + CR + message, clBlue);
    if (main.chkSaveHistory->Checked()) AppendHistory(partner, TimeStamp() + L" " + MessageText(L"I_SAY") + CR + message);
    return;
  }
  WideString translation = FSendResult.TranslationText();
  if (main.chkNeedConfirm->Checked()) {
    translation = ConfirmTranslation(translation);
    // Hand-overs ran meanwhile: the window may be gone.
    if (!*alive) return;
  }
  // Read now: the conversation may have been renamed while the dialog was open.
  const WideString partner = PartnerHandle(chats);
  WideString message = ComposeMessage(source, translation, GetSendMethod());
  SendToConversation(message, partner, chats);
  if (main.chkAutoRead->Checked()) FSpeakList->Add(Trim(translation) + L":" + AnsiStringToWide(GetRecvLangCode()));
  if (main.chkSaveHistory->Checked()) {
    // The record always holds source and translation, and the display
    // shows what was stored.
    message = ComposeMessage(source, translation, 1);
    AppendHistory(partner, TimeStamp() + L" " + MessageText(L"I_SAY") + CR + message);
    if (!*alive) return;
  }
  AddDisplayLine(TimeStamp() + L" " + MessageText(L"I_SAY") + CR + message, clBlue);
}

// ---- the incoming path ----

void TfrmSkype_Monitor::ShowReceivedTranslation() {
  try {
    ShowReceivedResult();
  } catch (...) {
    // An error ends the handling of this result without a message.
  }
}

void TfrmSkype_Monitor::TranslateReceived(const WideString& body, const WideString& author) {
  const AnsiString fromCode = GetRecvLangCode(), toCode = GetSendLangCode();
  // Kept before the call, which a synchronous engine answers inside; and
  // dropped when the call fails before it reaches the engine.
  FReceivedCalls.push_back({body, author});
  try {
    ReceiveTranslate(body, fromCode, toCode, &OnReceiveTranslated, *this, MainWindow().Config()->TimeOut);
  } catch (...) {
    FReceivedCalls.pop_back();
    throw;
  }
}

WideString TfrmSkype_Monitor::TakeReceivedAuthor() {
  const auto call = std::find_if(FReceivedCalls.begin(), FReceivedCalls.end(),
                                 [&](const TReceivedCall& c) { return c.Text == FRecvSource; });
  if (call == FReceivedCalls.end()) return {};
  WideString author = std::move(call->Author);
  FReceivedCalls.erase(call);
  return author;
}

void TfrmSkype_Monitor::ShowReceivedResult() {
  const auto alive = alive_;
  // First: the call's entry goes whatever fails below.
  const WideString author = TakeReceivedAuthor();
  TfrmSkype_Main& main = MainWindow();
  const WideString source = FRecvSource;
  const WideString partner = GetPartnerHandle();
  // A group chat's window has no partner handle: its lines name who wrote.
  const WideString speaker = partner.empty() ? author : partner;
  const WideString head = TimeStamp() + L" " + speaker + L" " + MessageText(L"SAY_WORD") + CR;
  if (!FRecvResult.Success) {
    const WideString line = head + source + CR + MessageText(L"TANSLATE_TIMEOUT");
    ShowReceivedLine(line);
    if (main.chkSaveHistory->Checked()) AppendHistory(partner, line);
    return;
  }
  const WideString translation = FRecvResult.TranslationText();
  const WideString braced = BracedLines(translation);
  WideString line = head + (GetSendMethod() == 0 ? braced : source + CR + braced);
  if (main.chkAutoRead->Checked()) FSpeakList->Add(Trim(translation) + L":" + AnsiStringToWide(GetSendLangCode()));
  if (main.chkSaveHistory->Checked()) {
    line = head + source + CR + braced;
    AppendHistory(partner, line);
    if (!*alive) return;
  }
  ShowReceivedLine(line);
}

// ---- history ----

void TfrmSkype_Monitor::AppendHistory(const WideString& partnerHandle, const WideString& record) {
  try {
    // The UTF-16 program directory, where the viewer looks.
    AppendHistoryRecord(WideProgramDirectory(), partnerHandle, record, Now());
  } catch (...) {
    // Whatever failed, the record is lost: the user is told.
    ShowMessage(ExceptionMessage(std::current_exception()));
  }
}
