/*
 * Provides wide-text versions of the edit, memo lines, combo box, label, button, check box and
 * group box. Their windows come from CreateUnicodeHandle, hints and captions are published as wide
 * properties, and without the wide interface selection positions are converted between wide
 * characters and 8-bit bytes. The combo box keeps its items across window re-creation, moves its
 * edit and list onto Unicode window procedures, and runs autocompletion and incremental search on
 * wide characters. Labels and group boxes paint their wide text themselves, and accelerator keys
 * are matched against the wide text.
 */
#include "UcStdCtrls.h"

#include <richedit.h>

#include <algorithm>

#include "Themes.h"
#include "UcPropertyFilers.h"
#include "WideCanvas.h"

namespace {

AnsiString ToAnsi(const WideString& s) { return WideStringToAnsi(s); }
WideString ToWide(const AnsiString& s) { return AnsiStringToWide(s); }

// Count characters of S from Start, clipped to the text.
WideString Mid(const WideString& s, int start, int count) {
  // A negative start, a count of zero or less, or a start at or past the end gives empty; a count
  // past the end is clipped, so Mid("abc", 1, 5) is "bc".
  if (start < 0 || count <= 0 || start >= static_cast<int>(s.size())) return {};
  return s.substr(start, count);
}

// Hides a control's window from the library for as long as it lives.
class THiddenWindow {
 public:
  // Takes the handle and clears it in the control, so library code run meanwhile finds no window.
  // The destructor puts it back on any exit, and copying is disabled so it is put back once.
  explicit THiddenWindow(TWinControl* control) : control_(control), window_(control->WindowHandle()) {
    control->SetWindowHandle(nullptr);
  }
  ~THiddenWindow() { control_->SetWindowHandle(window_); }
  THiddenWindow(const THiddenWindow&) = delete;
  THiddenWindow& operator=(const THiddenWindow&) = delete;
  HWND Window() const { return window_; }

 private:
  TWinControl* control_;
  HWND window_;
};

// Puts a sub-window's default procedure back, reads it as a Unicode
// procedure and installs the library's procedure through the wide setter,
// so that the sub-window is a Unicode window calling a Unicode default.
void ResubclassUnicode(HWND window, WNDPROC& defaultProc, WNDPROC instance) {
  // A null window is left alone.
  if (!window) return;
  // The order matters: read before this restore, the wide getter would return the library's
  // instance, not the default procedure; defaultProc is updated in place for later calls.
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc));
  defaultProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(instance));
}

}  // namespace

// ---- TUcCustomEdit ----

namespace {
// The library's 8-bit twin of a wide password character.
char AnsiPasswordChar(WideChar c) { return c < 256 ? static_cast<char>(c) : '*'; }
}  // namespace

BEGIN_PUBLISHED(TUcCustomEdit)
  PUBLISH_STORED(Hint, &TUcCustomEdit::Hint, &TUcCustomEdit::SetHint, &TUcCustomEdit::IsHintStored)
END_PUBLISHED

BEGIN_PUBLISHED(TUcEdit)
  PUBLISH_STORED(Text, &TUcEdit::Text, &TUcEdit::SetText, &TUcEdit::IsTextStored)
  PUBLISH(PasswordChar, &TUcEdit::PasswordChar, &TUcEdit::SetPasswordChar)
END_PUBLISHED

void TUcCustomEdit::DefineProperties(TFiler& filer) {
  TCustomEdit::DefineProperties(filer);
  // The companion stream entries of its wide properties follow the library's own.
  DefineWideProperties(filer, this);
}

void TUcCustomEdit::CreateWindowHandle(const TCreateParams& params) {
  if (!IsUnicodePlatform && GetSystemMetrics(SM_DBCSENABLED) && (params.Style & ES_READONLY)) {
    // A Far East system without the wide interface shows a read-only
    // edit's double-byte text badly: made writable, then locked.
    TCreateParams writable = params;
    writable.Style &= ~ES_READONLY;
    CreateUnicodeHandle(this, writable, L"EDIT");
    SendMessageA(WindowHandle(), EM_SETREADONLY, TRUE, 0);
    return;
  }
  CreateUnicodeHandle(this, params, L"EDIT");
}

void TUcCustomEdit::CreateWnd() {
  TCustomEdit::CreateWnd();
  // The library set only an 8-bit password character, so the wide one is sent to the new window.
  if (IsUnicodePlatform) SendMessageW(WindowHandle(), EM_SETPASSWORDCHAR, PasswordChar(), 0);
}

void TUcCustomEdit::ActionChange(TObject* sender, bool checkDefaults) {
  // The action's wide texts are applied before the library's handling.
  ApplyWideActionChange(this, sender, checkDefaults);
  TCustomEdit::ActionChange(sender, checkDefaults);
}

TClass TUcCustomEdit::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcCustomEdit*>(this), TCustomEdit::GetActionLinkClass());
}

int GetWideSelStart(TCustomEdit* edit) {
  if (IsUnicodePlatform) return edit->SelStart();
  // Without the wide interface the edit counts bytes, so the 8-bit text before the selection is
  // widened and its characters counted: a 4-byte prefix holding two single-byte characters and one
  // double-byte character gives 3.
  return static_cast<int>(ToWide(edit->GetText().substr(0, edit->SelStart())).size());
}

