// The skin engine's start-up pieces, once for all tests of this
// executable, after the class library and the Unicode library as in the
// program (whose windows are all Unicode forms).
#include <gtest/gtest.h>

#include "FreedMemory.h"
#include "SkinData.h"
#include "SkinDraw.h"
#include "SkinManager.h"
#include "UcStartup.h"

namespace {
// Skinners freed while their loops run are the faults these tests look for.
const TFreedMemoryHeld freedMemoryHeld;

class SkinEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    StartUnicodeLibrary();
    InitializeSkinDraw();
    InitializeSkinData();
    InitializeSkinManager();
  }
  void TearDown() override {
    FinalizeSkinManager();
    FinalizeSkinDraw();
    StopUnicodeLibrary();
  }
};
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new SkinEnvironment);
}  // namespace
