// Actions with UTF-16 captions and hints, and the links that carry them
// to their client controls.
#pragma once

#include "ActnList.h"
#include "UcControls.h"

// An action that keeps its caption and hint in a companion component.
class IWideAction {
 public:
  virtual ~IWideAction() = default;
};

// The companion of a wide action, owned by it.
class TCustomActionHelper : public TComponent {
  DECLARE_CLASS(TCustomActionHelper, TComponent)
 public:
  TCustomAction* Action = nullptr;
  WideString Caption;
  bool CaptionChanging = false;
  WideString PreviousCaption;
  AnsiString PendingAnsiCaption;
  WideString Hint;
  bool HintChanging = false;
  WideString PreviousHint;
  AnsiString PendingAnsiHint;
};

TCustomActionHelper* GetActionCompanion(TCustomAction* action);
WideString GetActionWideCaption(TCustomAction* action);
void SetActionWideCaption(TCustomAction* action, const WideString& value);
WideString GetActionWideHint(TCustomAction* action);
void SetActionWideHint(TCustomAction* action, const WideString& value);
// Wide caption and hint of a source action or control, in their 8-bit form.
void CopyWideActionTexts(TCustomAction* action, TPersistent* source);
// The text a link gives its client for the 8-bit caption or hint the
// library hands it: while a wide change is under way the new wide text,
// except for the empty text that first announces a change keeping the
// same 8-bit form (the client is emptied with it, so that it is still
// seen as linked when the new text follows).
WideString ActionLinkCaption(TCustomAction* action, const AnsiString& value);
WideString ActionLinkHint(TCustomAction* action, const AnsiString& value);

class TUcAction : public TAction, public IWideAction {
  DECLARE_CLASS(TUcAction, TAction)
 public:
  WideString WideCaption() { return GetActionWideCaption(this); }
  void SetWideCaption(const WideString& v) { SetActionWideCaption(this, v); }
  WideString WideHint() { return GetActionWideHint(this); }
  void SetWideHint(const WideString& v) { SetActionWideHint(this, v); }
  void Assign(TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;
};

class TUcHintAction : public THintAction, public IWideAction {
  DECLARE_CLASS(TUcHintAction, THintAction)
 public:
  WideString WideHint() { return GetActionWideHint(this); }
  void SetWideHint(const WideString& v) { SetActionWideHint(this, v); }
  void Assign(TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;
};

// ---- links ----

// The wide rules shared by every link class.
namespace UcActionLinks {
bool IsCaptionLinked(TActionLink* link, TControl* client, bool inherited);
bool IsHintLinked(TActionLink* link, TControl* client, bool inherited);
void SetCaption(TActionLink* link, TControl* client, bool linked, const AnsiString& value);
void SetHint(TActionLink* link, TControl* client, bool linked, const AnsiString& value);
}  // namespace UcActionLinks

#define DECLARE_UC_ACTION_LINK(Name, Base)                                                           \
  class Name : public Base {                                                                         \
    DECLARE_CLASS(Name, Base)                                                                        \
   public:                                                                                           \
    bool IsCaptionLinked() override { return UcActionLinks::IsCaptionLinked(this, client_, Base::IsCaptionLinked()); } \
    bool IsHintLinked() override { return UcActionLinks::IsHintLinked(this, client_, Base::IsHintLinked()); }          \
    void SetCaption(const AnsiString& v) override { UcActionLinks::SetCaption(this, client_, IsCaptionLinked(), v); }  \
    void SetHint(const AnsiString& v) override { UcActionLinks::SetHint(this, client_, IsHintLinked(), v); }           \
  };

DECLARE_UC_ACTION_LINK(TUcControlActionLink, TControlActionLink)
DECLARE_UC_ACTION_LINK(TUcWinControlActionLink, TWinControlActionLink)
DECLARE_UC_ACTION_LINK(TUcButtonActionLink, TButtonActionLink)
DECLARE_UC_ACTION_LINK(TUcToolButtonActionLink, TToolButtonActionLink)
DECLARE_UC_ACTION_LINK(TUcListViewActionLink, TListViewActionLink)
DECLARE_UC_ACTION_LINK(TUcComboBoxExActionLink, TComboBoxExActionLink)

// Glyph buttons take their image index from the action only as a link test.
#define DECLARE_UC_GLYPH_ACTION_LINK(Name, Base)                                \
  class Name : public Base {                                                    \
    DECLARE_CLASS(Name, Base)                                                   \
   public:                                                                      \
    bool IsCaptionLinked() override { return UcActionLinks::IsCaptionLinked(this, client_, Base::IsCaptionLinked()); } \
    bool IsHintLinked() override { return UcActionLinks::IsHintLinked(this, client_, Base::IsHintLinked()); }          \
    void SetCaption(const AnsiString& v) override { UcActionLinks::SetCaption(this, client_, IsCaptionLinked(), v); }  \
    void SetHint(const AnsiString& v) override { UcActionLinks::SetHint(this, client_, IsHintLinked(), v); }           \
    bool IsImageIndexLinked() override { return Is<TCustomAction>(action_); }  \
    void SetImageIndex(int) override {}                                         \
  };

DECLARE_UC_GLYPH_ACTION_LINK(TUcSpeedButtonActionLink, TSpeedButtonActionLink)
DECLARE_UC_GLYPH_ACTION_LINK(TUcBitBtnActionLink, TBitBtnActionLink)

// The Unicode link class for a control, given the class the library
// would have used (which must be its parent).
TClass GetWideActionLinkClass(TControl* control, TClass inheritedClass);
// Before a Uc control's library ActionChange: the wide caption and hint.
void ApplyWideActionChange(TControl* control, TObject* action, bool checkDefaults);

void InitializeUcActnList();
