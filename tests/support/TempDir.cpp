/*
 * Creates a uniquely named folder under the system temporary folder for one test and removes it,
 * with its contents, when the object goes out of scope. The name joins a clock-based seed with a
 * process-wide counter. Creation is retried with the next counter value until a folder that did
 * not exist before is made. WriteBytes and ReadBytes go through the platform's path handling, so
 * they accept the paths File() builds.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/Platform.h"

namespace kv::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // The counter keeps names apart within one process, even for folders made in the same instant or
  // on several threads.
  static std::atomic<unsigned> counter{0};
  const fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path p = base / ("kvtest_" + std::to_string(kv::platform::ClockSeed()) + "_" +
                         std::to_string(counter++));
    std::error_code ec;
    // create_directory returns false when the folder already exists, so an existing name moves on
    // to the next counter value.
    if (fs::create_directory(p, ec)) {
      path_ = p.string();
      break;
    }
  }
#ifdef _WIN32
  path_ += '\\';
#else
  path_ += '/';
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  // Errors are ignored so that a destructor never throws.
  fs::remove_all(fs::path(path_), ec);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  const std::string native = kv::platform::NativePath(path);
  // The parent folders are created from the native form of the path, whichever separator it uses.
  const auto slash = native.find_last_of("\\/");
  if (slash != std::string::npos) {
    std::error_code ec;
    fs::create_directories(fs::path(native.substr(0, slash)), ec);
  }
  std::FILE* f = std::fopen(native.c_str(), "wb");
  // In a void function, ASSERT returns early, so nothing is written through a null file.
  ASSERT_NE(f, nullptr) << native;
  // An empty byte string leaves an empty file.
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

std::string ReadBytes(const std::string& path) {
  std::string out;
  kv::platform::ReadWholeFile(path, out);
  return out;
}

}  // namespace kv::test
