// ui_gallery.exe: a test program (not shipped) that shows a skinned dialog with one of each window
// class of the user-interface foundation, so the end-to-end tests can look at them from outside:
// the background colour, a link label, bitmap buttons, an item-drawn list, a password box, and a
// check box and the window place kept in the form file ini\900.frm beside the program.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "ui/win/BitmapButtonEx.h"
#include "ui/win/Gdi.h"
#include "ui/win/ListBoxEx.h"
#include "ui/win/SafeEdit.h"
#include "ui/win/SkinDialog.h"
#include "ui_gallery.h"

namespace {

constexpr COLORREF kBackground = RGB(255, 220, 220);
constexpr COLORREF kLinkColour = RGB(0, 0, 255);

class CGalleryList : public kv::CListBoxEx {
 protected:
  void DrawItem(const DRAWITEMSTRUCT& item) override {
    if (item.itemID == static_cast<UINT>(-1)) return;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    kv::gdi::Brush fill = kv::gdi::MakeSolidBrush(selected ? RGB(0, 64, 128) : RGB(255, 255, 255));
    FillRect(item.hDC, &item.rcItem, fill.Get());
    kv::gdi::Pen pen = kv::gdi::MakePen(PS_SOLID, 1, RGB(220, 160, 160));
    kv::gdi::SelectGuard penSel(item.hDC, pen);
    MoveToEx(item.hDC, item.rcItem.left, item.rcItem.bottom - 1, nullptr);
    LineTo(item.hDC, item.rcItem.right, item.rcItem.bottom - 1);
    const std::string text = "第 " + std::to_string(item.itemID + 1) + " 行";
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    RECT rc = item.rcItem;
    rc.left += 4;
    DrawTextA(item.hDC, text.c_str(), static_cast<int>(text.size()), &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
};

class CGalleryDlg : public kv::CSkinDialog {
 public:
  CGalleryDlg() : CSkinDialog(IDD_GALLERY, nullptr, kBackground) {}

 protected:
  BOOL OnInitDialog() override {
    read_.Attach(Hwnd(), IDC_G_READ);
    read_.LoadStandardBitmaps();
    read_.SetDefault(true);
    gdi_.Attach(Hwnd(), IDC_G_GDI);
    gdi_.LoadStandardBitmaps();
    list_.Attach(Hwnd(), IDC_G_LIST);
    list_.SetItemCount(6);
    password_.Attach(Hwnd(), IDC_G_PASSWORD);
    SetItemText(IDC_G_PASSWORD, "secret-42");
    RegisterLinkLabel(IDC_G_LINK, kLinkColour);
    RegisterPersistedControl(IDC_G_REMEMBER, -1);
    LoadForm(true);
    return TRUE;
  }

  bool OnCommand(int id, int code, HWND control) override {
    if (code == BN_CLICKED && id == IDC_G_READ) {
      // The program's own read of its password box.
      const std::string text = kv::CSafeEdit::ReadText(Item(IDC_G_PASSWORD));
      SetItemText(IDC_G_OWN_READ, "own read: " + std::to_string(text.size()));
      return true;
    }
    if (code == BN_CLICKED && id == IDC_G_GDI) {
      SetItemText(IDC_G_GDI_COUNT, std::to_string(kv::gdi::GdiObjectCount()));
      return true;
    }
    return CSkinDialog::OnCommand(id, code, control);
  }

  void OnLinkClicked(int id) override {
    SetItemText(IDC_G_LINK_CLICKS, std::to_string(++linkClicks_));
  }

  void OnOK() override { Close(IDOK); }
  void OnCancel() override { Close(IDCANCEL); }

 private:
  void Close(INT_PTR result) {
    SaveForm(true);
    EndDialog(result);
  }

  kv::CBitmapButtonEx read_;
  kv::CBitmapButtonEx gdi_;
  CGalleryList list_;
  kv::CSafeEdit password_;
  int linkClicks_ = 0;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  CGalleryDlg dlg;
  return dlg.DoModal() == -1 ? 1 : 0;
}