void SetWideSelStart(TCustomEdit* edit, int value) {
  if (IsUnicodePlatform) return edit->SetSelStart(value);
  // The reverse: the first value wide characters, narrowed, give the byte offset; a negative value
  // counts as 0.
  edit->SetSelStart(static_cast<int>(ToAnsi(GetControlWideText(edit).substr(0, std::max(value, 0))).size()));
}

int GetWideSelLength(TCustomEdit* edit) {
  if (IsUnicodePlatform) return edit->SelLength();
  // The selected bytes, widened, give the character count.
  return static_cast<int>(ToWide(edit->GetText().substr(edit->SelStart(), edit->SelLength())).size());
}

void SetWideSelLength(TCustomEdit* edit, int value) {
  if (IsUnicodePlatform) return edit->SetSelLength(value);
  // The wide selection from the current wide start, narrowed, gives the byte length.
  edit->SetSelLength(static_cast<int>(ToAnsi(Mid(GetControlWideText(edit), GetWideSelStart(edit), value)).size()));
}

int TUcCustomEdit::GetSelStart() { return GetWideSelStart(this); }
void TUcCustomEdit::SetSelStart(int value) { SetWideSelStart(this, value); }
int TUcCustomEdit::GetSelLength() { return GetWideSelLength(this); }
void TUcCustomEdit::SetSelLength(int value) { SetWideSelLength(this, value); }

WideString TUcCustomEdit::GetSelText() {
  // With the wide interface, the wide text is cut at the selection.
  if (IsUnicodePlatform) return Mid(Text(), GetSelStart(), GetSelLength());
  return ToWide(TCustomEdit::SelText());
}

void TUcCustomEdit::SetSelText(const WideString& value) {
  if (!IsUnicodePlatform) return TCustomEdit::SetSelText(ToAnsi(value));
  // Replaces the selection directly with wide text.
  SendMessageW(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

// Returns the stored wide character unless the library's 8-bit one no longer equals its twin; then
// the 8-bit byte, as a value from 0 to 255, becomes the wide character. A wide character above
// 255, whose twin is "*", survives while the library holds "*".
WideChar TUcCustomEdit::PasswordChar() {
  // Code that knows only the 8-bit character may have changed it.
  if (TCustomEdit::PasswordChar() != AnsiPasswordChar(passwordChar_))
    passwordChar_ = static_cast<unsigned char>(TCustomEdit::PasswordChar());
  return passwordChar_;
}

void TUcCustomEdit::SetPasswordChar(WideChar value) {
  // An unchanged value does nothing.
  if (value == PasswordChar()) return;
  passwordChar_ = value;
  // Without the wide interface or a window, only the library's 8-bit twin is set.
  if (!IsUnicodePlatform || !HandleAllocated()) return TCustomEdit::SetPasswordChar(AnsiPasswordChar(value));
  HWND window;
  {
    // The library neither remakes nor messages the window.
    THiddenWindow hidden(this);
    window = hidden.Window();
    TCustomEdit::SetPasswordChar(AnsiPasswordChar(value));
  }
  // Once the handle is back, the wide character goes to the window and the whole window is
  // repainted.
  SendMessageW(window, EM_SETPASSWORDCHAR, value, 0);
  InvalidateRect(window, nullptr, TRUE);
}

// ---- TUcMemoStrings ----

IMPLEMENT_CLASS(TUcMemoStrings)

void TUcMemoStrings::Create(TWinControl* control, TStrings* lines) {
  TUcStrings::Create();
  control_ = control;
  lines_ = lines;
}

HWND TUcMemoStrings::UnicodeWindow() const {
  // Only a Unicode window is used directly; null makes each method below fall back to the
  // library's 8-bit lines.
  HWND w = control_->Handle();
  return IsWindowUnicode(w) ? w : nullptr;
}

WideString TUcMemoStrings::Get(int index) const {
  HWND w = UnicodeWindow();
  if (!w) return ToWide(lines_->Get(index));
  // EM_LINEINDEX gives the line's first character, or a negative value for a line that does not
  // exist, which yields an empty string.
  const LRESULT start = SendMessageW(w, EM_LINEINDEX, index, 0);
  const LRESULT length = start < 0 ? 0 : SendMessageW(w, EM_LINELENGTH, start, 0);
  // A longer line could not have its size written into the buffer's first character.
  if (length > 0xFFFF) throw EOutOfResources("Line too long");
  if (length <= 0) return {};
  WideString line(length, L'\0');
  line[0] = static_cast<WideChar>(length);  // the buffer's size, as EM_GETLINE wants
  const LRESULT got = SendMessageW(w, EM_GETLINE, index, reinterpret_cast<LPARAM>(line.data()));
  // The result is clamped to the buffer: a 5-character line gives length 5, and EM_GETLINE returns
  // 5.
  line.resize(std::clamp<LRESULT>(got, 0, length));
  return line;
}

void TUcMemoStrings::Put(int index, const WideString& s) {
  HWND w = UnicodeWindow();
  if (!w) return lines_->Put(index, ToAnsi(s));
  const LRESULT start = SendMessageW(w, EM_LINEINDEX, index, 0);
  if (start < 0) return;
  // Selects the line's text without its line break and replaces it, so the break stays; an index
  // without a line changes nothing.
  SendMessageW(w, EM_SETSEL, start, start + SendMessageW(w, EM_LINELENGTH, start, 0));
  SendMessageW(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(s.c_str()));
}

void TUcMemoStrings::Insert(int index, const WideString& s) {
  HWND w = UnicodeWindow();
  if (!w) return lines_->Insert(index, ToAnsi(s));
  // A negative index inserts nothing.
  if (index < 0) return;
  LRESULT start = SendMessageW(w, EM_LINEINDEX, index, 0);
  WideString text;
  // An existing line is pushed down by the new text and a line break put in before it.
  if (start >= 0) text = s + L"\r\n";
  else {
    // Past the last line: appended to the line before, when it has text.
    start = SendMessageW(w, EM_LINEINDEX, index - 1, 0);
    if (start < 0) return;
    const LRESULT length = SendMessageW(w, EM_LINELENGTH, start, 0);
    if (length == 0) return;
    start += length;
    text = L"\r\n" + s;
  }
  SendMessageW(w, EM_SETSEL, start, start);
  InsertAtCaret(text);
}

void TUcMemoStrings::InsertAtCaret(const WideString& text) {
  HWND w = control_->Handle();
  WideString inserted = text, sent = text;
  // In rich-edit mode with another line-break style, the breaks are converted first.
  if (richEditMode_ && lineBreakStyle_ != lbsCRLF) {
    inserted = WideAdjustLineBreaks(text, lineBreakStyle_);
    sent = inserted == L"\r" ? WideString(L"\r\n") : inserted;  // a lone CR would be ignored
  }
  CHARRANGE at{};
  // The caret must then lie just past the inserted text: a start at 6 and 2 inserted characters
  // need the caret at 8, otherwise the insertion counts as failed.
  if (richEditMode_) SendMessageW(w, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&at));
  SendMessageW(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(sent.c_str()));
  if (!richEditMode_) return;
  CHARRANGE caret{};
  SendMessageW(w, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&caret));
  if (caret.cpMin != at.cpMin + static_cast<LONG>(inserted.size()))
    throw EOutOfResources("RichEdit line insertion error");
}

