/*
 * Wraps the standard controls: a painted label, edit and memo, combo box, list box, push button,
 * check box and group box. Property setters store a field, then either send a message to a live
 * window or call RecreateWnd. RecreateWnd passes through DestroyWnd, which saves items and
 * selection, and CreateWnd, which restores them. The strings adapters read and write items
 * directly through window messages. Reflected notifications (CN_COMMAND, CN_DRAWITEM,
 * CN_MEASUREITEM) arrive in each Dispatch and become events. The combo box subclasses its child
 * edit and list windows, and InitializeStdCtrls registers the published classes.
 */
#include "StdCtrls.h"

#include <algorithm>
#include <cstring>

#include "ActnList.h"
#include "Forms.h"
#include "Themes.h"

namespace {

// Windowed controls repaint through their window (TControl::Invalidate
// serves graphic controls only).
void InvalidateWindow(TWinControl* c) {
  // Without a window there is nothing to repaint; TRUE also erases the background before the next
  // paint.
  if (c->HandleAllocated()) InvalidateRect(c->WindowHandle(), nullptr, TRUE);
}

// The ANSI send is used because every string passed through it in this file is an AnsiString's
// c_str().
LRESULT Send(HWND wnd, UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(wnd, msg, w, l); }

// The height of "0" in a font; the screen's context serves when the
// control has no window yet.
int TextHeightOf(TFont* font) {
  HDC dc = GetDC(nullptr);
  // The font is selected into the screen context and the old object is put back before release, so
  // the shared context is returned unchanged.
  HGDIOBJ old = SelectObject(dc, font->Handle());
  SIZE size{};
  GetTextExtentPoint32A(dc, "0", 1, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cy;
}

// Every lone CR, lone LF and CR LF becomes CR LF.
AnsiString AdjustLineBreaks(const AnsiString& s) {
  AnsiString r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      // A CR directly followed by LF is consumed as one break. For example, "a\rb\nc\r\n" becomes
      // "a\r\nb\r\nc\r\n", and "\n\r" becomes two breaks.
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      r += "\r\n";
    } else r += s[i];
  }
  return r;
}

// Runs body with the canvas bound to a foreign context (owner drawing).
template <class F> void WithCanvasOn(TCanvas* canvas, HDC dc, F&& body) {
  // The canvas is unbound on both the normal path and the exception path, so it never keeps the
  // borrowed context after body returns or throws.
  canvas->SetHandle(dc);
  try {
    body();
  } catch (...) {
    canvas->SetHandle(nullptr);
    throw;
  }
  canvas->SetHandle(nullptr);
}

}  // namespace

TOwnerDrawState OwnerDrawStateOf(UINT itemState) {
  // itemState is masked to the listed ODS_ bits before conversion, so no other bit of the system's
  // state reaches the set.
  return TOwnerDrawState::FromBits(itemState & (ODS_SELECTED | ODS_GRAYED | ODS_DISABLED | ODS_CHECKED | ODS_FOCUS |
                                                ODS_DEFAULT | ODS_HOTLIGHT | ODS_INACTIVE | ODS_NOACCEL |
                                                ODS_NOFOCUSRECT | ODS_COMBOBOXEDIT));
}

namespace {

// An owner-drawn item of a list or combo box: the control's colours, the
// highlight ones when selected, the item itself drawn by DrawItem (an
// empty place filled) and the focus rectangle over it.
template <class F>
void DrawOwnerDrawnItem(TCanvas* canvas, TWinControl& control, const DRAWITEMSTRUCT& dis, F&& drawItem) {
  const TOwnerDrawState state = OwnerDrawStateOf(dis.itemState);
  // itemID is unsigned; for an empty list the system reports -1, which this cast makes negative
  // and the checks below treat as no item.
  const auto index = static_cast<int>(dis.itemID);
  WithCanvasOn(canvas, dis.hDC, [&] {
    canvas->Font()->Assign(control.Font());
    canvas->Brush()->Assign(control.Brush());
    // Highlight colours are used only for a real item, so an empty list's focus area keeps the
    // control's own colours.
    if (index >= 0 && state.Contains(odSelected)) {
      canvas->Brush()->SetColor(clHighlight);
      canvas->Font()->SetColor(clHighlightText);
    }
    if (index >= 0) drawItem(index, dis.rcItem, state);
    else canvas->FillRect(dis.rcItem);
    // The focus rectangle is drawn last, over the item, with the raw context; DrawFocusRect
    // inverts pixels, so a second draw would erase it.
    if (state.Contains(odFocused)) DrawFocusRect(dis.hDC, &dis.rcItem);
  });
}

}  // namespace

// Finds the first '&' that is not doubled and compares the character after it with the key's low
// byte, both upper-cased by CharUpperA's single-character form. For example, with caption "Save
// &&&As" and key 'a', "&&" is skipped, the next '&' is followed by 'A', and the result is true. A
// caption with no '&', or with only a trailing one, gives false.
bool IsAccel(WPARAM key, const AnsiString& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    char c = caption[i + 1];
    return CharUpperA(reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(static_cast<unsigned char>(c)))) ==
           CharUpperA(reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(key & 0xFF)));
  }
  return false;
}

// ---- TCustomLabel ----

BEGIN_PUBLISHED(TCustomLabel)
  PUBLISH(Alignment, &TCustomLabel::alignment_, &TCustomLabel::SetAlignment)
  PUBLISH(AutoSize, &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize)
  PUBLISH(Layout, &TCustomLabel::layout_, &TCustomLabel::SetLayout)
  PUBLISH(WordWrap, &TCustomLabel::wordWrap_, &TCustomLabel::SetWordWrap)
  PUBLISH(ShowAccelChar, &TCustomLabel::showAccelChar_, &TCustomLabel::SetShowAccelChar)
  PUBLISH(Transparent, &TCustomLabel::Transparent, &TCustomLabel::SetTransparent)
  PUBLISH(EllipsisPosition, &TCustomLabel::ellipsis_, &TCustomLabel::SetEllipsisPosition)
  PUBLISH(FocusControl, &TCustomLabel::focusControl_, &TCustomLabel::SetFocusControl)
END_PUBLISHED

BEGIN_PUBLISHED(TLabel)
  PUBLISH(Caption, &TLabel::Caption, &TLabel::SetCaption)
  PUBLISH(Hint, &TLabel::Hint, &TLabel::SetHint)
END_PUBLISHED

void TCustomLabel::Create(TComponent* owner) {
  TGraphicControl::Create(owner);
  // SetTransparent toggles csOpaque, so a new label starts non-transparent with its background
  // filled.
  controlStyle_ = controlStyle_ + TControlStyle{csOpaque, csReplicatable};
  SetBounds(0, 0, 65, 17);
  // The base setter is called rather than SetAutoSize, so no AdjustBounds runs before caption and
  // font are set.
  TControl::SetAutoSize(true);
}

void TCustomLabel::SetAlignment(TAlignment v) {
  // An unchanged value returns early, so no repaint happens; most setters below follow the same
  // guard.
  if (v == alignment_) return;
  alignment_ = v;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout v) {
  if (v == layout_) return;
  layout_ = v;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  // Wrapping changes the measured height, so an auto-sized label resizes before it repaints.
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool v) {
  if (v == showAccelChar_) return;
  showAccelChar_ = v;
  Invalidate();
}

void TCustomLabel::SetTransparent(bool v) {
  // Transparent is the absence of csOpaque; while it is set, Paint skips the background fill.
  if (v == Transparent()) return;
  if (v) controlStyle_.Exclude(csOpaque);
  else controlStyle_.Include(csOpaque);
  Invalidate();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition v) {
  if (v == ellipsis_) return;
  ellipsis_ = v;
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* c) {
  focusControl_ = c;
  // The label asks to be told when the control is freed; Notification below then clears
  // focusControl_ so no stale pointer is kept. A null control just clears the link.
  if (c) c->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* c, TOperation op) {
  TGraphicControl::Notification(c, op);
  // Only the removal of the linked control matters; other components' removals leave focusControl_
  // alone.
  if (op == opRemove && c == focusControl_) focusControl_ = nullptr;
}

void TCustomLabel::SetAutoSize(bool v) {
  TControl::SetAutoSize(v);
  // Turning auto-size on resizes to the text at once; turning it off leaves the bounds as they
  // are, because AdjustBounds returns early.
  AdjustBounds();
}

UINT TCustomLabel::TextFlags() const {
  static const UINT align[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  // align is indexed by alignment_ in the order left, right, centre, so the TAlignment values must
  // run taLeftJustify, taRightJustify, taCenter from 0.
  return DT_EXPANDTABS | align[alignment_] | (wordWrap_ ? DT_WORDBREAK : 0);
}

void TCustomLabel::DoDrawText(RECT& rect, UINT flags) {
  // Indexed by ellipsis_; epNone maps to 0, so it adds no flag.
  static const UINT ellipsisFlags[] = {0, DT_PATH_ELLIPSIS, DT_END_ELLIPSIS, DT_WORD_ELLIPSIS};
  AnsiString text = GetLabelText();
  // When measuring, an empty caption or a lone "&" (which draws nothing) gets a space, so the
  // measured rectangle keeps one line's height.
  if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&"))) text += ' ';
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  // The flags are adjusted for right-to-left reading before drawing.
  flags = DrawTextBiDiModeFlags(flags);
  Canvas()->Font()->Assign(Font());
  // The handle and the selected font must be valid before the context is taken, so the
  // measurements use the label's font.
  Canvas()->RequiredState({csHandleValid, csFontValid});
  HDC dc = Canvas()->Handle();
  // Ellipses apply only to a fixed-size label; an auto-sized one grows to its text instead.
  if (ellipsis_ != epNone && !AutoSize()) {
    // DT_CALCRECT is removed, so this branch always draws; Paint and AdjustBounds never reach it
    // with DT_CALCRECT, because they measure only when ellipsis is off or auto-size is on.
    flags = (flags & ~(DT_EXPANDTABS | DT_CALCRECT)) | ellipsisFlags[ellipsis_];
    if (wordWrap_ && (ellipsis_ == epEndEllipsis || ellipsis_ == epWordEllipsis)) {
      // Cut word by word until the text with "..." fits the height.
      AnsiString cut = text, shown = text;
      const int dots = Canvas()->TextWidth("...");
      for (;;) {
        RECT r = rect;
        r.right -= dots;
        DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &r, flags | DT_CALCRECT);
        const int h = r.bottom - r.top;
        // The loop stops once the height fits the client area, or is no more than the font's
        // height, so a label too short even for one line still ends.
        if (h <= ClientHeight() || h <= Font()->Height()) break;
        std::size_t at = cut.find_last_of(" \t");
        // The last word is dropped with the blank before it; with no blank left, one character is
        // dropped at a time. For example, "one two three" tries "one two...", then "one...", then
        // "on...".
        cut.resize(at == AnsiString::npos ? (cut.empty() ? 0 : cut.size() - 1) : at);
        // When everything has been cut, the loop ends and the original text is drawn unchanged,
        // with only the DrawText ellipsis flag applied.
        if (cut.empty()) break;
        shown = cut + "...";
      }
      if (!cut.empty()) text = shown;
    }
  }
  // The text stays inside the width it was measured at, which an
  // auto-sized label clips it to.
  auto draw = [&] {
    // Plain DrawTextA is used only when drawing at the measured advances reports failure.
    if (!DrawTextAtMeasuredAdvances(dc, AnsiStringToWide(text), rect, flags))
      DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, flags);
  };
  // Text is drawn without a background; Paint has already filled it when the label is opaque.
  SetBkMode(dc, TRANSPARENT);
  // A disabled label looks embossed: a highlight copy one pixel down and right, then the
  // shadow-coloured copy at the true position.
  if (!Enabled()) {
    OffsetRect(&rect, 1, 1);
    SetTextColor(dc, ColorToRGB(clBtnHighlight));
    draw();
    OffsetRect(&rect, -1, -1);
    SetTextColor(dc, ColorToRGB(clBtnShadow));
  } else SetTextColor(dc, ColorToRGB(Font()->Color()));
  draw();
}

