/*
 * Wide-text versions of the tool bar, tool button, rich edit, tab sheet and page control. On a
 * Unicode platform they create UTF-16 windows, catch the 8-bit messages the class library sends
 * (tool bar strings, tab items, window text) and send them again in wide form, taking the wide
 * captions the controls keep. The rich edit uses the 2.0 library when it loads; it then keeps lone
 * CRs and converts text, selection and positions between the control's one-unit breaks and the
 * CRLF form callers see. The rich-edit library and the Active IMM object are module state, made on
 * first need and freed by FinalizeUcComCtrls. InitializeUcComCtrls registers the classes.
 */
#include "UcComCtrls.h"

#include <algorithm>
#include <cctype>

#include "UcPropertyFilers.h"

namespace {

// Short forms for conversions through the system code page, used throughout this file.
AnsiString ToAnsi(const WideString& s) { return WideStringToAnsi(s); }
WideString ToWide(const AnsiString& s) { return AnsiStringToWide(s); }
// Casts any pointer to a message's LPARAM.
template <class T> LPARAM Ptr(T* p) { return reinterpret_cast<LPARAM>(p); }

// The 2.0 rich-edit library, loaded on first need.
HMODULE richEdit20 = nullptr;
// Set after the first attempt, so a failed load is not retried until FinalizeUcComCtrls clears it.
bool richEdit20Tried = false;

// Returns whether the library is loaded; only the first call tries to load it.
bool LoadRichEdit20() {
  if (!richEdit20Tried) {
    richEdit20Tried = true;
    richEdit20 = LoadLibraryWideOrAnsi(L"RICHED20.DLL");
  }
  return richEdit20 != nullptr;
}

// The platform's Active IMM, made on first need when registered.
const CLSID CLSID_ActiveIMM = {0x4955DD33, 0xB159, 0x11D0, {0x8F, 0xCF, 0x00, 0xAA, 0x00, 0x6B, 0xCC, 0x59}};
// Interface asked of CoCreateInstance; its methods are reached by vtable slot below, not through a
// declared interface.
const IID IID_ActiveIMMApp = {0x08C0E040, 0x62D1, 0x11D1, {0x93, 0x26, 0x00, 0x60, 0xB0, 0x67, 0xB8, 0x6E}};
constexpr int kImmActivate = 60;    // vtable slots, IUnknown's three included
constexpr int kImmDeactivate = 61;
// Owned reference, released in FinalizeUcComCtrls after deactivation.
IUnknown* activeImm = nullptr;
bool activeImmTried = false;

// Reads a COM object's vtable, the pointer array stored at the object's start.
void** VTable(IUnknown* object) { return *reinterpret_cast<void***>(object); }

// Tries once: a registry check that throws counts as not registered, and an object whose activate
// call fails is released at once, so later calls return false.
bool ActiveImmAvailable() {
  if (activeImmTried) return activeImm != nullptr;
  activeImmTried = true;
  try {
    if (!IsComServerRegistered(CLSID_ActiveIMM)) return false;
  } catch (const Exception&) {
    return false;
  }
  void* object = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ActiveIMM, nullptr, CLSCTX_INPROC_SERVER, IID_ActiveIMMApp, &object)) || !object)
    return false;
  activeImm = static_cast<IUnknown*>(object);
  using TActivate = HRESULT(__stdcall*)(IUnknown*, BOOL);
  // The slot takes the object as its first argument, then TRUE to activate.
  if (FAILED(reinterpret_cast<TActivate>(VTable(activeImm)[kImmActivate])(activeImm, TRUE))) {
    activeImm->Release();
    activeImm = nullptr;
  }
  return activeImm != nullptr;
}

// The wide caption of any tab sheet.
WideString SheetCaption(TTabSheet* sheet) {
  // A TUcTabSheet gives its wide caption; any other sheet's 8-bit caption is widened in the system
  // code page.
  if (auto* wide = Cast<TUcTabSheet>(sheet)) return wide->Caption();
  return ToWide(sheet->Caption());
}

}  // namespace

// Creates a wide window of a common-control class, then on a Unicode platform tells the control to
// use the UTF-16 form for its notifications.
void CreateUnicodeHandle_ComCtl(TWinControl* control, const TCreateParams& params, const WideString& className) {
  Assert(!className.empty(), "UC Internal Error: Only call CreateUnicodeHandle_ComCtl for Common Controls.");
  CreateUnicodeHandle(control, params, className);
  if (IsUnicodePlatform) SendMessageW(control->WindowHandle(), CCM_SETUNICODEFORMAT, 1, 0);
}

