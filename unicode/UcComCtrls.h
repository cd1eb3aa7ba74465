// UTF-16 versions of the library's common controls: the tool bar and its
// buttons, the rich edit with its wide lines, and the page control with
// its sheets. Each keeps the library's behaviour and changes only what
// the wide text needs: a Unicode window that notifies in UTF-16, wide
// captions and hints, the wide stream properties and action link.
#pragma once

#include "ComCtrls.h"
#include "UcMenus.h"
#include "UcStdCtrls.h"

// Makes the control's Unicode window over the common control of the class
// (which must be named) and has it send its notifications in UTF-16.
void CreateUnicodeHandle_ComCtl(TWinControl* control, const TCreateParams& params, const WideString& className);

// ---- tool bar ----

class TUcToolButton : public TToolButton {
  DECLARE_CLASS(TUcToolButton, TToolButton)
 public:
  void DefineProperties(TFiler& filer) override;
  void Dispatch(TMessage& m) override;
  WideString Caption() { return GetControlWideText(this); }
  // Writes the button into its tool bar again with the new caption.
  void SetCaption(const WideString& v);
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }
  // A TUcMenuItem gives its wide caption and hint as well.
  void SetMenuItem(TMenuItem* v) override;

 protected:
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsCaptionStored() const { return IsControlWideCaptionStored(const_cast<TUcToolButton*>(this)); }
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcToolButton*>(this)); }
};

// The library's 8-bit button texts are replaced by the buttons' wide
// captions: TB_ADDSTRINGA is held back, and the button record that
// follows is sent with the wide caption's string as TB_INSERTBUTTONW or
// message 0x440. The tool bar's own text is kept beside its window.
class TUcToolBar : public TToolBar {
  DECLARE_CLASS(TUcToolBar, TToolBar)
 public:
  void DefineProperties(TFiler& filer) override;
  void WndProc(TMessage& m) override;
  WideString Caption() { return GetControlWideText(this); }
  void SetCaption(const WideString& v) { SetControlWideText(this, v); }
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }
  // The buttons made for the menu's items are TUcToolButtons.
  void SetMenu(TMainMenu* v) override;

 protected:
  void CreateWindowHandle(const TCreateParams& params) override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsCaptionStored() const { return IsControlWideCaptionStored(const_cast<TUcToolBar*>(this)); }
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcToolBar*>(this)); }

 private:
  // The button record that follows a held-back caption.
  void SendButtonRecord(TMessage& m);
  // Adds the wide caption of button Index to the window's strings.
  INT_PTR AddWideCaption(WPARAM index);

  bool captionPending_ = false;
  WideString text_;  // the text, kept beside the window
};

// ---- rich edit ----

class TUcCustomRichEdit;

// The wide lines of a rich edit. Files and streams hold rich text through
// the library's 8-bit lines (under the 8-bit form of a file name), or with
// PlainText the wide list's UTF-16 text files.
class TUcRichEditStrings : public TUcMemoStrings {
  DECLARE_CLASS(TUcRichEditStrings, TUcMemoStrings)
 public:
  virtual void Create(TUcCustomRichEdit* richEdit);
  // Without change notifications.
  void SetTextStr(const WideString& value) override;
  // Without selection-change events.
  void AddStrings(const TStringsT<WideString>& strings) override;
  void LoadFromFile(const WideString& fileName) override;
  void SaveToFile(const WideString& fileName) const override;
  void LoadFromStreamWithBOM(TStream& stream, bool withBOM) override;
  void SaveToStreamWithBOM(TStream& stream, bool withBOM) const override;

 private:
  TRichEditStrings* AnsiLines() const;
  TUcCustomRichEdit* richEdit_ = nullptr;
};

// A rich edit on the 2.0 library keeps each line break as one CR; its wide
// Text and SelText show CR LF, and its selection counts in the wide text.
class TUcCustomRichEdit : public TCustomRichEdit {
  DECLARE_CLASS(TUcCustomRichEdit, TCustomRichEdit)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void DefineProperties(TFiler& filer) override;
  void Dispatch(TMessage& m) override;

  TUcStrings* Lines() const;
  void SetLines(TUcStrings* v);
  WideString Text();
  // Rich text ("{\rtf...") shows formatted; any other text literally.
  void SetText(const WideString& v);
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }

  // The selection in positions of the wide text.
  virtual int GetSelStart();
  virtual void SetSelStart(int value);
  virtual int GetSelLength();
  virtual void SetSelLength(int value);
  WideString SelText();
  AnsiString GetSelText() override;
  void Print(const AnsiString& caption) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWindowHandle(const TCreateParams& params) override;
  void CreateWnd() override;
  // Enter does nothing without WantReturns, unless with Ctrl alone.
  void KeyDown(Word& key, TShiftState shift) override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcCustomRichEdit*>(this)); }

 private:
  bool KeepsLoneCRs() const;
  int TextPosition(int controlPosition);
  int ControlPosition(int textPosition);

  TUcRichEditStrings* lines_ = nullptr;
  int printLength_ = -1;  // the text length reported while printing
};

class TUcRichEdit : public TUcCustomRichEdit {
  DECLARE_CLASS(TUcRichEdit, TUcCustomRichEdit)
};

// Keeps a rich edit's change notices off while it lives, then gives the
// edit back the event mask it had.
class TChangeNoticesOff {
 public:
  explicit TChangeNoticesOff(HWND edit);
  ~TChangeNoticesOff();
  TChangeNoticesOff(const TChangeNoticesOff&) = delete;
  TChangeNoticesOff& operator=(const TChangeNoticesOff&) = delete;

 private:
  HWND edit_;
  LPARAM mask_;
};

// ---- page control ----

class TUcTabSheet : public TTabSheet {
  DECLARE_CLASS(TUcTabSheet, TTabSheet)
 public:
  void DefineProperties(TFiler& filer) override;
  void Dispatch(TMessage& m) override;
  WideString Caption() { return GetControlWideText(this); }
  // The tab shows the new caption also while the sheet has no window.
  void SetCaption(const WideString& v);
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }

 protected:
  void CreateWindowHandle(const TCreateParams& params) override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsCaptionStored() const { return IsControlWideCaptionStored(const_cast<TUcTabSheet*>(this)); }
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcTabSheet*>(this)); }

 private:
  bool settingText_ = false;
};

// The library's 8-bit tab texts are replaced by the sheets' wide captions
// (TCM_SETITEMW); hotkeys are those of the wide captions. A control docked
// in gets a TUcTabSheet whose caption follows the control's wide text.
class TUcPageControl : public TPageControl {
  DECLARE_CLASS(TUcPageControl, TPageControl)
 public:
  void DefineProperties(TFiler& filer) override;
  void WndProc(TMessage& m) override;
  void Dispatch(TMessage& m) override;
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }

 protected:
  void CreateWindowHandle(const TCreateParams& params) override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcPageControl*>(this)); }
  TTabSheet* MakeDockSheet(TControl* client) override;

 private:
  void SetItem(TMessage& m);
  void CMDialogChar(TMessage& m);
  // A docked control's new text becomes its sheet's caption (first line).
  void CMDockNotification(TMessage& m);
};

void InitializeUcComCtrls();
void FinalizeUcComCtrls();
