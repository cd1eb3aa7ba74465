#include <gtest/gtest.h>

#include <thread>

#include "MPlayer.h"
#include "SpeechServer.h"
#include "TestEnvironment.h"

namespace {

// Runs Body on a thread of its own, as a speech thread does, and hands
// back what it raised.
template <class F> void OnWorkerThread(F body) {
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      body();
    } catch (...) {
      error = std::current_exception();
    }
  });
  worker.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace

TEST(MediaPlayer, PlaysAWaveClipStoredAsMpgFromAWorkerThread) {
  TempDir dir;
  const std::wstring file = dir.File(L"Speak.mpg");
  WriteFileBytes(file, MakeToneWav(600));
  Cardinal length = 0, position = 0;
  bool openAfterClose = true;
  OnWorkerThread([&] {
    TOwn<TMediaPlayer> player = Make<TMediaPlayer>();
    player->FileName = dir.AnsiPath() + "Speak.mpg";
    player->Open();
    length = player->Length();
    player->Play();
    Sleep(300);
    position = player->Position();
    player->Stop();
    player->Close();
    openAfterClose = player->IsOpen();
  });
  EXPECT_NEAR(static_cast<double>(length), 600.0, 30.0);
  EXPECT_GE(position, 150u);  // it really plays, in real time
  EXPECT_LT(position, 600u);
  EXPECT_FALSE(openAfterClose);
  // Closed, the file is free to be replaced by the next clip.
  EXPECT_TRUE(DeleteFileW(file.c_str()));
}

TEST(MediaPlayer, FailuresRaiseTheDeviceError) {
  TempDir dir;
  TOwn<TMediaPlayer> player = Make<TMediaPlayer>();
  player->FileName = dir.AnsiPath() + "missing.mpg";
  EXPECT_THROW(player->Open(), EMCIDeviceError);
  EXPECT_FALSE(player->IsOpen());
  EXPECT_THROW(player->Play(), EMCIDeviceError);
  EXPECT_THROW(player->Length(), EMCIDeviceError);
  EXPECT_NO_THROW(player->Close());

  WriteFileBytes(dir.File(L"noise.mpg"), "not a media file at all");
  player->FileName = dir.AnsiPath() + "noise.mpg";
  EXPECT_THROW(player->Open(), EMCIDeviceError);
}

TEST(MediaPlayer, FreeingAnOpenPlayerClosesTheDevice) {
  TempDir dir;
  const std::wstring file = dir.File(L"clip.mpg");
  WriteFileBytes(file, MakeToneWav(200));
  OnWorkerThread([&] {
    TOwn<TMediaPlayer> player = Make<TMediaPlayer>();
    player->FileName = dir.AnsiPath() + "clip.mpg";
    player->Open();
    player->Play();
  });
  EXPECT_TRUE(DeleteFileW(file.c_str()));
}
