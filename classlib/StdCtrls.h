// Standard controls: labels, edits and memos, combo and list boxes,
// buttons, check boxes and group boxes. The windowed ones superclass the
// system control they wrap (the group box paints itself); the window
// class of each is its class name.
#pragma once

#include "Controls.h"

// The enumerators of each DECLARE_ENUM list below are given in a fixed order. That order is kept
// because other code may rely on it.
DECLARE_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
DECLARE_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
DECLARE_ENUM(TEllipsisPosition, epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis)
DECLARE_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
DECLARE_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)
DECLARE_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)
DECLARE_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
DECLARE_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw)

// The ODS_ bits of an owner-drawn item, bit for bit (odComboBoxEdit is
// ODS_COMBOBOXEDIT, 0x1000).
enum TOwnerDrawStateE : std::uint8_t {
  // Enumerator n stands for the ODS_ bit 1 << n. So odSelected (0) is ODS_SELECTED 0x0001, and
  // odFocused (4) is ODS_FOCUS 0x0010. An itemState of 0x0011 therefore corresponds to
  // {odSelected, odFocused}. Reordering or dropping any member shifts every later bit.
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odHotLight,
  odInactive,
  odNoAccel,
  odNoFocusRect,
  // The two reserved members fill bits 10 and 11 (0x0400 and 0x0800). Without them odComboBoxEdit
  // would be 10 rather than 12, and 1 << 10 is not ODS_COMBOBOXEDIT.
  odReserved1,
  odReserved2,
  // The highest value is 12, so the std::uint8_t underlying type holds every member.
  odComboBoxEdit,
};
using TOwnerDrawState = TSet<TOwnerDrawStateE>;
// Takes the itemState word of an owner-draw message. The bit-to-member mapping is the one laid out
// in TOwnerDrawStateE.
TOwnerDrawState OwnerDrawStateOf(UINT itemState);

using TDrawItemEvent = TEvent<TWinControl*, int, TRect, TOwnerDrawState>;
using TMeasureItemEvent = TEvent<TWinControl*, int, int&>;
// Virtual list boxes ask for an item's text, object and index.
using TLBGetDataEvent = TEvent<TWinControl*, int, AnsiString&>;
using TLBGetDataObjectEvent = TEvent<TWinControl*, int, TObject*&>;
using TLBFindDataEvent = TEvent<TWinControl*, const AnsiString&, int&>;

// True when Key is the accelerator character ("&x") of Caption.
bool IsAccel(WPARAM key, const AnsiString& caption);

// ---- labels ----

class TCustomLabel : public TGraphicControl {
  // The label has no window of its own. It derives from TGraphicControl, so it draws into its
  // parent through Paint.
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
  // Transparent has no field of its own. It reads as true whenever csOpaque is absent from
  // controlStyle_, so SetTransparent takes effect only through that style flag.
  bool Transparent() const { return !controlStyle_.Contains(csOpaque); }
  void SetTransparent(bool v);
  TEllipsisPosition EllipsisPosition() const { return ellipsis_; }
  void SetEllipsisPosition(TEllipsisPosition v);
  TWinControl* FocusControl() const { return focusControl_; }
  // focusControl_ is a raw pointer, and Notification is overridden next to it. A control freed
  // while still stored here would leave a dangling pointer.
  void SetFocusControl(TWinControl* c);
  void SetAutoSize(bool v) override;

  // Draws (or with DT_CALCRECT measures) the label's text.
  virtual void DoDrawText(RECT& rect, UINT flags);
  // The 8-bit text drawn; the Unicode label hides it with its wide one.
  AnsiString GetLabelText() { return Caption(); }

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
  // With this true, an ampersand in the caption marks an accelerator character, as IsAccel checks.
  bool showAccelChar_ = true;
  TEllipsisPosition ellipsis_ = epNone;
  TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
  DECLARE_CLASS(TLabel, TCustomLabel)
};

// ---- edits and memos ----

