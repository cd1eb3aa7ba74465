// A media player over the media control interface: opens a file with the
// device that its extension selects (".mpg": MPEGVideo), plays it and
// reports its length. It needs no window, so any one thread can drive it.
#pragma once

#include "SysUtils.h"

DECLARE_EXCEPTION(EMCIDeviceError, Exception)  // the device's error text

class TMediaPlayer : public TObject {
  DECLARE_CLASS(TMediaPlayer, TObject)
 public:
  void Destroy() override;  // closes an open device

  AnsiString FileName;

  void Open();  // waits until the device has opened the file
  void Close();
  void Play();  // returns at once; the device plays on its own
  void Stop();
  Cardinal Length();    // milliseconds
  Cardinal Position();  // milliseconds
  bool IsOpen() const { return deviceId_ != 0; }

 private:
  void Check(Cardinal error) const;
  void RequireOpen() const;
  Cardinal Status(Cardinal item);
  Cardinal deviceId_ = 0;
};
