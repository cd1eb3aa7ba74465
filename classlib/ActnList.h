// Actions and the links that carry an action's state to its clients.
#pragma once

#include "Classes.h"

// Declared only, so pointers to them can appear below without their headers.
class TBasicActionLink;
class TControl;
class TCustomActionList;
class TCustomImageList;

using TShortCut = Word;

// Base of all actions: it holds the OnExecute and OnUpdate handlers and the list of links that
// mirror its state onto clients.
class TBasicAction : public TComponent {
  DECLARE_CLASS(TBasicAction, TComponent)
 public:
  void Destroy() override;
  virtual bool Execute();
  virtual bool Update();
  // The base action claims no target.
  virtual bool HandlesTarget(TObject*) { return false; }
  // Called by TBasicActionLink::SetAction; a duplicate link is kept once.
  void RegisterChanges(TBasicActionLink* link);
  void UnRegisterChanges(TBasicActionLink* link);
  int ClientCount() const { return static_cast<int>(clients_.size()); }
  // Uses at(), so an index outside 0..ClientCount()-1 throws std::out_of_range.
  TBasicActionLink* Clients(int i) const { return clients_.at(i); }
  // Set by TBasicActionLink::Execute to the component it was given, and null again once Execute
  // returns or throws.
  TComponent* ActionComponent() const { return actionComponent_; }
  void SetActionComponent(TComponent* c) { actionComponent_ = c; }
  // Read-only here; SetOnExecute changes it so linked controls' OnClick follows.
  const TNotifyEvent& OnExecute() const { return onExecute_; }
  virtual void SetOnExecute(const TNotifyEvent& e);
  // Assigned directly, with no link or OnChange notice.
  TNotifyEvent OnUpdate;
  // Raised by Change after each stored property change.
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  // Links registered through RegisterChanges; not owned, and each removes itself when destroyed or
  // re-pointed.
  std::vector<TBasicActionLink*> clients_;
  TNotifyEvent onExecute_;

 private:
  TComponent* actionComponent_ = nullptr;
};

// An action that can belong to one action list and names it as its streaming parent.
class TContainedAction : public TBasicAction {
  DECLARE_CLASS(TContainedAction, TBasicAction)
 public:
  void Destroy() override;
  // Stored and returned only; nothing in this document sorts or filters by it.
  const AnsiString& Category() const { return category_; }
  void SetCategory(const AnsiString& v) { category_ = v; }
  // The action list that holds the action; in a form description an
  // action nested in a list is one of its actions.
  TCustomActionList* ActionList() const { return actionList_; }
  // Moves the action between lists through the lists' AddAction and RemoveAction; null leaves the
  // current list.
  void SetActionList(TCustomActionList* list);
  // Only an action inside a list has a parent.
  bool HasParent() const override { return actionList_ != nullptr; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* c) override;

 private:
  // TCustomActionList writes actionList_ directly, keeping both sides in step.
  friend class TCustomActionList;
  AnsiString category_;
  // Not owned; cleared by RemoveAction when the action leaves, or when the list is destroyed.
  TCustomActionList* actionList_ = nullptr;
};

// Action with display state (caption, hint, check, enabled, visible, image, shortcut, help
// context), each copied to linked clients through TActionLink.
class TCustomAction : public TContainedAction {
  DECLARE_CLASS(TCustomAction, TContainedAction)
 public:
  void Create(TComponent* owner) override;
  void Assign(TPersistent* source) override;
  bool Execute() override;
  bool Update() override;

  // The 8-bit caption and hint: a change tells every link first and is
  // stored afterwards.
  virtual AnsiString GetCaption() const { return caption_; }
  virtual void SetCaption(const AnsiString& v);
  virtual AnsiString GetHint() const { return hint_; }
  virtual void SetHint(const AnsiString& v);
  // Go through the virtual getters, so a subclass that overrides GetCaption or GetHint changes
  // what links compare with.
  AnsiString Caption() const { return GetCaption(); }
  AnsiString Hint() const { return GetHint(); }
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut v);
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int v);
  // True by default; THintAction sets it to false.
  bool DisableIfNoHandler = true;

 protected:
  // Protected so subclasses overriding the getters can reach the stored text.
  AnsiString caption_;
  AnsiString hint_;

 private:
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  // -1 means no image.
  int imageIndex_ = -1;
  TShortCut shortCut_ = 0;
  int helpContext_ = 0;
};

class TAction : public TCustomAction {
  DECLARE_CLASS(TAction, TCustomAction)
};

// Carries a hint to whoever shows hints (status bars).
class THintAction : public TCustomAction {
  DECLARE_CLASS(THintAction, TCustomAction)
 public:
  void Create(TComponent* owner) override;
};

// The actions of a form, with the images they name by ImageIndex.
class TCustomActionList : public TComponent {
  DECLARE_CLASS(TCustomActionList, TComponent)
 public:
  void Destroy() override;
  int ActionCount() const { return static_cast<int>(actions_.size()); }
  // Uses at(), so an out-of-range index throws.
  TContainedAction* Actions(int i) const { return actions_.at(i); }
  void AddAction(TContainedAction* action);
  void RemoveAction(TContainedAction* action);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v);

 protected:
  void Notification(TComponent* c, TOperation op) override;

 private:
  // Actions in order of adding; not owned, trimmed when an action leaves or is freed.
  std::vector<TContainedAction*> actions_;
  // Not owned; cleared by Notification when the image list is freed.
  TCustomImageList* images_ = nullptr;
};

