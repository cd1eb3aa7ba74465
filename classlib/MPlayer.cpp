#include "MPlayer.h"

#include <windows.h>
#include <mmsystem.h>

#include "TypInfo.h"

IMPLEMENT_CLASS(TMediaPlayer)

void TMediaPlayer::Destroy() {
  if (deviceId_) mciSendCommandA(deviceId_, MCI_CLOSE, MCI_WAIT, 0);
  deviceId_ = 0;
  TObject::Destroy();
}

void TMediaPlayer::Check(Cardinal error) const {
  if (error == 0) return;
  char text[256] = {};
  if (!mciGetErrorStringA(error, text, sizeof text)) throw EMCIDeviceError(Format("MCI error %d", {error}));
  throw EMCIDeviceError(AnsiString(text));
}

void TMediaPlayer::RequireOpen() const {
  if (!deviceId_) throw EMCIDeviceError("Not open");
}

void TMediaPlayer::Open() {
  Close();
  // No device type: the system picks it from the file's extension.
  MCI_OPEN_PARMSA open{};
  open.lpstrElementName = FileName.c_str();
  Check(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open)));
  deviceId_ = open.wDeviceID;
  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
  Check(mciSendCommandA(deviceId_, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&set)));
}

void TMediaPlayer::Close() {
  if (!deviceId_) return;
  Cardinal id = deviceId_;
  deviceId_ = 0;
  Check(mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0));
}

void TMediaPlayer::Play() {
  RequireOpen();
  MCI_PLAY_PARMS play{};
  Check(mciSendCommandA(deviceId_, MCI_PLAY, 0, reinterpret_cast<DWORD_PTR>(&play)));
}

void TMediaPlayer::Stop() {
  RequireOpen();
  MCI_GENERIC_PARMS stop{};
  Check(mciSendCommandA(deviceId_, MCI_STOP, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&stop)));
}

Cardinal TMediaPlayer::Status(Cardinal item) {
  RequireOpen();
  MCI_STATUS_PARMS status{};
  status.dwItem = item;
  Check(mciSendCommandA(deviceId_, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&status)));
  return static_cast<Cardinal>(status.dwReturn);
}

Cardinal TMediaPlayer::Length() { return Status(MCI_STATUS_LENGTH); }

Cardinal TMediaPlayer::Position() { return Status(MCI_STATUS_POSITION); }