void TCustomLabel::Paint() {
  RECT r = ClientRect();
  // An opaque label fills its client area with its colour before the text; a transparent one lets
  // the parent show through.
  if (!Transparent()) {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->FillRect(r);
  }
  UINT flags = TextFlags();
  // Ellipsis drawing fits the text into the rectangle itself and cannot
  // measure it first.
  if (layout_ != tlTop && (ellipsis_ == epNone || AutoSize())) {
    RECT calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    // offset is the spare height. For example, with a client height of 40 and text 16 high, bottom
    // layout moves the text down 24 and centre layout moves it down 12.
    int offset = (r.bottom - r.top) - (calc.bottom - calc.top);
    r.top += layout_ == tlBottom ? offset : offset / 2;
  }
  DoDrawText(r, flags);
}

void TCustomLabel::AdjustBounds() {
  // Nothing is done while loading, because Loaded calls this again once all properties are read,
  // and nothing is done for fixed-size labels.
  if (IsLoading() || !AutoSize()) return;
  RECT r = ClientRect();
  // Measuring needs a device context even without a parent window.
  HDC screen = GetDC(nullptr);
  // A label without its own context borrows the screen's for measuring and gives it back on every
  // path, including a throw.
  bool borrowed = !Canvas()->HandleAllocated();
  if (borrowed) Canvas()->SetHandle(screen);
  try {
    // With DT_CALCRECT, r becomes the text's extent starting at the client origin, so r.right and
    // r.bottom are the new width and height.
    DoDrawText(r, TextFlags() | DT_CALCRECT);
  } catch (...) {
    if (borrowed) Canvas()->SetHandle(nullptr);
    ReleaseDC(nullptr, screen);
    throw;
  }
  if (borrowed) Canvas()->SetHandle(nullptr);
  ReleaseDC(nullptr, screen);
  int x = left_;
  // The edge that matches the alignment stays in place. For example, with left 10, width 100 and
  // text 60 wide, right-justify moves left to 50 and centre moves it to 30.
  if (alignment_ == taRightJustify) x += width_ - r.right;
  else if (alignment_ == taCenter) x += (width_ - r.right) / 2;
  SetBounds(x, top_, r.right, r.bottom);
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  // This is the deferred resize skipped by AdjustBounds while loading.
  AdjustBounds();
}

void TCustomLabel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      // A text or font change alters both the look and the measured size, so the label repaints
      // and resizes.
      Invalidate();
      AdjustBounds();
      return;
    case CM_DIALOGCHAR:
      // Focus moves to FocusControl only when the label is enabled, shows accelerators, the key
      // matches its accelerator and the target can take focus; Result 1 marks the character as
      // used.
      if (focusControl_ && Enabled() && showAccelChar_ && IsAccel(m.WParam, GetLabelText()) && focusControl_->CanFocus()) {
        focusControl_->SetFocus();
        m.Result = 1;
      }
      return;
    default: TGraphicControl::Dispatch(m);
  }
}

// ---- TCustomEdit ----

BEGIN_PUBLISHED(TCustomEdit)
  PUBLISH(BorderStyle, &TCustomEdit::borderStyle_, &TCustomEdit::SetBorderStyle)
  PUBLISH(CharCase, &TCustomEdit::charCase_, &TCustomEdit::SetCharCase)
  PUBLISH(HideSelection, &TCustomEdit::hideSelection_, &TCustomEdit::SetHideSelection)
  PUBLISH(MaxLength, &TCustomEdit::maxLength_, &TCustomEdit::SetMaxLength)
  PUBLISH(ReadOnly, &TCustomEdit::readOnly_, &TCustomEdit::SetReadOnly)
  PUBLISH(OnChange, &TCustomEdit::OnChange, &TCustomEdit::OnChange)
END_PUBLISHED

BEGIN_PUBLISHED(TEdit)
  PUBLISH(Text, &TEdit::GetText, &TEdit::SetText)
  PUBLISH(Hint, &TEdit::Hint, &TEdit::SetHint)
  PUBLISH(PasswordChar, &TEdit::PasswordChar, &TEdit::SetPasswordChar)
END_PUBLISHED

void TCustomEdit::Create(TComponent* owner) {
  TWinControl::Create(owner);
  // The style set is replaced, not added to; the memo later removes csFixedHeight.
  controlStyle_ = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetParentColor(false);
}

void TCustomEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // The window is created from the system "EDIT" class.
  CreateSubClass(params, "EDIT");
  params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  // With Ctl3D the border is a sunken client edge, otherwise a flat one-pixel border; bsNone gets
  // neither.
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
  if (charCase_ == ecUpperCase) params.Style |= ES_UPPERCASE;
  else if (charCase_ == ecLowerCase) params.Style |= ES_LOWERCASE;
  // By default the selection hides when focus leaves; ES_NOHIDESEL keeps it visible.
  if (!hideSelection_) params.Style |= ES_NOHIDESEL;
  if (readOnly_) params.Style |= ES_READONLY;
  // The style marks the edit as a password field; CreateWnd then sets the actual mask character.
  if (passwordChar_) params.Style |= ES_PASSWORD;
}

void TCustomEdit::CreateWnd() {
  // Setting the first text is no change of the user's.
  creating_ = true;
  // creating_ is cleared on both paths, so later EN_CHANGE notices count again even after a failed
  // creation.
  try {
    TWinControl::CreateWnd();
  } catch (...) {
    creating_ = false;
    throw;
  }
  creating_ = false;
  // The stored limit is applied to each new window; 0 lets the edit control use its default
  // maximum.
  Send(handle_, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_));
  // The modified flag saved by DestroyWnd survives a window rebuild.
  if (modified_) Send(handle_, EM_SETMODIFY, TRUE);
  if (passwordChar_) Send(handle_, EM_SETPASSWORDCHAR, static_cast<unsigned char>(passwordChar_));
}

void TCustomEdit::DestroyWnd() {
  // The live modified flag is saved before the window goes, for CreateWnd or Modified to use.
  modified_ = Send(handle_, EM_GETMODIFY) != 0;
  TWinControl::DestroyWnd();
}

void TCustomEdit::Dispatch(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    // EN_CHANGE is ignored while the window is being created; every other CN_COMMAND code is
    // consumed without reaching the base.
    if (HIWORD(m.WParam) == EN_CHANGE && !creating_) Change();
    return;
  }
  TWinControl::Dispatch(m);
}

void TCustomEdit::Change() {
  Changed();
  // Changed runs before the OnChange handler.
  if (OnChange) OnChange(this);
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  // Border, case and hide-selection are creation-time window styles, so changing them rebuilds the
  // window.
  RecreateWnd();
}

void TCustomEdit::SetReadOnly(bool v) {
  if (v == readOnly_) return;
  readOnly_ = v;
  // Read-only can be switched on a live window, so no rebuild is needed.
  if (HandleAllocated()) Send(handle_, EM_SETREADONLY, v);
}

void TCustomEdit::SetMaxLength(int v) {
  if (v == maxLength_) return;
  maxLength_ = v;
  if (HandleAllocated()) Send(handle_, EM_LIMITTEXT, static_cast<WPARAM>(v));
}

void TCustomEdit::SetPasswordChar(char v) {
  if (v == passwordChar_) return;
  passwordChar_ = v;
  if (HandleAllocated()) {
    // The control is repainted so the existing text shows the new mask.
    Send(handle_, EM_SETPASSWORDCHAR, static_cast<unsigned char>(v));
    InvalidateWindow(this);
  }
}

void TCustomEdit::SetCharCase(TEditCharCase v) {
  if (v == charCase_) return;
  charCase_ = v;
  RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool v) {
  if (v == hideSelection_) return;
  hideSelection_ = v;
  RecreateWnd();
}

// The window's flag is used while the window exists; otherwise the value saved by DestroyWnd or
// SetModified is used.
bool TCustomEdit::Modified() { return HandleAllocated() ? Send(handle_, EM_GETMODIFY) != 0 : modified_; }

void TCustomEdit::SetModified(bool v) {
  modified_ = v;
  if (HandleAllocated()) Send(handle_, EM_SETMODIFY, v);
}

