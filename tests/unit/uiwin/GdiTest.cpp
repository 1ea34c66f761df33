// The GDI owners: each frees exactly what it holds, once, and can only be moved; the selection
// guard puts back what the DC held; and a dialog with every owner-drawn part keeps the number of
// GDI objects flat over a thousand repaints.
#include "ui/win/Gdi.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "WinTestSupport.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/ListBoxEx.h"
#include "ui/win/SafeEdit.h"
#include "uiwin_res.h"

namespace kv {
namespace {

static_assert(!std::is_copy_constructible_v<gdi::Pen> && !std::is_copy_assignable_v<gdi::Pen>);
static_assert(std::is_nothrow_move_constructible_v<gdi::Brush> && std::is_nothrow_move_assignable_v<gdi::Brush>);
static_assert(!std::is_copy_constructible_v<gdi::SelectGuard> && !std::is_copy_assignable_v<gdi::SelectGuard>);
static_assert(!std::is_copy_constructible_v<gdi::MemoryDC> && std::is_nothrow_move_constructible_v<gdi::MemoryDC>);
static_assert(!std::is_copy_constructible_v<gdi::WindowDC> && !std::is_copy_constructible_v<gdi::PaintDC>);
static_assert(!std::is_copy_constructible_v<gdi::MemoryBitmap>);

bool Alive(HGDIOBJ h) { return GetObjectType(h) != 0; }

TEST(Gdi, OwnerDeletesItsObjectOnceAtTheEnd) {
  HPEN raw;
  {
    gdi::Pen pen = gdi::MakePen(PS_SOLID, 1, RGB(1, 2, 3));
    raw = pen.Get();
    ASSERT_TRUE(Alive(raw));
  }
  EXPECT_FALSE(Alive(raw));
}

TEST(Gdi, MoveHandsOverOwnership) {
  gdi::Brush a = gdi::MakeSolidBrush(RGB(10, 20, 30));
  HBRUSH raw = a.Get();
  gdi::Brush b(std::move(a));
  EXPECT_FALSE(a);
  EXPECT_EQ(b.Get(), raw);
  {
    gdi::Brush c;
    c = std::move(b);
    EXPECT_TRUE(Alive(raw));  // the move freed nothing
  }
  EXPECT_FALSE(Alive(raw));  // the last owner did

  // Assigning over an owner frees what it held.
  gdi::Brush d = gdi::MakeSolidBrush(RGB(1, 1, 1));
  HBRUSH first = d.Get();
  d = gdi::MakeSolidBrush(RGB(2, 2, 2));
  EXPECT_FALSE(Alive(first));
  EXPECT_TRUE(Alive(d.Get()));
}

TEST(Gdi, ReleaseGivesUpAndResetFrees) {
  gdi::Font f = gdi::MakeUnderlinedFont(nullptr);
  ASSERT_TRUE(f);
  LOGFONTA lf{};
  GetObjectA(f.Get(), sizeof lf, &lf);
  EXPECT_TRUE(lf.lfUnderline);
  HFONT raw = f.Release();
  EXPECT_FALSE(f);
  EXPECT_TRUE(Alive(raw));
  f.Reset(raw);
  f.Reset();
  EXPECT_FALSE(Alive(raw));
}

TEST(Gdi, SelectGuardPutsBackWhatTheDcHeld) {
  gdi::MemoryDC dc(nullptr);
  ASSERT_TRUE(dc);
  HGDIOBJ original = GetCurrentObject(dc.Get(), OBJ_PEN);
  gdi::Pen pen = gdi::MakePen(PS_SOLID, 3, RGB(255, 0, 0));
  {
    gdi::SelectGuard sel(dc.Get(), pen);
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PEN), pen.Get());
    EXPECT_EQ(sel.Previous(), original);
    gdi::SelectGuard moved(std::move(sel));  // only the last guard restores
  }
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PEN), original);
  // Nothing selected is nothing restored.
  { gdi::SelectGuard none(dc.Get(), static_cast<HGDIOBJ>(nullptr)); }
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PEN), original);
}