class TCustomEdit : public TWinControl {
  DECLARE_CLASS(TCustomEdit, TWinControl)
 public:
  void Create(TComponent* owner) override;
  void Dispatch(TMessage& m) override;

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  // maxLength_ starts at 0. Only SetMaxLength changes it.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int v);
  char PasswordChar() const { return passwordChar_; }
  // Acts on the window only while WindowHandle is set.
  void SetPasswordChar(char v);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase v);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v);
  // Modified is not const, unlike the other getters, so reading it may involve more than returning
  // modified_.
  bool Modified();
  void SetModified(bool v);

  // Selection in the window's character positions.
  int SelStart();
  void SetSelStart(int v);
  int SelLength();
  void SetSelLength(int v);
  AnsiString SelText();
  void SetSelText(const AnsiString& v);
  void SelectAll();
  void Clear();

  // Change is the virtual hook that goes with this event. Overriding Change and not calling on to
  // the base can stop OnChange from firing.
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  virtual void Change();

 private:
  TBorderStyle borderStyle_ = bsSingle;
  bool readOnly_ = false;
  int maxLength_ = 0;
  char passwordChar_ = 0;
  TEditCharCase charCase_ = ecNormal;
  bool hideSelection_ = true;
  bool modified_ = false;
  // creating_ is private state with no accessor. It is set and read only inside TCustomEdit's own
  // methods.
  bool creating_ = false;
};

class TEdit : public TCustomEdit {
  DECLARE_CLASS(TEdit, TCustomEdit)
};

class TCustomMemo;

// The lines of a memo, read and written through the window.
class TMemoStrings : public TStrings {
  DECLARE_CLASS(TMemoStrings, TStrings)
 public:
  // memo_ stays null until Create is called. Window() goes through memo_, so every other method
  // needs Create first.
  virtual void Create(TCustomMemo* memo);
  AnsiString Get(int index) const override;
  int GetCount() const override;
  AnsiString GetTextStr() const override;
  void SetTextStr(const AnsiString& text) override;
  void Put(int index, const AnsiString& s) override;
  void Insert(int index, const AnsiString& s) override;
  void Delete(int index) override;
  void Clear() override;
  void SetUpdateState(bool updating) override;

 private:
  // Gives the HWND the lines are read from and written to, found through memo_.
  HWND Window() const;
  TCustomMemo* memo_ = nullptr;
};

class TCustomMemo : public TCustomEdit {
  DECLARE_CLASS(TCustomMemo, TCustomEdit)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void Dispatch(TMessage& m) override;

  // Lines returns the same object for the memo's whole life. lines_ is null until Create sets it.
  TStrings* Lines() const { return lines_; }
  // Hands v to lines_->Assign rather than replacing the pointer, so lines_ stays the object Lines
  // returned. Calling this before Create dereferences null.
  void SetLines(TStrings* v) { lines_->Assign(v); }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool WantReturns() const { return wantReturns_; }
  // Only the flag is stored, with no window call. KeyPress is overridden on this class and can
  // read it on each key.
  void SetWantReturns(bool v) { wantReturns_ = v; }
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool v) { wantTabs_ = v; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);

 protected:
  void CreateParams(TCreateParams& params) override;
  // key is passed by reference, so an override can change the character, or replace it, before
  // later handling sees it.
  void KeyPress(char& key) override;

 private:
  TStrings* lines_ = nullptr;
  TScrollStyle scrollBars_ = ssNone;
  // Unlike the label's wordWrap_, a memo wraps by default.
  bool wordWrap_ = true;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  TAlignment alignment_ = taLeftJustify;
};

class TMemo : public TCustomMemo {
  DECLARE_CLASS(TMemo, TCustomMemo)
};

// ---- list controls ----

// Base of the controls that hold a list of items with objects.
class TCustomListControl : public TWinControl {
  DECLARE_CLASS(TCustomListControl, TWinControl)
 public:
  // Each concrete list control must supply index, count, add, clear, copy and delete. Only
  // ClearSelection and SelectAll have defaults.
  virtual int GetItemIndex() = 0;
  virtual void SetItemIndex(int v) = 0;
  // A non-virtual wrapper, so every call still reaches the subclass's GetItemIndex.
  int ItemIndex() { return GetItemIndex(); }
  virtual int GetCount() = 0;
  virtual void AddItem(const AnsiString& item, TObject* object) = 0;
  virtual void Clear() = 0;
  // Clears the selection by choosing index -1. TCustomListBox overrides this, because one index
  // cannot clear a multiple selection.
  virtual void ClearSelection() { SetItemIndex(-1); }
  // Adds the selected item(s) with their objects to Destination.
  virtual void CopySelection(TCustomListControl* destination) = 0;
  virtual void DeleteSelected() = 0;
  // Does nothing by default. Single-choice controls have nothing more to select.
  virtual void SelectAll() {}
};

class TCustomComboBox;

