// Reading translations aloud: a monitor window's speech queue and the
// threads that fetch each utterance from the speech web service, store it
// as "Speak.mpg" in the program directory and play it.
#pragma once

#include <atomic>
#include <deque>

#include "ClassesWin.h"
#include "MPlayer.h"

// (success, text, audio file path, language code)
using TSpeakEvent = TEvent<bool, const WideString&, const AnsiString&, const WideString&>;

// One utterance: "text:code", split at the last colon. Frees itself when
// it ends.
class TSpeakThread : public TThread {
  DECLARE_CLASS(TSpeakThread, TThread)
 public:
  using TThread::Create;
  // Made suspended; Host is "host[:port]" of the speech service, Directory
  // the program directory with its backslash.
  virtual void Create(const WideString& entry, const AnsiString& host, const AnsiString& directory);

  bool Success() const { return success_; }
  const WideString& ErrorText() const { return errorText_; }
  const WideString& Text() const { return text_; }
  const WideString& LanguageCode() const { return languageCode_; }
  const AnsiString& AudioFile() const { return audioFile_; }
  bool HoldsPlayer() const { return player_ != nullptr; }
  // Cuts the thread loose from its queue: no end handler, no utterance
  // event, and it stops as soon as it can. Main thread only, like the
  // handlers it clears.
  void Detach();

  TSpeakEvent OnSpeak;  // run on the main thread when an utterance fails

 protected:
  void Execute() override;
  void DoTerminate() override;

 private:
  void Speak(TMCIPlayer& player);
  void CheckTerminated() const;

  bool success_ = false;
  WideString errorText_;
  WideString text_;
  WideString languageCode_;
  AnsiString host_;
  AnsiString audioFile_;
  std::atomic<TMCIPlayer*> player_{nullptr};
};

// The speech queue: its thread starts one speech thread per queued entry,
// at most MaxThreads at once and only while no running one holds a
// player. Made, fed and freed on the main thread.
class TSpeakThreadList : public TThread {
  DECLARE_CLASS(TSpeakThreadList, TThread)
 public:
  using TThread::Create;
  // Runs at once, paused, with a limit of one thread. The service host is
  // taken from VELQUIN_SPEECH_HOST when set.
  virtual void Create();
  void Destroy() override;

  void SetMaxThreads(int count);
  int MaxThreads();
  // Queues "text:code".
  void Add(const WideString& entry);
  bool IsIdle();
  // End handler of every speech thread (main thread).
  void ThreadTerminated(TObject* sender);

  AnsiString Host();
  void SetHost(const AnsiString& host);
  AnsiString Directory();
  void SetDirectory(const AnsiString& directory);

  std::atomic<bool> Paused{true};
  TSpeakEvent OnSpeak;     // handed to every speech thread
  TNotifyEvent OnAllDone;  // the last thread ended with the queue empty

 protected:
  void Execute() override;

 private:
  void StartNext();

  std::deque<WideString> queue_;
  TOwn<TThreadList> running_;  // its lock also guards the queue and the settings
  int maxThreads_ = 1;
  AnsiString host_;
  AnsiString directory_;
};