TEST(Gdi, MemoryBitmapDrawsOffScreenAndCopiesInOnePiece) {
  gdi::WindowDC screen(nullptr);
  gdi::MemoryBitmap picture(screen.Get(), 20, 10);
  gdi::MemoryBitmap target(screen.Get(), 30, 30);
  ASSERT_TRUE(picture);
  ASSERT_TRUE(target);
  gdi::Brush red = gdi::MakeSolidBrush(RGB(255, 0, 0));
  const RECT all = {0, 0, 20, 10};
  FillRect(picture.Dc(), &all, red.Get());
  ASSERT_TRUE(picture.BlitTo(target.Dc(), 5, 5));
  EXPECT_EQ(GetPixel(target.Dc(), 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(target.Dc(), 24, 14), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(target.Dc(), 25, 15), RGB(255, 0, 0));

  HBITMAP held = static_cast<HBITMAP>(GetCurrentObject(picture.Dc(), OBJ_BITMAP));
  { gdi::MemoryBitmap gone(std::move(picture)); }
  EXPECT_FALSE(Alive(held));
}

TEST(Gdi, ObjectCountSeesEveryLiveObject) {
  const long before = gdi::GdiObjectCount();
  gdi::Pen a = gdi::MakePen(PS_SOLID, 1, 0);
  gdi::Brush b = gdi::MakeSolidBrush(0);
  gdi::Font c = gdi::MakeUnderlinedFont(nullptr);
  EXPECT_EQ(gdi::GdiObjectCount() - before, 3);
  a.Reset();
  b.Reset();
  c.Reset();
  EXPECT_EQ(gdi::GdiObjectCount(), before);
}

// An item-drawn list that paints with pens, brushes and fonts of its own on every item.
class PaintingList : public CListBoxEx {
 protected:
  void DrawItem(const DRAWITEMSTRUCT& item) override {
    gdi::Brush fill = gdi::MakeSolidBrush(item.itemID % 2 ? RGB(255, 255, 255) : RGB(230, 240, 255));
    FillRect(item.hDC, &item.rcItem, fill.Get());
    gdi::Pen pen = gdi::MakePen(PS_DOT, 1, RGB(0, 0, 128));
    gdi::SelectGuard penSel(item.hDC, pen);
    MoveToEx(item.hDC, item.rcItem.left, item.rcItem.bottom - 1, nullptr);
    LineTo(item.hDC, item.rcItem.right, item.rcItem.bottom - 1);
    gdi::Font font = gdi::MakeUnderlinedFont(nullptr);
    gdi::SelectGuard fontSel(item.hDC, font);
    gdi::MemoryBitmap cell(item.hDC, 8, 8);
    cell.BlitTo(item.hDC, item.rcItem.left, item.rcItem.top);
    TextOutA(item.hDC, item.rcItem.left + 10, item.rcItem.top, "row", 3);
  }
};

TEST(Gdi, ObjectCountStaysFlatOverAThousandRepaints) {
  test::TestDialog dlg(IDD_T_PAINT, nullptr, RGB(255, 220, 220));
  CBitmapButtonEx button;
  PaintingList list;
  CSafeEdit safe;
  dlg.onInit = [&](test::TestDialog& d) {
    button.Attach(d.Hwnd(), IDC_T_BUTTON);
    button.LoadStandardBitmaps();
    list.Attach(d.Hwnd(), IDC_T_ITEMS);
    list.SetItemCount(12);
    safe.Attach(d.Hwnd(), IDC_T_SAFE);
    d.RegisterLinkLabel(IDC_T_LINK, RGB(0, 0, 255));
  };
  ASSERT_TRUE(dlg.Create());
  ShowWindow(dlg.Hwnd(), SW_SHOWNOACTIVATE);
  const RECT link = dlg.GetItemRect(IDC_T_LINK);
  const LPARAM onLink = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);

  // A thousand repaints of the whole dialog on the screen would take Wine minutes (a round trip to
  // the display for each control), so each repaint paints into an off-screen picture: the dialog
  // and its controls through WM_PRINT (background, control colours, texts), and the owner-drawn
  // button and list items through the dialog as the system asks for them (WM_DRAWITEM, reflected
  // to the controls). Every twentieth repaint also goes to the screen.
  gdi::WindowDC screen(nullptr);
  RECT whole;
  GetWindowRect(dlg.Hwnd(), &whole);
  gdi::MemoryBitmap picture(screen.Get(), whole.right - whole.left, whole.bottom - whole.top);
  ASSERT_TRUE(picture);
  auto drawItem = [&](int id, UINT type, UINT item, UINT state, RECT rc) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = type;
    dis.CtlID = static_cast<UINT>(id);
    dis.itemID = item;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = dlg.Item(id);
    dis.hDC = picture.Dc();
    dis.rcItem = rc;
    SendMessageA(dlg.Hwnd(), WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&dis));
  };
  auto repaint = [&](int i) {
    // Every state that changes the look: the link's hover font, the button's faces.
    SendMessageA(dlg.Hwnd(), WM_MOUSEMOVE, 0, i % 2 ? onLink : MAKELPARAM(1, 1));
    button.SetHover(i % 3 == 0);
    PrintWindow(dlg.Hwnd(), picture.Dc(), 0);
    const UINT states[] = {0, ODS_SELECTED, ODS_DISABLED, ODS_FOCUS};
    drawItem(IDC_T_BUTTON, ODT_BUTTON, 0, states[i % 4], RECT{0, 0, 80, 24});
    for (UINT row = 0; row < 12; ++row) {
      const int top = static_cast<int>(row) * 16;
      drawItem(IDC_T_ITEMS, ODT_LISTBOX, row, row == static_cast<UINT>(i % 12) ? ODS_SELECTED : 0,
               RECT{0, top, 150, top + 16});
    }
    if (i % 20 == 0) {
      RedrawWindow(dlg.Hwnd(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
  };
  for (int i = 0; i < 10; ++i) repaint(i);  // what the system makes once and keeps
  const long before = gdi::GdiObjectCount();
  for (int i = 0; i < 1000; ++i) repaint(i);
  EXPECT_EQ(gdi::GdiObjectCount(), before);
}

}  // namespace
}  // namespace kv