// The items of a combo box, kept by its window.
class TCustomComboBoxStrings : public TStrings {
  DECLARE_CLASS(TCustomComboBoxStrings, TStrings)
 public:
  // combo_ stays null until Create. Window() depends on it, so Create must come before any other
  // call.
  virtual void Create(TCustomComboBox* combo);
  AnsiString Get(int index) const override;
  int GetCount() const override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* obj) override;
  void SetUpdateState(bool updating) override;
  int Add(const AnsiString& s) override;
  void Insert(int index, const AnsiString& s) override;
  void Delete(int index) override;
  void Clear() override;
  // IndexOf is overridden here rather than inherited from TStrings.
  int IndexOf(const AnsiString& s) const override;

 private:
  HWND Window() const;
  TCustomComboBox* combo_ = nullptr;
};

class TCustomComboBox : public TCustomListControl {
  DECLARE_CLASS(TCustomComboBox, TCustomListControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void Dispatch(TMessage& m) override;
  void Loaded() override;

  TStrings* Items() const { return items_; }
  void SetItems(TStrings* v) { items_->Assign(v); }
  int GetItemIndex() override;
  // An index outside the items means no choice.
  void SetItemIndex(int v) override;
  // Counts through items_, so items_ must already be set by Create.
  int GetCount() override { return items_->GetCount(); }
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle v);
  bool DroppedDown();
  void SetDroppedDown(bool v);
  int DropDownCount() const { return dropDownCount_; }
  // Stores the value only, with no window call. AdjustDropDown is the private step that works with
  // the drop-down.
  void SetDropDownCount(int v) { dropDownCount_ = v; }
  int ItemHeight();
  void SetItemHeight(int v);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int v);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase v);
  bool AutoComplete() const { return autoComplete_; }
  void SetAutoComplete(bool v) { autoComplete_ = v; }
  Cardinal AutoCompleteDelay() const { return autoCompleteDelay_; }
  void SetAutoCompleteDelay(Cardinal v) { autoCompleteDelay_ = v; }
  bool AutoDropDown() const { return autoDropDown_; }
  void SetAutoDropDown(bool v) { autoDropDown_ = v; }
  bool AutoCloseUp() const { return autoCloseUp_; }
  void SetAutoCloseUp(bool v) { autoCloseUp_ = v; }
  // canvas_ is null until set. Use it only after Create.
  TCanvas* Canvas() const { return canvas_; }

  // The edit's selection (editable styles).
  int SelStart();
  void SetSelStart(int v);
  int SelLength();
  void SetSelLength(int v);
  AnsiString SelText();
  void SetSelText(const AnsiString& v);

  void AddItem(const AnsiString& item, TObject* object) override;
  void Clear() override;
  void CopySelection(TCustomListControl* destination) override;
  void DeleteSelected() override;
  void SelectAll() override;

  // Null until a sub-window handle is stored. IsEditable counts only csDropDown and csSimple as
  // having an edit, so the other styles give no edit to hold.
  HWND EditHandle() const { return FEditHandle; }
  HWND ListHandle() const { return FListHandle; }

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void KeyPress(char& key) override;
  // Messages of the edit and list sub-windows; ComboProc is the
  // sub-window's own procedure. Runs inside an exception guard.
  virtual void ComboWndProc(TMessage& m, HWND comboWnd, WNDPROC comboProc);
  virtual void CNCommand(TMessage& m);
  virtual void DrawItem(int index, TRect rect, TOwnerDrawState state);
  virtual void MeasureItem(int index, int& height);
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  // csDropDownList and both owner-draw styles count as not editable. For those, the SelStart
  // family and EditHandle are not for use.
  bool IsEditable() const { return style_ == csDropDown || style_ == csSimple; }

  HWND FEditHandle = nullptr;
  HWND FListHandle = nullptr;
  // These four procedures are protected, so a subclass that overrides ComboWndProc can reach them.
  // All start null.
  WNDPROC FDefEditProc = nullptr;
  WNDPROC FDefListProc = nullptr;
  WNDPROC FEditInstance = nullptr;
  WNDPROC FListInstance = nullptr;

 private:
  void EditWndProc(TMessage& m);
  void ListWndProc(TMessage& m);
  void CNDrawItem(TMessage& m);
  void CNMeasureItem(TMessage& m);
  void AdjustDropDown();
  bool SelectItem(const AnsiString& item);

  TStrings* items_ = nullptr;
  TStringList* saveItems_ = nullptr;  // the items while the window is made again
  // saveIndex_ is kept together with saveItems_, so the chosen item survives along with the list.
  int saveIndex_ = -1;
  // Holds an index given while loading. Loaded, which is overridden here, is the step that follows
  // loading.
  int itemIndex_ = -1;  // while loading
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8;
  int itemHeight_ = 16;
  int maxLength_ = 0;
  bool sorted_ = false;
  TEditCharCase charCase_ = ecNormal;
  bool autoComplete_ = true;
  // autoCompleteDelay_, filter_ and lastTime_ are kept across calls to the overridden KeyPress.
  Cardinal autoCompleteDelay_ = 500;
  bool autoDropDown_ = false;
  bool autoCloseUp_ = false;
  AnsiString filter_;
  DWORD lastTime_ = 0;
  TCanvas* canvas_ = nullptr;
};

