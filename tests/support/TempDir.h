#pragma once

#include <string>

namespace kv::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end
// of the scope. Path() ends with the platform's separator.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Path() + relative name (with '\' separators, as the client builds paths).
  std::string File(const std::string& relative) const { return path_ + relative; }

 private:
  std::string path_;
};

// Writes bytes to a file, creating missing folders; aborts the test on failure.
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

}  // namespace kv::test
