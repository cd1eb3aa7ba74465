// The skin engine's start-up pieces, once for all tests of this
// executable, after the class library as in the program.
#include <gtest/gtest.h>

#include "SkinData.h"
#include "SkinDraw.h"
#include "SkinManager.h"

namespace {
class SkinEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    InitializeSkinDraw();
    InitializeSkinData();
    InitializeSkinManager();
  }
  void TearDown() override {
    FinalizeSkinManager();
    FinalizeSkinDraw();
  }
};
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new SkinEnvironment);
}  // namespace
