// The tests seal passwords: on POSIX the per-user key is made in a folder of the test's own, never
// in the home folder of whoever runs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/TempDir.h"

namespace {

class SecretStoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
#ifndef _WIN32
    dir_ = std::make_unique<kv::test::TempDir>();
    ::setenv("XDG_CONFIG_HOME", dir_->Path().c_str(), 1);
#endif
  }
  void TearDown() override {
#ifndef _WIN32
    ::unsetenv("XDG_CONFIG_HOME");
    dir_.reset();
#endif
  }

 private:
  std::unique_ptr<kv::test::TempDir> dir_;
};

::testing::Environment* const g_secretStore =
    ::testing::AddGlobalTestEnvironment(new SecretStoreEnvironment);

}  // namespace
