// File dialogs with UTF-16 names: the open and save dialogs run the
// wide shell dialogs of Windows Vista and later, else the wide common
// file dialogs; the Vista dialog classes they use; and a Unicode base
// for common dialogs.
#pragma once

#include <shobjidl.h>

#include "ComPtr.h"
#include "Dialogs.h"
#include "UcClasses.h"

using TWideFileName = WideString;

// ---- Vista file dialogs ----

DECLARE_ENUM(TFileDialogOption, fdoOverWritePrompt, fdoStrictFileTypes, fdoNoChangeDir, fdoPickFolders,
             fdoForceFileSystem, fdoAllNonStorageItems, fdoNoValidate, fdoAllowMultiSelect, fdoPathMustExist,
             fdoFileMustExist, fdoCreatePrompt, fdoShareAware, fdoNoReadOnlyReturn, fdoNoTestFileCreate,
             fdoHideMRUPlaces, fdoHidePinnedPlaces, fdoNoDereferenceLinks, fdoDontAddToRecent, fdoForceShowHidden,
             fdoDefaultNoMiniMode, fdoForcePreviewPaneOn)
using TFileDialogOptions = TSet<TFileDialogOption>;
// In the order of the system's FDE_OVERWRITE_RESPONSE and
// FDE_SHAREVIOLATION_RESPONSE.
DECLARE_ENUM(TFileDialogOverwriteResponse, forDefault, forAccept, forRefuse)
DECLARE_ENUM(TFileDialogShareViolationResponse, fsrDefault, fsrAccept, fsrRefuse)

using TFileDialogCloseEvent = TEvent<TObject*, bool&>;
using TFileDialogFolderChangingEvent = TEvent<TObject*, bool&>;
using TFileDialogOverwriteEvent = TEvent<TObject*, TFileDialogOverwriteResponse&>;
using TFileDialogShareViolationEvent = TEvent<TObject*, TFileDialogShareViolationResponse&>;

class TFileTypeItem : public TCollectionItem {
  DECLARE_CLASS(TFileTypeItem, TCollectionItem)
 public:
  void Assign(TPersistent* source) override;
  AnsiString GetDisplayName() const override;
  WideString DisplayName;
  WideString FileMask;
};

class TFileTypeItems : public TCollection {
  DECLARE_CLASS(TFileTypeItems, TCollection)
 public:
  using TCollection::Create;
  void Create();
  TFileTypeItem* Add() { return static_cast<TFileTypeItem*>(TCollection::Add()); }
  TFileTypeItem* Items(int i) const { return static_cast<TFileTypeItem*>(TCollection::Items(i)); }
};

class TFavoriteLinkItem : public TCollectionItem {
  DECLARE_CLASS(TFavoriteLinkItem, TCollectionItem)
 public:
  void Assign(TPersistent* source) override;
  AnsiString GetDisplayName() const override;
  WideString Location;
};

class TFavoriteLinkItems : public TCollection {
  DECLARE_CLASS(TFavoriteLinkItems, TCollection)
 public:
  using TCollection::Create;
  void Create();
  TFavoriteLinkItem* Add() { return static_cast<TFavoriteLinkItem*>(TCollection::Add()); }
  TFavoriteLinkItem* Items(int i) const { return static_cast<TFavoriteLinkItem*>(TCollection::Items(i)); }
};

