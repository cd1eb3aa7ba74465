// The monitor window: laid over one chat conversation's message area, it
// takes the user's input, shows the conversation's translated traffic
// (outgoing in blue, incoming in green), keeps the conversation's own
// languages, send method and stopped state, sends translations into the
// conversation and appends them to the partner's history.
#pragma once

#include <deque>
#include <memory>

#include "EngineBinding.h"
#include "ExtCtrls.h"
#include "LxLangManager.h"
#include "SpeakThread.h"
#include "UcButtons.h"
#include "UcComCtrls.h"
#include "UcDialogs.h"
#include "UcExtCtrls.h"
#include "UcMenus.h"

class TfrmSkype_Monitor : public TUcForm, public ITranslationTarget {
  DECLARE_CLASS(TfrmSkype_Monitor, TUcForm)
 public:
  TPanel* pnlContent = nullptr;
  TUcRichEdit* edtReceive = nullptr;
  TPanel* pnlInput = nullptr;
  TUcToolBar* tlbMain = nullptr;
  TUcToolButton* btnSendLang = nullptr;
  TUcToolButton* btnRecvLang = nullptr;
  TUcToolButton* btnSendMethod = nullptr;
  TUcToolButton* btnStopTranslate = nullptr;
  TUcToolButton* btnChatHistory = nullptr;
  TPanel* pnlSend = nullptr;
  TUcBitBtn* btnSendMessage = nullptr;
  TUcRichEdit* edtInput = nullptr;
  TUcPanel* pnlStart = nullptr;
  TUcToolBar* ToolBar2 = nullptr;
  TUcToolButton* btnStartTranslate = nullptr;
  TUcSaveDialog* dlgSave = nullptr;
  TUcPopupMenu* pmSendMethod = nullptr;
  TUcMenuItem* mniSingle = nullptr;
  TUcMenuItem* mniDouble = nullptr;
  TUcPopupMenu* pmSendLang = nullptr;
  TUcPopupMenu* pmRecvLang = nullptr;
  TUcPopupMenu* pmOperate = nullptr;
  TUcMenuItem* mniClean = nullptr;
  TUcMenuItem* N5 = nullptr;
  TUcMenuItem* mniSaveAs = nullptr;
  TLxHashLangFileStorage* LxHashLangFileStorage1 = nullptr;
  TLxLangTranslator* LxLangTranslator1 = nullptr;
  TLxLangManager* LxLangManager1 = nullptr;

  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  // The user cannot close a monitor window.
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FormDestroy(TObject* sender);
  void btnSendLangClick(TObject* sender);
  void btnRecvLangClick(TObject* sender);
  void btnSendMethodClick(TObject* sender);
  void mniSingleClick(TObject* sender);
  void mniDoubleClick(TObject* sender);
  // A language choice: Sender is a language item of the menu or one of
  // the main window's language boxes; the items of that name are checked.
  void mniSendChineseClick(TObject* sender);
  void mniRecvChineseClick(TObject* sender);
  void btnStopTranslateClick(TObject* sender);
  void btnStartTranslateClick(TObject* sender);
  // Checks the input and hands it to the engine.
  void btnSendMessageClick(TObject* sender);
  // Enter sends instead of breaking the line.
  void edtInputKeyPress(TObject* sender, char& key);
  void edtInputMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void edtReceiveMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // The display follows its end.
  void edtReceiveChange(TObject* sender);
  void mniCleanClick(TObject* sender);
  // Saves the display as rich text under a name the user confirms.
  void mniSaveAsClick(TObject* sender);
  // Starts the history viewer for this conversation's partner.
  void btnChatHistoryClick(TObject* sender);

  void BeforeDestruction() override;

  // The engine's results, on the main thread: the outgoing one is
  // confirmed, sent, read aloud, stored and shown; the incoming one read
  // aloud, stored and shown. Errors end them silently.
  void SendTranslatedMessage() override;
  void ShowReceivedTranslation() override;

  // The codes of the checked languages (empty when none is checked).
  AnsiString GetSendLangCode();
  AnsiString GetRecvLangCode();
  // 0: the translation only; 1: source and translation.
  Integer GetSendMethod();
  // The chat client's handle of the conversation partner, or empty: the
  // dialog partner of the chat, or else the handle of the friend, named
  // by the caption, or else whose name begins with it.
  WideString GetPartnerHandle();
  // Hands a received message to the engine. Its result names Author (a
  // handle) where the window has no partner handle, as in a group chat.
  void TranslateReceived(const WideString& body, const WideString& author);
  // Appends a record to the partner's history file of today; a failure
  // is shown and the record is lost.
  void AppendHistory(const WideString& partnerHandle, const WideString& record);
  // Adds Line to the display in green.
  void ShowReceivedLine(const WideString& line);

  HWND FSkypeWnd = nullptr;  // the conversation window this one lies over
  Byte FStopped = 0;         // 1 while only the start panel shows

 private:
  // Leaves Enter to edtInputKeyPress (see FormCreate).
  void edtInputKeyDown(TObject* sender, Word& key, TShiftState shift);
  void BuildLanguageMenus();
  void PopupBelowToolBar(TPopupMenu* menu);
  // Checks the language items of Menu whose caption is Sender's text.
  static void ChooseLanguage(TPopupMenu* menu, TObject* sender);
  AnsiString CheckedLanguageCode(TPopupMenu* menu);
  void AddDisplayLine(const WideString& line, TColor color);
  // The chat client's chats, read once for what one result does.
  class TChats;
  // GetPartnerHandle among those chats.
  WideString PartnerHandle(TChats& chats);
  // Sends into the conversation the way the chat client's generation asks.
  void SendToConversation(const WideString& message, const WideString& partnerHandle, TChats& chats);
  // Sends Message into every chat whose other members the caption names.
  void SendToGroupChat(const WideString& message, TChats& chats);
  // Empties the input box once its text went to the engine.
  void ClearInput();
  // A message box over this window with two message texts.
  void ShowHintBox(const wchar_t* textKey);
  void SendResult();
  void ShowReceivedResult();
  // Takes the entry of the received call that FRecvSource answers (the
  // oldest of that text, as the engine binding pairs them) and gives its
  // author; empty without one.
  WideString TakeReceivedAuthor();

  TOwn<TSpeakThreadList> FSpeakList;
  TOwn<TUcStringList> FLangNames;
  TOwn<TUcStringList> FLangCodes;
  Byte FMenusBuilt = 0;
  // The received calls still waiting for their result, oldest first.
  struct TReceivedCall {
    WideString Text;
    WideString Author;
  };
  std::deque<TReceivedCall> FReceivedCalls;
  // Cleared when the window goes: hand-overs and message boxes run nested
  // message loops, in which the window may be freed.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// 1 + the number of "," in Text.
Integer CountCommaItems(const WideString& text);