int TCustomEdit::SelStart() {
  DWORD start = 0, end = 0;
  Send(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int v) { Send(Handle(), EM_SETSEL, v, v); }

int TCustomEdit::SelLength() {
  DWORD start = 0, end = 0;
  Send(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int v) {
  DWORD start = 0, end = 0;
  Send(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // The start is kept and the end becomes start plus v. For example, a selection of 3..5 with v 4
  // becomes 3..7.
  Send(handle_, EM_SETSEL, start, start + v);
}

AnsiString TCustomEdit::SelText() {
  const int start = SelStart(), length = SelLength();
  const AnsiString text = GetText();
  // A caret at or past the end gives empty text; substr clamps a length that runs past the end.
  if (start >= static_cast<int>(text.size())) return {};
  return text.substr(start, length);
}

// A wParam of 0 makes the replacement not undoable.
void TCustomEdit::SetSelText(const AnsiString& v) { Send(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(v.c_str())); }

void TCustomEdit::SelectAll() {
  // Start 0 and end -1 select the whole text; without a window there is no selection to set.
  if (HandleAllocated()) Send(handle_, EM_SETSEL, 0, -1);
}

void TCustomEdit::Clear() { SetText(AnsiString()); }

// ---- TMemoStrings, TCustomMemo ----

IMPLEMENT_CLASS(TMemoStrings)

void TMemoStrings::Create(TCustomMemo* memo) { memo_ = memo; }

HWND TMemoStrings::Window() const { return memo_->Handle(); }

int TMemoStrings::GetCount() const {
  // A memo with neither a window nor text counts 0 without a window being made.
  if (!memo_->HandleAllocated() && memo_->GetText().empty()) return 0;
  HWND w = Window();
  auto n = static_cast<int>(Send(w, EM_GETLINECOUNT));
  // The empty line after a final line break is no line.
  if (Send(w, EM_LINELENGTH, Send(w, EM_LINEINDEX, n - 1)) == 0) --n;
  return n;
}

AnsiString TMemoStrings::Get(int index) const {
  HWND w = Window();
  const LRESULT start = Send(w, EM_LINEINDEX, index);
  // A negative start means index is past the last line, and that line reads as empty.
  if (start < 0) return {};
  // Room for a double-byte code page; the first word gives the size.
  std::vector<char> buf(std::max<std::size_t>(2 * Send(w, EM_LINELENGTH, start) + 2, sizeof(WORD)));
  *reinterpret_cast<WORD*>(buf.data()) = static_cast<WORD>(std::min<std::size_t>(buf.size(), 0xFFFF));
  const auto n = static_cast<std::size_t>(Send(w, EM_GETLINE, index, reinterpret_cast<LPARAM>(buf.data())));
  // EM_GETLINE writes no terminator and returns the number of characters copied, so the string is
  // built from that count, clamped to the buffer.
  return AnsiString(buf.data(), std::min(n, buf.size()));
}

void TMemoStrings::Put(int index, const AnsiString& s) {
  HWND w = Window();
  const LRESULT start = Send(w, EM_LINEINDEX, index);
  if (start < 0) return;
  // Only the line's text is selected, not its break, so the replacement stays on the same line.
  Send(w, EM_SETSEL, start, start + Send(w, EM_LINELENGTH, start));
  Send(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(s.c_str()));
}

void TMemoStrings::Insert(int index, const AnsiString& s) {
  if (index < 0) return;
  HWND w = Window();
  LRESULT start = Send(w, EM_LINEINDEX, index);
  AnsiString line;
  // Inside the text, the new line and a break go before line index.
  if (start >= 0) line = s + "\r\n";
  else {
    // Past the last line: appended to the line before, when it has text.
    start = Send(w, EM_LINEINDEX, index - 1);
    if (start < 0) return;
    const LRESULT length = Send(w, EM_LINELENGTH, start);
    if (length == 0) return;
    start += length;
    line = "\r\n" + s;
  }
  Send(w, EM_SETSEL, start, start);
  Send(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void TMemoStrings::Delete(int index) {
  HWND w = Window();
  const LRESULT start = Send(w, EM_LINEINDEX, index);
  if (start < 0) return;
  LRESULT end = Send(w, EM_LINEINDEX, index + 1);
  if (end < 0) end = start + Send(w, EM_LINELENGTH, start);
  Send(w, EM_SETSEL, start, end);
  Send(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
}

void TMemoStrings::Clear() { memo_->Clear(); }

void TMemoStrings::SetUpdateState(bool updating) {
  if (!memo_->HandleAllocated()) return;
  // Redrawing is off while updating; switching it back on does not repaint, hence Refresh.
  Send(memo_->WindowHandle(), WM_SETREDRAW, !updating);
  if (!updating) memo_->Refresh();
}

AnsiString TMemoStrings::GetTextStr() const { return memo_->GetText(); }

// Every lone CR or LF becomes CR LF before the text reaches the memo.
void TMemoStrings::SetTextStr(const AnsiString& text) { memo_->SetText(AdjustLineBreaks(text)); }

BEGIN_PUBLISHED(TCustomMemo)
  PUBLISH(Alignment, &TCustomMemo::alignment_, &TCustomMemo::SetAlignment)
  PUBLISH(ScrollBars, &TCustomMemo::scrollBars_, &TCustomMemo::SetScrollBars)
  PUBLISH(WantReturns, &TCustomMemo::wantReturns_, &TCustomMemo::SetWantReturns)
  PUBLISH(WantTabs, &TCustomMemo::wantTabs_, &TCustomMemo::SetWantTabs)
  PUBLISH(WordWrap, &TCustomMemo::wordWrap_, &TCustomMemo::SetWordWrap)
END_PUBLISHED

BEGIN_PUBLISHED(TMemo)
  PUBLISH(Lines, &TMemo::Lines, &TMemo::SetLines)
  PUBLISH(Hint, &TMemo::Hint, &TMemo::SetHint)
END_PUBLISHED

void TCustomMemo::Create(TComponent* owner) {
  TCustomEdit::Create(owner);
  // A memo can take any height, unlike the single-line edit.
  controlStyle_.Exclude(csFixedHeight);
  SetBounds(0, 0, 185, 89);
  lines_ = New<TMemoStrings>(this);
}

void TCustomMemo::Destroy() {
  TCustomEdit::Destroy();
  FreeAndNil(lines_);
}

void TCustomMemo::CreateParams(TCreateParams& params) {
  // Indexed by alignment_ and scrollBars_; the bars order is none, horizontal, vertical, both.
  static const DWORD align[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
  static const DWORD bars[] = {0, WS_HSCROLL, WS_VSCROLL, WS_HSCROLL | WS_VSCROLL};
  TCustomEdit::CreateParams(params);
  // Word wrap needs ES_AUTOHSCROLL cleared, and the edit base always sets it.
  if (wordWrap_) params.Style &= ~ES_AUTOHSCROLL;
  params.Style |= ES_MULTILINE | align[alignment_] | bars[scrollBars_];
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
  if (v == scrollBars_) return;
  scrollBars_ = v;
  // Scroll bars, word wrap and alignment are creation styles, so the memo window is rebuilt.
  RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  RecreateWnd();
}

void TCustomMemo::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  RecreateWnd();
}

void TCustomMemo::Dispatch(TMessage& m) {
  if (m.Msg == WM_GETDLGCODE) {
    // Starts from the edit control's own answer, then adds or removes tab handling; without
    // DLGC_WANTALLKEYS, Enter is left to the dialog.
    DefaultHandler(m);
    if (wantTabs_) m.Result |= DLGC_WANTTAB;
    else m.Result &= ~DLGC_WANTTAB;
    if (!wantReturns_) m.Result &= ~DLGC_WANTALLKEYS;
    return;
  }
  TCustomEdit::Dispatch(m);
}

void TCustomMemo::KeyPress(char& key) {
  TCustomEdit::KeyPress(key);
  // Enter is also swallowed at key-press level when returns are not wanted, so no line break is
  // typed.
  if (key == '\r' && !wantReturns_) key = 0;
}

// ---- TCustomListControl ----

IMPLEMENT_CLASS(TCustomListControl)

// ---- TCustomComboBoxStrings ----

IMPLEMENT_CLASS(TCustomComboBoxStrings)

void TCustomComboBoxStrings::Create(TCustomComboBox* combo) { combo_ = combo; }

HWND TCustomComboBoxStrings::Window() const { return combo_->Handle(); }

int TCustomComboBoxStrings::GetCount() const { return static_cast<int>(Send(Window(), CB_GETCOUNT)); }

AnsiString TCustomComboBoxStrings::Get(int index) const {
  HWND w = Window();
  const LRESULT length = Send(w, CB_GETLBTEXTLEN, index);
  if (length == CB_ERR) return {};
  std::vector<char> buf(2 * static_cast<std::size_t>(length) + 1);
  if (Send(w, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buf.data())) == CB_ERR) return {};
  // The buffer is twice the reported length plus one, leaving room for double-byte text and a
  // terminator; strnlen bounds the result to the buffer.
  return AnsiString(buf.data(), strnlen(buf.data(), buf.size()));
}

TObject* TCustomComboBoxStrings::GetObject(int index) const {
  const LRESULT data = Send(Window(), CB_GETITEMDATA, index);
  // A CB_ERR result is reported as a bad index.
  if (data == CB_ERR) Error("List index out of bounds (%d)", index);
  return reinterpret_cast<TObject*>(data);
}

void TCustomComboBoxStrings::PutObject(int index, TObject* obj) {
  Send(Window(), CB_SETITEMDATA, index, reinterpret_cast<LPARAM>(obj));
}

int TCustomComboBoxStrings::Add(const AnsiString& s) {
  const LRESULT r = Send(Window(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  // A negative result (CB_ERR or CB_ERRSPACE) means the item was not added.
  if (r < 0) throw EOutOfResources("Unable to insert a line");
  return static_cast<int>(r);
}

void TCustomComboBoxStrings::Insert(int index, const AnsiString& s) {
  if (Send(Window(), CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(s.c_str())) < 0)
    throw EOutOfResources("Unable to insert a line");
}

void TCustomComboBoxStrings::Delete(int index) { Send(Window(), CB_DELETESTRING, index); }

void TCustomComboBoxStrings::Clear() {
  const AnsiString text = combo_->GetText();
  // CB_RESETCONTENT also empties the edit field, so the text is saved first and put back
  // afterwards.
  Send(Window(), CB_RESETCONTENT);
  combo_->SetText(text);
  combo_->Update();
}

int TCustomComboBoxStrings::IndexOf(const AnsiString& s) const {
  // wParam -1 searches the whole list from the start.
  const LRESULT r = Send(Window(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s.c_str()));
  return r == CB_ERR ? -1 : static_cast<int>(r);
}

void TCustomComboBoxStrings::SetUpdateState(bool updating) {
  if (!combo_->HandleAllocated()) return;
  Send(combo_->WindowHandle(), WM_SETREDRAW, !updating);
  if (!updating) combo_->Refresh();
}

// ---- TCustomComboBox ----

BEGIN_PUBLISHED(TCustomComboBox)
  PUBLISH(AutoComplete, &TCustomComboBox::autoComplete_, &TCustomComboBox::SetAutoComplete)
  PUBLISH(AutoCompleteDelay, &TCustomComboBox::autoCompleteDelay_, &TCustomComboBox::SetAutoCompleteDelay)
  PUBLISH(AutoDropDown, &TCustomComboBox::autoDropDown_, &TCustomComboBox::SetAutoDropDown)
  PUBLISH(AutoCloseUp, &TCustomComboBox::autoCloseUp_, &TCustomComboBox::SetAutoCloseUp)
  PUBLISH(Style, &TCustomComboBox::style_, &TCustomComboBox::SetStyle)
  PUBLISH(CharCase, &TCustomComboBox::charCase_, &TCustomComboBox::SetCharCase)
  PUBLISH(DropDownCount, &TCustomComboBox::dropDownCount_, &TCustomComboBox::SetDropDownCount)
  PUBLISH(ItemHeight, &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight)
  PUBLISH(ItemIndex, &TCustomComboBox::GetItemIndex, &TCustomComboBox::SetItemIndex)
  PUBLISH(MaxLength, &TCustomComboBox::maxLength_, &TCustomComboBox::SetMaxLength)
  PUBLISH(Sorted, &TCustomComboBox::sorted_, &TCustomComboBox::SetSorted)
  PUBLISH(OnChange, &TCustomComboBox::OnChange, &TCustomComboBox::OnChange)
  PUBLISH(OnSelect, &TCustomComboBox::OnSelect, &TCustomComboBox::OnSelect)
  PUBLISH(OnDropDown, &TCustomComboBox::OnDropDown, &TCustomComboBox::OnDropDown)
  PUBLISH(OnCloseUp, &TCustomComboBox::OnCloseUp, &TCustomComboBox::OnCloseUp)
  PUBLISH(OnDrawItem, &TCustomComboBox::OnDrawItem, &TCustomComboBox::OnDrawItem)
  PUBLISH(OnMeasureItem, &TCustomComboBox::OnMeasureItem, &TCustomComboBox::OnMeasureItem)
END_PUBLISHED

BEGIN_PUBLISHED(TComboBox)
  PUBLISH(Text, &TComboBox::GetText, &TComboBox::SetText)
  PUBLISH(Items, &TComboBox::Items, &TComboBox::SetItems)
  PUBLISH(Hint, &TComboBox::Hint, &TComboBox::SetHint)
END_PUBLISHED

void TCustomComboBox::Create(TComponent* owner) {
  TCustomListControl::Create(owner);
  // The style set is replaced; csReflector marks the combo as taking part in the notification
  // reflection that Dispatch handles.
  controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight, csReflector};
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetParentColor(false);
  items_ = New<TCustomComboBoxStrings>(this);
  canvas_ = New<TControlCanvas>();
  static_cast<TControlCanvas*>(canvas_)->SetControl(this);
  // These window procedures are bound to this object; CreateWnd installs them on the child edit
  // and list.
  FEditInstance = MakeObjectInstance(MakeEvent<&TCustomComboBox::EditWndProc>(this));
  FListInstance = MakeObjectInstance(MakeEvent<&TCustomComboBox::ListWndProc>(this));
}

void TCustomComboBox::Destroy() {
  FreeAndNil(canvas_);
  TCustomListControl::Destroy();
  // The instances are freed only after the base Destroy has run, so they outlive the window
  // handling inside it.
  FreeObjectInstance(FEditInstance);
  FreeObjectInstance(FListInstance);
  FEditInstance = FListInstance = nullptr;
  FreeAndNil(items_);
  FreeAndNil(saveItems_);
}

void TCustomComboBox::CreateParams(TCreateParams& params) {
  // Indexed by style_: drop-down, simple, drop-down list, then the two owner-draw styles, which
  // are drop-down lists too.
  static const DWORD styles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                                 CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
  TCustomListControl::CreateParams(params);
  CreateSubClass(params, "COMBOBOX");
  // CBS_HASSTRINGS keeps item text even when owner-drawn, so Get and IndexOf work in every style.
  params.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL | styles[style_];
  if (sorted_) params.Style |= CBS_SORT;
  if (charCase_ == ecUpperCase) params.Style |= CBS_UPPERCASE;
  else if (charCase_ == ecLowerCase) params.Style |= CBS_LOWERCASE;
}

void TCustomComboBox::CreateWnd() {
  // The text is captured before the window is made and set again at the end, for editable styles
  // only.
  const AnsiString text = TextField();
  TCustomListControl::CreateWnd();
  Send(handle_, CB_LIMITTEXT, static_cast<WPARAM>(maxLength_));
  // Handles from a previous window are cleared first, so a failed info query leaves neither child
  // subclassed.
  FEditHandle = FListHandle = nullptr;
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (GetComboBoxInfo(handle_, &info)) {
    if (info.hwndList) {
      FListHandle = info.hwndList;
      FDefListProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(FListHandle, GWLP_WNDPROC));
      // Each child's old procedure is kept for ComboWndProc to call, and the object's instance
      // takes its place.
      SetWindowLongPtrA(FListHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FListInstance));
    }
    // For a drop-down list hwndItem can be the combo itself, which must not be subclassed as an
    // edit.
    if (IsEditable() && info.hwndItem && info.hwndItem != handle_) {
      FEditHandle = info.hwndItem;
      FDefEditProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(FEditHandle, GWLP_WNDPROC));
      SetWindowLongPtrA(FEditHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FEditInstance));
      // Both edit margins are set to zero.
      Send(FEditHandle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
  }
  if (saveItems_) {
    // Items saved by DestroyWnd return, then the saved selection.
    items_->Assign(saveItems_);
    FreeAndNil(saveItems_);
    SetItemIndex(saveIndex_);
  }
  if (IsEditable() && !text.empty()) SetText(text);
}

void TCustomComboBox::DestroyWnd() {
  // Being made again (a style change): the items stay.
  if (!IsDestroying() && items_->GetCount() > 0) {
    saveIndex_ = GetItemIndex();
    saveItems_ = New<TStringList>();
    saveItems_->Assign(items_);
  }
  TCustomListControl::DestroyWnd();
  // The child handles belong to the destroyed window and must not be used again.
  FEditHandle = FListHandle = nullptr;
}

void TCustomComboBox::Loaded() {
  TCustomListControl::Loaded();
  // An index set while loading is applied once the items exist, and the stored copy is reset.
  if (itemIndex_ != -1) SetItemIndex(itemIndex_);
  itemIndex_ = -1;
}

int TCustomComboBox::GetItemIndex() {
  // While loading there may be no window, so the stored index is reported.
  if (IsLoading()) return itemIndex_;
  return static_cast<int>(Send(Handle(), CB_GETCURSEL));
}

void TCustomComboBox::SetItemIndex(int v) {
  if (IsLoading()) {
    itemIndex_ = v;
    return;
  }
  // An out-of-range value clears the selection. For example, 5 with 3 items becomes -1.
  if (v < 0 || v >= items_->GetCount()) v = -1;
  // CB_SETCURSEL is sent only on a real change.
  if (GetItemIndex() != v) Send(handle_, CB_SETCURSEL, static_cast<WPARAM>(v));
}

void TCustomComboBox::SetStyle(TComboBoxStyle v) {
  if (v == style_) return;
  style_ = v;
  RecreateWnd();
}

bool TCustomComboBox::DroppedDown() { return HandleAllocated() && Send(handle_, CB_GETDROPPEDSTATE) != 0; }

void TCustomComboBox::SetDroppedDown(bool v) { Send(Handle(), CB_SHOWDROPDOWN, v); }

int TCustomComboBox::ItemHeight() {
  // Owner-draw heights come from the stored value used by CNMeasureItem; a standard combo asks its
  // window.
  if (style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable || !HandleAllocated()) return itemHeight_;
  return static_cast<int>(Send(handle_, CB_GETITEMHEIGHT));
}

void TCustomComboBox::SetItemHeight(int v) {
  // Non-positive heights are ignored; a new height rebuilds the window so the items are measured
  // again.
  if (v <= 0 || v == itemHeight_) return;
  itemHeight_ = v;
  RecreateWnd();
}

void TCustomComboBox::SetMaxLength(int v) {
  // A negative limit is treated as 0.
  if (v < 0) v = 0;
  if (v == maxLength_) return;
  maxLength_ = v;
  if (HandleAllocated()) Send(handle_, CB_LIMITTEXT, static_cast<WPARAM>(v));
}

void TCustomComboBox::SetSorted(bool v) {
  if (v == sorted_) return;
  sorted_ = v;
  RecreateWnd();
}

void TCustomComboBox::SetCharCase(TEditCharCase v) {
  if (v == charCase_) return;
  charCase_ = v;
  RecreateWnd();
}

int TCustomComboBox::SelStart() {
  DWORD start = 0;
  // Only the start is wanted, so no end pointer is passed.
  Send(Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

void TCustomComboBox::SetSelStart(int v) { Send(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(v, v)); }

int TCustomComboBox::SelLength() {
  DWORD start = 0, end = 0;
  Send(Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TCustomComboBox::SetSelLength(int v) {
  DWORD start = 0, end = 0;
  Send(Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // CB_SETEDITSEL packs start and end into the low and high words of lParam. For example, start 2
  // with v 3 selects 2..5.
  Send(handle_, CB_SETEDITSEL, 0, MAKELPARAM(start, start + v));
}

AnsiString TCustomComboBox::SelText() {
  // Non-editable styles have no edit text to select from.
  if (!IsEditable()) return {};
  const int start = SelStart(), length = SelLength();
  const AnsiString text = GetText();
  if (start >= static_cast<int>(text.size())) return {};
  return text.substr(start, length);
}

void TCustomComboBox::SetSelText(const AnsiString& v) {
  // The window is made first so FEditHandle exists; styles without an edit child ignore the call.
  HandleNeeded();
  if (FEditHandle) Send(FEditHandle, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(v.c_str()));
}

void TCustomComboBox::AddItem(const AnsiString& item, TObject* object) { items_->AddObject(item, object); }

void TCustomComboBox::Clear() {
  SetText(AnsiString());
  items_->Clear();
  // A pending saved index is dropped so a later rebuild does not reselect.
  saveIndex_ = -1;
}

void TCustomComboBox::CopySelection(TCustomListControl* destination) {
  const int i = GetItemIndex();
  if (i != -1) destination->AddItem(items_->Get(i), items_->GetObject(i));
}

void TCustomComboBox::DeleteSelected() {
  const int i = GetItemIndex();
  if (i != -1) items_->Delete(i);
}

// Start 0 and end -1 select all of the edit text.
void TCustomComboBox::SelectAll() { Send(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(0, -1)); }

void TCustomComboBox::EditWndProc(TMessage& m) {
  try {
    ComboWndProc(m, FEditHandle, FDefEditProc);
  } catch (...) {
    // Exceptions are handled here so they never unwind through the system's message dispatch.
    HandleCallbackException();
  }
}

void TCustomComboBox::ListWndProc(TMessage& m) {
  try {
    ComboWndProc(m, FListHandle, FDefListProc);
  } catch (...) {
    HandleCallbackException();
  }
}

void TCustomComboBox::ComboWndProc(TMessage& m, HWND comboWnd, WNDPROC comboProc) {
  // Keys reach the list only as the combo box passes them on, after its
  // own key handling: they are the edit's alone.
  const bool edit = comboWnd == FEditHandle;
  switch (m.Msg) {
    case WM_SETFOCUS:
      // The combo reports focus to its form; if the form refuses, the message is not passed on.
      if (TCustomForm* form = GetParentForm(this); form && !form->SetFocusedControl(this)) return;
      break;
    case WM_KILLFOCUS:
      // While focus is being moved on purpose, the loss of focus is swallowed.
      if (controlState_.Contains(csFocusing)) return;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // DoKey returning true means the key events consumed the key.
      if (edit && DoKey(m, true)) return;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (edit && DoKey(m, false)) return;
      break;
    case WM_CHAR:
      if (!edit) break;
      if (DoKeyPress(m)) return;
      // Enter or Escape in an open list closes the list instead of reaching the edit or the
      // dialog.
      if (((m.WParam & 0xFFFF) == VK_RETURN || (m.WParam & 0xFFFF) == VK_ESCAPE) && DroppedDown()) {
        SetDroppedDown(false);
        return;
      }
      break;
  }
  // A sub-window made Unicode by a descendant gets its messages unconverted.
  m.Result = IsWindowUnicode(comboWnd) ? CallWindowProcW(comboProc, comboWnd, m.Msg, m.WParam, m.LParam)
                                       : CallWindowProcA(comboProc, comboWnd, m.Msg, m.WParam, m.LParam);
  // Edit coordinates are mapped into the combo's, so hint tracking sees positions relative to this
  // control.
  if (m.Msg == WM_MOUSEMOVE && edit && Application && handle_) {
    POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
    MapWindowPoints(comboWnd, handle_, &p, 1);
    TMessage moved = MakeMessage(WM_MOUSEMOVE, m.WParam, MAKELPARAM(p.x, p.y));
    Application->HintMouseMessage(this, moved);
  }
}

void TCustomComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // Reflected notifications are routed to their handlers and not passed on.
    case CN_COMMAND: return CNCommand(m);
    case CN_DRAWITEM: return CNDrawItem(m);
    case CN_MEASUREITEM: return CNMeasureItem(m);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
      // From the combo box's own edit and list.
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      SetTextColor(dc, ColorToRGB(Font()->Color()));
      SetBkColor(dc, ColorToRGB(Brush()->Color()));
      // The returned brush paints the children's background in the combo's colour.
      m.Result = reinterpret_cast<LRESULT>(Brush()->Handle());
      return;
    }
    case CM_WANTSPECIALKEY:
      // Enter and Escape close an open list rather than the dialog.
      if (((m.WParam & 0xFFFF) == VK_RETURN || (m.WParam & 0xFFFF) == VK_ESCAPE) && DroppedDown()) {
        m.Result = 1;
        return;
      }
      break;
  }
  TCustomListControl::Dispatch(m);
}

void TCustomComboBox::CNCommand(TMessage& m) {
  switch (HIWORD(m.WParam)) {
    case CBN_DBLCLK: DblClick(); break;
    case CBN_EDITCHANGE: Change(); break;
    case CBN_DROPDOWN:
      DropDown();
      // The combo window is resized so the drop-down shows between one and DropDownCount items.
      AdjustDropDown();
      break;
    case CBN_SELCHANGE: {
      const int i = GetItemIndex();
      // The edit text follows the new selection before Click and Select, so handlers read it.
      if (i >= 0) SetText(items_->Get(i));
      Click();
      Select();
      break;
    }
    case CBN_CLOSEUP: CloseUp(); break;
  }
}

void TCustomComboBox::AdjustDropDown() {
  // For example, 30 items with DropDownCount 8 gives 8, no items gives 1, and a DropDownCount of 0
  // counts as 1.
  const int count = std::clamp(items_->GetCount(), 1, std::max(dropDownCount_, 1));
  // The height is the item rows plus the combo's own height plus 2. For example, 16 × 8 + 21 + 2 =
  // 151.
  SetWindowPos(handle_, nullptr, 0, 0, Width(), ItemHeight() * count + Height() + 2,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_SHOWWINDOW);
}

void TCustomComboBox::CNDrawItem(TMessage& m) {
  DrawOwnerDrawnItem(canvas_, *this, *reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam),
                     [this](int index, const TRect& rect, TOwnerDrawState state) { DrawItem(index, rect, state); });
  // TRUE reports the item as drawn.
  m.Result = TRUE;
}

void TCustomComboBox::CNMeasureItem(TMessage& m) {
  auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  int height = itemHeight_;
  // Only the variable style asks for each item's height; other styles use itemHeight_ for every
  // item.
  if (style_ == csOwnerDrawVariable) MeasureItem(static_cast<int>(mis->itemID), height);
  mis->itemHeight = static_cast<UINT>(height);
  m.Result = TRUE;
}

void TCustomComboBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  // A handler replaces the default drawing entirely.
  if (OnDrawItem) return OnDrawItem(this, index, rect, state);
  canvas_->FillRect(rect);
  // Text starts two pixels inside the item.
  if (index >= 0) canvas_->TextOut(rect.left + 2, rect.top, items_->Get(index));
}

void TCustomComboBox::MeasureItem(int index, int& height) {
  if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomComboBox::Change() {
  Changed();
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  // Without OnSelect, a selection is reported as a change.
  if (OnSelect) OnSelect(this);
  else Change();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

bool TCustomComboBox::SelectItem(const AnsiString& item) {
  // Empty input clears the selection, fires Change and reports no match.
  if (item.empty()) {
    SetItemIndex(-1);
    Change();
    return false;
  }
  // CB_FINDSTRING matches the first item that starts with item.
  const auto found = static_cast<int>(Send(Handle(), CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str())));
  if (found == CB_ERR) return false;
  const bool changed = found != GetItemIndex();
  // The list closes only when item equals a whole entry and AutoCloseUp is set.
  if (autoCloseUp_ && items_->IndexOf(item) != -1) Send(handle_, CB_SHOWDROPDOWN, FALSE);
  Send(handle_, CB_SETCURSEL, static_cast<WPARAM>(found));
  if (IsEditable()) {
    const AnsiString whole = items_->Get(found);
    // The typed prefix is kept as typed and the rest of the item is appended, then the appended
    // part is selected so further typing replaces it. For example, "ca" matching "Carrot" gives
    // "carrot" with 2..6 selected.
    SetText(item + whole.substr(std::min(item.size(), whole.size())));
    Send(handle_, CB_SETEDITSEL, 0, MAKELPARAM(item.size(), GetText().size()));
  } else filter_ = item;
  // Click and Select fire only when a different item became current.
  if (changed) {
    Click();
    Select();
  }
  return true;
}

void TCustomComboBox::KeyPress(char& key) {
  TCustomListControl::KeyPress(key);
  if (!autoComplete_ || key == 0) return;
  if (!IsEditable()) {
    const DWORD now = GetTickCount();
    // A pause of autoCompleteDelay_ milliseconds or more starts a new search; unsigned subtraction
    // stays right across the tick counter's wrap.
    if (now - lastTime_ >= autoCompleteDelay_) filter_.clear();
    lastTime_ = now;
  }
  switch (key) {
    // Escape, Tab and Backspace are not search characters.
    case VK_ESCAPE: return;
    case VK_TAB:
      if (autoDropDown_ && DroppedDown()) SetDroppedDown(false);
      return;
    case VK_BACK:
      if (!IsEditable() && !filter_.empty()) filter_.pop_back();
      return;
  }
  if (autoDropDown_ && !DroppedDown()) SetDroppedDown(true);
  if (IsEditable()) {
    // Completes only when typing at the end of the text.
    const int start = SelStart();
    const AnsiString text = GetText();
    // The text before the caret plus the key is searched; a match consumes the key, so the edit
    // does not insert it again.
    if (start + SelLength() == static_cast<int>(text.size()) && SelectItem(text.substr(0, start) + key)) key = 0;
  } else if (SelectItem(filter_ + key)) key = 0;
}

// ---- TListBoxStrings ----

IMPLEMENT_CLASS(TListBoxStrings)

void TListBoxStrings::Create(TCustomListBox* listBox) { listBox_ = listBox; }

HWND TListBoxStrings::Window() const { return listBox_->Handle(); }

int TListBoxStrings::GetCount() const {
  // A virtual list keeps no items; count and text come from count_ and OnData.
  if (listBox_->IsVirtual()) return listBox_->count_;
  return static_cast<int>(Send(Window(), LB_GETCOUNT));
}

AnsiString TListBoxStrings::Get(int index) const {
  if (listBox_->IsVirtual()) return listBox_->DoGetData(index);
  HWND w = Window();
  const LRESULT length = Send(w, LB_GETTEXTLEN, index);
  // A bad index is reported before any buffer is sized.
  if (length == LB_ERR) Error("List index out of bounds (%d)", index);
  std::vector<char> buf(2 * static_cast<std::size_t>(length) + 1);
  if (Send(w, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buf.data())) == LB_ERR) return {};
  return AnsiString(buf.data(), strnlen(buf.data(), buf.size()));
}

TObject* TListBoxStrings::GetObject(int index) const {
  if (listBox_->IsVirtual()) return listBox_->DoGetDataObject(index);
  const LPARAM data = listBox_->GetItemData(index);
  if (data == LB_ERR) Error("List index out of bounds (%d)", index);
  return reinterpret_cast<TObject*>(data);
}

void TListBoxStrings::PutObject(int index, TObject* obj) {
  // Index -1 and virtual lists are ignored; a virtual list keeps no item data.
  if (index != -1 && !listBox_->IsVirtual()) listBox_->SetItemData(index, reinterpret_cast<LPARAM>(obj));
}

int TListBoxStrings::Add(const AnsiString& s) {
  // A virtual list cannot take items, and -1 reports that nothing was added.
  if (listBox_->IsVirtual()) return -1;
  const LRESULT r = Send(Window(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  if (r < 0) throw EOutOfResources("Unable to insert a line");
  return static_cast<int>(r);
}

void TListBoxStrings::Insert(int index, const AnsiString& s) {
  if (listBox_->IsVirtual()) return;
  if (Send(Window(), LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(s.c_str())) < 0)
    throw EOutOfResources("Unable to insert a line");
}

void TListBoxStrings::Delete(int index) { listBox_->DeleteString(index); }

void TListBoxStrings::Clear() { listBox_->ResetContent(); }

int TListBoxStrings::IndexOf(const AnsiString& s) const {
  if (listBox_->IsVirtual()) return listBox_->DoFindData(s);
  const LRESULT r = Send(Window(), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s.c_str()));
  return r == LB_ERR ? -1 : static_cast<int>(r);
}

void TListBoxStrings::SetUpdateState(bool updating) {
  if (!listBox_->HandleAllocated()) return;
  Send(listBox_->WindowHandle(), WM_SETREDRAW, !updating);
  if (!updating) listBox_->Refresh();
}

void TListBoxStrings::Move(int from, int to) {
  if (listBox_->IsVirtual() || from == to) return;
  BeginUpdate();
  listBox_->SetMoving(true);
  try {
    // The item data is read and zeroed before the delete, then attached at the new place. to
    // counts after the deletion: [a,b,c,d] with Move(0,2) gives [b,c,a,d].
    const LPARAM data = listBox_->GetItemData(from);
    const AnsiString text = Get(from);
    listBox_->SetItemData(from, 0);
    Delete(from);
    Insert(to, text);
    listBox_->SetItemData(to, data);
  } catch (...) {
    // Moving and update state are reset on the exception path too.
    listBox_->SetMoving(false);
    EndUpdate();
    throw;
  }
  listBox_->SetMoving(false);
  EndUpdate();
}

// ---- TCustomListBox ----

BEGIN_PUBLISHED(TCustomListBox)
  PUBLISH(Style, &TCustomListBox::style_, &TCustomListBox::SetStyle)
  PUBLISH(AutoComplete, &TCustomListBox::autoComplete_, &TCustomListBox::SetAutoComplete)
  PUBLISH(AutoCompleteDelay, &TCustomListBox::autoCompleteDelay_, &TCustomListBox::SetAutoCompleteDelay)
  PUBLISH(BorderStyle, &TCustomListBox::borderStyle_, &TCustomListBox::SetBorderStyle)
  PUBLISH(Columns, &TCustomListBox::columns_, &TCustomListBox::SetColumns)
  PUBLISH(ExtendedSelect, &TCustomListBox::extendedSelect_, &TCustomListBox::SetExtendedSelect)
  PUBLISH(IntegralHeight, &TCustomListBox::integralHeight_, &TCustomListBox::SetIntegralHeight)
  PUBLISH(ItemHeight, &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight)
  PUBLISH(MultiSelect, &TCustomListBox::multiSelect_, &TCustomListBox::SetMultiSelect)
  PUBLISH(ScrollWidth, &TCustomListBox::ScrollWidth, &TCustomListBox::SetScrollWidth)
  PUBLISH(Sorted, &TCustomListBox::sorted_, &TCustomListBox::SetSorted)
  PUBLISH(TabWidth, &TCustomListBox::tabWidth_, &TCustomListBox::SetTabWidth)
  PUBLISH(OnData, &TCustomListBox::OnData, &TCustomListBox::OnData)
  PUBLISH(OnDataFind, &TCustomListBox::OnDataFind, &TCustomListBox::OnDataFind)
  PUBLISH(OnDataObject, &TCustomListBox::OnDataObject, &TCustomListBox::OnDataObject)
  PUBLISH(OnDrawItem, &TCustomListBox::OnDrawItem, &TCustomListBox::OnDrawItem)
  PUBLISH(OnMeasureItem, &TCustomListBox::OnMeasureItem, &TCustomListBox::OnMeasureItem)
END_PUBLISHED

BEGIN_PUBLISHED(TListBox)
  PUBLISH(Items, &TListBox::Items, &TListBox::SetItems)
  PUBLISH(Hint, &TListBox::Hint, &TListBox::SetHint)
END_PUBLISHED

void TCustomListBox::Create(TComponent* owner) {
  TCustomListControl::Create(owner);
  controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  items_ = New<TListBoxStrings>(this);
  canvas_ = New<TControlCanvas>();
  static_cast<TControlCanvas*>(canvas_)->SetControl(this);
}

void TCustomListBox::Destroy() {
  FreeAndNil(canvas_);
  TCustomListControl::Destroy();
  FreeAndNil(items_);
  FreeAndNil(saveItems_);
}

void TCustomListBox::CreateParams(TCreateParams& params) {
  // Indexed by style_; the last two styles both map to fixed-height owner draw.
  static const DWORD styles[] = {0, LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE, LBS_OWNERDRAWFIXED, LBS_OWNERDRAWFIXED};
  TCustomListControl::CreateParams(params);
  CreateSubClass(params, "LISTBOX");
  // A virtual list uses LBS_NODATA and stores no strings; others keep their text with
  // LBS_HASSTRINGS.
  params.Style |= WS_HSCROLL | WS_VSCROLL | LBS_NOTIFY | styles[style_] | (IsVirtual() ? LBS_NODATA : LBS_HASSTRINGS);
  if (sorted_) params.Style |= LBS_SORT;
  // Multi-select chooses between extended (shift and ctrl) and simple toggle selection.
  if (multiSelect_) params.Style |= extendedSelect_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (!integralHeight_) params.Style |= LBS_NOINTEGRALHEIGHT;
  if (tabWidth_ != 0) params.Style |= LBS_USETABSTOPS;
  if (columns_ > 0) params.Style |= LBS_MULTICOLUMN;
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
  // Without CS_HREDRAW and CS_VREDRAW, resizing does not force a full repaint.
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomListBox::CreateWnd() {
  // The requested size is captured before creation, because the window may come out shorter.
  const int w = width_, h = height_;
  TCustomListControl::CreateWnd();
  // An integral height may have shortened the window.
  SetWindowPos(handle_, nullptr, left_, top_, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  if (tabWidth_ != 0) {
    INT tab = tabWidth_;
    Send(handle_, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
  }
  // Columns split the width. For example, 121 wide with 2 columns gives 60, and the width never
  // goes below 1.
  if (columns_ > 0) Send(handle_, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(std::max(w / columns_, 1)));
  if (scrollWidth_ > 0) Send(handle_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(scrollWidth_));
  // A virtual list gets its item count on every new window.
  if (IsVirtual()) Send(handle_, LB_SETCOUNT, static_cast<WPARAM>(count_));
  if (saveItems_) {
    items_->Assign(saveItems_);
    FreeAndNil(saveItems_);
  }
  // The saved scroll position and selection return after the items; saveTopIndex_ -1 means nothing
  // is pending.
  if (saveTopIndex_ >= 0) {
    SetTopIndex(saveTopIndex_);
    SetItemIndex(saveItemIndex_);
    saveTopIndex_ = -1;
  }
}

void TCustomListBox::DestroyWnd() {
  // Being made again (a style change): items and selection stay.
  if (!IsDestroying() && GetCount() > 0) {
    // A virtual list's data lives in OnData, so only its positions are saved.
    if (!IsVirtual()) {
      saveItems_ = New<TStringList>();
      saveItems_->Assign(items_);
    }
    saveTopIndex_ = TopIndex();
    saveItemIndex_ = GetItemIndex();
  }
  TCustomListControl::DestroyWnd();
}

void TCustomListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      switch (HIWORD(m.WParam)) {
        case LBN_SELCHANGE:
          Changed();
          Click();
          break;
        case LBN_DBLCLK: DblClick(); break;
      }
      // All other command codes are consumed.
      return;
    case CN_DRAWITEM: return CNDrawItem(m);
    case CN_MEASUREITEM: return CNMeasureItem(m);
    case LB_GETTEXT:
      // A virtual list stores no text, so text requests sent to it are answered from OnData.
      if (IsVirtual()) return LBGetText(m);
      break;
    case LB_GETTEXTLEN:
      if (IsVirtual()) return LBGetTextLen(m);
      break;
  }
  TCustomListControl::Dispatch(m);
}

void TCustomListBox::LBGetText(TMessage& m) {
  const auto index = static_cast<int>(m.WParam);
  // A missing handler or an out-of-range index gives LB_ERR.
  if (!OnData || index < 0 || index >= count_) {
    m.Result = LB_ERR;
    return;
  }
  const AnsiString s = DoGetData(index);
  // The string and its terminator are copied, so LParam must point to at least LB_GETTEXTLEN + 1
  // bytes.
  std::memcpy(reinterpret_cast<char*>(m.LParam), s.c_str(), s.size() + 1);
  m.Result = static_cast<LRESULT>(s.size());
}

void TCustomListBox::LBGetTextLen(TMessage& m) {
  const auto index = static_cast<int>(m.WParam);
  if (!OnData || index < 0 || index >= count_) {
    m.Result = LB_ERR;
    return;
  }
  m.Result = static_cast<LRESULT>(DoGetData(index).size());
}

// With no handler, the result is empty text; the same holds for a null object and -1 from the two
// methods below.
AnsiString TCustomListBox::DoGetData(int index) {
  AnsiString data;
  if (OnData) OnData(this, index, data);
  return data;
}

TObject* TCustomListBox::DoGetDataObject(int index) {
  TObject* data = nullptr;
  if (OnDataObject) OnDataObject(this, index, data);
  return data;
}

int TCustomListBox::DoFindData(const AnsiString& data) {
  int index = -1;
  if (OnDataFind) OnDataFind(this, data, index);
  return index;
}

LPARAM TCustomListBox::GetItemData(int index) { return Send(Handle(), LB_GETITEMDATA, index); }

void TCustomListBox::SetItemData(int index, LPARAM data) { Send(Handle(), LB_SETITEMDATA, index, data); }

void TCustomListBox::DeleteString(int index) { Send(Handle(), LB_DELETESTRING, index); }

void TCustomListBox::ResetContent() {
  // A virtual list has no strings to reset; its count stays.
  if (IsVirtual()) return;
  Send(Handle(), LB_RESETCONTENT);
}

int TCustomListBox::GetCount() { return IsVirtual() ? count_ : items_->GetCount(); }

void TCustomListBox::SetCount(int v) {
  // Only virtual lists take a count.
  if (!IsVirtual()) throw EListError("Property Count can only be set in virtual mode");
  count_ = v;
  if (HandleAllocated()) Send(handle_, LB_SETCOUNT, static_cast<WPARAM>(v));
}

int TCustomListBox::GetItemIndex() {
  // A multi-select list reports its focused (caret) item rather than a single selection.
  return static_cast<int>(Send(Handle(), multiSelect_ ? LB_GETCARETINDEX : LB_GETCURSEL));
}

void TCustomListBox::SetItemIndex(int v) {
  if (GetItemIndex() == v) return;
  if (multiSelect_) Send(handle_, LB_SETCARETINDEX, static_cast<WPARAM>(v));
  else Send(handle_, LB_SETCURSEL, static_cast<WPARAM>(v));
}

int TCustomListBox::TopIndex() { return static_cast<int>(Send(Handle(), LB_GETTOPINDEX)); }

void TCustomListBox::SetTopIndex(int v) {
  // LB_SETTOPINDEX is sent only on a change.
  if (TopIndex() != v) Send(handle_, LB_SETTOPINDEX, static_cast<WPARAM>(v));
}

bool TCustomListBox::Selected(int index) {
  const LRESULT r = Send(Handle(), LB_GETSEL, static_cast<WPARAM>(index));
  // An out-of-range index raises a list error.
  if (r == LB_ERR) throw EListError(Format("List index out of bounds (%d)", {index}));
  return r != 0;
}

void TCustomListBox::SetSelected(int index, bool v) {
  if (multiSelect_) {
    // In multi-select each item is set on its own; a failure raises the bounds error.
    if (Send(Handle(), LB_SETSEL, v, index) == LB_ERR) throw EListError(Format("List index out of bounds (%d)", {index}));
  } else if (v) SetItemIndex(index);
  else if (GetItemIndex() == index) SetItemIndex(-1);
}

int TCustomListBox::SelCount() { return static_cast<int>(Send(Handle(), LB_GETSELCOUNT)); }

void TCustomListBox::SetStyle(TListBoxStyle v) {
  if (v == style_) return;
  style_ = v;
  RecreateWnd();
}

void TCustomListBox::SetMultiSelect(bool v) {
  if (v == multiSelect_) return;
  multiSelect_ = v;
  RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool v) {
  if (v == extendedSelect_) return;
  extendedSelect_ = v;
  RecreateWnd();
}

void TCustomListBox::SetSorted(bool v) {
  if (v == sorted_) return;
  sorted_ = v;
  RecreateWnd();
}

int TCustomListBox::ItemHeight() {
  // A standard list asks its window; owner-draw styles use the stored height.
  if (HandleAllocated() && style_ == lbStandard) return static_cast<int>(Send(handle_, LB_GETITEMHEIGHT));
  return itemHeight_;
}

void TCustomListBox::SetItemHeight(int v) {
  if (v <= 0 || v == itemHeight_) return;
  itemHeight_ = v;
  RecreateWnd();
}

void TCustomListBox::SetColumns(int v) {
  if (v == columns_) return;
  columns_ = v;
  RecreateWnd();
}

void TCustomListBox::SetIntegralHeight(bool v) {
  if (v == integralHeight_) return;
  integralHeight_ = v;
  RecreateWnd();
}

int TCustomListBox::ScrollWidth() {
  // The window's extent is used while it exists, otherwise the stored width.
  return HandleAllocated() ? static_cast<int>(Send(handle_, LB_GETHORIZONTALEXTENT)) : scrollWidth_;
}

void TCustomListBox::SetScrollWidth(int v) {
  scrollWidth_ = v;
  if (HandleAllocated()) Send(handle_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(v));
}

void TCustomListBox::SetTabWidth(int v) {
  // A negative width is treated as 0, which leaves LBS_USETABSTOPS off.
  if (v < 0) v = 0;
  if (v == tabWidth_) return;
  tabWidth_ = v;
  RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  RecreateWnd();
}

void TCustomListBox::AddItem(const AnsiString& item, TObject* object) { items_->AddObject(item, object); }

void TCustomListBox::Clear() { items_->Clear(); }

void TCustomListBox::ClearSelection() {
  // A single-selection list just clears its index.
  if (!multiSelect_) return SetItemIndex(-1);
  for (int i = 0; i < items_->GetCount(); ++i) SetSelected(i, false);
}

void TCustomListBox::CopySelection(TCustomListControl* destination) {
  if (multiSelect_) {
    for (int i = 0; i < items_->GetCount(); ++i)
      if (Selected(i)) destination->AddItem(items_->Get(i), items_->GetObject(i));
  } else if (const int i = GetItemIndex(); i != -1)
    destination->AddItem(items_->Get(i), items_->GetObject(i));
}

void TCustomListBox::DeleteSelected() {
  if (multiSelect_) {
    // The walk runs backwards, so a deletion never shifts indices still to be checked.
    for (int i = items_->GetCount() - 1; i >= 0; --i)
      if (Selected(i)) items_->Delete(i);
  } else if (const int i = GetItemIndex(); i != -1)
    items_->Delete(i);
}

void TCustomListBox::SelectAll() {
  // Index -1 applies LB_SETSEL to every item; single-selection lists are left unchanged.
  if (multiSelect_) Send(Handle(), LB_SETSEL, TRUE, -1);
}

void TCustomListBox::CNDrawItem(TMessage& m) {
  DrawOwnerDrawnItem(canvas_, *this, *reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam),
                     [this](int index, const TRect& rect, TOwnerDrawState state) { DrawItem(index, rect, state); });
  m.Result = TRUE;
}

void TCustomListBox::CNMeasureItem(TMessage& m) {
  auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  int height = itemHeight_;
  if (style_ == lbOwnerDrawVariable) MeasureItem(static_cast<int>(mis->itemID), height);
  mis->itemHeight = static_cast<UINT>(height);
  m.Result = TRUE;
}

void TCustomListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  if (OnDrawItem) return OnDrawItem(this, index, rect, state);
  canvas_->FillRect(rect);
  // An index at or past the count gets only the background.
  if (index >= GetCount()) return;
  rect.left += 2;
  const AnsiString text = IsVirtual() ? DoGetData(index) : items_->Get(index);
  HDC dc = canvas_->Handle();
  // The background is already filled, so the text is drawn without one, single-line, vertically
  // centred and without '&' handling.
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect,
            DrawTextBiDiModeFlags(DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX));
}

void TCustomListBox::MeasureItem(int index, int& height) {
  if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomListBox::KeyPress(char& key) {
  TCustomListControl::KeyPress(key);
  if (!autoComplete_ || key == 0) return;
  const DWORD now = GetTickCount();
  if (now - lastTime_ >= autoCompleteDelay_) filter_.clear();
  lastTime_ = now;
  // Backspace shortens the search and every other key extends it.
  if (key == VK_BACK) {
    if (!filter_.empty()) filter_.pop_back();
  } else filter_ += key;
  // A virtual list searches through OnDataFind; others find the first item starting with the
  // filter.
  const int found = IsVirtual() ? DoFindData(filter_)
                                : static_cast<int>(Send(Handle(), LB_FINDSTRING, static_cast<WPARAM>(-1),
                                                        reinterpret_cast<LPARAM>(filter_.c_str())));
  // found >= 0 also rules out LB_ERR.
  if (found != LB_ERR && found >= 0) {
    if (multiSelect_) {
      // In a multi-select list the match becomes the only selected item.
      ClearSelection();
      SetSelected(found, true);
    }
    SetItemIndex(found);
    Click();
  }
  // The list's own one-letter search would undo ours.
  if (key != VK_RETURN && key != VK_BACK && key != VK_ESCAPE) key = 0;
}

// ---- TButtonControl, TButton ----

BEGIN_PUBLISHED(TButtonControl)
  PUBLISH(WordWrap, &TButtonControl::wordWrap_, &TButtonControl::SetWordWrap)
END_PUBLISHED

void TButtonControl::Create(TComponent* owner) {
  TWinControl::Create(owner);
  SetTabStop(true);
}

void TButtonControl::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  // BS_MULTILINE is a creation style, so the window is rebuilt.
  RecreateWnd();
}

// Actions link to button controls through TButtonActionLink.
TClass TButtonControl::GetActionLinkClass() const { return TButtonActionLink::StaticClass(); }

void TButtonControl::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  if (wordWrap_) params.Style |= BS_MULTILINE;
}

BEGIN_PUBLISHED(TButton)
  PUBLISH_STORED(Caption, &TButton::Caption, &TButton::SetCaption, &TButton::IsCaptionStored)
  PUBLISH(Hint, &TButton::Hint, &TButton::SetHint)
  PUBLISH(Default, &TButton::default_, &TButton::SetDefault)
  PUBLISH(Cancel, &TButton::cancel_, &TButton::SetCancel)
  PUBLISH(ModalResult, &TButton::modalResult_, &TButton::SetModalResult)
END_PUBLISHED

void TButton::Create(TComponent* owner) {
  TButtonControl::Create(owner);
  SetBounds(0, 0, 75, 25);
  // The style set is replaced after the base Create.
  controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks};
}

void TButton::CreateParams(TCreateParams& params) {
  TButtonControl::CreateParams(params);
  CreateSubClass(params, "BUTTON");
  // active_ decides whether the window is created with the default push-button look.
  params.Style |= active_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::CreateWnd() {
  TButtonControl::CreateWnd();
  // active_ is reset to Default after creation; CreateParams has already used the earlier value.
  active_ = default_;
}

void TButton::SetButtonStyle(bool isDefault) {
  if (!HandleAllocated()) return;
  LONG style = isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  // The low four style bits hold the button type; BM_SETSTYLE is sent only when the type differs,
  // and lParam 1 redraws the button.
  if ((GetWindowLongA(handle_, GWL_STYLE) & 0xF) != style) SendMessageA(handle_, BM_SETSTYLE, style, 1);
}

void TButton::SetDefault(bool v) {
  default_ = v;
  if (HandleAllocated())
    if (TCustomForm* form = GetParentForm(this))
      form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TButton::Click() {
  // The form's modal result is set before the click handlers run.
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      // Clicks are ignored while clicksDisabled_ is set.
      if (HIWORD(m.WParam) == BN_CLICKED && !clicksDisabled_) Click();
      return;
    case CM_DIALOGKEY: {
      WPARAM key = m.WParam & 0xFFFF;
      // Enter fires the currently active button and Escape fires a Cancel button, only with no
      // shift keys held and only when the button can take focus.
      if (((key == VK_RETURN && active_) || (key == VK_ESCAPE && cancel_)) && KeyDataToShiftState(m.LParam).Empty() &&
          CanFocus()) {
        Click();
        m.Result = 1;
        return;
      }
      TButtonControl::Dispatch(m);
      return;
    }
    case CM_DIALOGCHAR:
      if (IsAccel(m.WParam, Caption()) && CanFocus()) {
        Click();
        m.Result = 1;
        return;
      }
      TButtonControl::Dispatch(m);
      return;
    case CM_FOCUSCHANGED: {
      auto* sender = reinterpret_cast<TWinControl*>(m.LParam);
      // When focus is on a button, that button alone looks default; otherwise Default buttons do.
      // For example, with focus on an edit, a Default button shows as default.
      active_ = Is<TButton>(sender) ? sender == this : default_;
      SetButtonStyle(active_);
      TButtonControl::Dispatch(m);
      return;
    }
    // The background is erased by the default handling.
    case WM_ERASEBKGND: DefaultHandler(m); return;
    default: TButtonControl::Dispatch(m);
  }
}

// ---- TCustomCheckBox ----

BEGIN_PUBLISHED(TCustomCheckBox)
  PUBLISH(Alignment, &TCustomCheckBox::alignment_, &TCustomCheckBox::SetAlignment)
  PUBLISH(AllowGrayed, &TCustomCheckBox::allowGrayed_, &TCustomCheckBox::SetAllowGrayed)
  PUBLISH(Checked, &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked)
  PUBLISH(State, &TCustomCheckBox::state_, &TCustomCheckBox::SetState)
END_PUBLISHED

BEGIN_PUBLISHED(TCheckBox)
  PUBLISH(Caption, &TCheckBox::Caption, &TCheckBox::SetCaption)
  PUBLISH(Hint, &TCheckBox::Hint, &TCheckBox::SetHint)
END_PUBLISHED

void TCustomCheckBox::Create(TComponent* owner) {
  TButtonControl::Create(owner);
  controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 97, 17);
}

void TCustomCheckBox::CreateParams(TCreateParams& params) {
  TButtonControl::CreateParams(params);
  CreateSubClass(params, "BUTTON");
  // BS_3STATE does not toggle on its own, so Toggle decides each new state.
  params.Style |= BS_3STATE;
  // taLeftJustify puts the text to the left of the box.
  if (alignment_ == taLeftJustify) params.Style |= BS_LEFTTEXT;
}

void TCustomCheckBox::CreateWnd() {
  TButtonControl::CreateWnd();
  // The stored state is applied to every new window.
  Send(handle_, BM_SETCHECK, state_);
}

void TCustomCheckBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      // Each click advances the state through Toggle.
      if (HIWORD(m.WParam) == BN_CLICKED) Toggle();
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(m.WParam, Caption()) && CanFocus()) {
        SetFocus();
        // The box toggles only if focus actually arrived.
        if (Focused()) Toggle();
        m.Result = 1;
        return;
      }
      break;
  }
  TButtonControl::Dispatch(m);
}

