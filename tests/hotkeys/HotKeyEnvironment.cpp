// The hotkey unit is started once for all tests of this executable, as
// the program starts it: after the class library.
#include <gtest/gtest.h>

#include "HotKeyManager.h"

namespace {
class HotKeyEnvironment : public testing::Environment {
 public:
  void SetUp() override { InitializeHotKeyManager(); }
  void TearDown() override { FinalizeHotKeyManager(); }
};
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new HotKeyEnvironment);
}  // namespace