// ---- TUcToolButton ----

BEGIN_PUBLISHED(TUcToolButton)
  PUBLISH_STORED(Caption, &TUcToolButton::Caption, &TUcToolButton::SetCaption, &TUcToolButton::IsCaptionStored)
  PUBLISH_STORED(Hint, &TUcToolButton::Hint, &TUcToolButton::SetHint, &TUcToolButton::IsHintStored)
  PUBLISH(MenuItem, &TUcToolButton::MenuItem, &TUcToolButton::SetMenuItem)
END_PUBLISHED

void TUcToolButton::DefineProperties(TFiler& filer) {
  // The base properties are defined first; DefineWideProperties then adds the wide values to the
  // same filer.
  TToolButton::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcToolButton::SetCaption(const WideString& v) {
  SetControlWideText(this, v);
  // The control's size or look may depend on its caption, so it is updated after the text changes.
  UpdateControl();
}

void TUcToolButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // The wide hint is filled in first; the base handler still runs afterwards through the break.
    case CM_HINTSHOW: HandleWideHintShow(*reinterpret_cast<THintInfo*>(m.LParam)); break;
    case CM_VISIBLECHANGED:
      TToolButton::Dispatch(m);
      // Runs after the base handler so it sees the new visibility.
      UpdateControl();
      return;
  }
  TToolButton::Dispatch(m);
}

void TUcToolButton::SetMenuItem(TMenuItem* v) {
  TToolButton::SetMenuItem(v);
  // Only a TUcMenuItem has wide text to copy; for other items the base class alone sets caption
  // and hint.
  if (auto* item = Cast<TUcMenuItem>(v)) {
    SetCaption(item->Caption());
    SetHint(item->Hint());
  }
}

void TUcToolButton::ActionChange(TObject* sender, bool checkDefaults) {
  // The wide caption and hint are taken from the action before the base class applies its 8-bit
  // values.
  ApplyWideActionChange(this, sender, checkDefaults);
  TToolButton::ActionChange(sender, checkDefaults);
}

TClass TUcToolButton::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcToolButton*>(this), TToolButton::GetActionLinkClass());
}

// ---- TUcToolBar ----

BEGIN_PUBLISHED(TUcToolBar)
  PUBLISH_STORED(Caption, &TUcToolBar::Caption, &TUcToolBar::SetCaption, &TUcToolBar::IsCaptionStored)
  PUBLISH_STORED(Hint, &TUcToolBar::Hint, &TUcToolBar::SetHint, &TUcToolBar::IsHintStored)
  PUBLISH(Menu, &TUcToolBar::Menu, &TUcToolBar::SetMenu)
END_PUBLISHED

