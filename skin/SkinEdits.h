// Skinners of edit-like controls: the text area stays the control's;
// the skin draws only the frame and the button. Edits get a flat border
// (and a skinned up-down inside a spin edit), combo boxes their border
// and drop-down button from "ComboButton" and skinned list scroll bars,
// date pickers a skinned arrow button laid into them.
//
// Creation (the classification):
//   New<TSkinEdit>(edit)->AttachToControl(windowSkinner, skinData, false, canvas);
//   New<TSkinEdit>(windowSkinner)->AttachToHandle(window, skinData, windowSkinner, canvas);
//   New<TSkinComBox>(combo)->AttachToControl(...);  or ->AttachToHandle(...) for a raw combo box
//   New<TSkinDateTime>(picker)->AttachToControl(...);
#pragma once

#include "SkinControl.h"

class TSkinUpDown;
class TSkinScrollbarH;
class TComboxScrollBar;

// Base of the edit-like skinners: subsidiary skinners it made are
// forgotten when they go.
class TSkinEditBase : public TSkinControl {
  DECLARE_CLASS(TSkinEditBase, TSkinControl)
 protected:
  void Notification(TComponent* component, TOperation operation) override;
  // Frames the rectangle with ButtonShadow and rings inside it white,
  // unless the window has no border.
  void PaintFlatBorder(HDC dc, const TRect& rect, int whiteRings) const;

  TSkinUpDown* upDown_ = nullptr;
  TSkinScrollbarH* listBars_ = nullptr;
  TComboxScrollBar* dropListBar_ = nullptr;
};

class TSkinEdit : public TSkinEditBase {
  DECLARE_CLASS(TSkinEdit, TSkinEditBase)
 public:
  void AfterMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
  // Gives the first up-down child window an embedded up-down skinner.
  void FindUpDown();
  // The flat frame for WM_PRINTCLIENT, on the DC or (0) the window DC.
  void PaintPrintFrame(HDC dc);

  TSkinUpDown* UpDown() const { return upDown_; }
};

class TSkinComBox : public TSkinEditBase {
  DECLARE_CLASS(TSkinComBox, TSkinEditBase)
 public:
  void Destroy() override;
  void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) override;
  void AttachToHandle(HWND window, TSkinData* skinData, TSkinForm* windowSkinner, TCanvas* canvas) override;
  void AfterMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
  void Detach() override;

  // Style 1 of "ComboButton": a flat border and the button picture.
  void PaintFlat(HDC dc, const TRect& rect);

  // The button's area for the mouse (client coordinates).
  const TRect& ButtonRect() const { return buttonRect_; }
  bool DroppedDown() const { return droppedDown_; }
  HWND ListWindow() const { return listWindow_; }
  HWND EditChild() const { return editChild_; }
  TSkinScrollbarH* ListBars() const { return listBars_; }
  TComboxScrollBar* DropListBar() const { return dropListBar_; }

 private:
  bool ReadComboInfo();
  void SubclassEditChild();
  void RestoreEditChild();
  void EditChildProc(TMessage& m);
  bool ButtonOnLeft() const { return (exStyle_ & WS_EX_LEFTSCROLLBAR) != 0; }
  // 1 normal, 2 pressed, 3 disabled, 4 hot or focused.
  int ButtonState(bool disabledFirst) const;

  DWORD style_ = 0;
  DWORD exStyle_ = 0;
  HWND listWindow_ = nullptr;
  HWND editChild_ = nullptr;
  TWindowSubclass editSubclass_;
  bool droppedDown_ = false;
  COMBOBOXINFO info_{};
  TRect buttonRect_{};
};

class TSkinDateTime;

// The skinned drop-down arrow laid into a date picker; a click opens the
// picker's calendar.
class TArrowButton : public TCustomControl {
  DECLARE_CLASS(TArrowButton, TCustomControl)
 public:
  void Create(TComponent* owner) override;
  void Dispatch(TMessage& m) override;
  void PlaceIn(TSkinDateTime* skinner, TWinControl* picker);
  // Left edge for a picker of the given width.
  void Realign(int pickerWidth);

  int ArrowSize() const { return size_; }
  bool Hot() const { return (state_ & 1) != 0; }

 protected:
  void Paint() override;

 private:
  void ButtonDown(TMessage& m);
  void ButtonUp(TMessage& m);
  // Repaints the button (the library's Invalidate is for graphic controls).
  void Refresh();

  int size_ = 0;
  TWinControl* picker_ = nullptr;
  TSkinDateTime* skinner_ = nullptr;
  HWND pickerWindow_ = nullptr;
  Byte state_ = 0;
};

class TSkinDateTime : public TSkinEditBase {
  DECLARE_CLASS(TSkinDateTime, TSkinEditBase)
 public:
  void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) override;
  void PaintSkin(HDC dc, const TRect& rect) override;

  TArrowButton* Arrow() const { return arrow_; }

 private:
  TArrowButton* arrow_ = nullptr;  // owned through the component tree
};