// The shell's file dialog, run modally with the settings below; its
// descendants publish them.
class TCustomFileDialog : public TComponent {
  DECLARE_CLASS(TCustomFileDialog, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;

 protected:
  // The system dialog object, or none.
  virtual TComPtr<IFileDialog> CreateFileDialog() = 0;

 public:
  // Takes FileName and Files from the system dialog's result.
  virtual HRESULT GetResults();
  // Execute(parent) with the application window as parent.
  virtual bool Execute();
  // True when the user confirmed and the result could be read.
  // EPlatformVersionException before Windows Vista.
  virtual bool Execute(HWND parentWnd);

  const WideString& ClientGuid() const { return clientGuid_; }
  // EConvertError when a non-empty value is not a GUID.
  void SetClientGuid(const WideString& value);
  const WideString& DefaultExtension() const { return defaultExtension_; }
  void SetDefaultExtension(const WideString& v) { defaultExtension_ = v; }
  const WideString& DefaultFolder() const { return defaultFolder_; }
  void SetDefaultFolder(const WideString& v) { defaultFolder_ = v; }
  TFavoriteLinkItems* FavoriteLinks() const { return favoriteLinks_; }
  void SetFavoriteLinks(TFavoriteLinkItems* v);
  const TWideFileName& FileName() const { return fileName_; }
  void SetFileName(const TWideFileName& v) { fileName_ = v; }
  const WideString& FileNameLabel() const { return fileNameLabel_; }
  void SetFileNameLabel(const WideString& v) { fileNameLabel_ = v; }
  TFileTypeItems* FileTypes() const { return fileTypes_; }
  void SetFileTypes(TFileTypeItems* v);
  Cardinal FileTypeIndex() const { return fileTypeIndex_; }
  void SetFileTypeIndex(Cardinal v) { fileTypeIndex_ = v; }
  const WideString& OkButtonLabel() const { return okButtonLabel_; }
  void SetOkButtonLabel(const WideString& v) { okButtonLabel_ = v; }
  TFileDialogOptions Options() const { return options_; }
  void SetOptions(TFileDialogOptions v) { options_ = v; }
  const WideString& Title() const { return title_; }
  void SetTitle(const WideString& v) { title_ = v; }

  TUcStringList* Files() const { return files_; }
  // The dialog's window, known from its first selection or type change.
  HWND Handle() const { return handle_; }
  // While the dialog runs.
  IFileDialog* Dialog() const { return dialog_.Get(); }
  IShellItem* ShellItem() const { return shellItem_.Get(); }
  IShellItemArray* ShellItems() const { return shellItems_.Get(); }

  TNotifyEvent OnExecute;
  TFileDialogCloseEvent OnFileOkClick;
  TNotifyEvent OnFolderChange;
  TFileDialogFolderChangingEvent OnFolderChanging;
  TNotifyEvent OnSelectionChange;
  TFileDialogShareViolationEvent OnShareViolation;
  TNotifyEvent OnTypeChange;

 protected:
  TFileDialogOverwriteEvent OnOverwrite;  // published by the save dialog
  void SetResultNames(const std::vector<WideString>& names);
  TComPtr<IShellItemArray>& ShellItemsRef() { return shellItems_; }

 private:
  friend class TFileDialogEvents;
  void ApplySettings();

  WideString clientGuid_;
  GUID clientGuidValue_{};
  WideString defaultExtension_;
  WideString defaultFolder_;
  TFavoriteLinkItems* favoriteLinks_ = nullptr;
  TWideFileName fileName_;
  WideString fileNameLabel_;
  TFileTypeItems* fileTypes_ = nullptr;
  Cardinal fileTypeIndex_ = 1;
  WideString okButtonLabel_;
  TFileDialogOptions options_;
  WideString title_;
  TUcStringList* files_ = nullptr;
  HWND handle_ = nullptr;
  TComPtr<IFileDialog> dialog_;
  TComPtr<IShellItem> shellItem_;
  TComPtr<IShellItemArray> shellItems_;
};

class TCustomFileOpenDialog : public TCustomFileDialog {
  DECLARE_CLASS(TCustomFileOpenDialog, TCustomFileDialog)
 public:
  // With fdoAllowMultiSelect every result item: Files, FileName the first.
  HRESULT GetResults() override;