void TCustomCheckBox::Toggle() {
  switch (state_) {
    // The cycle is unchecked, grayed (only if allowed), checked, then back to unchecked.
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::Click() {
  Changed();
  TButtonControl::Click();
}

void TCustomCheckBox::SetState(TCheckBoxState v) {
  if (v == state_) return;
  state_ = v;
  if (HandleAllocated()) Send(handle_, BM_SETCHECK, v);
  // Every real state change, including one set by code, fires Click unless clicks are disabled.
  if (!clicksDisabled_) Click();
}

void TCustomCheckBox::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  RecreateWnd();
}

// ---- TCustomGroupBox ----

IMPLEMENT_CLASS(TCustomGroupBox)

BEGIN_PUBLISHED(TGroupBox)
  PUBLISH(Caption, &TGroupBox::Caption, &TGroupBox::SetCaption)
  PUBLISH(Hint, &TGroupBox::Hint, &TGroupBox::SetHint)
END_PUBLISHED

void TCustomGroupBox::Create(TComponent* owner) {
  TCustomControl::Create(owner);
  // The group box can hold child controls and takes its parent's background.
  controlStyle_ = TControlStyle{csAcceptsControls, csCaptureMouse,   csClickEvents,      csSetCaption,
                                csDoubleClicks,    csReplicatable, csParentBackground};
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // Resizing does not force a full repaint; WM_SIZE invalidates instead.
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomGroupBox::AdjustClientRect(RECT& r) {
  TCustomControl::AdjustClientRect(r);
  // The client area starts below the caption and is inset by 1 pixel, or 2 with Ctl3D. For
  // example, with text 13 high, top goes to 14, or 15 with Ctl3D.
  r.top += TextHeightOf(Font());
  InflateRect(&r, -1, -1);
  if (Ctl3D()) InflateRect(&r, -1, -1);
}

void TCustomGroupBox::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  canvas->RequiredState({csHandleValid, csFontValid});
  HDC dc = canvas->Handle();
  const AnsiString text = Caption();
  TThemeServices* themes = ThemeServices();
  if (themes->ThemesEnabled()) {
    RECT caption{0, 0, 0, 0};
    if (!text.empty()) {
      SIZE size{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
      // The themed caption starts 8 pixels in and is exactly as large as the text.
      caption = RECT{8, 0, 8 + size.cx, size.cy};
    }
    RECT outer = ClientRect();
    // The frame starts at half the caption height, so its top line runs through the middle of the
    // caption.
    outer.top = (caption.bottom - caption.top) / 2;
    const int saved = SaveDC(dc);
    // The caption's area is clipped out while the frame is drawn, then the saved state returns, so
    // the line never passes under the text.
    ExcludeClipRect(dc, caption.left, caption.top, caption.right, caption.bottom);
    const TThemedElementDetails details =
        themes->GetElementDetails(Enabled() ? TThemedButton::tbGroupBoxNormal : TThemedButton::tbGroupBoxDisabled);
    themes->DrawElement(dc, details, outer);
    RestoreDC(dc, saved);
    if (!text.empty()) themes->DrawText(dc, details, AnsiStringToWide(text), caption, DT_LEFT, 0);
    return;
  }
  const int h = canvas->TextHeight("0");
  // The classic frame's top sits at half the text height, less one pixel.
  RECT r{0, h / 2 - 1, Width(), Height()};
  // Ctl3D draws a highlight frame offset by one pixel, then the shadow frame at the true position,
  // giving an etched line.
  if (Ctl3D()) {
    ++r.left;
    ++r.top;
    canvas->Brush()->SetColor(clBtnHighlight);
    canvas->FrameRect(r);
    OffsetRect(&r, -1, -1);
    canvas->Brush()->SetColor(clBtnShadow);
  } else canvas->Brush()->SetColor(clWindowFrame);
  canvas->FrameRect(r);
  if (text.empty()) return;
  r = RECT{8, 0, 0, h};
  const UINT flags = DrawTextBiDiModeFlags(DT_SINGLELINE);
  // Only measures, setting r's width and height for the caption.
  DrawTextA(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
  canvas->Brush()->SetColor(Color());
  dc = canvas->Handle();
  // The opaque caption background covers the frame line behind the text.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, ColorToRGB(Color()));
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
}

void TCustomGroupBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGCHAR:
      if (IsAccel(m.WParam, Caption()) && CanFocus()) {
        // An accelerator in the caption moves focus to the first control inside the box.
        SelectFirst();
        m.Result = 1;
        return;
      }
      break;
    case CM_TEXTCHANGED:
      InvalidateWindow(this);
      // The children are laid out again on a text change.
      Realign();
      return;
    case CM_FONTCHANGED:
    case CM_CTL3DCHANGED:
      TCustomControl::Dispatch(m);
      // AdjustClientRect depends on the font and Ctl3D, so the children are laid out again.
      Realign();
      return;
    case WM_SIZE:
      TCustomControl::Dispatch(m);
      // With no full repaint on resize, the whole box is invalidated so the frame redraws at its
      // new size.
      InvalidateWindow(this);
      return;
  }
  TCustomControl::Dispatch(m);
}

// The eight published control classes are registered here.
void InitializeStdCtrls() {
  RegisterClasses({TLabel::StaticClass(), TEdit::StaticClass(), TMemo::StaticClass(), TComboBox::StaticClass(),
                   TListBox::StaticClass(), TButton::StaticClass(), TCheckBox::StaticClass(),
                   TGroupBox::StaticClass()});
}
