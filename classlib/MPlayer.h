// Media players over the media control interface. TMCIPlayer opens a
// file with the device that its extension selects (".mpg": MPEGVideo),
// plays it and reports its length; it needs no window, so any one thread
// can drive it. TMediaPlayer is the windowed control: a row of buttons
// whose clicks drive a device of its own.
#pragma once

#include "Controls.h"
#include "SysUtils.h"

DECLARE_EXCEPTION(EMCIDeviceError, Exception)  // the device's error text

class TMCIPlayer : public TObject {
  DECLARE_CLASS(TMCIPlayer, TObject)
 public:
  void Destroy() override;  // closes an open device

  AnsiString FileName;

  void Open();  // waits until the device has opened the file
  void Close();
  void Play();   // returns at once; the device plays on its own
  void Pause();  // a paused device goes on
  void Stop();
  void Next();      // to the end
  void Previous();  // to the start
  void Step();      // one frame on
  void Back();      // one frame back
  void StartRecording();
  void Eject();
  Cardinal Length();    // milliseconds
  Cardinal Position();  // milliseconds
  Cardinal Mode();      // MCI_MODE_*
  bool IsOpen() const { return deviceId_ != 0; }

 private:
  void Check(Cardinal error) const;
  // The command to the open device, waited for unless Flags say otherwise.
  void Send(Cardinal command, Cardinal flags, void* params);
  Cardinal Status(Cardinal item);
  Cardinal deviceId_ = 0;
};

// The player's buttons, left to right.
DECLARE_ENUM(TMPBtnType, btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject)
using TButtonSet = TSet<TMPBtnType>;
constexpr int kMPButtonCount = 9;  // also "no button"
constexpr TButtonSet kAllMPButtons{btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject};

// Before a button's action; clearing DoDefault leaves the device alone.
using EMPNotify = TEvent<TObject*, TMPBtnType, bool&>;

// The program's picture of a button: "EN" enabled, "DI" disabled, "CL"
// coloured; empty when the program has none.
TOwn<TBitmap> LoadMPButtonGlyph(const char* prefix, TMPBtnType button);
// Transparent colour of those pictures.
constexpr TColor clMPGlyphTransparent = clOlive;

class TMediaPlayer : public TCustomControl {
  DECLARE_CLASS(TMediaPlayer, TCustomControl)
 public:
  void Create(TComponent* owner) override;
  void Dispatch(TMessage& m) override;

  TButtonSet VisibleButtons() const { return visibleButtons_; }
  void SetVisibleButtons(TButtonSet v);
  TButtonSet EnabledButtons() const { return enabledButtons_; }
  void SetEnabledButtons(TButtonSet v);
  TButtonSet ColoredButtons() const { return coloredButtons_; }
  void SetColoredButtons(TButtonSet v);
  TMCIPlayer* Device() const { return device_.get(); }

  // The visible buttons share the client width; the button whose cell
  // holds the point (both cell ends included), kMPButtonCount for none.
  int ButtonAt(TPoint p);

  EMPNotify OnClick;

 protected:
  // OnClick, then the button's action on the device.
  virtual void ButtonClick(TMPBtnType button);
  void Paint() override;

 private:
  // The pressed button comes up, the capture goes.
  void LetGo();

  TOwn<TMCIPlayer> device_;
  TButtonSet visibleButtons_ = kAllMPButtons;
  TButtonSet enabledButtons_ = kAllMPButtons;
  TButtonSet coloredButtons_ = kAllMPButtons;
  int pressed_ = kMPButtonCount;
};

void InitializeMPlayer();
