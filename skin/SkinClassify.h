// The control classification: which control skinner every control of a
// skinned form and every child window of a skinned raw window gets, by
// the skin component's DisableTag, OnSkinControl, Skin3rd rows and a
// fixed chain of class tests gated by SkinControls; and the tool bars'
// custom-draw handlers.
#pragma once

#include "ComCtrls.h"
#include "SkinContainers.h"

class TSkinClassifier : public TSkinControlLayer {
 public:
  void ClassifyControls(TSkinForm& skinner, TWinControl* form) override;
  void ClassifyChildWindow(TSkinForm& skinner, HWND child) override;
  void ReplaceScrollSkinner(TSkinForm& skinner, HWND control) override;

  // Every component the owner owns that is a control, with the owner as parent.
  static void ClassifyOwnedComponents(TSkinForm& skinner, TWinControl* owner);
  static void ClassifyChildren(TSkinForm& skinner, TWinControl* control);
  static void ClassifyComponent(TSkinForm& skinner, TControl* control, TWinControl* parent);
  // True when a Skin3rd row decided for the class (upper-case name).
  static bool ClassifyBySkin3rd(TSkinForm& skinner, const AnsiString& className, TControl* control);
  static bool IsControlSkinned(const TSkinForm& skinner, const TControl* control);
};

// A tool bar's skinner: the face colour, and the handlers that draw its
// background and buttons from the skin.
class TSkinToolBarBox : public TSkinBox {
  DECLARE_CLASS(TSkinToolBarBox, TSkinBox)
 public:
  // The generated "Toolbar" gradient stretched over the bar (unless the
  // option xoToolbarBK is set).
  void DrawToolBarBackground(TToolBar* toolBar, const TRect& rect, bool& defaultDraw);
  // The "Buttons" frame of a button's state (unless xoToolbarButton is set).
  void DrawToolButton(TToolBar* toolBar, TToolButton* button, TCustomDrawState state, bool& defaultDraw);
};

// Installs the classification as the window skinner's control layer;
// the finalization takes it away.
void InitializeSkinControls();
void FinalizeSkinControls();