void TUcToolBar::DefineProperties(TFiler& filer) {
  TToolBar::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcToolBar::CreateWindowHandle(const TCreateParams& params) {
  // The 8-bit path is left entirely to the base class; the rest replaces messages with their wide
  // forms.
  CreateUnicodeHandle_ComCtl(this, params, L"ToolbarWindow32");
  if (IsUnicodePlatform) SendMessageW(WindowHandle(), CCM_SETUNICODEFORMAT, 1, 0);
}

void TUcToolBar::WndProc(TMessage& m) {
  if (!IsUnicodePlatform) return TToolBar::WndProc(m);
  switch (m.Msg) {
    case TB_ADDSTRINGA:
      // The 8-bit caption stays out; the record that follows takes the wide one.
      captionPending_ = true;
      // The caller receives string index 0 for the dropped string.
      m.Result = 0;
      return;
    case TB_SETBUTTONINFOA:
    case TB_INSERTBUTTONA: return SendButtonRecord(m);
    case WM_SETTEXT:
      if (!HandleAllocated()) break;
      // The tool bar's own text lives in text_ rather than in the window, so the three text
      // messages are answered from it.
      text_ = m.LParam ? reinterpret_cast<const WideChar*>(m.LParam) : L"";
      m.Result = TRUE;
      return;
    case WM_GETTEXT: {
      if (!HandleAllocated()) break;
      auto* buffer = reinterpret_cast<WideChar*>(m.LParam);
      if (!buffer || m.WParam == 0) {
        m.Result = 0;
        return;
      }
      // At most WParam - 1 characters fit with the terminator: a buffer of 4 and the text "Tools"
      // give "Too" and a result of 3.
      const std::size_t n = std::min<std::size_t>(text_.size(), m.WParam - 1);
      std::copy_n(text_.data(), n, buffer);
      buffer[n] = 0;
      m.Result = static_cast<LRESULT>(n);
      return;
    }
    case WM_GETTEXTLENGTH:
      if (!HandleAllocated()) break;
      m.Result = static_cast<LRESULT>(text_.size());
      return;
  }
  TToolBar::WndProc(m);
}

void TUcToolBar::SendButtonRecord(TMessage& m) {
  // The flag is cleared on every record, so a dropped string pairs only with the record that comes
  // right after it.
  const bool pending = captionPending_;
  captionPending_ = false;
  auto* record = reinterpret_cast<TBBUTTON*>(m.LParam);
  const bool insert = m.Msg == TB_INSERTBUTTONA;
  // A new button's record without a string, or not of a button, goes as it is.
  if (!pending || (insert && (record->iString == -1 || static_cast<int>(m.WParam) >= ButtonCount())))
    return TToolBar::WndProc(m);
  // The record is changed in place, so the caller's record ends up holding the wide string's
  // index.
  record->iString = AddWideCaption(m.WParam);
  // The same record pointer is sent again with the wide message, so the control reads the string
  // index set above.
  TMessage wide = MakeMessage(insert ? TB_INSERTBUTTONW : TB_SETBUTTONINFOW, m.WParam, m.LParam);
  TToolBar::WndProc(wide);
  m.Result = wide.Result;
}

INT_PTR TUcToolBar::AddWideCaption(WPARAM index) {
  // An index past the buttons gives an empty text, which becomes a single space below.
  WideString text = static_cast<int>(index) < ButtonCount() ? GetControlWideText(Buttons(index)) : WideString();
  // As the library does: every button needs a text for any to show.
  if (text.empty()) text = L" ";
  text.push_back(L'\0');  // the string list ends with a second zero
  // The control copies the string, so the local text only needs to live through this call.
  TMessage add = MakeMessage(TB_ADDSTRINGW, 0, Ptr(text.c_str()));
  TToolBar::WndProc(add);
  // The result is the index of the added string in the tool bar's string pool.
  return add.Result;
}

void TUcToolBar::SetMenu(TMainMenu* v) {
  // Setting the same menu again does not fill the bar a second time.
  if (v == Menu()) return;
  TToolBar::SetMenu(v);
  // Buttons are made as TUcToolButton so they can take the menu items' wide captions.
  if (v) FillFromMenu(v, TUcToolButton::StaticClass());
}

void TUcToolBar::ActionChange(TObject* sender, bool checkDefaults) {
  ApplyWideActionChange(this, sender, checkDefaults);
  TToolBar::ActionChange(sender, checkDefaults);
}

TClass TUcToolBar::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcToolBar*>(this), TToolBar::GetActionLinkClass());
}

// ---- TUcRichEditStrings ----

IMPLEMENT_CLASS(TUcRichEditStrings)

void TUcRichEditStrings::Create(TUcCustomRichEdit* richEdit) {
  // The base rich edit's 8-bit Lines are handed over as the list that this wide list forwards to.
  TUcMemoStrings::Create(richEdit, static_cast<TCustomRichEdit*>(richEdit)->Lines());
  richEdit_ = richEdit;
  SetRichEditMode(true);
}

// The 8-bit list used for rich text, which carries formatting that the wide plain-text path
// cannot.
TRichEditStrings* TUcRichEditStrings::AnsiLines() const { return static_cast<TCustomRichEdit*>(richEdit_)->Lines(); }

// Saves the control's event mask and turns change notices off; the destructor puts back the saved
// mask.
TChangeNoticesOff::TChangeNoticesOff(HWND edit)
    : edit_(edit), mask_(static_cast<LPARAM>(SendWindowMessage(edit, EM_GETEVENTMASK, 0, 0))) {
  SendWindowMessage(edit_, EM_SETEVENTMASK, 0, mask_ & ~ENM_CHANGE);
}

TChangeNoticesOff::~TChangeNoticesOff() { SendWindowMessage(edit_, EM_SETEVENTMASK, 0, mask_); }

