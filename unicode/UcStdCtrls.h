// UTF-16 versions of the library's standard controls: edit, memo lines,
// combo box (with wide auto-completion and Unicode sub-windows), label,
// button, check box and group box. Each keeps the library's behaviour and
// changes only what the wide text needs: a Unicode window, wide
// Caption/Text and Hint, the wide stream properties, the wide action link
// and wide accelerators.
#pragma once

#include "StdCtrls.h"
#include "UcClasses.h"
#include "UcForms.h"

// ---- edit ----

// The selection of an edit control in positions of its wide text: the
// library's own on the Unicode platform (UTF-16 units already), else
// converted through its 8-bit text.
int GetWideSelStart(TCustomEdit* edit);
void SetWideSelStart(TCustomEdit* edit, int value);
int GetWideSelLength(TCustomEdit* edit);
void SetWideSelLength(TCustomEdit* edit, int value);

class TUcCustomEdit : public TCustomEdit {
  DECLARE_CLASS(TUcCustomEdit, TCustomEdit)
 public:
  void DefineProperties(TFiler& filer) override;
  WideString Text() { return GetControlWideText(this); }
  void SetText(const WideString& v) { SetControlWideText(this, v); }
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }

  // The selection in positions of the wide text.
  virtual int GetSelStart();
  virtual void SetSelStart(int value);
  virtual int GetSelLength();
  virtual void SetSelLength(int value);
  virtual WideString GetSelText();
  void SetSelText(const WideString& value);

  // A UTF-16 unit beside the library's 8-bit character, which holds its
  // 8-bit form (the character below 256, else "*").
  WideChar PasswordChar();
  void SetPasswordChar(WideChar value);

 protected:
  void CreateWindowHandle(const TCreateParams& params) override;
  void CreateWnd() override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsTextStored() const { return IsControlWideCaptionStored(const_cast<TUcCustomEdit*>(this)); }
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcCustomEdit*>(this)); }

 private:
  WideChar passwordChar_ = 0;
};

class TUcEdit : public TUcCustomEdit {
  DECLARE_CLASS(TUcEdit, TUcCustomEdit)
};

// ---- memo lines ----

// The wide Lines of a memo-like control (the rich edit's among them):
// through wide edit messages on a Unicode window, else through the
// control's 8-bit lines.
class TUcMemoStrings : public TUcStrings {
  DECLARE_CLASS(TUcMemoStrings, TUcStrings)
 public:
  virtual void Create(TWinControl* control, TStrings* lines);

  WideString Get(int index) const override;
  int GetCount() const override { return lines_->GetCount(); }
  void Put(int index, const WideString& s) override;
  void Insert(int index, const WideString& s) override;
  void Delete(int index) override { lines_->Delete(index); }
  void Clear() override { lines_->Clear(); }
  void SetUpdateState(bool updating) override { lines_->SetUpdateState(updating); }
  WideString GetTextStr() const override;
  void SetTextStr(const WideString& value) override;
  // Insert's last step, for a Unicode window: Text put in at the caret,
  // in rich-edit mode converted to the line-break style (a lone CR sent
  // as CR LF) and checked to have landed whole, else "RichEdit line
  // insertion error" (EOutOfResources).
  void InsertAtCaret(const WideString& text);

  // Rich edits check where an inserted line landed and may keep lone CRs.
  bool RichEditMode() const { return richEditMode_; }
  void SetRichEditMode(bool value) { richEditMode_ = value; }
  TLineBreakStyle LineBreakStyle() const { return lineBreakStyle_; }
  void SetLineBreakStyle(TLineBreakStyle value) { lineBreakStyle_ = value; }

 private:
  HWND UnicodeWindow() const;  // null when the window is not Unicode
  TWinControl* control_ = nullptr;
  TStrings* lines_ = nullptr;
  bool richEditMode_ = false;
  TLineBreakStyle lineBreakStyle_ = lbsCRLF;
};

// ---- combo box ----

// A combo box that searches its items itself ({63BEBEF4-B1A2-495A-B558-7487B66F6827}).
class IWideComboFindString {
 public:
  virtual ~IWideComboFindString() = default;
  // The first item from after StartPos (-1: from the first) that begins
  // with Value, or -1.
  virtual int FindString(const WideString& value, int startPos) = 0;
};

class TUcCustomComboBox;

// The wide Items of a combo box, kept by its window and never cached.
class TUcComboBoxStrings : public TUcStrings {
  DECLARE_CLASS(TUcComboBoxStrings, TUcStrings)
 public:
  virtual void Create(TCustomComboBox* combo);

  WideString Get(int index) const override;
  int GetCount() const override { return combo_->Items()->GetCount(); }
  TObject* GetObject(int index) const override { return combo_->Items()->GetObject(index); }
  void PutObject(int index, TObject* obj) override { combo_->Items()->PutObject(index, obj); }
  void Delete(int index) override { combo_->Items()->Delete(index); }
  void SetUpdateState(bool updating) override { combo_->Items()->SetUpdateState(updating); }
  int Add(const WideString& s) override;
  void Insert(int index, const WideString& s) override;
  void Clear() override;
  // Whole items, not case-sensitive.
  int IndexOf(const WideString& s) const override;

 private:
  HWND Window() const { return combo_->Handle(); }
  TCustomComboBox* combo_ = nullptr;
};

// Completes the text of an editable combo box from its items as the user
// types (csDropDown and csSimple only); the character is consumed when an
// item was found.
void UcCombo_AutoCompleteKeyPress(TUcCustomComboBox* combo, TMessage& message, bool keepTyped, bool uniqueOnly);
// Selects the item of a list-only combo box that begins with the
// characters typed within 1250 ms.
void UcCombo_IncrementalSearchKeyPress(TUcCustomComboBox* combo, TMessage& message);
// Selects the first item that begins with Text; false when none does.
bool UcCombo_FindAndSelectItem(TUcCustomComboBox* combo, const WideString& text, bool keepTyped, bool uniqueOnly);

