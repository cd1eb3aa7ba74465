// The skinner of one popup-menu window ("#32768"): it subclasses the
// window and paints its frame and background from the skin's menu
// background; the menu items are owner-drawn over that background.
#pragma once

#include "ClassesWin.h"
#include "Graphics.h"
#include "SkinData.h"

class TSkinPopMenu : public TObject {
  DECLARE_CLASS(TSkinPopMenu, TObject)
 public:
  void Create();
  void Destroy() override;

  // Subclasses the window (with the 8-bit procedure setter).
  void Attach(HWND window, TSkinData* skinData, HMENU menu);
  // Gives the window its own procedure back; when another procedure has
  // been put in front since, ours stays in the chain, passing messages on.
  void Detach();
  bool Attached() const { return subclass_.Active(); }

  HWND Window() const { return window_; }
  TSkinData* SkinDataOf() const { return skinData_; }
  HMENU Menu() const { return menu_; }
  void SetMenu(HMENU menu) { menu_ = menu; }
  // The window-sized background the item painter copies from.
  TBitmap* Background() const { return background_.get(); }
  bool MenuBarMark = false;

 private:
  void PopupWindowProc(TMessage& m);
  LRESULT CallDefault(const TMessage& m);
  bool CanPaint() const;
  void BuildBackground();
  void EraseBackground(TMessage& m);
  void PaintFrame(TMessage& m);
  void PrintWindow(TMessage& m);

  TWindowSubclass subclass_;
  HWND window_ = nullptr;
  TSkinData* skinData_ = nullptr;
  HMENU menu_ = nullptr;
  TOwn<TBitmap> background_;
};