// Change notices are off while the whole text is replaced and are turned on again afterwards, also
// when the replacement throws.
void TUcRichEditStrings::SetTextStr(const WideString& value) {
  HWND wnd = richEdit_->Handle();
  const auto mask = static_cast<LPARAM>(SendWindowMessage(wnd, EM_GETEVENTMASK, 0, 0));
  SendWindowMessage(wnd, EM_SETEVENTMASK, 0, mask & ~ENM_CHANGE);
  try {
    TUcMemoStrings::SetTextStr(value);
  } catch (...) {
    SendWindowMessage(wnd, EM_SETEVENTMASK, 0, mask | ENM_CHANGE);
    throw;
  }
  SendWindowMessage(wnd, EM_SETEVENTMASK, 0, mask | ENM_CHANGE);
}

void TUcRichEditStrings::AddStrings(const TStringsT<WideString>& strings) {
  // The selection-change handler is detached while lines are added and put back afterwards, also
  // on an exception.
  const TNotifyEvent selectionChange = richEdit_->OnSelectionChange;
  richEdit_->OnSelectionChange.Clear();
  try {
    TUcMemoStrings::AddStrings(strings);
  } catch (...) {
    richEdit_->OnSelectionChange = selectionChange;
    throw;
  }
  richEdit_->OnSelectionChange = selectionChange;
}

void TUcRichEditStrings::LoadFromFile(const WideString& fileName) {
  // Plain text goes through the wide, byte-order-mark aware path; rich text goes through the 8-bit
  // lines with the file name converted to 8 bits.
  if (richEdit_->PlainText()) return TUcMemoStrings::LoadFromFile(fileName);
  AnsiLines()->LoadFromFile(ToAnsi(fileName));
}

void TUcRichEditStrings::SaveToFile(const WideString& fileName) const {
  if (richEdit_->PlainText()) return TUcMemoStrings::SaveToFile(fileName);
  AnsiLines()->SaveToFile(ToAnsi(fileName));
}

void TUcRichEditStrings::LoadFromStreamWithBOM(TStream& stream, bool withBOM) {
  if (richEdit_->PlainText()) return TUcMemoStrings::LoadFromStreamWithBOM(stream, withBOM);
  AnsiLines()->LoadFromStream(stream);
}

void TUcRichEditStrings::SaveToStreamWithBOM(TStream& stream, bool withBOM) const {
  if (richEdit_->PlainText()) return TUcMemoStrings::SaveToStreamWithBOM(stream, withBOM);
  AnsiLines()->SaveToStream(stream);
}

// ---- TUcCustomRichEdit ----

BEGIN_PUBLISHED(TUcCustomRichEdit)
  PUBLISH_STORED(Hint, &TUcCustomRichEdit::Hint, &TUcCustomRichEdit::SetHint, &TUcCustomRichEdit::IsHintStored)
END_PUBLISHED

BEGIN_PUBLISHED(TUcRichEdit)
  PUBLISH(Lines, &TUcRichEdit::Lines, &TUcRichEdit::SetLines)
END_PUBLISHED

void TUcCustomRichEdit::Create(TComponent* owner) {
  TCustomRichEdit::Create(owner);
  // Owned by this control and freed in Destroy after the base class is destroyed.
  lines_ = New<TUcRichEditStrings>(this);
  // The class library's 8-bit rich edit is on the 2.0 library too when it
  // loads, and keeps lone CRs as well.
  lines_->SetLineBreakStyle(LoadRichEdit20() ? lbsCR : lbsCRLF);
}

void TUcCustomRichEdit::Destroy() {
  TCustomRichEdit::Destroy();
  FreeAndNil(lines_);
}

