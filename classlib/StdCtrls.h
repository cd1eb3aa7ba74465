// Standard controls: labels and buttons.
#pragma once

#include "Controls.h"

DECLARE_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
DECLARE_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
DECLARE_ENUM(TEllipsisPosition, epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis)

// True when Key is the accelerator character ("&x") of Caption.
bool IsAccel(WPARAM key, const AnsiString& caption);

// ---- labels ----

class TCustomLabel : public TGraphicControl {
  DECLARE_CLASS(TCustomLabel, TGraphicControl)
 public:
  void Create(TComponent* owner) override;
  void Dispatch(TMessage& m) override;

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool v);
  bool Transparent() const { return !controlStyle_.Contains(csOpaque); }
  void SetTransparent(bool v);
  TEllipsisPosition EllipsisPosition() const { return ellipsis_; }
  void SetEllipsisPosition(TEllipsisPosition v);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* c);
  void SetAutoSize(bool v) override;

  // Draws (or with DT_CALCRECT measures) the label's text.
  virtual void DoDrawText(RECT& rect, UINT flags);
  virtual AnsiString GetLabelText();

 protected:
  void Paint() override;
  void AdjustBounds();
  void Loaded() override;
  void Notification(TComponent* c, TOperation op) override;
  UINT TextFlags() const;

 private:
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
  TEllipsisPosition ellipsis_ = epNone;
  TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
  DECLARE_CLASS(TLabel, TCustomLabel)
};

// ---- buttons ----

class TButtonControl : public TWinControl {
  DECLARE_CLASS(TButtonControl, TWinControl)
 public:
  void Create(TComponent* owner) override;
  virtual bool GetChecked() const { return false; }
  virtual void SetChecked(bool) {}
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);

 protected:
  void CreateParams(TCreateParams& params) override;
  TClass GetActionLinkClass() const override;
  bool clicksDisabled_ = false;

 private:
  bool wordWrap_ = false;
};

class TButton : public TButtonControl {
  DECLARE_CLASS(TButton, TButtonControl)
 public:
  void Create(TComponent* owner) override;
  void Click() override;
  void Dispatch(TMessage& m) override;
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v) { cancel_ = v; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int v) { modalResult_ = v; }
  bool Active() const { return active_; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void SetButtonStyle(bool isDefault);

 private:
  bool default_ = false;
  bool cancel_ = false;
  bool active_ = false;
  int modalResult_ = 0;
};

void InitializeStdCtrls();
