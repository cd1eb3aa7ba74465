// The skin manager: one per process. A thread hook on the main thread
// watches windows being created, destroyed and activated, decides which
// of them are skinned and with which skin component, keeps their window
// skinners and the skinners of open popup menus, and runs the actions
// that skin components queue (skin all, unskin all, skin changed).
#pragma once

#include <memory>
#include <vector>

#include "ExtCtrls.h"
#include "Forms.h"
#include "SkinData.h"

class TSkinForm;
class TSkinPopMenu;

// ---- the skin engine's private window messages ----

constexpr UINT SKM_SKINCHANGE = 0x3401;     // apply a skin change
constexpr UINT SKM_PAINTFRAME = 0x3502;     // paint the frame now
constexpr UINT SKM_START = 0x3503;          // posted once a skinner is attached (lParam 1000)
constexpr UINT SKM_BUTTONACTION = 0x3514;   // a caption button of the skin's own (wParam = its Action)
constexpr UINT SKM_BUTTONVISIBLE = 0x3515;  // is that caption button shown? (wParam = Visibility, lParam = Action)
constexpr UINT SKM_MDIREDRAW = 0x3516;      // to the MDI client: redraw the frame in wParam
constexpr UINT SKM_REPLACESCROLL = 0x3517;  // replace the scroll-bar skinner of the control in wParam
constexpr UINT SKM_OPENMENU = 0x3518;       // open the menu-bar popup under the screen point in lParam
constexpr UINT SKM_ISSKINNED = 0x3523;      // answered 1 by every skinned window
// Reused numbers, told apart from the library's reflected messages by
// the marker in lParam.
constexpr UINT SKM_PAINTINTO = 0xBC4B;  // paint the frame into the DC in wParam
constexpr UINT SKM_QUERY = 0xBC4D;
constexpr UINT SKM_SKINNED = 0xBC4E;  // notice: the window is skinned (wParam 0)
constexpr LPARAM SKIN_MARKER = 0x41A2;

// Queued actions.
constexpr int kSkinAll = 1;
constexpr int kUnskinAll = 2;
constexpr int kSkinChanged = 3;

// Popup kinds: what opens the next popup menu.
constexpr int kPopupOrdinary = 0;
constexpr int kPopupFromMenuBar = 1;
constexpr int kPopupSystemMenu = 2;

// Running states.
constexpr int kManagerIdle = 0;
constexpr int kManagerRunning = 1;
constexpr int kManagerDestroying = 4;

class TSkinManage : public TObject {
  DECLARE_CLASS(TSkinManage, TObject)
 public:
  TSkinManage();
  ~TSkinManage() override;
  void Create();
  void Destroy() override;

  // The WH_CBT hook of the calling thread (once).
  void InstallCbtHook();
  bool HookInstalled() const { return hook_ != nullptr; }
  // Decides whether the window is skinned and attaches a skinner to it.
  bool SkinWindow(HWND window);
  // A visible top-level form.
  void SkinForm(TCustomForm* form);

  void RegisterSkinData(TSkinData* data);
  void UnregisterSkinData(TSkinData* data);
  TSkinData* PickSkinData(HWND window) const;

  // One action, run by the one-shot timer once windows are running.
  void QueueAction(int action, Cardinal interval);
  int QueuedAction() const { return action_; }
  bool TimerEnabled() const { return timer_->Enabled(); }

  TSkinForm* FindSkinForm(HWND window) const;
  // The library object of a window: a form of the screen, else the
  // control its window property names.
  TWinControl* FindVclForm(HWND window) const;
  const std::vector<TSkinForm*>& SkinForms() const { return skinForms_; }
  // A skinner going away (its destructor).
  void ForgetWindow(TSkinForm* skinner);
  // Frees the skinners of raw windows that are gone.
  void PurgeReleased();
  // The caption buttons of every window skinned with the action skin data.
  void RefreshSkinForms();
  // The caption buttons of every window skinned with the data.
  void FreeCaptionButtons(const TSkinData* data);
  void SetMdiMaximized(bool on);
  bool MdiMaximized() const { return mdiMaximized_; }

  // ---- popup menus ----
  void SkinPopupMenuWindow(HWND window);
  // For every destroyed window; true when it had a popup skinner.
  bool ReleasePopupMenuWindow(HWND window);
  bool IsPopupSkinned(HWND window) const;
  // The first drawn menu goes to the newest popup window without one.
  void SetPopupMenuHandle(HMENU menu);
  TBitmap* FindPopupBitmap(HMENU menu) const;
  void MarkPopupsFromMenuBar();
  int PopupCount() const { return static_cast<int>(popups_.size()); }
  TSkinPopMenu* Popup(int index) const { return popups_.at(index).get(); }

  // ---- state other skinners read and set ----
  bool Active = false;  // nothing new is skinned while off
  int Running = kManagerIdle;
  int PopupKind = kPopupOrdinary;
  bool MenuBarPopup = false;  // the menu bar is tracking a popup
  HWND MdiClient = nullptr;
  TWinControl* MdiFrameForm = nullptr;
  TSkinData* ActionSkinData = nullptr;
  TSkinData* MainSkinData() const { return mainSkinData_; }
  // GetVersion's answer, read when the hook is installed; the branches
  // for older systems read it.
  DWORD SystemVersion = 0;
  // A window skinned now keeps out of sight until its skinner has
  // started (asked while every form is skinned at once).
  bool HideUntilStart = false;
  // The module that a manager made for another module serves; the
  // program's own manager has none.
  HINSTANCE OwnerInstance = nullptr;

 private:
  bool CanSkin(HWND window, const AnsiString& className) const;
  void RunQueuedAction(TObject* sender);
  void RemoveSkinForm(TSkinForm* skinner);
  void UnskinAndFree(TSkinForm* skinner);
  static LRESULT __stdcall CbtHook(int code, WPARAM w, LPARAM l);
  void OnCbt(int code, WPARAM w, LPARAM l);

  TOwn<TTimer> timer_;
  HHOOK hook_ = nullptr;
  std::vector<TSkinForm*> skinForms_;
  std::vector<TOwn<TSkinPopMenu>> popups_;
  std::vector<TSkinData*> skinData_;
  TSkinData* mainSkinData_ = nullptr;
  bool skinningAll_ = false;
  bool mdiMaximized_ = false;
  int action_ = 0;
};

// The one manager, made by the first skin component that is read.
extern TSkinManage* SkinManager;

// The object the window's control property holds (null for none).
TObject* FindControlObject(HWND window);

// System branches by the recorded version.
bool SkinIsWin9x();
bool SkinIsNT4();

// Unit start-up: the control-property atom (module instance and main
// thread id), the code page of AnsiToWide, the module instance, and the
// manager's start from the skin component. The shut-down frees the
// manager (releasing what it skinned and unhooking) and the atom.
void InitializeSkinManager();
void FinalizeSkinManager();