void TUcCustomRichEdit::DefineProperties(TFiler& filer) {
  TCustomRichEdit::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

TUcStrings* TUcCustomRichEdit::Lines() const { return lines_; }

void TUcCustomRichEdit::SetLines(TUcStrings* v) { lines_->Assign(v); }

bool TUcCustomRichEdit::KeepsLoneCRs() const { return lines_->LineBreakStyle() == lbsCR; }

void TUcCustomRichEdit::CreateParams(TCreateParams& params) {
  TCustomRichEdit::CreateParams(params);
  // A horizontal scroll bar would keep the lines from wrapping.
  if (WordWrap()) params.Style &= ~WS_HSCROLL;
}

void TUcCustomRichEdit::CreateWindowHandle(const TCreateParams& params) {
  // Without the 2.0 library or on an 8-bit platform the base class makes its own window.
  if (IsUnicodePlatform && LoadRichEdit20()) return CreateUnicodeHandle(this, params, L"RichEdit20W");
  TCustomRichEdit::CreateWindowHandle(params);
}

void TUcCustomRichEdit::CreateWnd() {
  TCustomRichEdit::CreateWnd();
  // Asks the control to use the Active IMM only when that object could be made and activated.
  if (ActiveImmAvailable()) SendWindowMessage(WindowHandle(), EM_SETEDITSTYLE, SES_USEAIMM, SES_USEAIMM);
}

void TUcCustomRichEdit::KeyDown(Word& key, TShiftState shift) {
  TCustomRichEdit::KeyDown(key, shift);
  // Enter is swallowed unless the edit wants returns; only Ctrl alone lets it pass, Ctrl+Shift
  // does not.
  if (key == VK_RETURN && !WantReturns() && shift != TShiftState{ssCtrl}) key = 0;
}

void TUcCustomRichEdit::Dispatch(TMessage& m) {
  // While Print runs, the text length is answered with the one-unit-per-break count set there; -1
  // means no override.
  if (m.Msg == WM_GETTEXTLENGTH && printLength_ >= 0) {
    m.Result = printLength_;
    return;
  }
  TCustomRichEdit::Dispatch(m);
}

WideString TUcCustomRichEdit::Text() {
  const WideString text = GetControlWideText(this);
  // The control reports lone CRs; callers get CRLF pairs.
  return KeepsLoneCRs() ? WideAdjustLineBreaks(text, lbsCRLF) : text;
}

void TUcCustomRichEdit::SetText(const WideString& v) {
  // Rich text goes in as 8-bit bytes through EM_SETTEXTEX so the control parses it instead of
  // showing it as text.
  if (KeepsLoneCRs() && IsRTFText(v)) {
    SETTEXTEX how{ST_DEFAULT, CP_ACP};
    AnsiString rtf = ToAnsi(v);
    // The control knows its mark in lower case only.
    if (rtf[1] == '\\')
      for (std::size_t i = 2; i < 5; ++i) rtf[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(rtf[i])));
    SendWindowMessage(Handle(), EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), Ptr(rtf.c_str()));
    return;
  }
  // Equal text is not set again, so no change notice fires.
  if (v == Text()) return;
  // CRLF pairs become the control's own break style before the text is set.
  SetControlWideText(this, WideAdjustLineBreaks(v, lines_->LineBreakStyle()));
}

int TUcCustomRichEdit::TextPosition(int controlPosition) {
  if (controlPosition <= 0 || !KeepsLoneCRs()) return controlPosition;
  HWND wnd = Handle();
  const auto line = static_cast<int>(SendWindowMessage(wnd, EM_EXLINEFROMCHAR, 0, controlPosition));
  // Without wrapping every line after the first starts behind a break, so the line index is the
  // break count.
  if (!WordWrap()) return controlPosition + line;
  // Wrapped lines end without a break: count only the real ones.
  int lengths = 0;
  for (int i = 0; i < line; ++i)
    lengths += static_cast<int>(SendWindowMessage(wnd, EM_LINELENGTH, SendWindowMessage(wnd, EM_LINEINDEX, i, 0), 0));
  return controlPosition + static_cast<int>(SendWindowMessage(wnd, EM_LINEINDEX, line, 0)) - lengths;
}

// Inverse of TextPosition: walks the lines, counting breaks until the line that holds the text
// position, and subtracts them.
int TUcCustomRichEdit::ControlPosition(int textPosition) {
  if (textPosition <= 0 || !KeepsLoneCRs()) return textPosition;
  HWND wnd = Handle();
  const auto lineCount = static_cast<int>(SendWindowMessage(wnd, EM_GETLINECOUNT, 0, 0));
  int breaks = 0, counted = 0;
  // Goes one past the last line; EM_LINEINDEX gives -1 there and ends the loop.
  for (int line = 0; line <= lineCount; ++line) {
    const auto start = static_cast<int>(SendWindowMessage(wnd, EM_LINEINDEX, line, 0));
    // A text position below this line's start falls inside the break before it, which is not
    // counted.
    if (start < 0 || textPosition < start + breaks) break;
    if (start > counted) {  // a line break lies before this line
      ++breaks;
      ++counted;
    }
    const auto length = static_cast<int>(SendWindowMessage(wnd, EM_LINELENGTH, start, 0));
    counted += length;
    if (start + breaks <= textPosition && textPosition < start + breaks + length) break;
  }
  return textPosition - breaks;
}