class TComboBox : public TCustomComboBox {
  DECLARE_CLASS(TComboBox, TCustomComboBox)
};

class TCustomListBox;

// The items of a list box, kept by its window.
class TListBoxStrings : public TStrings {
  DECLARE_CLASS(TListBoxStrings, TStrings)
 public:
  // listBox_ is null until Create, and Window() reads it. Call Create before any other method.
  virtual void Create(TCustomListBox* listBox);
  AnsiString Get(int index) const override;
  int GetCount() const override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* obj) override;
  void SetUpdateState(bool updating) override;
  int Add(const AnsiString& s) override;
  void Insert(int index, const AnsiString& s) override;
  void Delete(int index) override;
  void Clear() override;
  int IndexOf(const AnsiString& s) const override;
  // While moving, the list box exposes Moving(). Its SetMoving is protected, and TListBoxStrings
  // can reach it through the friend declaration.
  void Move(int from, int to) override;

 private:
  HWND Window() const;
  TCustomListBox* listBox_ = nullptr;
};

class TCustomListBox : public TCustomListControl {
  DECLARE_CLASS(TCustomListBox, TCustomListControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void Dispatch(TMessage& m) override;

  TStrings* Items() const { return items_; }
  void SetItems(TStrings* v) { items_->Assign(v); }
  int GetItemIndex() override;
  void SetItemIndex(int v) override;
  // Virtual styles keep their count here; the others count their items.
  int GetCount() override;
  // count_ stores the count used by the virtual styles.
  void SetCount(int v);
  int TopIndex();
  void SetTopIndex(int v);
  bool Selected(int index);
  // Takes an item index and a flag. It sits next to SelCount and MultiSelect, for more than one
  // selected item.
  void SetSelected(int index, bool v);
  int SelCount();
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle v);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool v);
  bool ExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool v);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  int ItemHeight();
  void SetItemHeight(int v);
  int Columns() const { return columns_; }
  void SetColumns(int v);
  bool IntegralHeight() const { return integralHeight_; }
  void SetIntegralHeight(bool v);
  int ScrollWidth();
  void SetScrollWidth(int v);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  bool AutoComplete() const { return autoComplete_; }
  void SetAutoComplete(bool v) { autoComplete_ = v; }
  Cardinal AutoCompleteDelay() const { return autoCompleteDelay_; }
  void SetAutoCompleteDelay(Cardinal v) { autoCompleteDelay_ = v; }
  TCanvas* Canvas() const { return canvas_; }
  bool Moving() const { return moving_; }

  void AddItem(const AnsiString& item, TObject* object) override;
  void Clear() override;
  // Overridden because setting index -1 alone does not clear more than one selected item.
  void ClearSelection() override;
  void CopySelection(TCustomListControl* destination) override;
  void DeleteSelected() override;
  void SelectAll() override;

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  TLBGetDataEvent OnData;
  TLBGetDataObjectEvent OnDataObject;
  TLBFindDataEvent OnDataFind;

 protected:
  // The friend declaration lets TListBoxStrings call the protected members below, such as
  // DeleteString, ResetContent, the Internal item-data pair and SetMoving.
  friend class TListBoxStrings;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void KeyPress(char& key) override;
  virtual void DeleteString(int index);
  virtual void ResetContent();
  virtual void DrawItem(int index, TRect rect, TOwnerDrawState state);
  virtual void MeasureItem(int index, int& height);
  // Item data: the objects of the items.
  virtual LPARAM GetItemData(int index);
  virtual void SetItemData(int index, LPARAM data);
  // These are non-virtual wrappers, yet through the virtual GetItemData and SetItemData they still
  // reach any override.
  LPARAM InternalGetItemData(int index) { return GetItemData(index); }
  void InternalSetItemData(int index, LPARAM data) { SetItemData(index, data); }
  // The two virtual styles are lbVirtual and lbVirtualOwnerDraw. For both, GetCount uses count_.
  bool IsVirtual() const { return style_ == lbVirtual || style_ == lbVirtualOwnerDraw; }
  // Matches OnData, OnDataObject and OnDataFind in types. Each takes an index and gives text or an
  // object, or takes text and gives an index.
  AnsiString DoGetData(int index);
  TObject* DoGetDataObject(int index);
  int DoFindData(const AnsiString& data);
  void SetMoving(bool v) { moving_ = v; }

 private:
  void CNDrawItem(TMessage& m);
  void CNMeasureItem(TMessage& m);
  void LBGetText(TMessage& m);
  void LBGetTextLen(TMessage& m);

  TStrings* items_ = nullptr;
  TStringList* saveItems_ = nullptr;  // the items while the window is made again
  int saveTopIndex_ = -1;  // with the item index, while the window is made again
  int saveItemIndex_ = -1;
  int count_ = 0;  // virtual styles
  TListBoxStyle style_ = lbStandard;
  bool multiSelect_ = false;
  // Extended selection defaults to true, but multiSelect_ starts false.
  bool extendedSelect_ = true;
  bool sorted_ = false;
  int itemHeight_ = 16;
  int columns_ = 0;
  bool integralHeight_ = false;
  int scrollWidth_ = 0;
  int tabWidth_ = 0;
  TBorderStyle borderStyle_ = bsSingle;
  bool autoComplete_ = true;
  Cardinal autoCompleteDelay_ = 500;
  AnsiString filter_;
  DWORD lastTime_ = 0;
  bool moving_ = false;
  TCanvas* canvas_ = nullptr;
};

