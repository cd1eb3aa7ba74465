// The main function of every test executable: the library's start-up,
// the tests, the library's shut-down.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  StartLibraryForTests();
  int result = RUN_ALL_TESTS();
  StopLibraryForTests();
  return result;
}