WideString TUcMemoStrings::GetTextStr() const {
  // In rich-edit mode the lines are joined by the base class; otherwise the window text is read.
  if (richEditMode_) return TUcStrings::GetTextStr();
  return GetControlWideText(control_);
}

void TUcMemoStrings::SetTextStr(const WideString& value) {
  const WideString text = WideAdjustLineBreaks(value, lineBreakStyle_);
  // A text that is equal after line-break conversion is not written again.
  if (text == GetTextStr()) return;
  // The window must exist before its text is set.
  control_->HandleNeeded();
  SetControlWideText(control_, text);
}

// ---- TUcComboBoxStrings ----

IMPLEMENT_CLASS(TUcComboBoxStrings)

void TUcComboBoxStrings::Create(TCustomComboBox* combo) {
  TUcStrings::Create();
  combo_ = combo;
}

WideString TUcComboBoxStrings::Get(int index) const {
  HWND w = Window();
  const LRESULT length = SendMessageW(w, CB_GETLBTEXTLEN, index, 0);
  // An index without an item gives empty.
  if (length == CB_ERR) return {};
  // One longer than the reported length, so the buffer holds a null after the text and the cut
  // below always finds one.
  WideString item(length + 1, L'\0');
  if (SendMessageW(w, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(item.data())) == CB_ERR) return {};
  item.resize(item.find(L'\0'));
  return item;
}

