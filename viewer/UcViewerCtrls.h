// The Unicode list box, splitter and date-time picker of the history
// viewer. Each keeps the class library's behaviour and changes only what
// wide text needs: a Unicode window, wide items and Hint, the wide stream
// properties and the wide action link.
#pragma once

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "UcClasses.h"
#include "UcControls.h"

// A virtual list box asks for an item's wide text.
using TLBGetWideDataEvent = TEvent<TWinControl*, int, WideString&>;

class TUcCustomListBox;

// The wide Items of a list box, kept by its window and never cached: in
// a Unicode window through the wide messages, else through the library's
// 8-bit items, converted.
class TUcListBoxStrings : public TUcStrings {
  DECLARE_CLASS(TUcListBoxStrings, TUcStrings)
 public:
  virtual void Create(TUcCustomListBox* listBox);

  // "List index out of bounds (%d)" past the end.
  WideString Get(int index) const override;
  int GetCount() const override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* obj) override;
  void SetUpdateState(bool updating) override;
  // The item keeps its object and the selection stays where it was.
  void Put(int index, const WideString& s) override;
  // "Unable to insert a line" when the system refuses the item.
  int Add(const WideString& s) override;
  void Insert(int index, const WideString& s) override;
  void Delete(int index) override;
  void Clear() override;
  // Whole items, not case-sensitive; -1 when absent.
  int IndexOf(const WideString& s) const override;
  // Texts and objects change places; the selection goes with them.
  void Exchange(int a, int b) override;
  void Move(int from, int to) override;

 private:
  HWND Window() const;
  // The window is an 8-bit one (off the Unicode platform).
  bool EightBitWindow() const;
  TStrings* AnsiItems() const;
  TUcCustomListBox* listBox_ = nullptr;
};

class TUcCustomListBox : public TCustomListBox, public IWideCustomListControl {
  DECLARE_CLASS(TUcCustomListBox, TCustomListBox)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void DefineProperties(TFiler& filer) override;
  void Dispatch(TMessage& m) override;

  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }
  TUcStrings* Items() const { return items_; }
  void SetItems(TUcStrings* value) { items_->Assign(value); }

  using TCustomListBox::AddItem;
  void AddItem(const WideString& item, TObject* object) override;
  void CopySelection(TCustomListControl* destination) override;

  // The virtual styles' item texts; without it, the 8-bit event's.
  TLBGetWideDataEvent OnData;

 protected:
  friend class TUcListBoxStrings;
  void CreateWindowHandle(const TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcCustomListBox*>(this)); }

 private:
  // The text of a virtual item as the window gives it (UTF-16 in a
  // Unicode window, else 8-bit); false for an index outside the items or
  // without a data event.
  bool GetVirtualText(int index, WideString& text);
  bool UnicodeWindow() const;
  void LBGetText(TMessage& m);
  void LBGetTextLen(TMessage& m);

  TUcListBoxStrings* items_ = nullptr;
  TUcStringList* savedItems_ = nullptr;  // while the window is made again
  int savedTopIndex_ = 0;
  int savedItemIndex_ = -1;
};

class TUcListBox : public TUcCustomListBox {
  DECLARE_CLASS(TUcListBox, TUcCustomListBox)
};

class TUcSplitter : public TSplitter {
  DECLARE_CLASS(TUcSplitter, TSplitter)
 public:
  void DefineProperties(TFiler& filer) override;
  void Dispatch(TMessage& m) override;
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }

 protected:
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcSplitter*>(this)); }
};

class TUcDateTimePicker : public TDateTimePicker {
  DECLARE_CLASS(TUcDateTimePicker, TDateTimePicker)
 public:
  void DefineProperties(TFiler& filer) override;
  void Dispatch(TMessage& m) override;
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }

 protected:
  void CreateWindowHandle(const TCreateParams& params) override;
  void CreateWnd() override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcDateTimePicker*>(this)); }

 private:
  // The system does not report the first click on the check box as a
  // change; the picker reports it itself.
  void ReportFirstCheckBoxClick();
  bool firstClickSeen_ = false;
};

// Registers the three controls for form reading.
void InitializeUcViewerCtrls();
