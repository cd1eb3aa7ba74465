// Forms with Unicode windows and UTF-16 captions, and the Unicode
// application object with its wide title and the message hook that lets
// wide characters reach Unicode windows through the 8-bit message loop.
#pragma once

#include "UcActnList.h"
#include "UcControls.h"

class TUcForm : public TForm {
  DECLARE_CLASS(TUcForm, TForm)
 public:
  // Reads the descriptions of the class and its ancestors below TUcForm.
  void Create(TComponent* owner) override;
  WideString Caption() { return GetControlWideText(this); }
  void SetCaption(const WideString& v) { SetControlWideText(this, v); }
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }
  void DefineProperties(TFiler& filer) override;
  void CreateWindowHandle(const TCreateParams& params) override;
  void DestroyWindowHandle() override;
  void UpdateActions() override;
  void Dispatch(TMessage& m) override;
  // An MDI frame answers through the wide frame procedure.
  void DefaultHandler(TMessage& m) override;

 protected:
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  // The window is made (and trapped) before a dock manager hooks it.
  TDockManager* CreateDockManager() override;

 private:
  // The wide hint of the main-menu item under the mouse.
  void WMMenuSelect(TMessage& m);
  // An MDI child made by the main form's MDI client as a Unicode window.
  void CreateMDIChildHandle(const TCreateParams& params);
  bool IsCaptionStored() const { return IsControlWideCaptionStored(const_cast<TUcForm*>(this)); }
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcForm*>(this)); }
};

// A control of no extent on a main form that is not a TUcForm: its
// action keeps the application hint in step in idle time.
class TUcAppIdleEventControl : public TControl {
  DECLARE_CLASS(TUcAppIdleEventControl, TControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;

 private:
  void Sync(TObject*);
};

class TUcApplication : public TComponent {
  DECLARE_CLASS(TUcApplication, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  WideString Title();
  void SetTitle(const WideString& value);
  WideString Hint();
  void SetHint(const WideString& value);
  WideString ExeName() const { return WideParamStr(0); }
  // Takes over the long wide hint of the control under the mouse when
  // the 8-bit hint is its 8-bit form.
  void SyncHint();

 private:
  friend class TUcAppIdleEventControl;
  friend bool ProcessMessageHook(MSG& msg);
  void MainWindowHook(TMessage& m, bool& handled);
  WideString pendingTitle_;
  WideString hint_;
  TUcAppIdleEventControl* idleEventControl_ = nullptr;
  bool mainFormSeen_ = false;
};

extern TUcApplication* UnicodeApplication;

// The character of a key message is the caption's hotkey (ignoring case).
bool IsWideCharAccel(Word charCode, const WideString& caption);

void InitializeUcForms();
void FinalizeUcForms();