int TUcComboBoxStrings::Add(const WideString& s) {
  const LRESULT r = SendMessageW(Window(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  // Any negative result, whether out of space or error, throws; otherwise the index where the item
  // landed is returned.
  if (r < 0) throw EOutOfResources("Unable to insert a line");
  return static_cast<int>(r);
}

void TUcComboBoxStrings::Insert(int index, const WideString& s) {
  if (SendMessageW(Window(), CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(s.c_str())) < 0)
    throw EOutOfResources("Unable to insert a line");
}

void TUcComboBoxStrings::Clear() {
  const WideString text = GetControlWideText(combo_);
  // CB_RESETCONTENT also empties the combo's edit, so its text is taken before and written back
  // after.
  SendMessageW(Window(), CB_RESETCONTENT, 0, 0);
  SetControlWideText(combo_, text);
  combo_->Update();
}

int TUcComboBoxStrings::IndexOf(const WideString& s) const {
  // Searches the whole list from the start for an item equal to s; CB_ERR becomes -1.
  const LRESULT r = SendMessageW(Window(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s.c_str()));
  return r == CB_ERR ? -1 : static_cast<int>(r);
}

// ---- auto-completion ----

namespace {
// Keys typed further apart than this start a new search.
constexpr DWORD kIncrementalSearchPause = 1250;  // ms
}  // namespace

bool UcCombo_FindAndSelectItem(TUcCustomComboBox* combo, const WideString& text, bool keepTyped, bool uniqueOnly) {
  auto find = [&](int from) {
    // A combo implementing IWideComboFindString does its own search; otherwise CB_FINDSTRING looks
    // for an item starting with the text after index from, wrapping to the top.
    if (auto* own = dynamic_cast<IWideComboFindString*>(combo)) return own->FindString(text, from);
    return static_cast<int>(
        SendMessageW(combo->Handle(), CB_FINDSTRING, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(text.c_str())));
  };
  const int found = find(-1);
  if (found < 0) return false;
  // Searching again after the hit returns the hit itself only when no other item matches, so any
  // other result means the text is not unique.
  if (uniqueOnly && find(found) != found) return false;
  const WideString item = combo->Items()->Get(found);
  // Drop-down combos compare their text, the others their index.
  const bool changed = combo->Style() == csDropDown ? combo->Text() != item : found != combo->ItemIndex();
  // An exact match closes the list when AutoCloseUp is set.
  if (combo->AutoCloseUp() && combo->Items()->IndexOf(text) != -1) combo->SetDroppedDown(false);
  combo->SetItemIndex(found);
  if (combo->IsEditable()) {
    // keepTyped keeps the user's characters and appends the rest of the item: typed "ap" and item
    // "Apple" give "apple", with start 2 and length 3 selecting "ple".
    combo->SetText(keepTyped ? text + item.substr(std::min(text.size(), item.size())) : item);
    // The completed rest is selected, so typing on replaces it.
    combo->SetSelStart(static_cast<int>(text.size()));
    combo->SetSelLength(static_cast<int>(combo->Text().size() - std::min(text.size(), combo->Text().size())));
  }
  // Click and Select fire only when something changed.
  if (changed) {
    combo->Click();
    combo->Select();
  }
  return true;
}

void UcCombo_AutoCompleteKeyPress(TUcCustomComboBox* combo, TMessage& message, bool keepTyped, bool uniqueOnly) {
  Assert(combo->IsEditable(),
         "Internal Error: UcCombo_AutoCompleteKeyPress is only for csSimple and csDropDown style combo boxes.");
  // Keys pass untouched when AutoComplete is off.
  if (!combo->AutoComplete()) return;
  WideChar key = GetWideCharFromWMCharMsg(message);
  switch (key) {
    // Backspace and Escape pass through without a search.
    case VK_BACK:
    case VK_ESCAPE: break;
    case VK_TAB:
      // Tab closes an open list and passes on.
      if (combo->AutoDropDown() && combo->DroppedDown()) combo->SetDroppedDown(false);
      break;
    default: {
      if (combo->AutoDropDown() && !combo->DroppedDown()) {
        // Dropping down selects an item's text; the user's text stays.
        const WideString text = combo->Text();
        const int start = combo->GetSelStart(), length = combo->GetSelLength();
        combo->SetDroppedDown(true);
        combo->SetText(text);
        combo->SetSelStart(start);
        combo->SetSelLength(length);
      }
      const WideString text = combo->Text();
      const int start = combo->GetSelStart();
      // Completion runs only when the selection reaches the end of the text, and the search text
      // is what lies before the selection plus the key. With "ap" typed and "ple" selected, start
      // 2 plus length 3 equals 5, and "ap" plus the key is searched.
      if (start + combo->GetSelLength() == static_cast<int>(text.size()) &&
          UcCombo_FindAndSelectItem(combo, text.substr(0, start) + key, keepTyped, uniqueOnly))
        key = 0;
    }
  }
  // The key goes back into the message; 0 swallows it, since the completion has already set the
  // text.
  SetWMCharMsgChar(message, key);
}

void UcCombo_IncrementalSearchKeyPress(TUcCustomComboBox* combo, TMessage& message) {
  // Only for the list-only style, and only with AutoComplete.
  if (combo->IsEditable() || !combo->AutoComplete()) return;
  const WideChar key = GetWideCharFromWMCharMsg(message);
  switch (key) {
    case VK_BACK:
      // Backspace shortens the search text, and the key still reaches the control.
      if (!combo->searchText_.empty()) combo->searchText_.pop_back();
      return;
    case VK_ESCAPE: return;
    case VK_TAB:
      if (combo->AutoDropDown() && combo->DroppedDown()) combo->SetDroppedDown(false);
      return;
  }
  if (combo->AutoDropDown() && !combo->DroppedDown()) combo->SetDroppedDown(true);
  const DWORD now = GetTickCount();
  // Unsigned subtraction also holds across a tick-count wrap; a last key at 1000 ms and this one
  // at 2300 ms are 1300 apart, so a new search starts.
  if (now - combo->lastSearchTime_ >= kIncrementalSearchPause) combo->searchText_.clear();
  combo->lastSearchTime_ = now;
  // Found: the key joins the search text and is swallowed. Not found: the search text stays and
  // the key passes on.
  if (UcCombo_FindAndSelectItem(combo, combo->searchText_ + key, true, false)) {
    combo->searchText_ += key;
    SetWMCharMsgChar(message, 0);
  }
}

// ---- TUcCustomComboBox ----

BEGIN_PUBLISHED(TUcCustomComboBox)
  PUBLISH_STORED(Hint, &TUcCustomComboBox::Hint, &TUcCustomComboBox::SetHint, &TUcCustomComboBox::IsHintStored)
END_PUBLISHED

BEGIN_PUBLISHED(TUcComboBox)
  PUBLISH_STORED(Text, &TUcComboBox::Text, &TUcComboBox::SetText, &TUcComboBox::IsTextStored)
  PUBLISH(Items, &TUcComboBox::Items, &TUcComboBox::SetItems)
END_PUBLISHED

void TUcCustomComboBox::Create(TComponent* owner) {
  TCustomComboBox::Create(owner);
  // Items are read and written through the combo's window.
  items_ = New<TUcComboBoxStrings>(this);
}

void TUcCustomComboBox::Destroy() {
  TCustomComboBox::Destroy();
  // Freed after the library's destruction.
  FreeAndNil(items_);
  FreeAndNil(savedItems_);
}

void TUcCustomComboBox::DefineProperties(TFiler& filer) {
  TCustomComboBox::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcCustomComboBox::CreateWindowHandle(const TCreateParams& params) {
  CreateUnicodeHandle(this, params, L"COMBOBOX");
}

void TUcCustomComboBox::CreateWnd() {
  // Taken before the library makes the window.
  const AnsiString ansiText = GetText();
  TCustomComboBox::CreateWnd();
  // Without the wide interface, the 8-bit text is put back.
  if (!IsUnicodePlatform) return TControl::SetText(ansiText);
  // The edit too: wide text must not reach the 8-bit default procedure
  // the library read, which the system may call unconverted.
  ResubclassUnicode(FListHandle, FDefListProc, FListInstance);
  ResubclassUnicode(FEditHandle, FDefEditProc, FEditInstance);
  // Items saved by DestroyWnd go back into the new window, and the saved index is clamped to the
  // item count.
  if (savedItems_) {
    items_->Assign(savedItems_);
    FreeAndNil(savedItems_);
    if (savedItemIndex_ != -1)
      SendMessageW(WindowHandle(), CB_SETCURSEL, std::min(savedItemIndex_, items_->GetCount()), 0);
  }
  // The stored wide text, or the 8-bit one widened, becomes the text.
  SetText(GetStoredWideText(this, ToWide(GetText())));
}

void TUcCustomComboBox::DestroyWnd() {
  // On final destruction, or without the wide interface, the library alone handles it.
  if (IsDestroying() || !IsUnicodePlatform) return TCustomComboBox::DestroyWnd();
  const WideString text = Text();
  // The items live only in the window, so a copy and the selected index are kept for CreateWnd,
  // and the window's list is emptied before the library's DestroyWnd.
  if (items_->GetCount() > 0) {
    savedItems_ = New<TUcStringList>();
    savedItems_->Assign(items_);
    savedItemIndex_ = ItemIndex();
    items_->Clear();
  }
  TCustomComboBox::DestroyWnd();
  // The wide text is stored for CreateWnd to restore.
  SetStoredWideText(this, text);
}

void TUcCustomComboBox::CNCommand(TMessage& m) {
  // Only a selection change is handled here, and the library's handling of it is skipped.
  if (HIWORD(m.WParam) != CBN_SELCHANGE) return TCustomComboBox::CNCommand(m);
  // The wide item, so characters outside the code page survive.
  SetText(items_->Get(ItemIndex()));
  // Then Click and Select, as for a change made by the user.
  Click();
  Select();
}

void TUcCustomComboBox::ComboWndProc(TMessage& m, HWND comboWnd, WNDPROC comboProc) {
  const bool unicode = IsWindowUnicode(comboWnd);
  auto callPrevious = [&] {
    m.Result = unicode ? CallWindowProcW(comboProc, comboWnd, m.Msg, m.WParam, m.LParam)
                       : CallWindowProcA(comboProc, comboWnd, m.Msg, m.WParam, m.LParam);
  };
  // Characters typed into the edit.
  if (m.Msg == WM_CHAR && comboWnd == FEditHandle) {
    // 8-bit handlers see a character outside the code page as 255.
    struct TRestore {
      TMessage& m;
      ~TRestore() { RestoreWMCharMsg(m); }
    } restore{m};
    // TRestore puts the message back on every return below.
    if (unicode) MakeWMCharMsgSafeForAnsi(m);
    // A key handled by KeyPress goes no further.
    if (DoKeyPress(m)) return;
    // Autocompletion sees the wide character again.
    RestoreWMCharMsg(m);
    HandleEditCharMessage(m);
    // A key swallowed by autocompletion ends here.
    if ((m.WParam & 0xFFFF) == 0) return;
    RestoreWMCharMsg(m);
    const WPARAM key = m.WParam & 0xFFFF;
    // Return and Escape close an open list instead of reaching the edit.
    if ((key == VK_RETURN || key == VK_ESCAPE) && DroppedDown()) {
      SetDroppedDown(false);
      return;
    }
    // Otherwise the previous procedure gets the key, called wide or 8-bit to match the window.
    callPrevious();
    return;
  }
  if (unicode) {
    // On a Unicode window, text messages, EM_REPLACESEL and IME composition go to the previous
    // wide procedure, bypassing the library.
    if (IsTextMessage(m.Msg) || m.Msg == EM_REPLACESEL || m.Msg == WM_IME_COMPOSITION) return callPrevious();
    if (m.Msg == WM_IME_CHAR) {
      // An IME character is sent again as WM_CHAR to the same window, so it takes the path above.
      m.Result = SendMessageW(comboWnd, WM_CHAR, m.WParam, m.LParam);
      return;
    }
  }
  TCustomComboBox::ComboWndProc(m, comboWnd, comboProc);
}

void TUcCustomComboBox::Dispatch(TMessage& m) {
  if (m.Msg == WM_CHAR) {
    // The incremental search runs first; a character it swallowed ends the dispatch.
    UcCombo_IncrementalSearchKeyPress(this, m);
    if ((m.WParam & 0xFFFF) == 0) return;
  }
  TCustomComboBox::Dispatch(m);
}

void TUcCustomComboBox::KeyPress(char& key) {
  // The library's completion knows only 8-bit text.
  const bool autoComplete = AutoComplete();
  // Switched off during the library's KeyPress and restored on both paths.
  SetAutoComplete(false);
  try {
    TCustomComboBox::KeyPress(key);
  } catch (...) {
    SetAutoComplete(autoComplete);
    throw;
  }
  SetAutoComplete(autoComplete);
}

void TUcCustomComboBox::HandleEditCharMessage(TMessage& m) {
  UcCombo_AutoCompleteKeyPress(this, m, AutoCompleteKeepTyped(), AutoCompleteUniqueOnly());
}

void TUcCustomComboBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  // A user handler draws the whole item.
  if (OnDrawItem) return OnDrawItem(this, index, rect, state);
  Canvas()->FillRect(rect);
  // Otherwise the background and the wide item text, 2 px in.
  WideCanvasTextOut(*Canvas(), rect.left + 2, rect.top, items_->Get(index));
}

void TUcCustomComboBox::SetItems(TUcStrings* value) { items_->Assign(value); }

void TUcCustomComboBox::AddItem(const WideString& item, TObject* object) { items_->AddObject(item, object); }

void TUcCustomComboBox::CopySelection(TCustomListControl* destination) {
  const int i = ItemIndex();
  // Nothing is copied without a selection.
  if (i != -1) AddWideListItem(destination, items_->Get(i), items_->GetObject(i));
}

int TUcCustomComboBox::GetSelStart() {
  if (IsUnicodePlatform) return TCustomComboBox::SelStart();
  // As for the edit: the library gives byte positions, and widening gives character counts.
  return static_cast<int>(ToWide(GetText().substr(0, TCustomComboBox::SelStart())).size());
}

void TUcCustomComboBox::SetSelStart(int value) {
  if (IsUnicodePlatform) return TCustomComboBox::SetSelStart(value);
  TCustomComboBox::SetSelStart(static_cast<int>(ToAnsi(Text().substr(0, std::max(value, 0))).size()));
}

int TUcCustomComboBox::GetSelLength() {
  if (IsUnicodePlatform) return TCustomComboBox::SelLength();
  // The selected bytes, widened, give the character count.
  return static_cast<int>(ToWide(TCustomComboBox::SelText()).size());
}

void TUcCustomComboBox::SetSelLength(int value) {
  if (IsUnicodePlatform) return TCustomComboBox::SetSelLength(value);
  TCustomComboBox::SetSelLength(static_cast<int>(ToAnsi(Mid(Text(), GetSelStart(), value)).size()));
}

WideString TUcCustomComboBox::GetSelText() {
  // A list-only combo has no edit, so it has no selected text.
  if (!IsEditable()) return {};
  if (IsUnicodePlatform) return Mid(Text(), GetSelStart(), GetSelLength());
  return ToWide(TCustomComboBox::SelText());
}

void TUcCustomComboBox::SetSelText(const WideString& value) {
  if (!IsUnicodePlatform) return TCustomComboBox::SetSelText(ToAnsi(value));
  // Makes sure the window, and with it any edit, exists; a combo without an edit replaces nothing.
  HandleNeeded();
  if (FEditHandle) SendMessageW(FEditHandle, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

void TUcCustomComboBox::ActionChange(TObject* sender, bool checkDefaults) {
  ApplyWideActionChange(this, sender, checkDefaults);
  TCustomComboBox::ActionChange(sender, checkDefaults);
}

TClass TUcCustomComboBox::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcCustomComboBox*>(this), TCustomComboBox::GetActionLinkClass());
}

// ---- TUcCustomLabel ----

BEGIN_PUBLISHED(TUcCustomLabel)
  PUBLISH_STORED(Hint, &TUcCustomLabel::Hint, &TUcCustomLabel::SetHint, &TUcCustomLabel::IsHintStored)
END_PUBLISHED

BEGIN_PUBLISHED(TUcLabel)
  PUBLISH_STORED(Caption, &TUcLabel::Caption, &TUcLabel::SetCaption, &TUcLabel::IsCaptionStored)
END_PUBLISHED

void TUcCustomLabel::DefineProperties(TFiler& filer) {
  TCustomLabel::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcCustomLabel::DoDrawText(RECT& rect, UINT flags) {
  if (!IsUnicodePlatform) return TCustomLabel::DoDrawText(rect, flags);
  // Indexed by EllipsisPosition: none, path, end, word.
  static const UINT ellipsisFlags[] = {0, DT_PATH_ELLIPSIS, DT_END_ELLIPSIS, DT_WORD_ELLIPSIS};
  WideString text = GetLabelText();
  // An empty text, or a lone "&" shown as a prefix, is measured with a space added.
  if ((flags & DT_CALCRECT) && (text.empty() || (ShowAccelChar() && text == L"&"))) text += L' ';
  // With ShowAccelChar off, "&" is shown as it is.
  if (!ShowAccelChar()) flags |= DT_NOPREFIX;
  flags = DrawTextBiDiModeFlags(flags);
  TCanvas& canvas = *Canvas();
  canvas.Font()->Assign(Font());
  canvas.RequiredState({csHandleValid, csFontValid});
  HDC dc = canvas.Handle();
  if (EllipsisPosition() != epNone && !AutoSize()) {
    // Ellipses apply only to labels that are not auto-sized; tab expansion and measuring are
    // dropped and the ellipsis flag is added.
    flags = (flags & ~(DT_EXPANDTABS | DT_CALCRECT)) | ellipsisFlags[EllipsisPosition()];
    if (WordWrap() && (EllipsisPosition() == epEndEllipsis || EllipsisPosition() == epWordEllipsis)) {
      // Cut word by word until the text with "..." fits the height.
      WideString cut = text, shown = text;
      const int dots = WideCanvasTextWidth(canvas, L"...");
      for (;;) {
        RECT r = rect;
        // Measured at the width minus that of "...", so the dots added afterwards still fit.
        r.right -= dots;
        DrawTextWideOrAnsi(dc, shown.c_str(), static_cast<int>(shown.size()), &r, flags | DT_CALCRECT);
        const int h = r.bottom - r.top;
        // Done when the text fits the client height or is no more than one font height.
        if (h <= ClientHeight() || h <= Font()->Height()) break;
        const std::size_t at = cut.find_last_of(L" \t");
        // Cut at the last space or tab, or by one character when there is none: "one two three"
        // becomes "one two" and is tried as "one two...".
        cut.resize(at == WideString::npos ? (cut.empty() ? 0 : cut.size() - 1) : at);
        // With nothing left, the full text is drawn.
        if (cut.empty()) break;
        shown = cut + L"...";
      }
      if (!cut.empty()) text = shown;
    }
  }
  // The text stays inside the width it was measured at, which an
  // auto-sized label clips it to.
  auto draw = [&] {
    if (!DrawTextAtMeasuredAdvances(dc, text, rect, flags))
      DrawTextWideOrAnsi(dc, text.c_str(), static_cast<int>(text.size()), &rect, flags);
  };
  // Transparent background, so the control's colour shows behind the text.
  SetBkMode(dc, TRANSPARENT);
  // Disabled: a highlight-coloured copy 1 px down and right, then the text in shadow colour on
  // top.
  if (!Enabled()) {
    OffsetRect(&rect, 1, 1);
    SetTextColor(dc, ColorToRGB(clBtnHighlight));
    draw();
    OffsetRect(&rect, -1, -1);
    SetTextColor(dc, ColorToRGB(clBtnShadow));
  } else SetTextColor(dc, ColorToRGB(Font()->Color()));
  draw();
}

void TUcCustomLabel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGCHAR:
      // A matching accelerator focuses FocusControl and reports the message handled; either way
      // the message does not reach the library.
      if (TWinControl* target = FocusControl();
          target && Enabled() && ShowAccelChar() && IsWideCharAccel(static_cast<Word>(m.WParam), GetLabelText()) &&
          target->CanFocus()) {
        target->SetFocus();
        m.Result = 1;
      }
      return;
    // The wide hint is prepared, then the library still handles the message.
    case CM_HINTSHOW: HandleWideHintShow(*reinterpret_cast<THintInfo*>(m.LParam)); break;
  }
  TCustomLabel::Dispatch(m);
}

void TUcCustomLabel::ActionChange(TObject* sender, bool checkDefaults) {
  ApplyWideActionChange(this, sender, checkDefaults);
  TCustomLabel::ActionChange(sender, checkDefaults);
}

TClass TUcCustomLabel::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcCustomLabel*>(this), TCustomLabel::GetActionLinkClass());
}