class TUcCustomComboBox : public TCustomComboBox, public IWideCustomListControl {
  DECLARE_CLASS(TUcCustomComboBox, TCustomComboBox)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void DefineProperties(TFiler& filer) override;
  void Dispatch(TMessage& m) override;

  WideString Text() { return GetControlWideText(this); }
  void SetText(const WideString& v) { SetControlWideText(this, v); }
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }
  TUcStrings* Items() const { return items_; }

  virtual void HandleEditCharMessage(TMessage& m);
  virtual void SetItems(TUcStrings* value);
  using TCustomComboBox::AddItem;
  void AddItem(const WideString& item, TObject* object) override;
  void CopySelection(TCustomListControl* destination) override;

  // The selection in positions of the wide text; empty for the
  // list-only styles.
  int GetSelStart();
  void SetSelStart(int value);
  int GetSelLength();
  void SetSelLength(int value);
  WideString GetSelText();
  void SetSelText(const WideString& value);

 protected:
  friend void UcCombo_AutoCompleteKeyPress(TUcCustomComboBox*, TMessage&, bool, bool);
  friend void UcCombo_IncrementalSearchKeyPress(TUcCustomComboBox*, TMessage&);
  friend bool UcCombo_FindAndSelectItem(TUcCustomComboBox*, const WideString&, bool, bool);

  void CreateWindowHandle(const TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void CNCommand(TMessage& m) override;
  void ComboWndProc(TMessage& m, HWND comboWnd, WNDPROC comboProc) override;
  void KeyPress(char& key) override;
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  // The switches of the editable styles' completion.
  virtual bool AutoCompleteKeepTyped() { return true; }
  virtual bool AutoCompleteUniqueOnly() { return false; }
  bool IsTextStored() const { return IsControlWideCaptionStored(const_cast<TUcCustomComboBox*>(this)); }
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcCustomComboBox*>(this)); }

 private:
  TUcComboBoxStrings* items_ = nullptr;
  TUcStringList* savedItems_ = nullptr;  // while the window is made again
  int savedItemIndex_ = -1;
  WideString searchText_;
  DWORD lastSearchTime_ = 0;
};

class TUcComboBox : public TUcCustomComboBox {
  DECLARE_CLASS(TUcComboBox, TUcCustomComboBox)
};

// ---- label ----

class TUcCustomLabel : public TCustomLabel {
  DECLARE_CLASS(TUcCustomLabel, TCustomLabel)
 public:
  void DefineProperties(TFiler& filer) override;
  void Dispatch(TMessage& m) override;
  WideString Caption() { return GetControlWideText(this); }
  void SetCaption(const WideString& v) { SetControlWideText(this, v); }
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }

  void DoDrawText(RECT& rect, UINT flags) override;
  // The wide caption, as drawn.
  virtual WideString GetLabelText() { return Caption(); }

 protected:
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsCaptionStored() const { return IsControlWideCaptionStored(const_cast<TUcCustomLabel*>(this)); }
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcCustomLabel*>(this)); }
};

class TUcLabel : public TUcCustomLabel {
  DECLARE_CLASS(TUcLabel, TUcCustomLabel)
};

// ---- buttons, check box, group box ----

// The dialog character of a Uc button: a hotkey match of the wide caption
// clicks it, else the message goes on to the children.
void UcButtonDialogChar(TButton* button, TMessage& m);

class TUcButton : public TButton {
  DECLARE_CLASS(TUcButton, TButton)
 public:
  void DefineProperties(TFiler& filer) override;
  void Dispatch(TMessage& m) override;
  WideString Caption() { return GetControlWideText(this); }
  void SetCaption(const WideString& v) { SetControlWideText(this, v); }
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }

 protected:
  void CreateWindowHandle(const TCreateParams& params) override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsCaptionStored() const { return IsControlWideCaptionStored(const_cast<TUcButton*>(this)); }
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcButton*>(this)); }
};

class TUcCustomCheckBox : public TCustomCheckBox {
  DECLARE_CLASS(TUcCustomCheckBox, TCustomCheckBox)
 public:
  void DefineProperties(TFiler& filer) override;
  void Dispatch(TMessage& m) override;
  WideString Caption() { return GetControlWideText(this); }
  void SetCaption(const WideString& v) { SetControlWideText(this, v); }
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }

 protected:
  void CreateWindowHandle(const TCreateParams& params) override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsCaptionStored() const { return IsControlWideCaptionStored(const_cast<TUcCustomCheckBox*>(this)); }
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcCustomCheckBox*>(this)); }
};

class TUcCheckBox : public TUcCustomCheckBox {
  DECLARE_CLASS(TUcCheckBox, TUcCustomCheckBox)
};

class TUcCustomGroupBox : public TCustomGroupBox {
  DECLARE_CLASS(TUcCustomGroupBox, TCustomGroupBox)
 public:
  void DefineProperties(TFiler& filer) override;
  void Dispatch(TMessage& m) override;
  WideString Caption() { return GetControlWideText(this); }
  void SetCaption(const WideString& v) { SetControlWideText(this, v); }
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }

 protected:
  void CreateWindowHandle(const TCreateParams& params) override;
  void Paint() override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsCaptionStored() const { return IsControlWideCaptionStored(const_cast<TUcCustomGroupBox*>(this)); }
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcCustomGroupBox*>(this)); }
};

class TUcGroupBox : public TUcCustomGroupBox {
  DECLARE_CLASS(TUcGroupBox, TUcCustomGroupBox)
};

void InitializeUcStdCtrls();