int TUcCustomRichEdit::GetSelStart() {
  if (!KeepsLoneCRs()) return GetWideSelStart(this);
  CHARRANGE range{};
  SendWindowMessage(Handle(), EM_EXGETSEL, 0, Ptr(&range));
  return TextPosition(range.cpMin);
}

void TUcCustomRichEdit::SetSelStart(int value) {
  if (!KeepsLoneCRs()) return SetWideSelStart(this, value);
  TCustomRichEdit::SetSelStart(ControlPosition(value));
}

int TUcCustomRichEdit::GetSelLength() {
  if (!KeepsLoneCRs()) return GetWideSelLength(this);
  CHARRANGE range{};
  SendWindowMessage(Handle(), EM_EXGETSEL, 0, Ptr(&range));
  // Both ends are converted, since breaks inside the selection count twice in text positions.
  return TextPosition(range.cpMax) - TextPosition(range.cpMin);
}

void TUcCustomRichEdit::SetSelLength(int value) {
  if (!KeepsLoneCRs()) return SetWideSelLength(this, value);
  const int start = GetSelStart();
  // The length is taken between the two ends converted to control positions, so breaks in the
  // range count once.
  TCustomRichEdit::SetSelLength(ControlPosition(start + value) - ControlPosition(start));
}

WideString TUcCustomRichEdit::SelText() {
  HWND wnd = Handle();
  WideString text;
  if (IsWindowUnicode(wnd)) {
    CHARRANGE range{};
    SendMessageW(wnd, EM_EXGETSEL, 0, Ptr(&range));
    // Room for the selection plus a terminator; an inverted range gives room for the terminator
    // only.
    text.assign(static_cast<std::size_t>(std::max<LONG>(range.cpMax - range.cpMin, 0)) + 1, L'\0');
    const LRESULT got = SendMessageW(wnd, EM_GETSELTEXT, 0, Ptr(text.data()));
    // Cuts the buffer to the count the control reports, never past the room given.
    text.resize(std::clamp<std::size_t>(static_cast<std::size_t>(std::max<LRESULT>(got, 0)), 0, text.size() - 1));
  } else {
    text = ToWide(TCustomRichEdit::GetSelText());
  }
  // Lone CRs in the selected text become CRLF pairs, as in Text.
  return KeepsLoneCRs() ? WideAdjustLineBreaks(text, lbsCRLF) : text;
}

AnsiString TUcCustomRichEdit::GetSelText() { return ToAnsi(SelText()); }

void TUcCustomRichEdit::Print(const AnsiString& caption) {
  // The control counts one unit per line break; its window's text length
  // counts two.
  if (KeepsLoneCRs())
    printLength_ = static_cast<int>(WideAdjustLineBreaks(GetControlWideText(this), lbsCR).size());
  try {
    TCustomRichEdit::Print(caption);
  } catch (...) {
    // Reset on every exit, so later length queries reach the control again.
    printLength_ = -1;
    throw;
  }
  printLength_ = -1;
}

void TUcCustomRichEdit::ActionChange(TObject* sender, bool checkDefaults) {
  ApplyWideActionChange(this, sender, checkDefaults);
  TCustomRichEdit::ActionChange(sender, checkDefaults);
}

TClass TUcCustomRichEdit::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcCustomRichEdit*>(this), TCustomRichEdit::GetActionLinkClass());
}

// ---- TUcTabSheet ----

BEGIN_PUBLISHED(TUcTabSheet)
  PUBLISH_STORED(Caption, &TUcTabSheet::Caption, &TUcTabSheet::SetCaption, &TUcTabSheet::IsCaptionStored)
  PUBLISH_STORED(Hint, &TUcTabSheet::Hint, &TUcTabSheet::SetHint, &TUcTabSheet::IsHintStored)
END_PUBLISHED

