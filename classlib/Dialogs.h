// Common dialogs: the task-modal base that binds a system dialog's hook
// window to its object, the 8-bit open and save dialogs over the common
// file dialogs, and the plain message box.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <functional>

#include "Forms.h"

// Switches of the file dialogs: the shell dialogs of Windows Vista and
// later where a dialog can use them, and "." as the initial directory
// when none is given.
extern bool UseLatestCommonDialogs;  // on
extern bool ForceCurrentDirectory;   // off

// The thread's other windows disabled and its focus kept while a system
// dialog runs modally; when the object goes, the windows are enabled
// again, ActivateAfter activated and the focus restored.
class TTaskModalScope {
 public:
  TTaskModalScope(HWND keepEnabled, HWND activateAfter);
  ~TTaskModalScope();
  TTaskModalScope(const TTaskModalScope&) = delete;
  TTaskModalScope& operator=(const TTaskModalScope&) = delete;

 private:
  std::vector<HWND> disabled_;
  HWND activateAfter_;
  HWND focus_;
};

// The window of a running system dialog, subclassed so that its
// messages reach Method first; what Method leaves goes to the window's
// own procedure (8-bit, as the library's windows are).
class TDialogWindow {
 public:
  explicit TDialogWindow(TWndMethod method);
  ~TDialogWindow();
  TDialogWindow(const TDialogWindow&) = delete;
  TDialogWindow& operator=(const TDialogWindow&) = delete;

  HWND Handle() const { return handle_; }
  // The window's own handling; false when there is no window.
  bool CallDefault(TMessage& m) const;
  // At WM_NCDESTROY.
  void Forget() { handle_ = nullptr; }
  // Runs Call modally for the thread (a TTaskModalScope that activates
  // the window active before) with MessageHook on the application
  // window, this being the window the hook binds next on this thread.
  BOOL RunTaskModal(const TWindowHook& messageHook, const std::function<BOOL()>& call);
  // The hook procedure of dialog records: binds the dialog's window at
  // WM_INITDIALOG and hands that message to Method.
  static UINT_PTR CALLBACK Hook(HWND wnd, UINT msg, WPARAM w, LPARAM l);

 private:
  WNDPROC instance_;
  WNDPROC defWndProc_ = nullptr;
  HWND handle_ = nullptr;
};

class TCommonDialog : public TComponent {
  DECLARE_CLASS(TCommonDialog, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;

  // Execute(parent) with the application window as parent.
  virtual bool Execute();
  virtual bool Execute(HWND parentWnd) = 0;

  // The window bound to this object while the dialog runs (the hook
  // window of an Explorer-style file dialog), else 0.
  HWND Handle() const { return window_ ? window_->Handle() : nullptr; }
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool v) { ctl3D_ = v; }
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int v) { helpContext_ = v; }

  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

  void DefaultHandler(TMessage& m) override;

 protected:
  virtual void WndProc(TMessage& m);
  void Dispatch(TMessage& m) override;
  virtual void DoShow();
  virtual void DoClose();
  virtual void MessageHook(TMessage& m, bool& handled);

  // Runs DialogFunc(&Data) task-modally; a record whose hook is
  // TDialogWindow::Hook gets its window bound to this dialog.
  template <class F, class D> BOOL TaskModalDialog(const F& dialogFunc, D& data) {
    return window_->RunTaskModal(MakeEvent<&TCommonDialog::MessageHook>(this), [&] { return dialogFunc(&data); });
  }

 private:
  void MainWndProc(TMessage& m);

  std::unique_ptr<TDialogWindow> window_;
  bool ctl3D_ = true;
  int helpContext_ = 0;
};

// Whether a message asks for the help of a dialog with a help context.
bool IsHelpRequest(const TMessage& m, int helpContext);

DECLARE_ENUM(TOpenOption, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
             ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
             ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
             ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent,
             ofForceShowHidden)
using TOpenOptions = TSet<TOpenOption>;
DECLARE_ENUM(TOpenOptionEx, ofExNoPlacesBar)
using TOpenOptionsEx = TSet<TOpenOptionEx>;

using TIncludeItemEvent = TEvent<const OFNOTIFYEXA&, bool&>;
// A system file dialog function (GetOpenFileNameA, GetSaveFileNameA or
// a stand-in) called on the record the dialog prepared.
using TOpenFileNameFunc = std::function<BOOL(OPENFILENAMEA*)>;

class TOpenDialog : public TCommonDialog {
  DECLARE_CLASS(TOpenDialog, TCommonDialog)
 public:
  using TCommonDialog::Execute;
  void Create(TComponent* owner) override;
  void Destroy() override;
  bool Execute(HWND parentWnd) override;

  const AnsiString& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const AnsiString& v) { defaultExt_ = v; }
  // While an Explorer-style dialog runs: the path its controls hold.
  AnsiString FileName() const;
  void SetFileName(const AnsiString& v) { fileName_ = v; }
  const AnsiString& Filter() const { return filter_; }
  void SetFilter(const AnsiString& v) { filter_ = v; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int v) { filterIndex_ = v; }
  const AnsiString& InitialDir() const { return initialDir_; }
  void SetInitialDir(const AnsiString& v) { initialDir_ = v; }
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& v) { title_ = v; }
  TStrings* Files() const { return files_; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions v) { options_ = v; }
  TOpenOptionsEx OptionsEx() const { return optionsEx_; }
  void SetOptionsEx(TOpenOptionsEx v) { optionsEx_ = v; }
  // A dialog template of the program's resources: a name or an id.
  LPCSTR Template() const;
  void SetTemplate(LPCSTR name);

  TCloseQueryEvent OnCanClose;
  TNotifyEvent OnFolderChange;
  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnTypeChange;
  TIncludeItemEvent OnIncludeItem;

 protected:
  void WndProc(TMessage& m) override;
  virtual bool DoCanClose();
  virtual void DoIncludeItem(const OFNOTIFYEXA& notify, bool& include);
  virtual void DoFolderChange();
  virtual void DoSelectionChange();
  virtual void DoTypeChange();
  // The answer to CDN_FILEOK: only an accepted name closes the dialog.
  void SetFileOkResult(TMessage& m, bool canClose) const;
  // Prepares the 88-byte record (owner ParentWnd, flags with the
  // Explorer hook, template, filter index, buffers) and runs Func on it
  // task-modally; only when Func returns non-zero are the file names,
  // the read-only and extension flags and the filter index taken back.
  bool DoExecute(const TOpenFileNameFunc& func, HWND parentWnd);

 private:
  void GetFileNames(const OPENFILENAMEA& ofn);

  AnsiString defaultExt_;
  AnsiString fileName_;
  AnsiString filter_;
  int filterIndex_ = 1;
  AnsiString initialDir_;
  AnsiString title_;
  TStringList* files_ = nullptr;
  TOpenOptions options_{ofHideReadOnly, ofEnableSizing};
  TOpenOptionsEx optionsEx_;
  AnsiString templateName_;
  LPCSTR templateId_ = nullptr;
};

class TSaveDialog : public TOpenDialog {
  DECLARE_CLASS(TSaveDialog, TOpenDialog)
 public:
  using TOpenDialog::Execute;
  bool Execute(HWND parentWnd) override;
};

// The plain message box: the text alone, an OK button, the application
// title as caption, task-modal over the active form.
void ShowMessage(const WideString& text);

void InitializeDialogs();