// ---- TUcButton ----

void UcButtonDialogChar(TButton* button, TMessage& m) {
  // A matching accelerator clicks the button; otherwise the message goes on to the children.
  if (IsWideCharAccel(static_cast<Word>(m.WParam), GetControlWideText(button)) && button->CanFocus()) {
    button->Click();
    m.Result = 1;
    return;
  }
  button->Broadcast(m);
}

BEGIN_PUBLISHED(TUcButton)
  PUBLISH_STORED(Caption, &TUcButton::Caption, &TUcButton::SetCaption, &TUcButton::IsCaptionStored)
  PUBLISH_STORED(Hint, &TUcButton::Hint, &TUcButton::SetHint, &TUcButton::IsHintStored)
END_PUBLISHED

void TUcButton::DefineProperties(TFiler& filer) {
  TButton::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcButton::CreateWindowHandle(const TCreateParams& params) { CreateUnicodeHandle(this, params, L"BUTTON"); }

void TUcButton::Dispatch(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR) return UcButtonDialogChar(this, m);
  TButton::Dispatch(m);
}

void TUcButton::ActionChange(TObject* sender, bool checkDefaults) {
  ApplyWideActionChange(this, sender, checkDefaults);
  TButton::ActionChange(sender, checkDefaults);
}

TClass TUcButton::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcButton*>(this), TButton::GetActionLinkClass());
}