class TActionList : public TCustomActionList {
  DECLARE_CLASS(TActionList, TCustomActionList)
};

// ---- links ----

class TBasicActionLink : public TObject {
  // Ties one client object to at most one action; the action calls back into the link whenever its
  // properties change.
  DECLARE_CLASS(TBasicActionLink, TObject)
 public:
  // Binds the client through AssignClient, which does nothing here; TControlActionLink keeps the
  // client as a TControl.
  virtual void Create(TObject* client);
  void Destroy() override;
  TBasicAction* Action() const { return action_; }
  virtual void SetAction(TBasicAction* a);
  // The component passed becomes the action's ActionComponent for the call.
  virtual bool Execute(TComponent* component = nullptr);
  virtual bool Update();
  virtual void Change();
  // True by default, but SetOnExecute does nothing in this class.
  virtual bool IsOnExecuteLinked() { return true; }
  virtual void SetOnExecute(const TNotifyEvent&) {}
  // Raised by Change with the action as sender.
  TNotifyEvent OnChange;

 protected:
  virtual void AssignClient(TObject*) {}
  // Not owned; registered with the action while non-null.
  TBasicAction* action_ = nullptr;
};

class TActionLink : public TBasicActionLink {
  // Adds the per-property protocol: each Is...Linked says whether the client still follows the
  // action, and each setter writes the client when it does.
  DECLARE_CLASS(TActionLink, TBasicActionLink)
 public:
  // Before the client's hint shows: its shortcut goes behind the hint
  // when the application shows shortcuts in hints. False hides the hint.
  virtual bool DoShowHint(AnsiString& hint);
  virtual bool IsCaptionLinked();
  virtual bool IsCheckedLinked();
  virtual bool IsEnabledLinked();
  virtual bool IsHelpContextLinked();
  virtual bool IsHintLinked();
  virtual bool IsImageIndexLinked();
  virtual bool IsShortCutLinked();
  virtual bool IsVisibleLinked();
  // The setters do nothing until a subclass knows the client's type.
  virtual void SetCaption(const AnsiString&) {}
  virtual void SetChecked(bool) {}
  virtual void SetEnabled(bool) {}
  virtual void SetHelpContext(int) {}
  virtual void SetHint(const AnsiString&) {}
  virtual void SetImageIndex(int) {}
  virtual void SetShortCut(TShortCut) {}
  virtual void SetVisible(bool) {}

 protected:
  // Null when the action is not a TCustomAction, which makes every base Is...Linked false.
  TCustomAction* CustomAction() const { return Cast<TCustomAction>(action_); }
};

class TControlActionLink : public TActionLink {
  DECLARE_CLASS(TControlActionLink, TActionLink)
 public:
  // May be null when the client given to Create was not a TControl.
  TControl* Client() const { return client_; }
  bool IsCaptionLinked() override;
  bool IsEnabledLinked() override;
  bool IsHintLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetCaption(const AnsiString& v) override;
  void SetEnabled(bool v) override;
  void SetHint(const AnsiString& v) override;
  void SetVisible(bool v) override;
  void SetOnExecute(const TNotifyEvent& e) override;

 protected:
  void AssignClient(TObject* client) override;
  // The client as a TControl, or null; not owned.
  TControl* client_ = nullptr;
};

class TWinControlActionLink : public TControlActionLink {
  // Adds nothing to TControlActionLink in this document.
  DECLARE_CLASS(TWinControlActionLink, TControlActionLink)
};

// Link classes of other units, named here so that link choices can be
// made by class.
class TButtonActionLink : public TWinControlActionLink {
  // Extends the link to the check state, through TButtonControl.
  DECLARE_CLASS(TButtonActionLink, TWinControlActionLink)
 public:
  bool IsCheckedLinked() override;
  void SetChecked(bool v) override;
};

// The link classes of the other control kinds; their units add what
// differs.
class TBitBtnActionLink : public TButtonActionLink {
  // Returned by TBitBtn::GetActionLinkClass, so bit buttons get button link behaviour, check state
  // included.
  DECLARE_CLASS(TBitBtnActionLink, TButtonActionLink)
};
class TSpeedButtonActionLink : public TControlActionLink {
  // Derives straight from TControlActionLink, not from the windowed-control link.
  DECLARE_CLASS(TSpeedButtonActionLink, TControlActionLink)
};
class TToolButtonActionLink : public TControlActionLink {
  // Also a direct TControlActionLink subclass.
  DECLARE_CLASS(TToolButtonActionLink, TControlActionLink)
};
class TListViewActionLink : public TWinControlActionLink {
  // Windowed-control link with nothing added here.
  DECLARE_CLASS(TListViewActionLink, TWinControlActionLink)
};
class TComboBoxExActionLink : public TWinControlActionLink {
  // Same as TListViewActionLink: only the class is defined here.
  DECLARE_CLASS(TComboBoxExActionLink, TWinControlActionLink)
};

// Registers TAction, THintAction and TActionList for streaming.
void InitializeActnList();