 protected:
  TComPtr<IFileDialog> CreateFileDialog() override;
};

class TFileOpenDialog : public TCustomFileOpenDialog {
  DECLARE_CLASS(TFileOpenDialog, TCustomFileOpenDialog)
};

class TCustomFileSaveDialog : public TCustomFileDialog {
  DECLARE_CLASS(TCustomFileSaveDialog, TCustomFileDialog)
 public:
  using TCustomFileDialog::OnOverwrite;

 protected:
  TComPtr<IFileDialog> CreateFileDialog() override;
};

class TFileSaveDialog : public TCustomFileSaveDialog {
  DECLARE_CLASS(TFileSaveDialog, TCustomFileSaveDialog)
};

// A shell item's file-system path, else its display name.
WideString ShellItemName(IShellItem* item);

// ---- the Unicode open and save dialogs ----

using TIncludeItemEventW = TEvent<const OFNOTIFYEXW&, bool&>;

class TUcOpenDialog : public TOpenDialog {
  DECLARE_CLASS(TUcOpenDialog, TOpenDialog)
 public:
  using TOpenDialog::Execute;
  void Create(TComponent* owner) override;
  void Destroy() override;
  void DefineProperties(TFiler& filer) override;
  bool Execute(HWND parentWnd) override;

  // Each kept beside its 8-bit twin of the library's dialog.
  WideString DefaultExt();
  void SetDefaultExt(const WideString& value);
  // While the dialog window exists: the path its controls hold.
  TWideFileName FileName();
  void SetFileName(const TWideFileName& value);
  WideString Filter();
  void SetFilter(const WideString& value);
  WideString InitialDir();
  // Drops a final "\" except after ":" or alone.
  void SetInitialDir(const WideString& value);
  WideString Title();
  void SetTitle(const WideString& value);
  TUcStringList* Files();

  TIncludeItemEventW OnIncludeItem;

 protected:
  enum class TDialogKind { Open, Save };
  void WndProc(TMessage& m) override;
  bool DoCanClose() override;
  void DoIncludeItem(const OFNOTIFYEXA& notify, bool& include) override;
  // The wide execution: the Vista dialog where it can run, else the
  // wide common dialog on the record the library prepares.
  bool DoExecuteW(TDialogKind kind, HWND parentWnd);

 private:
  bool ExecuteClassic(TDialogKind kind, HWND parentWnd);
  void GetFileNamesW(const OPENFILENAMEW& ofn);
  void AssignAnsiFiles();

  WideString defaultExt_;
  WideString fileName_;
  WideString filter_;
  WideString initialDir_;
  WideString title_;
  TUcStringList* files_ = nullptr;
  bool allowCanClose_ = false;
  OPENFILENAMEA ofnCopy_{};
};

class TUcSaveDialog : public TUcOpenDialog {
  DECLARE_CLASS(TUcSaveDialog, TUcOpenDialog)
 public:
  using TUcOpenDialog::Execute;
  bool Execute(HWND parentWnd) override;
};

// The names of a multiple selection in a dialog's buffer: pieces between
// separators; the first is the folder of the others unless it is the
// only one, and pieces that are full paths stay as they are. No piece
// gives one empty name.
std::vector<WideString> SplitSelectedFileNames(const WideChar* buffer, WideChar separator);

// ---- Unicode base of common dialogs ----

// Its descendants put TDialogWindow::Hook into their dialog records.
class TUcCommonDialog : public TComponent {
  DECLARE_CLASS(TUcCommonDialog, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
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
  virtual void MessageHook(TMessage& m, bool& handled);
  template <class F, class D> BOOL TaskModalDialog(const F& dialogFunc, D& data) {
    return window_->RunTaskModal(MakeEvent<&TUcCommonDialog::MessageHook>(this), [&] { return dialogFunc(&data); });
  }

 private:
  void MainWndProc(TMessage& m);

  std::unique_ptr<TDialogWindow> window_;
  bool ctl3D_ = true;
  int helpContext_ = 0;
};

void InitializeUcDialogs();
