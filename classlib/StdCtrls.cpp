#include "StdCtrls.h"

#include "ActnList.h"
#include "Forms.h"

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
  PUBLISH(Caption, &TCustomLabel::Caption, &TCustomLabel::SetCaption)
  PUBLISH(Hint, &TCustomLabel::Hint, &TCustomLabel::SetHint)
  PUBLISH(Alignment, &TCustomLabel::alignment_, &TCustomLabel::SetAlignment)
  PUBLISH(AutoSize, &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize)
  PUBLISH(Layout, &TCustomLabel::layout_, &TCustomLabel::SetLayout)
  PUBLISH(WordWrap, &TCustomLabel::wordWrap_, &TCustomLabel::SetWordWrap)
  PUBLISH(ShowAccelChar, &TCustomLabel::showAccelChar_, &TCustomLabel::SetShowAccelChar)
  PUBLISH(Transparent, &TCustomLabel::Transparent, &TCustomLabel::SetTransparent)
  PUBLISH(EllipsisPosition, &TCustomLabel::ellipsis_, &TCustomLabel::SetEllipsisPosition)
  PUBLISH(FocusControl, &TCustomLabel::focusControl_, &TCustomLabel::SetFocusControl)
END_PUBLISHED

IMPLEMENT_CLASS(TLabel)

void TCustomLabel::Create(TComponent* owner) {
  TGraphicControl::Create(owner);
  controlStyle_ = controlStyle_ + TControlStyle{csOpaque, csReplicatable};
  SetBounds(0, 0, 65, 17);
  TControl::SetAutoSize(true);
}

void TCustomLabel::SetAlignment(TAlignment v) {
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
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool v) {
  if (v == showAccelChar_) return;
  showAccelChar_ = v;
  Invalidate();
}

void TCustomLabel::SetTransparent(bool v) {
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
  if (c) c->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* c, TOperation op) {
  TGraphicControl::Notification(c, op);
  if (op == opRemove && c == focusControl_) focusControl_ = nullptr;
}

void TCustomLabel::SetAutoSize(bool v) {
  TControl::SetAutoSize(v);
  AdjustBounds();
}

AnsiString TCustomLabel::GetLabelText() { return Caption(); }

UINT TCustomLabel::TextFlags() const {
  static const UINT align[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  static const UINT ellipsis[] = {0, DT_PATH_ELLIPSIS, DT_END_ELLIPSIS, DT_WORD_ELLIPSIS};
  UINT f = DT_EXPANDTABS | align[alignment_] | (wordWrap_ ? DT_WORDBREAK : 0) | ellipsis[ellipsis_];
  if (!showAccelChar_) f |= DT_NOPREFIX;
  return f;
}

void TCustomLabel::DoDrawText(RECT& rect, UINT flags) {
  AnsiString text = GetLabelText();
  if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&"))) text += ' ';
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  flags = DrawTextBiDiModeFlags(flags);
  Canvas()->Font()->Assign(Font());
  Canvas()->RequiredState({csHandleValid, csFontValid});
  HDC dc = Canvas()->Handle();
  SetBkMode(dc, TRANSPARENT);
  if (!Enabled()) {
    OffsetRect(&rect, 1, 1);
    SetTextColor(dc, ColorToRGB(clBtnHighlight));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, flags);
    OffsetRect(&rect, -1, -1);
    SetTextColor(dc, ColorToRGB(clBtnShadow));
  } else SetTextColor(dc, ColorToRGB(Font()->Color()));
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, flags);
}

void TCustomLabel::Paint() {
  RECT r = ClientRect();
  if (!Transparent()) {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->FillRect(r);
  }
  UINT flags = TextFlags();
  if (layout_ != tlTop) {
    RECT calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    int offset = (r.bottom - r.top) - (calc.bottom - calc.top);
    r.top += layout_ == tlBottom ? offset : offset / 2;
  }
  DoDrawText(r, flags);
}

void TCustomLabel::AdjustBounds() {
  if (IsLoading() || !AutoSize()) return;
  RECT r = ClientRect();
  // Measuring needs a device context even without a parent window.
  HDC screen = GetDC(nullptr);
  bool borrowed = !Canvas()->HandleAllocated();
  if (borrowed) Canvas()->SetHandle(screen);
  DoDrawText(r, TextFlags() | DT_CALCRECT);
  if (borrowed) Canvas()->SetHandle(nullptr);
  ReleaseDC(nullptr, screen);
  int x = left_;
  if (alignment_ == taRightJustify) x += width_ - r.right;
  else if (alignment_ == taCenter) x += (width_ - r.right) / 2;
  SetBounds(x, top_, r.right, r.bottom);
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      Invalidate();
      AdjustBounds();
      return;
    case CM_DIALOGCHAR:
      if (focusControl_ && Enabled() && showAccelChar_ && IsAccel(m.WParam, GetLabelText()) && focusControl_->CanFocus()) {
        focusControl_->SetFocus();
        m.Result = 1;
      }
      return;
    default: TGraphicControl::Dispatch(m);
  }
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
  RecreateWnd();
}

TClass TButtonControl::GetActionLinkClass() const { return TButtonActionLink::StaticClass(); }

void TButtonControl::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  if (wordWrap_) params.Style |= BS_MULTILINE;
}

BEGIN_PUBLISHED(TButton)
  PUBLISH(Caption, &TButton::Caption, &TButton::SetCaption)
  PUBLISH(Hint, &TButton::Hint, &TButton::SetHint)
  PUBLISH(Default, &TButton::default_, &TButton::SetDefault)
  PUBLISH(Cancel, &TButton::cancel_, &TButton::SetCancel)
  PUBLISH(ModalResult, &TButton::modalResult_, &TButton::SetModalResult)
END_PUBLISHED

void TButton::Create(TComponent* owner) {
  TButtonControl::Create(owner);
  SetBounds(0, 0, 75, 25);
  controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks};
}

void TButton::CreateParams(TCreateParams& params) {
  TButtonControl::CreateParams(params);
  CreateSubClass(params, "BUTTON");
  params.Style |= active_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::CreateWnd() {
  TButtonControl::CreateWnd();
  active_ = default_;
}

void TButton::SetButtonStyle(bool isDefault) {
  if (!HandleAllocated()) return;
  LONG style = isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if ((GetWindowLongA(handle_, GWL_STYLE) & 0xF) != style) SendMessageA(handle_, BM_SETSTYLE, style, 1);
}

void TButton::SetDefault(bool v) {
  default_ = v;
  if (HandleAllocated())
    if (TCustomForm* form = GetParentForm(this))
      form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TButton::Click() {
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == BN_CLICKED && !clicksDisabled_) Click();
      return;
    case CM_DIALOGKEY: {
      WPARAM key = m.WParam & 0xFFFF;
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
      active_ = Is<TButton>(sender) ? sender == this : default_;
      SetButtonStyle(active_);
      TButtonControl::Dispatch(m);
      return;
    }
    case WM_ERASEBKGND: DefaultHandler(m); return;
    default: TButtonControl::Dispatch(m);
  }
}

void InitializeStdCtrls() {
  RegisterClasses({TLabel::StaticClass(), TButton::StaticClass()});
}