void TUcTabSheet::DefineProperties(TFiler& filer) {
  TTabSheet::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

// An empty class name makes the window of the base class's own class in wide form.
void TUcTabSheet::CreateWindowHandle(const TCreateParams& params) { CreateUnicodeHandle(this, params, WideString()); }

void TUcTabSheet::SetCaption(const WideString& v) {
  SetControlWideText(this, v);
  // Two captions with the same 8-bit form change no 8-bit text, and
  // without a window nothing else tells the tab.
  if (!HandleAllocated()) Perform(CM_TEXTCHANGED);
}

void TUcTabSheet::Dispatch(TMessage& m) {
  // Only without a window does the library's 8-bit text arrive here; settingText_ stops the wide
  // setter from coming back into this branch.
  if (m.Msg == WM_SETTEXT && IsUnicodePlatform && !HandleAllocated() && !settingText_) {
    // The library set the 8-bit caption: the wide one follows it.
    const AnsiString text = m.LParam ? reinterpret_cast<const char*>(m.LParam) : "";
    // An 8-bit text equal to the current caption's 8-bit form leaves the wide caption, which may
    // hold characters the code page lacks, unchanged.
    if (text != ToAnsi(GetControlWideText(this))) {
      settingText_ = true;
      try {
        SetControlWideText(this, ToWide(text));
      } catch (...) {
        settingText_ = false;
        throw;
      }
      settingText_ = false;
      m.Result = TRUE;
      return;
    }
  }
  TTabSheet::Dispatch(m);
}

void TUcTabSheet::ActionChange(TObject* sender, bool checkDefaults) {
  ApplyWideActionChange(this, sender, checkDefaults);
  TTabSheet::ActionChange(sender, checkDefaults);
}

TClass TUcTabSheet::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcTabSheet*>(this), TTabSheet::GetActionLinkClass());
}

// ---- TUcPageControl ----

BEGIN_PUBLISHED(TUcPageControl)
  PUBLISH_STORED(Hint, &TUcPageControl::Hint, &TUcPageControl::SetHint, &TUcPageControl::IsHintStored)
END_PUBLISHED

void TUcPageControl::DefineProperties(TFiler& filer) {
  TPageControl::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcPageControl::CreateWindowHandle(const TCreateParams& params) {
  // Uses the common-control path so tab notifications also come in UTF-16.
  CreateUnicodeHandle_ComCtl(this, params, L"SysTabControl32");
}

void TUcPageControl::WndProc(TMessage& m) {
  if (IsUnicodePlatform) {
    if (m.Msg == TCM_SETITEMA) return SetItem(m);
    if (m.Msg == TCM_INSERTITEMA) {
      // The tab takes its text from the set-item message that follows.
      TCITEMA item = *reinterpret_cast<const TCITEMA*>(m.LParam);
      // The text is left out of the insert; the wide caption is set afterwards by SetItem.
      item.mask &= ~TCIF_TEXT;
      TMessage insert = MakeMessage(m.Msg, m.WParam, Ptr(&item));
      TPageControl::WndProc(insert);
      m.Result = insert.Result;
      return;
    }
  }
  TPageControl::WndProc(m);
}

void TUcPageControl::SetItem(TMessage& m) {
  const auto* item = reinterpret_cast<const TCITEMA*>(m.LParam);
  TTabSheet* sheet = nullptr;
  // The sheet is found from the item's lParam when given, else from the tab's index in Tabs; an
  // index out of range finds none.
  if (item->mask & TCIF_PARAM) sheet = Cast<TTabSheet>(reinterpret_cast<TObject*>(item->lParam));
  else if ((item->mask & TCIF_TEXT) && static_cast<int>(m.WParam) >= 0 && static_cast<int>(m.WParam) < Tabs()->Count())
    sheet = Cast<TTabSheet>(Tabs()->Objects(static_cast<int>(m.WParam)));
  if (!sheet) {
    TCITEMA plain = *item;
    // With no sheet to take a wide caption from, the item is sent without any text.
    plain.mask &= ~TCIF_TEXT;
    TMessage set = MakeMessage(TCM_SETITEMA, m.WParam, Ptr(&plain));
    TPageControl::WndProc(set);
    m.Result = set.Result;
    return;
  }
  WideString caption = SheetCaption(sheet);
  TCITEMW wide{};
  wide.mask = item->mask | TCIF_TEXT;
  if (UseRightToLeftReading()) wide.mask |= TCIF_RTLREADING;
  wide.dwState = item->dwState;
  wide.dwStateMask = item->dwStateMask;
  // The caption outlives the message send, so the pointer stays valid while the control reads it.
  wide.pszText = caption.data();
  wide.iImage = item->iImage;
  wide.lParam = item->lParam;
  TMessage set = MakeMessage(TCM_SETITEMW, m.WParam, Ptr(&wide));
  TPageControl::WndProc(set);
  m.Result = set.Result;
}

void TUcPageControl::Dispatch(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR) return CMDialogChar(m);
  if (m.Msg == CM_DOCKNOTIFICATION) return CMDockNotification(m);
  TPageControl::Dispatch(m);
}

