// The pop-up menu owner: items as asked, sub-menus owned by the menu they were added to, every
// menu destroyed once, and the menu shown and answered for its owner.
#include "ui/win/PopupMenu.h"

#include <gtest/gtest.h>

#include <type_traits>


namespace kv {
namespace {

static_assert(!std::is_copy_constructible_v<PopupMenu> && !std::is_copy_assignable_v<PopupMenu>);
static_assert(std::is_nothrow_move_constructible_v<PopupMenu> && std::is_nothrow_move_assignable_v<PopupMenu>);

TEST(PopupMenu, ItemsAreAddedAsAsked) {
  PopupMenu menu;
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu.Add(110, "三日Ｋ线&A"));
  EXPECT_TRUE(menu.Add(111, "Ｋ线模式&S", true, true));
  EXPECT_TRUE(menu.AddSeparator());
  EXPECT_TRUE(menu.Add(117, "策略卖出&W", false));
  ASSERT_EQ(GetMenuItemCount(menu.Get()), 4);
  const struct {
    int position;
    UINT id;
    UINT state;  // of MF_GRAYED, MF_CHECKED, MF_SEPARATOR
  } items[] = {{0, 110, 0}, {1, 111, MF_CHECKED}, {2, 0, MF_SEPARATOR}, {3, 117, MF_GRAYED}};
  for (const auto& item : items) {
    const UINT state = GetMenuState(menu.Get(), static_cast<UINT>(item.position), MF_BYPOSITION);
    // A separator may also read as grey.
    const UINT mask = item.state == MF_SEPARATOR ? MF_SEPARATOR : MF_GRAYED | MF_CHECKED | MF_SEPARATOR;
    EXPECT_EQ(state & mask, item.state) << item.position;
    if (item.id) {
      EXPECT_EQ(GetMenuItemID(menu.Get(), item.position), item.id) << item.position;
    }
  }
  char text[32] = {};
  GetMenuStringA(menu.Get(), 111, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Ｋ线模式&S");
}

TEST(PopupMenu, ASubMenuGoesWithTheMenuItWasAddedTo) {
  HMENU top = nullptr;
  HMENU sub = nullptr;
  {
    PopupMenu menu;
    PopupMenu tools;
    tools.Add(32846, "画线&Z");
    top = menu.Get();
    sub = tools.Get();
    ASSERT_TRUE(menu.AddSub(std::move(tools), "工具(&T)"));
    EXPECT_FALSE(tools) << "the sub-menu now belongs to the menu";
    EXPECT_EQ(GetSubMenu(top, 0), sub);
    EXPECT_TRUE(IsMenu(sub));
  }
  EXPECT_FALSE(IsMenu(top));
  EXPECT_FALSE(IsMenu(sub));

  // A sub-menu that cannot be added stays with its owner, which destroys it.
  HMENU kept = nullptr;
  {
    PopupMenu empty;
    PopupMenu taken(std::move(empty));
    PopupMenu help;
    kept = help.Get();
    EXPECT_FALSE(empty.AddSub(std::move(help), "帮助(&H)"));
    EXPECT_FALSE(taken.AddSub(std::move(taken), "itself"));
    EXPECT_TRUE(help);
    EXPECT_TRUE(IsMenu(kept));
  }
  EXPECT_FALSE(IsMenu(kept));
}

TEST(PopupMenu, MovingHandsOverTheMenu) {
  PopupMenu a;
  PopupMenu b;
  HMENU first = a.Get();
  HMENU second = b.Get();
  b = std::move(a);
  EXPECT_FALSE(a);
  EXPECT_EQ(b.Get(), first);
  EXPECT_FALSE(IsMenu(second)) << "the menu it held before is destroyed";
  EXPECT_FALSE(a.Add(1, "x")) << "an empty owner adds nothing";
  EXPECT_EQ(a.Track(nullptr, {0, 0}, TPM_RETURNCMD), 0);
  { PopupMenu c(std::move(b)); }
  EXPECT_FALSE(IsMenu(first));
}

TEST(PopupMenu, TrackReturnsTheCommandChosen) {
  HWND window = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(window);
  SetForegroundWindow(window);
  PopupMenu menu;
  menu.Add(75, "买入(&B)");
  menu.Add(76, "卖出(&S)");
  // The menu's own loop takes the keys once it runs: the mnemonic of the second item.
  PostMessageA(window, WM_KEYDOWN, 'S', 0);
  PostMessageA(window, WM_CHAR, 's', 0);
  EXPECT_EQ(menu.Track(window, {20, 20}, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN), 76);
  DestroyWindow(window);
}

}  // namespace
}  // namespace kv
