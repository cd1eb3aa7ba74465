// The Unicode library is started once for all tests of this executable.
#include <gtest/gtest.h>

#include "UcStartup.h"

namespace {
class UnicodeEnvironment : public testing::Environment {
 public:
  void SetUp() override { StartUnicodeLibrary(); }
  void TearDown() override { StopUnicodeLibrary(); }
};
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new UnicodeEnvironment);
}  // namespace