class TListBox : public TCustomListBox {
  DECLARE_CLASS(TListBox, TCustomListBox)
};

// ---- buttons ----

class TButtonControl : public TWinControl {
  DECLARE_CLASS(TButtonControl, TWinControl)
 public:
  void Create(TComponent* owner) override;
  // The defaults report unchecked and ignore SetChecked. TCustomCheckBox overrides both with
  // state_.
  virtual bool GetChecked() const { return false; }
  virtual void SetChecked(bool) {}
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);

 protected:
  void CreateParams(TCreateParams& params) override;
  TClass GetActionLinkClass() const override;
  // Protected, so TButton and TCustomCheckBox can read and set it.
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
  // active_ has only a getter here. The class's own methods are the only ones that change it.
  bool Active() const { return active_; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  // isDefault is passed in, not read from default_, so the style given can differ from the Default
  // property.
  virtual void SetButtonStyle(bool isDefault);

 private:
  bool default_ = false;
  bool cancel_ = false;
  bool active_ = false;
  // modalResult_ starts at 0. SetModalResult stores the value with no other work.
  int modalResult_ = 0;
};

class TCustomCheckBox : public TButtonControl {
  DECLARE_CLASS(TCustomCheckBox, TButtonControl)
 public:
  void Create(TComponent* owner) override;
  void Dispatch(TMessage& m) override;
  void Click() override;
  // Unchecked -> (grayed when allowed) -> checked -> unchecked.
  virtual void Toggle();

  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState v);
  bool GetChecked() const override { return state_ == cbChecked; }
  // Only cbChecked and cbUnchecked can be set this way. After SetChecked(false), a grayed box
  // becomes cbUnchecked.
  void SetChecked(bool v) override { SetState(v ? cbChecked : cbUnchecked); }
  // Reports false for both cbUnchecked and cbGrayed.
  bool Checked() const { return GetChecked(); }
  bool AllowGrayed() const { return allowGrayed_; }
  // Stores the flag only. Toggle is the method that takes the grayed step into account.
  void SetAllowGrayed(bool v) { allowGrayed_ = v; }
  // taRightJustify: the text right of the box.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;

 private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  // taRightJustify is the default.
  TAlignment alignment_ = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
  DECLARE_CLASS(TCheckBox, TCustomCheckBox)
};

// ---- group box ----

class TCustomGroupBox : public TCustomControl {
  DECLARE_CLASS(TCustomGroupBox, TCustomControl)
 public:
  void Create(TComponent* owner) override;
  void Dispatch(TMessage& m) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  // r is taken by reference, so the group box can shrink the client rectangle for its own frame
  // and caption.
  void AdjustClientRect(RECT& r) override;
  // The group box draws itself here through the TCustomControl base, rather than through a system
  // control.
  void Paint() override;
};

class TGroupBox : public TCustomGroupBox {
  DECLARE_CLASS(TGroupBox, TCustomGroupBox)
};

// A free function that takes no arguments.
void InitializeStdCtrls();