// ---- TUcCustomCheckBox ----

BEGIN_PUBLISHED(TUcCustomCheckBox)
  PUBLISH_STORED(Hint, &TUcCustomCheckBox::Hint, &TUcCustomCheckBox::SetHint, &TUcCustomCheckBox::IsHintStored)
END_PUBLISHED

BEGIN_PUBLISHED(TUcCheckBox)
  PUBLISH_STORED(Caption, &TUcCheckBox::Caption, &TUcCheckBox::SetCaption, &TUcCheckBox::IsCaptionStored)
END_PUBLISHED

void TUcCustomCheckBox::DefineProperties(TFiler& filer) {
  TCustomCheckBox::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcCustomCheckBox::CreateWindowHandle(const TCreateParams& params) {
  CreateUnicodeHandle(this, params, L"BUTTON");
}

void TUcCustomCheckBox::Dispatch(TMessage& m) {
  if (m.Msg != CM_DIALOGCHAR) return TCustomCheckBox::Dispatch(m);
  // Toggled only when the focus really arrived.
  if (IsWideCharAccel(static_cast<Word>(m.WParam), Caption()) && CanFocus()) {
    SetFocus();
    if (Focused()) Toggle();
    m.Result = 1;
    return;
  }
  Broadcast(m);
}

void TUcCustomCheckBox::ActionChange(TObject* sender, bool checkDefaults) {
  ApplyWideActionChange(this, sender, checkDefaults);
  TCustomCheckBox::ActionChange(sender, checkDefaults);
}

TClass TUcCustomCheckBox::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcCustomCheckBox*>(this), TCustomCheckBox::GetActionLinkClass());
}

