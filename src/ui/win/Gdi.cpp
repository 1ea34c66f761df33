/*
 * Holds the out-of-line parts of the GDI owners: the underlined copy of a font, the setup and
 * teardown of MemoryBitmap, and the count of the process's GDI objects.
 */
#include "ui/win/Gdi.h"

#include <vector>

namespace kv::gdi {

Font MakeUnderlinedFont(HFONT font) {
  LOGFONTA lf{};
  // A null font stands for the default GUI font; when GetObjectA does not fill the whole LOGFONTA
  // an empty Font is returned.
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (GetObjectA(font, sizeof lf, &lf) != sizeof lf) return Font();
  lf.lfUnderline = TRUE;
  return MakeFont(lf);
}

MemoryBitmap::MemoryBitmap(HDC compatibleWith, int width, int height)
    : dc_(compatibleWith), width_(width), height_(height) {
  // A null DC or a size of zero or less leaves the object testing false, and BlitTo then returns
  // false.
  if (!dc_ || width <= 0 || height <= 0) return;
  bitmap_.Reset(CreateCompatibleBitmap(compatibleWith, width, height));
  if (bitmap_) {
    old_ = SelectObject(dc_.Get(), bitmap_.Get());
    // An error value is folded into null so the destructor never selects it back.
    if (old_ == HGDI_ERROR) old_ = nullptr;
  }
}

MemoryBitmap::~MemoryBitmap() {
  // The bitmap must leave the DC before either is deleted.
  if (old_) SelectObject(dc_.Get(), old_);
}

// old_ is taken from the source, so only the new object restores the DC's previous bitmap.
MemoryBitmap::MemoryBitmap(MemoryBitmap&& o) noexcept
    : dc_(std::move(o.dc_)),
      bitmap_(std::move(o.bitmap_)),
      old_(std::exchange(o.old_, nullptr)),
      width_(o.width_),
      height_(o.height_) {}

bool MemoryBitmap::BlitTo(HDC target, int x, int y) const {
  return *this && BitBlt(target, x, y, width_, height_, dc_.Get(), 0, 0, SRCCOPY);
}

long GdiObjectCount() {
  const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted > 0) return static_cast<long>(counted);
  // Negative: the free places, so that more live objects still give a bigger number.
  std::vector<HRGN> filled;
  filled.reserve(70000);
  for (;;) {
    HRGN r = CreateRectRgn(0, 0, 1, 1);
    if (!r) break;
    filled.push_back(r);
    // The cap bounds the loop and the memory used where region creation never fails.
    if (filled.size() >= 1000000) break;
  }
  for (HRGN r : filled) DeleteObject(r);
  return -static_cast<long>(filled.size());
}

}  // namespace kv::gdi