TTabSheet* TUcPageControl::MakeDockSheet(TControl* client) {
  TUcTabSheet* sheet = New<TUcTabSheet>(this);
  // Only a form client gives the new sheet a caption; other controls leave it empty.
  if (Is<TCustomForm>(client)) sheet->SetCaption(GetControlWideText(client));
  return sheet;
}

namespace {
// The text of a WM_SETTEXT that a docked control received: UTF-16 in a
// Unicode window, else 8-bit; the 8-bit form of the control's wide text
// stands for that wide text.
WideString DockClientNewText(TControl* client, LPARAM text) {
  auto* w = Cast<TWinControl>(client);
  if (w && w->HandleAllocated() && IsWindowUnicode(w->WindowHandle()))
    return text ? reinterpret_cast<const WideChar*>(text) : L"";
  const AnsiString ansi = text ? reinterpret_cast<const char*>(text) : "";
  const WideString wide = GetControlWideText(client);
  // Example: a wide text whose 8-bit form equals the received text is kept, so characters outside
  // the code page survive.
  return ToAnsi(wide) == ansi ? wide : ToWide(ansi);
}
}  // namespace

void TUcPageControl::CMDockNotification(TMessage& m) {
  auto* client = reinterpret_cast<TControl*>(m.WParam);
  const auto& notify = *reinterpret_cast<const TDockNotifyRec*>(m.LParam);
  TTabSheet* page = PageOfDockClient(client);
  // Only a text change of a client docked on a page is handled here; all else goes to the base
  // class.
  if (notify.ClientMsg != WM_SETTEXT || !page) return TPageControl::Dispatch(m);
  const WideString text = DockClientNewText(client, notify.MsgLParam);
  // The tab shows only the first line: "Log", CR, LF, "more" gives "Log"; text with no break is
  // kept whole.
  const WideString firstLine = text.substr(0, text.find_first_of(L"\r\n"));
  if (auto* wide = Cast<TUcTabSheet>(page)) wide->SetCaption(firstLine);
  else page->SetCaption(ToAnsi(firstLine));
}

void TUcPageControl::CMDialogChar(TMessage& m) {
  for (int i = 0; i < PageCount(); ++i) {
    TTabSheet* page = Pages(i);
    const int tab = page->TabIndex();
    // Hidden pages have no tab index and are skipped; accelerators are matched against the wide
    // caption.
    if (tab >= 0 && IsWideCharAccel(static_cast<Word>(m.WParam), SheetCaption(page)) && CanShowTab(tab) &&
        CanFocus()) {
      // The key is marked handled once a tab matches, even when CanChange refuses the switch.
      m.Result = 1;
      if (CanChange()) {
        SetTabIndex(tab);
        Change();
      }
      return;
    }
  }
  // Skips TPageControl's own handling, which matches 8-bit captions.
  TWinControl::Dispatch(m);  // on to the children
}

void TUcPageControl::ActionChange(TObject* sender, bool checkDefaults) {
  ApplyWideActionChange(this, sender, checkDefaults);
  TPageControl::ActionChange(sender, checkDefaults);
}

TClass TUcPageControl::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcPageControl*>(this), TPageControl::GetActionLinkClass());
}

// ---- unit start-up ----

void InitializeUcComCtrls() {
  // Registers the five classes with the class registry used when streaming forms.
  RegisterClasses({TUcToolBar::StaticClass(), TUcToolButton::StaticClass(), TUcRichEdit::StaticClass(),
                   TUcPageControl::StaticClass(), TUcTabSheet::StaticClass()});
}

void FinalizeUcComCtrls() {
  if (activeImm) {
    using TDeactivate = HRESULT(__stdcall*)(IUnknown*);
    // Deactivates through its vtable slot before the last reference is released.
    reinterpret_cast<TDeactivate>(VTable(activeImm)[kImmDeactivate])(activeImm);
    activeImm->Release();
    activeImm = nullptr;
  }
  // Cleared so the next ActiveImmAvailable or LoadRichEdit20 call tries again.
  activeImmTried = false;
  if (richEdit20) FreeLibrary(richEdit20);
  richEdit20 = nullptr;
  richEdit20Tried = false;
}