// ---- TUcCustomGroupBox ----

BEGIN_PUBLISHED(TUcCustomGroupBox)
  PUBLISH_STORED(Hint, &TUcCustomGroupBox::Hint, &TUcCustomGroupBox::SetHint, &TUcCustomGroupBox::IsHintStored)
END_PUBLISHED

BEGIN_PUBLISHED(TUcGroupBox)
  PUBLISH_STORED(Caption, &TUcGroupBox::Caption, &TUcGroupBox::SetCaption, &TUcGroupBox::IsCaptionStored)
END_PUBLISHED

void TUcCustomGroupBox::DefineProperties(TFiler& filer) {
  TCustomGroupBox::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcCustomGroupBox::CreateWindowHandle(const TCreateParams& params) {
  CreateUnicodeHandle(this, params, WideString());
}

void TUcCustomGroupBox::Paint() {
  if (!IsUnicodePlatform) return TCustomGroupBox::Paint();
  TCanvas& canvas = *Canvas();
  canvas.Font()->Assign(Font());
  canvas.RequiredState({csHandleValid, csFontValid});
  const WideString text = Caption();
  TThemeServices* themes = ThemeServices();
  if (themes->ThemesEnabled()) {
    RECT caption{0, 0, 0, 0};
    if (!text.empty()) {
      SIZE size{};
      GetTextExtentPoint32W(canvas.Handle(), text.c_str(), static_cast<int>(text.size()), &size);
      caption = RECT{0, 0, size.cx, size.cy};
      // Themed: the caption box is the text's size, 8 px in from the left or, right to left, from
      // the right edge.
      OffsetRect(&caption, UseRightToLeftAlignment() ? Width() - 8 - size.cx : 8, 0);
    }
    RECT outer = ClientRect();
    // The frame begins half a caption height down, so its top line runs through the text: a
    // caption 14 px high puts it at 7.
    outer.top = (caption.bottom - caption.top) / 2;
    HDC dc = canvas.Handle();
    const int saved = SaveDC(dc);
    // The caption's box is cut from the clip while the frame is drawn; then the DC state comes
    // back and the text is drawn in the gap.
    ExcludeClipRect(dc, caption.left, caption.top, caption.right, caption.bottom);
    const TThemedElementDetails details =
        themes->GetElementDetails(Enabled() ? TThemedButton::tbGroupBoxNormal : TThemedButton::tbGroupBoxDisabled);
    themes->DrawElement(dc, details, outer);
    RestoreDC(dc, saved);
    if (!text.empty()) themes->DrawText(dc, details, text, caption, DT_LEFT, 0);
    return;
  }
  const int h = WideCanvasTextHeight(canvas, L"0");
  // Unthemed: the frame's top lies half the height of "0" down, less 1.
  RECT r{0, h / 2 - 1, Width(), Height()};
  // A 3D frame is a highlight frame 1 px down and right, with a shadow frame drawn afterwards at
  // the original place.
  if (Ctl3D()) {
    ++r.left;
    ++r.top;
    canvas.Brush()->SetColor(clBtnHighlight);
    canvas.FrameRect(r);
    OffsetRect(&r, -1, -1);
    canvas.Brush()->SetColor(clBtnShadow);
  } else canvas.Brush()->SetColor(clWindowFrame);
  canvas.FrameRect(r);
  if (text.empty()) return;
  // The text box starts 8 px in from either side; DT_CALCRECT then gives its width.
  if (UseRightToLeftAlignment()) r = RECT{r.right - WideCanvasTextWidth(canvas, text) - 8, 0, 0, h};
  else r = RECT{8, 0, 0, h};
  const UINT flags = DrawTextBiDiModeFlags(DT_SINGLELINE);
  DrawTextWideOrAnsi(canvas.Handle(), text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
  canvas.Brush()->SetColor(Color());
  HDC dc = canvas.Handle();
  // Opaque in the control's colour, so the text covers the frame line behind it.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, ColorToRGB(Color()));
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  DrawTextWideOrAnsi(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
}

void TUcCustomGroupBox::Dispatch(TMessage& m) {
  if (m.Msg != CM_DIALOGCHAR) return TCustomGroupBox::Dispatch(m);
  if (IsWideCharAccel(static_cast<Word>(m.WParam), Caption()) && CanFocus()) {
    // Focuses the group's first child.
    SelectFirst();
    m.Result = 1;
    return;
  }
  Broadcast(m);
}

void TUcCustomGroupBox::ActionChange(TObject* sender, bool checkDefaults) {
  ApplyWideActionChange(this, sender, checkDefaults);
  TCustomGroupBox::ActionChange(sender, checkDefaults);
}

TClass TUcCustomGroupBox::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcCustomGroupBox*>(this), TCustomGroupBox::GetActionLinkClass());
}

void InitializeUcStdCtrls() {
  // Registers the six control classes.
  RegisterClasses({TUcEdit::StaticClass(), TUcComboBox::StaticClass(), TUcLabel::StaticClass(),
                   TUcButton::StaticClass(), TUcCheckBox::StaticClass(), TUcGroupBox::StaticClass()});
}
