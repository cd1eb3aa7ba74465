// Velquin's main window: the configuration, the chat client's control,
// the tray icon, the tracking loop's timer and the monitor-window slots.
#pragma once

#include <array>

#include "DataObject.h"
#include "ExtCtrls.h"
#include "HotKeyManager.h"
#include "ImgList.h"
#include "LxLangManager.h"
#include "MessageTexts.h"
#include "SkinData.h"
#include "SkypeControl.h"
#include "UcButtons.h"
#include "UcComCtrls.h"
#include "UcExtCtrls.h"
#include "UcMenus.h"
#include "UcStdCtrls.h"

class TfrmSkype_Monitor;

class TfrmSkype_Main : public TUcForm {
  DECLARE_CLASS(TfrmSkype_Main, TUcForm)
 public:
  static constexpr int MonitorSlots = 100;

  TImage* imgLogo = nullptr;
  TSkype* Skype1 = nullptr;
  TUcPageControl* MainPageControl = nullptr;
  TUcTabSheet* FunctionSheet = nullptr;
  TUcGroupBox* grpTranOption = nullptr;
  TUcLabel* lblSendLang = nullptr;
  TUcComboBox* cbbSendLang = nullptr;
  TUcLabel* lblRecvLang = nullptr;
  TUcComboBox* cbbRecvLang = nullptr;
  TUcTabSheet* SystemSetSheet = nullptr;
  TUcCheckBox* chkNeedConfirm = nullptr;
  TUcCheckBox* chkAutoRead = nullptr;
  TUcCheckBox* chkSaveHistory = nullptr;
  TUcTabSheet* AboutSheet = nullptr;
  TUcLabel* lblVersionHint = nullptr;
  TUcLabel* lblVersionStr = nullptr;
  TUcLabel* lblContactEmail = nullptr;
  TUcLabel* lblEmail = nullptr;
  TUcLabel* lblWebSite = nullptr;
  TUcLabel* lblHomePage = nullptr;
  TUcLabel* lblCopyright = nullptr;
  TUcBitBtn* btnStart = nullptr;
  TUcBitBtn* btnStop = nullptr;
  TUcBitBtn* btnExit = nullptr;
  TTimer* tmrMain = nullptr;
  TSkinData* SkinData1 = nullptr;
  TImageList* ImageList1 = nullptr;
  TLxHashLangFileStorage* LxHashLangFileStorage1 = nullptr;
  TLxLangManager* LxLangManager1 = nullptr;
  TLxLangTranslator* LxLangTranslator1 = nullptr;
  THotKeyManager* HotKeyManager1 = nullptr;
  TUcPopupMenu* pmTrayMenu = nullptr;
  TUcMenuItem* mniMainWindow = nullptr;
  TUcMenuItem* mniExitApp = nullptr;
  TUcTrayIcon* UcTrayIcon1 = nullptr;

  void UcFormCreate(TObject* sender);
  void UcFormDestroy(TObject* sender);
  void UcFormCloseQuery(TObject* sender, bool& canClose);
  void UcTrayIcon1Click(TObject* sender);
  void mniMainWindowClick(TObject* sender);
  void mniExitAppClick(TObject* sender);
  void btnStartClick(TObject* sender);
  void btnStopClick(TObject* sender);
  void btnExitClick(TObject* sender);
  void lblEmailClick(TObject* sender);
  void lblHomePageClick(TObject* sender);
  void Skype1AttachmentStatus(TObject* ASender, Integer Status);
  // A message of a chat reached the client: the first monitor window
  // whose caption names the chat's partner or members takes it.
  void Skype1MessageStatus(TObject* ASender, const TSkypeChatMessage& pMessage, Integer Status);
  // The tracking loop: lays a monitor window over every conversation.
  void tmrMainTimer(TObject* sender);

  void WndProc(TMessage& m) override;
  void Dispatch(TMessage& m) override;
  void ShowMainWindow();
  void HideMainWindow();
  void StartTranslate();
  void UpdateCaptionAndLogo();
  void RunUpdater();
  // A message text of the configured interface language.
  WideString GetHintText(const WideString& key);

  // Read by the monitor windows and the message paths.
  TDataObject* Config() const { return FConfig.get(); }
  Cardinal SkypeUIVersion() const { return FSkypeUIVersion; }
  TfrmSkype_Monitor* Monitor(int slot) const { return FMonitors[slot]; }

 private:
  void WMQueryEndSession(TMessage& m);
  // The language choices into the configuration, and that to its file.
  void SaveSettings();
  void FreeMonitor(int slot);
  // One pass of the tracking loop over the conversation windows found.
  void TrackConversations();
  void AttachMonitor(const WideString& name, HWND conversation);
  void PlaceMonitor(HWND conversation);

  Byte FTimerBusy = 0;
  Byte FSessionEnding = 0;
  TOwn<TDataObject> FConfig;
  std::array<TfrmSkype_Monitor*, MonitorSlots> FMonitors{};
  Cardinal FSkypeUIVersion = 3;
  THintTexts FHintTexts;
};

extern TfrmSkype_Main* frmSkype_Main;

// The tracking loop's lists of the conversation windows found in a tick:
// title and window handle (decimal) of each, in parallel. Made and freed
// by the main window.
extern TUcStringList* FoundTitles;
extern TStringList* FoundHandles;

// "a.b.c.d" from the file's version resource; empty without one, "-1"
// when reading it fails.
AnsiString GetFileVersionStr(const AnsiString& fileName);
// The program's version without its build number: "a.b.c".
AnsiString GetAppVersion();
// A received text that already carries a translation: trimmed, it holds
// a "{" and ends with "}".
bool HasTranslationBraces(const WideString& text);
