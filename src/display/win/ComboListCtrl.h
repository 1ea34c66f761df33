// An owner-drawn report list view for the dark quote lists: owner data (the rows live in a model,
// the control only knows their count), fixed row height, every row drawn off-screen by the derived
// class, and a header that paints itself with the sort column's direction. It keeps an alignment
// tag per column and the sort state it shows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/win/Gdi.h"
#include "ui/win/SubclassedControl.h"

namespace kv {

// Colours of a combo list: rows, header and the sort column's title by direction.
struct ComboListLook {
  COLORREF background = RGB(0, 0, 0);
  COLORREF headerText = RGB(224, 224, 224);
  COLORREF headerBackground = RGB(0, 0, 0);
  COLORREF headerLine = RGB(64, 64, 64);
  COLORREF descendingFill = RGB(128, 0, 0);
  COLORREF ascendingFill = RGB(0, 96, 0);
};

class CComboListCtrl : public CSubclassedControl {
 public:
  // Alignment tags of a column.
  enum Tag : int { kTagLeft = 0, kTagRight = 1, kTagCentre = 2 };

  using Look = ComboListLook;

  CComboListCtrl();
  ~CComboListCtrl() override;

  // Font (not owned, must outlive the control), row height in pixels and colours. Call once
  // attached, before the columns go in.
  void Setup(HFONT font, int rowHeight, const Look& look = Look());

  void InsertColumn(int column, const std::string& title, int width, int tag);
  int ColumnCount() const { return static_cast<int>(tags_.size()); }
  int ColumnTag(int column) const;
  int ColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);

  // The sort state as the header shows it (-1: no sort column).
  void SetSortState(int column, bool descending);
  int SortColumn() const { return sortColumn_; }
  bool Descending() const { return descending_; }

  int ItemCount() const;
  // Keeps the selection and the scroll position where they are.
  void SetItemCount(int count);
  int SelectedItem() const;
  // Selects and focuses item (-1 clears); with show, scrolls it into view.
  void SetSelectedItem(int item, bool show);
  // The row's rectangle in client coordinates (false when there is no such row).
  bool ItemRect(int item, RECT& rc) const;
  HWND HeaderHwnd() const { return header_.Hwnd(); }
  int RowHeight() const { return rowHeight_; }

  // DrawText flags of a cell by its tag: one line, vertically centred, ellipsis.
  static UINT CellFormat(int tag);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Draws the whole row rc (the row's own client coordinates) on dc, a memory picture that is
  // copied to the screen afterwards.
  virtual void DrawRow(HDC dc, int item, const RECT& rc, bool selected) = 0;
  const Look& GetLook() const { return look_; }

 private:
  // The header: painted here, whatever the system's look.
  class Header : public CSubclassedControl {
   public:
    explicit Header(CComboListCtrl& owner) : owner_(owner) {}

   protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

   private:
    void Paint(HDC dc);
    CComboListCtrl& owner_;
  };

  void OnDrawItem(const DRAWITEMSTRUCT& item);
  bool BlocksHeaderChange(const NMHDR& nm) const;

  Header header_;
  HFONT font_ = nullptr;
  int rowHeight_ = 15;
  Look look_;
  std::vector<int> tags_;
  std::vector<std::string> titles_;
  int sortColumn_ = -1;
  bool descending_ = true;
};

}  // namespace kv
