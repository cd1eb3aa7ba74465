/*
 * Keeps one global manager that decides which top-level windows and menu popup windows get
 * skinned, and with which registered TSkinData. A skin data component reaches it through
 * StartManager, which creates the manager and registers the data; for the main-form kind it also
 * installs a thread CBT hook and queues a skin-all action on a timer. The hook sends window
 * creation, activation and destruction to SkinWindow, SkinPopupMenuWindow and
 * ReleasePopupMenuWindow, which create TSkinForm skinners in skinForms_ and TSkinPopMenu wrappers
 * in popups_. Queued actions run from the timer in RunQueuedAction. During Destroy, Running is set
 * to kManagerDestroying, which stops ForgetWindow, PurgeReleased and UnregisterSkinData from
 * editing the lists. InitializeSkinManager sets the module instance and property atom.
 */
#include "SkinManager.h"

#include <algorithm>

#include "AnsiToWide.h"
#include "SkinForm.h"
#include "SkinPopMenu.h"

// SkinManager stays null until StartManager first runs. The hook and the version helpers test it
// before use, and FinalizeSkinManager frees it and sets it back to null.
TSkinManage* SkinManager = nullptr;

namespace {

// controlAtom names the window property that FindControlObject reads object pointers from. It
// stays 0 until InitializeSkinManager adds the atom.
ATOM controlAtom = 0;
HINSTANCE moduleInstance = nullptr;

AnsiString ClassNameOf(HWND window) {
  // The name is read up to 100 characters. If the call fails, the zeroed buffer gives an empty
  // name.
  char name[101] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

bool Contains(const AnsiString& text, const char* part) { return text.find(part) != AnsiString::npos; }

// A flag set for the lifetime of the scope.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  // The flag is set back to false, not to its earlier value, so an inner scope on the same flag
  // clears it for the outer one too.
  ~TFlagScope() { flag_ = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& flag_;
};

// Makes the manager on first use and registers the component with it.
void StartManager(TSkinData& data) {
  if (!SkinManager) SkinManager = New<TSkinManage>();
  TSkinManage& manager = *SkinManager;
  manager.RegisterSkinData(&data);
  // For non-main kinds, the manager is marked active and Running is incremented. The main-form
  // kind instead installs the hook and, if the data is active and skinned, becomes ActionSkinData
  // with a skin-all action queued after 250 ms.
  if (data.SkinFormtype != sfMainform) {
    manager.Active = true;
    ++manager.Running;
    // A form still being read has no window: its activation skins it.
    auto* owner = Cast<TCustomForm>(data.Owner());
    if (owner && owner->HandleAllocated() && data.Active()) manager.SkinWindow(owner->WindowHandle());
    return;
  }
  manager.InstallCbtHook();
  if (data.Active() && !data.NoSkin()) {
    manager.ActionSkinData = &data;
    manager.QueueAction(kSkinAll, 250);
  }
}

}  // namespace

IMPLEMENT_CLASS(TSkinManage)

TSkinManage::TSkinManage() = default;
TSkinManage::~TSkinManage() = default;

void TSkinManage::Create() {
  // The timer starts disabled; QueueAction sets the real interval and enables it.
  timer_ = Make<TTimer>(nullptr);
  timer_->SetEnabled(false);
  timer_->SetInterval(100);
  timer_->SetOnTimer(MakeEvent<&TSkinManage::RunQueuedAction>(this));
}

void TSkinManage::Destroy() {
  // Running is set first, so calls reached while skinners are freed leave the lists alone. The
  // timer goes next, so no queued action runs during teardown.
  Running = kManagerDestroying;
  Active = false;
  timer_.reset();
  while (!skinForms_.empty()) {
    // Each skinner is popped before it is freed, so the vector never holds a freed pointer.
    TSkinForm* skinner = skinForms_.back();
    skinForms_.pop_back();
    skinner->ReleaseWindow();
    Free(skinner);
  }
  // Still open popups get their own procedures back before they go.
  for (auto& popup : popups_) popup->Detach();
  popups_.clear();
  skinData_.clear();
  if (hook_) UnhookWindowsHookEx(hook_);
  hook_ = nullptr;
}

void TSkinManage::InstallCbtHook() {
  // The version is recorded for SkinIsWin9x and SkinIsNT4. The hook covers only the current thread
  // and is installed once.
  SystemVersion = GetVersion();
  if (!hook_) hook_ = SetWindowsHookExW(WH_CBT, &TSkinManage::CbtHook, nullptr, GetCurrentThreadId());
}

LRESULT __stdcall TSkinManage::CbtHook(int code, WPARAM w, LPARAM l) {
  // Negative codes are not handled, as the CBT hook protocol requires. CallNextHookEx is reached
  // on every call.
  if (code >= 0 && SkinManager)
    GuardCallback(
        [&] {
          SkinManager->OnCbt(code, w, l);
          return 0;
        },
        0);
  return CallNextHookEx(nullptr, code, w, l);
}

void TSkinManage::OnCbt(int code, WPARAM w, LPARAM l) {
  const auto window = reinterpret_cast<HWND>(w);
  switch (code) {
    case HCBT_CREATEWND: {
      const CREATESTRUCTA& cs = *reinterpret_cast<CBT_CREATEWNDA*>(l)->lpcs;
      // System classes arrive as atoms: the name is asked of the window.
      const AnsiString className = ClassNameOf(window);
      if (className == "ScrollBar" && (cs.style & SBS_SIZEGRIP))
        if (TSkinForm* parent = FindSkinForm(cs.hwndParent)) parent->ClassifyChildWindow(window);
      if (!(cs.style & WS_CHILD) && className == "#32768") SkinPopupMenuWindow(window);
      if (cs.dwExStyle & WS_EX_MDICHILD) SkinWindow(window);
      break;
    }
    case HCBT_DESTROYWND: ReleasePopupMenuWindow(window); break;
    case HCBT_ACTIVATE:
      if (Running == kManagerIdle) Running = kManagerRunning;
      SkinWindow(window);
      break;
  }
}

bool TSkinManage::SkinWindow(HWND window) {
  // SkinWindow returns true only when it creates a skinner.
  if (!Active) return false;
  // Released skinners are purged first, so a released entry for this window no longer blocks the
  // FindSkinForm test.
  PurgeReleased();
  if (SendMessageA(window, SKM_ISSKINNED, 0, 0) == 1) return false;
  if (FindSkinForm(window)) return false;
  TWinControl* form = FindVclForm(window);
  const DWORD style = GetWindowLongA(window, GWL_STYLE);
  const DWORD exStyle = GetWindowLongA(window, GWL_EXSTYLE);
  const bool mdiChild = (exStyle & WS_EX_MDICHILD) != 0;
  // Child windows are refused unless a skin-all action runs, the window is an MDI child, or its
  // parent's class is mdiclient.
  if (!skinningAll_ && (style & WS_CHILD) && !mdiChild && LowerCase(ClassNameOf(GetParent(window))) != "mdiclient")
    return false;
  const AnsiString className = ClassNameOf(window);
  // A window of another module is taken only if it is a VCL control or of the dialog class
  // "#32770".
  if (!form && reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)) != moduleInstance &&
      className != "#32770")
    return false;
  RECT r{};
  GetWindowRect(window, &r);
  if ((r.right == r.left || r.bottom == r.top) && !mdiChild) return false;
  if (form && form->Tag() == 99) return false;
  if (Contains(className, "TcxPopupEditPopupWindow") || Contains(className, "TTERenderWindow") ||
      className == "TApplication")
    return false;
  if (!CanSkin(window, className)) return false;
  TSkinData* data = PickSkinData(window);
  if (!data || data->NoSkin()) return false;

  // A skinner owned by no form is freed only through the manager's own lists.
  TSkinForm* skinner = New<TSkinForm>(form);  // a form frees its skinner with itself
  try {
    skinner->SetWindow(window, className);
    if (form) skinner->AttachForm(data, form);
    else skinner->Install(data);
  } catch (...) {
    Free(skinner);
    throw;
  }
  skinForms_.push_back(skinner);
  // The start is posted, so the skinner begins after the current message, for example the hook
  // call, returns.
  PostMessageA(window, SKM_START, 0, 1000);
  return true;
}

