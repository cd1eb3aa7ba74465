// The class library's media players: the windowless MCI player that a
// worker thread drives, and the windowed control whose buttons drive a
// device of its own.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <functional>
#include <thread>

#include "Forms.h"
#include "MPlayer.h"
#include "SpeechServer.h"
#include "TestEnvironment.h"
#include "TypInfo.h"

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

struct TButtonClicks : TObject {
  std::vector<TMPBtnType> buttons;
  bool doDefault = true;
  void Clicked(TObject*, TMPBtnType button, bool& go) {
    buttons.push_back(button);
    go = doDefault;
  }
};

class MediaPlayerControl : public testing::Test {
 protected:
  void SetUp() override {
    form_->SetBounds(100, 100, 320, 120);
    player_ = New<TMediaPlayer>(form_.get());
    player_->SetParent(form_.get());
    player_->SetBounds(10, 10, 270, 30);
    player_->OnClick = MakeEvent<&TButtonClicks::Clicked>(&clicks_);
    form_->Show();
    PumpMessages(50);
  }
  // A click at x of the player's client area (y in the middle), or a
  // press at one point and a release at another.
  void Click(int x, int releaseX = -1) {
    const HWND h = player_->Handle();
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 15));
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(releaseX < 0 ? x : releaseX, 15));
  }
  AnsiString SetText(const char* name) const { return GetPropValueText(player_, GetPropInfo(player_, name)); }

  TOwn<TForm> form_{NewForm<TForm>(nullptr)};
  TMediaPlayer* player_ = nullptr;
  TButtonClicks clicks_;
};

}  // namespace

TEST_F(MediaPlayerControl, ButtonSetsArePublishedAndTheButtonsShareTheWidth) {
  EXPECT_EQ(player_->ClassName(), AnsiString("TMediaPlayer"));
  EXPECT_EQ(GetClass("TMediaPlayer"), TMediaPlayer::StaticClass());  // registered for form descriptions
  const AnsiString all = "[btPlay,btPause,btStop,btNext,btPrev,btStep,btBack,btRecord,btEject]";
  for (const char* set : {"VisibleButtons", "EnabledButtons", "ColoredButtons"}) EXPECT_EQ(SetText(set), all) << set;
  SetPropValueText(player_, GetPropInfo(player_, "VisibleButtons"), "[btStop,btPlay]");
  EXPECT_EQ(player_->VisibleButtons(), (TButtonSet{btPlay, btStop}));
  EXPECT_EQ(SetText("VisibleButtons"), "[btPlay,btStop]");

  // Two cells of 135 pixels; a cell's ends belong to the first cell that has them.
  struct TCase {
    int x, y, button;
  };
  for (const TCase c : {TCase{0, 15, btPlay}, {135, 15, btPlay}, {136, 15, btStop}, {270, 15, btStop},
                        {271, 15, kMPButtonCount}, {-1, 15, kMPButtonCount}, {50, 30, kMPButtonCount}})
    EXPECT_EQ(player_->ButtonAt(Point(c.x, c.y)), c.button) << c.x << "," << c.y;
  player_->SetVisibleButtons({});
  EXPECT_EQ(player_->ButtonAt(Point(0, 15)), kMPButtonCount);
}

TEST_F(MediaPlayerControl, AClickOnAButtonDrivesTheDevice) {
  TempDir dir;
  WriteFileBytes(dir.File(L"clip.mpg"), MakeToneWav(3000));
  TMCIPlayer* device = player_->Device();
  device->FileName = dir.AnsiPath() + "clip.mpg";
  device->Open();
  player_->SetVisibleButtons({btPlay, btPause, btStop});  // cells of 90 pixels
  player_->SetEnabledButtons({btPlay, btPause, btStop});

  Click(45);
  EXPECT_EQ(clicks_.buttons, std::vector<TMPBtnType>{btPlay});
  EXPECT_EQ(device->Mode(), static_cast<Cardinal>(MCI_MODE_PLAY));
  Click(135);
  EXPECT_EQ(device->Mode(), static_cast<Cardinal>(MCI_MODE_PAUSE));
  Click(135);  // and on again
  EXPECT_EQ(device->Mode(), static_cast<Cardinal>(MCI_MODE_PLAY));
  // Pressed on one button and released on another: nothing.
  Click(225, 45);
  EXPECT_EQ(clicks_.buttons.size(), 3u);
  EXPECT_EQ(device->Mode(), static_cast<Cardinal>(MCI_MODE_PLAY));
  // A disabled button does nothing; a handler may keep the device as it is.
  player_->SetEnabledButtons({btPlay, btPause});
  Click(225);
  EXPECT_EQ(clicks_.buttons.size(), 3u);
  clicks_.doDefault = false;
  Click(135);
  EXPECT_EQ(clicks_.buttons.back(), btPause);
  EXPECT_EQ(device->Mode(), static_cast<Cardinal>(MCI_MODE_PLAY));
  clicks_.doDefault = true;
  player_->SetEnabledButtons({btStop});
  Click(225);
  EXPECT_EQ(clicks_.buttons.back(), btStop);
  EXPECT_EQ(device->Mode(), static_cast<Cardinal>(MCI_MODE_STOP));

  device->Close();
  EXPECT_TRUE(DeleteFileW(dir.File(L"clip.mpg").c_str()));
}

// Between a press on Play and a release over it, the mouse may go to
// another window: the release is then no click of that press. A capture
// given up to no window keeps the press (the skin's panel over the player
// does so and passes the release of a click on).
TEST_F(MediaPlayerControl, APressLostToAnotherWindowIsNoClick) {
  clicks_.doDefault = false;
  const HWND player = player_->Handle();
  const HWND other = form_->Handle();
  const struct {
    const char* name;
    std::function<void()> between;
    bool clicks;
  } cases[] = {
      {"nothing", [] {}, true},
      {"capture given up to no window", [] { ReleaseCapture(); }, true},
      {"another window takes the capture", [&] { SetCapture(other); }, false},
      {"cancel mode", [&] { SendMessageA(player, WM_CANCELMODE, 0, 0); }, false},
  };
  for (const auto& c : cases) {
    clicks_.buttons.clear();
    SendMessageA(player, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 15));
    EXPECT_EQ(GetCapture(), player) << c.name;
    c.between();
    if (!c.clicks) {
      EXPECT_NE(GetCapture(), player) << c.name;
    }
    ReleaseCapture();
    SendMessageA(player, WM_LBUTTONUP, 0, MAKELPARAM(15, 15));
    EXPECT_EQ(clicks_.buttons, c.clicks ? std::vector<TMPBtnType>{btPlay} : std::vector<TMPBtnType>{}) << c.name;
  }
}

TEST(MediaPlayer, PlaysAWaveClipStoredAsMpgFromAWorkerThread) {
  TempDir dir;
  const std::wstring file = dir.File(L"Speak.mpg");
  WriteFileBytes(file, MakeToneWav(600));
  Cardinal length = 0, position = 0;
  bool openAfterClose = true;
  OnWorkerThread([&] {
    TOwn<TMCIPlayer> player = Make<TMCIPlayer>();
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
  TOwn<TMCIPlayer> player = Make<TMCIPlayer>();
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
    TOwn<TMCIPlayer> player = Make<TMCIPlayer>();
    player->FileName = dir.AnsiPath() + "clip.mpg";
    player->Open();
    player->Play();
  });
  EXPECT_TRUE(DeleteFileW(file.c_str()));
}
