/*
 * Runs all gtest tests with the platform socket layer started once beforehand and cleaned up
 * afterwards, and exits with 2 without running any test if start-up fails.
 */
#include <gtest/gtest.h>

#include "platform/Platform.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Start-up comes after InitGoogleTest so gtest's own flags are already removed from argv.
  const auto started = kv::platform::SocketsStartup();
  if (!started.ok) {
    std::fprintf(stderr, "sockets start-up failed: %s\n", started.text.c_str());
    return 2;
  }
  const int rc = RUN_ALL_TESTS();
  kv::platform::SocketsCleanup();
  return rc;
}
