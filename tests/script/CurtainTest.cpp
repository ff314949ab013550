// The curtain's fades: the alpha it shows tick by tick, when it closes, and whom it tells.
#include "script/uCurtain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kv::TCurtain;

namespace {

class TRecordingWindow : public kv::ICurtainWindow {
public:
  std::vector<int> Alphas;
  std::vector<std::string> Log;
  int PictureWidth = 0, PictureHeight = 0;

  void ShowPicture(const kv::TBitmap32& picture) override {
    PictureWidth = picture.Width();
    PictureHeight = picture.Height();
  }
  void SetAlpha(uint8_t alpha) override { Alphas.push_back(alpha); }
  void Show() override { Log.push_back("show"); }
  void Close() override { Log.push_back("close"); }
};

struct CurtainTest : ::testing::Test {
  kv::TManualClock Clock;
  TRecordingWindow Window;
  TCurtain Curtain{Window, Clock.Factory()};
  int Finished = 0;

  void SetUp() override {
    Curtain.OnFinished = [this](TCurtain& curtain) {
      EXPECT_EQ(&curtain, &Curtain);
      ++Finished;
    };
  }
};

std::vector<int> Steps(int first, int step, int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(first + step * i);
  return values;
}

} // namespace

TEST_F(CurtainTest, FadingOutFallsByTwentyEveryTickAndClosesOnTheThirteenth) {
  kv::TBitmap32 copy(400, 30);
  Curtain.SetPicture(copy);
  EXPECT_EQ(Window.PictureWidth, 400);
  EXPECT_EQ(Window.PictureHeight, 30);
  Curtain.Mode = kv::kvCurtainFadeOut;
  Curtain.StartFade();
  EXPECT_EQ(Window.Log, std::vector<std::string>{"show"});
  Clock.Advance(12 * 30);
  EXPECT_EQ(Window.Alphas, Steps(254, -20, 13)); // 254, 234, ..., 14
  EXPECT_EQ(Finished, 0);
  EXPECT_TRUE(Curtain.Fading());
  Clock.Advance(30);
  EXPECT_EQ(Window.Log, (std::vector<std::string>{"show", "close"}));
  EXPECT_EQ(Finished, 1);
  EXPECT_FALSE(Curtain.Fading());
  Clock.Advance(300);
  EXPECT_EQ(Finished, 1);
}

TEST_F(CurtainTest, FadingInRisesToTwoHundredFortyOneAndCloses) {
  Curtain.Mode = kv::kvCurtainFadeIn;
  Curtain.StartFade();
  Clock.Advance(13 * 30);
  EXPECT_EQ(Window.Alphas, Steps(1, 20, 13)); // 1, 21, ..., 241
  EXPECT_EQ(Window.Log, (std::vector<std::string>{"show", "close"}));
  EXPECT_EQ(Finished, 1);
}

TEST_F(CurtainTest, AnotherModeShowsTheWindowButNeverChangesOrClosesIt) {
  Curtain.Mode = 2;
  Curtain.StartFade();
  Clock.Advance(2000);
  EXPECT_EQ(Window.Log, std::vector<std::string>{"show"});
  EXPECT_EQ(Window.Alphas.size(), 1u); // the alpha it was shown with
  EXPECT_EQ(Finished, 0);
}

TEST_F(CurtainTest, AFadeStartedAgainBeginsAfreshAndFinishesOnce) {
  Curtain.Mode = kv::kvCurtainFadeOut;
  Curtain.StartFade();
  Clock.Advance(5 * 30);
  EXPECT_EQ(Curtain.Alpha(), 154);
  Curtain.StartFade();
  EXPECT_EQ(Curtain.Alpha(), 254);
  Clock.Advance(13 * 30);
  EXPECT_EQ(Finished, 1);
  // Without a callback the fade ends all the same.
  Curtain.OnFinished = nullptr;
  Curtain.Mode = kv::kvCurtainFadeIn;
  Curtain.StartFade();
  Clock.Advance(13 * 30);
  EXPECT_EQ(Window.Log.back(), "close");
  EXPECT_FALSE(Curtain.Fading());
}
