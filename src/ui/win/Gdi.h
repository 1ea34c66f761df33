// Owners of GDI objects and device contexts. Each frees what it holds exactly once, cannot be
// copied (a copy would free twice) and can be moved. SelectGuard puts back what a DC held before,
// so a DC never goes back to its owner with one of our objects still selected into it.
#pragma once

#include <windows.h>

#include <utility>

namespace kv::gdi {

// An owned GDI object (pen, brush, font, bitmap, region): DeleteObject at the end.
template <typename H>
class Object {
 public:
  Object() = default;
  explicit Object(H h) : h_(h) {}
  ~Object() { Reset(); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  Object(Object&& o) noexcept : h_(o.Release()) {}
  Object& operator=(Object&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }

  H Get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  // Gives up ownership without freeing.
  H Release() { return std::exchange(h_, nullptr); }
  void Reset(H h = nullptr) {
    if (h_ && h_ != h) DeleteObject(h_);
    h_ = h;
  }

 private:
  H h_ = nullptr;
};

using Pen = Object<HPEN>;
using Brush = Object<HBRUSH>;
using Font = Object<HFONT>;
using Bitmap = Object<HBITMAP>;
using Region = Object<HRGN>;

inline Pen MakePen(int style, int width, COLORREF colour) { return Pen(CreatePen(style, width, colour)); }
inline Brush MakeSolidBrush(COLORREF colour) { return Brush(CreateSolidBrush(colour)); }
inline Font MakeFont(const LOGFONTA& lf) { return Font(CreateFontIndirectA(&lf)); }
// Arial, 12 pixels: the face of the quote windows, the chart and the read-out.
inline Font MakeArialFont() {
  LOGFONTA lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
  return MakeFont(lf);
}

// A copy of font with the underline set (the look of a hovered link).
Font MakeUnderlinedFont(HFONT font);

// Selects an object into a DC for the guard's lifetime and selects the previous one back.
class SelectGuard {
 public:
  SelectGuard(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? SelectObject(dc, obj) : nullptr) {}
  template <typename H>
  SelectGuard(HDC dc, const Object<H>& obj) : SelectGuard(dc, static_cast<HGDIOBJ>(obj.Get())) {}
  ~SelectGuard() {
    if (old_ && old_ != HGDI_ERROR) SelectObject(dc_, old_);
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;
  SelectGuard(SelectGuard&& o) noexcept : dc_(o.dc_), old_(std::exchange(o.old_, nullptr)) {}
  SelectGuard& operator=(SelectGuard&&) = delete;

  // What the DC held before (nullptr when the selection failed).
  HGDIOBJ Previous() const { return old_ == HGDI_ERROR ? nullptr : old_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A memory DC (CreateCompatibleDC), deleted at the end.
class MemoryDC {
 public:
  MemoryDC() = default;
  explicit MemoryDC(HDC compatibleWith) : dc_(CreateCompatibleDC(compatibleWith)) {}
  ~MemoryDC() { Reset(); }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  MemoryDC(MemoryDC&& o) noexcept : dc_(std::exchange(o.dc_, nullptr)) {}
  MemoryDC& operator=(MemoryDC&& o) noexcept {
    if (this != &o) {
      Reset();
      dc_ = std::exchange(o.dc_, nullptr);
    }
    return *this;
  }

  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }
  void Reset() {
    if (dc_) DeleteDC(std::exchange(dc_, nullptr));
  }

 private:
  HDC dc_ = nullptr;
};

// A DC borrowed from a window (GetDC or GetWindowDC), given back with ReleaseDC.
class WindowDC {
 public:
  enum Area { Client, Whole };
  explicit WindowDC(HWND hwnd, Area area = Client)
      : hwnd_(hwnd), dc_(area == Client ? GetDC(hwnd) : GetWindowDC(hwnd)) {}
  ~WindowDC() { Reset(); }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  WindowDC(WindowDC&& o) noexcept : hwnd_(o.hwnd_), dc_(std::exchange(o.dc_, nullptr)) {}
  WindowDC& operator=(WindowDC&&) = delete;

  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }
  void Reset() {
    if (dc_) ReleaseDC(hwnd_, std::exchange(dc_, nullptr));
  }

 private:
  HWND hwnd_;
  HDC dc_;
};

// BeginPaint / EndPaint for one WM_PAINT.
class PaintDC {
 public:
  explicit PaintDC(HWND hwnd) : hwnd_(hwnd) { dc_ = BeginPaint(hwnd, &ps_); }
  ~PaintDC() { EndPaint(hwnd_, &ps_); }
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;

  HDC Get() const { return dc_; }
  const PAINTSTRUCT& Info() const { return ps_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// An off-screen picture: a memory DC with a compatible bitmap selected into it. Draw on Dc(), then
// BlitTo the target in one copy, so a repaint never flickers.
class MemoryBitmap {
 public:
  MemoryBitmap(HDC compatibleWith, int width, int height);
  ~MemoryBitmap();
  MemoryBitmap(const MemoryBitmap&) = delete;
  MemoryBitmap& operator=(const MemoryBitmap&) = delete;
  MemoryBitmap(MemoryBitmap&& o) noexcept;
  MemoryBitmap& operator=(MemoryBitmap&&) = delete;

  explicit operator bool() const { return dc_ && bitmap_ && old_; }
  HDC Dc() const { return dc_.Get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool BlitTo(HDC target, int x, int y) const;

 private:
  MemoryDC dc_;
  Bitmap bitmap_;
  HGDIOBJ old_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// Live GDI objects of this process. GetGuiResources where the system counts them; where it does not
// (Wine answers 0), the free places of the handle table are counted by filling it with regions
// and freeing them, which gives the same difference between two moments.
long GdiObjectCount();

}  // namespace kv::gdi
