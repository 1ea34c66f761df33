/*
 * Converts operator-typed UTF-8 text to GBK with iconv, and checks texts for control bytes and
 * forbidden bytes. ASCII-only input skips iconv. Any other input opens a descriptor for a single
 * conversion, converts everything in one call and flushes the shift state before the output length
 * is read.
 */
#include "server/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kv::station {

namespace {

bool IsAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// One conversion descriptor per call: conversions are rare (operator input) and iconv_t is not
// safe to share between threads.
class Converter {
 public:
  // iconv_open returns (iconv_t)-1 on failure. Run then returns false, and the destructor skips
  // the close.
  Converter() : cd_(iconv_open("GBK", "UTF-8")) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Run(const std::string& in, std::string& out) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> src(in.begin(), in.end());
    // GBK never takes more bytes than UTF-8 for the same characters.
    std::vector<char> dst(in.size() + 4);
    char* inp = src.data();
    std::size_t inLeft = src.size();
    char* outp = dst.data();
    std::size_t outLeft = dst.size();
    // Invalid or unconvertible input, or an output buffer that runs out, fails the whole
    // conversion and leaves out untouched.
    if (iconv(cd_, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) return false;
    // The call with null input writes any closing shift sequence into the remaining output.
    if (iconv(cd_, nullptr, nullptr, &outp, &outLeft) == static_cast<std::size_t>(-1)) return false;
    out.assign(dst.data(), static_cast<std::size_t>(outp - dst.data()));
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

bool Utf8ToGbk(const std::string& utf8, std::string& gbk) {
  if (IsAscii(utf8)) {
    gbk = utf8;
    return true;
  }
  std::string out;
  if (!Converter().Run(utf8, out)) return false;
  gbk = std::move(out);
  return true;
}

bool IsCleanText(const std::string& text, const char* forbidden) {
  for (unsigned char c : text) {
    // A zero byte is rejected here, so strchr below never matches forbidden's terminator. Only
    // bytes below 0x80 are looked up, so bytes of multibyte characters never match.
    if (c < 0x20 || c == 0x7F) return false;
    if (c < 0x80 && std::strchr(forbidden, static_cast<char>(c))) return false;
  }
  return true;
}

}  // namespace kv::station