void TSkinManage::SkinForm(TCustomForm* form) {
  // Only visible top-level forms that already have a handle are skinned.
  if (form->Visible() && form->HandleAllocated() && !(GetWindowLongA(form->WindowHandle(), GWL_STYLE) & WS_CHILD))
    SkinWindow(form->WindowHandle());
}

bool TSkinManage::CanSkin(HWND window, const AnsiString& className) const {
  // Without main data every window is allowed. Otherwise preview windows (unless xoPreview) and
  // dialogs with that style bit are refused, and AskFormSkin may still change doSkin.
  if (!mainSkinData_) return true;
  bool doSkin = true;
  if (!mainSkinData_->Options.Contains(xoPreview) && Contains(LowerCase(className), "preview")) doSkin = false;
  if (className == "#32770" && (GetWindowLongA(window, GWL_STYLE) & 0x200)) doSkin = false;
  mainSkinData_->AskFormSkin(window, className, doSkin);
  return doSkin;
}

void TSkinManage::RegisterSkinData(TSkinData* data) {
  skinData_.push_back(data);
  // The first main-form data becomes the main data; later ones do not replace it.
  if (!mainSkinData_ && data->SkinFormtype == sfMainform) mainSkinData_ = data;
}

void TSkinManage::UnregisterSkinData(TSkinData* data) {
  std::erase(skinData_, data);
  if (mainSkinData_ == data) {
    // The next main data is the first remaining main-form data, or none.
    auto next = std::find_if(skinData_.begin(), skinData_.end(),
                             [](const TSkinData* d) { return d->SkinFormtype == sfMainform; });
    mainSkinData_ = next != skinData_.end() ? *next : nullptr;
  }
  if (ActionSkinData == data) {
    ActionSkinData = nullptr;
    // A pending action for this data is cancelled along with its timer.
    if (timer_) timer_->SetEnabled(false);
  }
  if (Running == kManagerDestroying) return;
  // Nothing may keep painting with a skin that is gone.
  for (std::size_t i = skinForms_.size(); i-- > 0;)
    if (i < skinForms_.size() && skinForms_[i]->SkinData() == data) UnskinAndFree(skinForms_[i]);
  for (std::size_t i = popups_.size(); i-- > 0;)
    if (popups_[i]->SkinDataOf() == data) {
      popups_[i]->Detach();
      popups_.erase(popups_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

TSkinData* TSkinManage::PickSkinData(HWND window) const {
  // The search runs from the end, so the most recently registered data wins within each kind.
  auto last = [&](auto pred) -> TSkinData* {
    auto it = std::find_if(skinData_.rbegin(), skinData_.rend(), pred);
    return it != skinData_.rend() ? *it : nullptr;
  };
  // The order of choice is: only-this-form data owning this window, then dialog data for message
  // forms and "#32770", then main-form data, then the first registered. The result is null only
  // when nothing is registered.
  if (TSkinData* d = last([&](const TSkinData* d) {
        auto* owner = Cast<TWinControl>(d->Owner());
        return d->SkinFormtype == sfOnlyThisForm && owner && owner->HandleAllocated() &&
               owner->WindowHandle() == window;
      }))
    return d;
  const AnsiString className = LowerCase(ClassNameOf(window));
  if (className == "tmessageform" || className == "#32770")
    if (TSkinData* d = last([](const TSkinData* d) { return d->SkinFormtype == sfDialog; })) return d;
  if (TSkinData* d = last([](const TSkinData* d) { return d->SkinFormtype == sfMainform; })) return d;
  return skinData_.empty() ? nullptr : skinData_.front();
}

void TSkinManage::QueueAction(int action, Cardinal interval) {
  action_ = action;
  timer_->SetInterval(interval);
  // There is one action slot, so a later call replaces a pending action.
  if (Running == kManagerIdle) {
    // No window runs yet: there is nothing to skin or unskin.
    if (action == kSkinAll) Active = true;
    else if (action == kUnskinAll) Active = false;
    action_ = 0;
    return;
  }
  timer_->SetEnabled(true);
}

void TSkinManage::RunQueuedAction(TObject*) {
  // Disabling the timer first makes each queued action run once.
  timer_->SetEnabled(false);
  TSkinData* data = ActionSkinData;
  if (!data) return;
  const bool onlyThisForm = data->SkinFormtype == sfOnlyThisForm;
  auto usesData = [data](const TSkinForm* s) { return s->SkinData() == data; };
  switch (action_) {
    case kSkinAll: {
      Active = true;
      const TFlagScope skinningAll(skinningAll_);
      // Windows on the screen show again once skinned, not half-way.
      const TFlagScope hide(HideUntilStart);
      if (onlyThisForm) {
        // The forms are scanned from the end. The i < FormCount test covers forms closing while
        // others are skinned.
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
          if (Screen->Forms(i) == data->Owner()) {
            SkinForm(Screen->Forms(i));
            break;
          }
      } else {
        PurgeReleased();
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
          if (i < Screen->FormCount()) SkinForm(Screen->Forms(i));
      }
      break;
    }
    case kUnskinAll:
      Active = false;
      PurgeReleased();
      if (onlyThisForm) {
        // For only-this-form data, the most recently added skinner using it is unskinned.
        auto it = std::find_if(skinForms_.rbegin(), skinForms_.rend(), usesData);
        if (it != skinForms_.rend()) UnskinAndFree(*it);
      } else {
        while (!skinForms_.empty()) UnskinAndFree(skinForms_.front());
      }
      break;
    case kSkinChanged:
      PurgeReleased();
      if (onlyThisForm) {
        auto it = std::find_if(skinForms_.begin(), skinForms_.end(), usesData);
        if (it != skinForms_.end()) {
          (*it)->FreeCaptionButtons();
          (*it)->LoadFrameMetrics();
          (*it)->ApplySkinChange();
        }
      } else {
        // The loop works on a copy of the list. Every affected skinner reloads its frame metrics
        // before any of them applies the change.
        const std::vector<TSkinForm*> skinners = skinForms_;
        for (TSkinForm* s : skinners)
          if (usesData(s)) {
            s->FreeCaptionButtons();
            s->LoadFrameMetrics();
          }
        for (TSkinForm* s : skinners)
          if (usesData(s)) s->ApplySkinChange();
      }
      break;
  }
  // The data may have gone with an unskinned form.
  if (ActionSkinData == data) {
    data->DoSkinChanged();
    ActionSkinData = nullptr;
  }
}

void TSkinManage::UnskinAndFree(TSkinForm* skinner) {
  // The skinner is unskinned and repainted while still valid, then removed and freed.
  skinner->Unskin();
  skinner->RepaintWindow();
  RemoveSkinForm(skinner);
  Free(skinner);
}

void TSkinManage::RemoveSkinForm(TSkinForm* skinner) {
  auto it = std::find(skinForms_.begin(), skinForms_.end(), skinner);
  if (it != skinForms_.end()) skinForms_.erase(it);
}

TSkinForm* TSkinManage::FindSkinForm(HWND window) const {
  auto it = std::find_if(skinForms_.begin(), skinForms_.end(),
                         [window](TSkinForm* s) { return s->Window() == window; });
  return it != skinForms_.end() ? *it : nullptr;
}

TWinControl* TSkinManage::FindVclForm(HWND window) const {
  // Screen's forms are searched first, then the object stored on the window's property.
  if (Screen)
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* form = Screen->Forms(i);
      if (form->HandleAllocated() && form->WindowHandle() == window) return form;
    }
  return Cast<TWinControl>(FindControlObject(window));
}

void TSkinManage::ForgetWindow(TSkinForm* skinner) {
  // This is ignored during Destroy, which has already popped the skinner.
  if (Running != kManagerDestroying) RemoveSkinForm(skinner);
}

void TSkinManage::PurgeReleased() {
  if (Running == kManagerDestroying) return;
  for (std::size_t i = skinForms_.size(); i-- > 0;) {
    // Freeing a skinner may shrink the list, hence this test.
    if (i >= skinForms_.size()) continue;
    TSkinForm* skinner = skinForms_[i];
    if (skinner->Stage() != kStageReleased) continue;
    skinForms_.erase(skinForms_.begin() + static_cast<std::ptrdiff_t>(i));
    Free(skinner);
  }
}

// Skinners whose data equals ActionSkinData lose their caption buttons; a null ActionSkinData
// matches skinners with null data.
void TSkinManage::RefreshSkinForms() { FreeCaptionButtons(ActionSkinData); }

void TSkinManage::FreeCaptionButtons(const TSkinData* data) {
  for (TSkinForm* s : skinForms_)
    if (s->SkinData() == data) s->FreeCaptionButtons();
}

void TSkinManage::SetMdiMaximized(bool on) {
  if (on == mdiMaximized_) return;
  mdiMaximized_ = on;
  // With xoMDIChildBorder set, only the state is recorded and the children are left untouched.
  if (mainSkinData_ && mainSkinData_->Options.Contains(xoMDIChildBorder)) return;
  for (TSkinForm* s : skinForms_) {
    if (s->MdiKind() != kMdiChild) continue;
    if (on) {
      if (s->RegionOwned()) s->RemoveRegion();
      s->SetCaptionStyle(true);
    } else if (s->WindowState() == kStateMinimized) {
      s->SetCaptionStyle(true);
    } else {
      s->SetWindowState(kStateNormal);
      s->UpdateRegion();
      s->SetCaptionStyle(false);
      if (!s->RegionOwned()) s->FrameChanged();
    }
  }
}

// ---- popup menus ----

void TSkinManage::SkinPopupMenuWindow(HWND window) {
  if (!Active) return;
  if (SendMessageA(window, SKM_ISSKINNED, 0, 0) == 1 || IsPopupSkinned(window)) return;
  TSkinData* data = PickSkinData(window);
  if (!data || data->NoSkin()) return;
  const TSkinControlTypes kinds = data->SkinControls;
  // PopupKind picks which skin flag governs: ordinary popups use xcPopupMenu, menu-bar popups
  // xcMainMenu or xcMenuItem, and the system menu xcSystemMenu.
  const bool allowed = PopupKind == kPopupOrdinary      ? kinds.Contains(xcPopupMenu)
                       : PopupKind == kPopupFromMenuBar ? kinds.Contains(xcMainMenu) || kinds.Contains(xcMenuItem)
                       : PopupKind == kPopupSystemMenu  ? kinds.Contains(xcSystemMenu)
                                                        : false;
  if (!allowed) return;
  TOwn<TSkinPopMenu> popup = Make<TSkinPopMenu>();
  popup->Attach(window, data, nullptr);
  popup->MenuBarMark = MenuBarPopup;
  // popups_ owns the wrapper; ReleasePopupMenuWindow detaches and frees it when the window is
  // destroyed.
  popups_.push_back(std::move(popup));
}

bool TSkinManage::ReleasePopupMenuWindow(HWND window) {
  auto it = std::find_if(popups_.begin(), popups_.end(), [window](const auto& p) { return p->Window() == window; });
  const bool found = it != popups_.end();
  if (found) {
    (*it)->Detach();
    popups_.erase(it);
  }
  // Once no popup is left, PopupKind and MenuBarPopup go back to their ordinary values for the
  // next popup.
  if (popups_.empty()) {
    MenuBarPopup = false;
    PopupKind = kPopupOrdinary;
  }
  return found;
}

bool TSkinManage::IsPopupSkinned(HWND window) const {
  return std::any_of(popups_.begin(), popups_.end(), [window](const auto& p) { return p->Window() == window; });
}

void TSkinManage::SetPopupMenuHandle(HMENU menu) {
  // The newest popup without a menu gets the handle. Once all popups have menus, the call does
  // nothing.
  for (auto it = popups_.rbegin(); it != popups_.rend(); ++it)
    if (!(*it)->Menu()) {
      (*it)->SetMenu(menu);
      return;
    }
}

TBitmap* TSkinManage::FindPopupBitmap(HMENU menu) const {
  // The first popup holding this menu supplies the background; null when none matches.
  auto it = std::find_if(popups_.begin(), popups_.end(), [menu](const auto& p) { return p->Menu() == menu; });
  return it != popups_.end() ? (*it)->Background() : nullptr;
}

void TSkinManage::MarkPopupsFromMenuBar() {
  for (auto& p : popups_) p->MenuBarMark = true;
}

// ---- unit ----

TObject* FindControlObject(HWND window) {
  // A null window, a failed process lookup or a missing property all yield null.
  if (!window) return nullptr;
  // A window of another process holds no object of ours.
  DWORD process = 0;
  if (!GetWindowThreadProcessId(window, &process) || process != GetCurrentProcessId()) return nullptr;
  return reinterpret_cast<TObject*>(GetPropA(window, MAKEINTATOM(controlAtom)));
}

namespace {
DWORD RecordedVersion() {
  // The value recorded at hook install is used; before the manager exists, or while that value is
  // 0, GetVersion is called live.
  return SkinManager && SkinManager->SystemVersion ? SkinManager->SystemVersion : GetVersion();
}
}  // namespace

// GetVersion sets the top bit on non-NT systems.
bool SkinIsWin9x() { return (RecordedVersion() & 0x80000000u) != 0; }

// The low byte of the low word is the major version, so NT below 5 counts as NT 4.
bool SkinIsNT4() { return !SkinIsWin9x() && LOBYTE(LOWORD(RecordedVersion())) < 5; }

void InitializeSkinManager() {
  moduleInstance = MainInstance();
  // The name is formatted from the module instance and main thread id in hex.
  const AnsiString name =
      Format("ControlOfs%.8X%.8X", {reinterpret_cast<std::uintptr_t>(moduleInstance), MainThreadID});
  controlAtom = GlobalAddAtomA(name.c_str());
  AnsiToWideCodePage = 0;
  // This hands StartManager to TSkinData, so a data component can create and start the manager.
  TSkinData::StartManager = &StartManager;
}

void FinalizeSkinManager() {
  // The entry point is cleared first, so no data component starts a new manager during teardown.
  TSkinData::StartManager = nullptr;
  if (SkinManager) FreeAndNil(SkinManager);
  if (controlAtom) GlobalDeleteAtom(controlAtom);
  controlAtom = 0;
}
