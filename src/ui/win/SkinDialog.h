// The base of every dialog and window of the client. On top of a dialog from a resource template it
// gives: a background colour for the dialog and its static texts, buttons and list boxes; link
// labels that change look under the mouse; a form file that keeps chosen control values and the
// window's place; edge hiding (the window slides out of sight at a screen edge, leaving a coloured
// strip); and a modal run of an already created dialog.
//
// One window procedure binds the object at WM_INITDIALOG and dispatches to the OnXxx handlers; a
// derived class overrides those, or HandleMessage for messages without a handler here. No exception
// leaves the procedure.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/EdgeHide.h"
#include "ui/FormFile.h"
#include "ui/win/Gdi.h"
#include "ui/win/MessageBoxSink.h"

namespace kv {

class CSkinDialog {
 public:
  static constexpr COLORREF kNoBackground = CLR_INVALID;  // keep the system colour
  static constexpr COLORREF kHoverLinkColour = RGB(255, 0, 0);

  CSkinDialog(int resourceId, HWND parent, COLORREF background = kNoBackground);
  virtual ~CSkinDialog();
  CSkinDialog(const CSkinDialog&) = delete;
  CSkinDialog& operator=(const CSkinDialog&) = delete;

  // The template comes from this module unless told otherwise.
  void SetInstance(HINSTANCE instance) { instance_ = instance; }
  // A modeless dialog (hidden until shown, unless its template says WS_VISIBLE).
  bool Create();
  // A modal dialog from its template: returns the EndDialog result, or -1 when it cannot be made.
  INT_PTR DoModal();
  // Runs an already created dialog modally: centres it, disables its owner while it runs, shows
  // it, returns the EndDialog result and leaves it hidden.
  INT_PTR RunModal();
  // Ends DoModal or RunModal with result; a modeless dialog is destroyed.
  void EndDialog(INT_PTR result);
  // A dialog opened from a window (it has an owner) and not always on top itself moves out from
  // under the always-on-top windows of its thread, such as the quote list window, that would hide
  // its fields (PlaceClearOf). DoModal and RunModal do this before the dialog shows; a dialog that
  // shows itself otherwise calls it first.
  void KeepClearOfTopmost();

  HWND Hwnd() const { return hwnd_; }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  int ResourceId() const { return resourceId_; }
  COLORREF Background() const { return background_; }

  // ---- Form file ----
  // Controls whose values go into ini\<resource id>.frm, in this order.
  void RegisterPersistedControl(int id, int def);
  // Folder that holds ini\ (the program's folder unless changed, e.g. by tests).
  void SetFormFolder(const std::string& programFolder);
  const std::string& FormPath() const { return form_->Path(); }
  // True when the form file was read (false: defaults, and a position-keeping window at the
  // origin). SaveForm is false when the file could not be written; the user has been told.
  bool LoadForm(bool withPosition);
  bool SaveForm(bool withPosition);

  // ---- Link labels ----
  void RegisterLinkLabel(int id, COLORREF colour);
  bool IsLinkHovered(int id) const;

  // ---- Edge hiding ----
  // Switching it off brings a hidden window back first.
  void EnableEdgeHiding(bool on);
  bool EdgeHidingEnabled() const { return edgeOn_; }
  // Marks the window as edge-hiding with partner and starts its 400 ms timer.
  void StartEdgeHiding(HWND partner, UINT_PTR timerId, COLORREF stripColour);
  HiddenEdge GetHiddenEdge() const { return hidden_; }
  void RestoreFromEdge(bool bringToFront);
  // One tick of edge hiding, as the timer runs it (for callers that drive it themselves).
  void EdgeTick();

  // ---- Small control helpers ----
  std::string GetItemText(int id) const;
  void SetItemText(int id, const std::string& text);
  RECT GetItemRect(int id) const;  // in client coordinates of the dialog
  int GetComboSel(int id) const;
  void SetComboSel(int id, int index);
  int GetComboCount(int id) const;
  // A choice box selects the item equal to text (keeping its selection when none is); any other
  // control takes the text.
  void SetTextOrSelect(int id, const std::string& text);
  int GetCheck(int id) const;
  void SetCheck(int id, int state);

 protected:
  // Every message after WM_INITDIALOG; the result is the dialog procedure's. Derived classes
  // handle their own messages and pass the rest here.
  virtual INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // The result of a message whose return value is not TRUE/FALSE (WM_NOTIFY and the like).
  void SetMsgResult(LRESULT result);

  virtual BOOL OnInitDialog() { return TRUE; }
  // True when handled. The base ends the dialog on IDOK and IDCANCEL.
  virtual bool OnCommand(int id, int code, HWND control);
  virtual bool OnNotify(const NMHDR& header, LRESULT& result) { return false; }
  virtual void OnTimer(UINT_PTR id) {}
  // WM_CTLCOLOR*: nullptr for the default colours.
  virtual HBRUSH OnCtlColor(HDC dc, HWND control, UINT msg);
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual void OnLinkClicked(int id) {}
  virtual void OnDestroy() {}

  HINSTANCE Instance() const { return instance_; }
  MessageBoxSink& Messages() { return sink_; }

 private:
  struct LinkLabel {
    int id = 0;
    bool hovered = false;
    COLORREF colour = 0;
    RECT rect{};  // client coordinates of the dialog: the dialog may move after registration
    HFONT normalFont = nullptr;
    gdi::Font hoverFont;
  };

  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void AfterMessage(UINT msg);

  BOOL OnEraseBackground(HDC dc);
  void OnMouseMove(POINT client);
  bool OnLeftButtonDown();
  bool OnSetCursor(HWND over, int hitTest);
  INT_PTR OnReflect(UINT reflected, HWND control, LPARAM lParam);
  void OnEdgeTimer(UINT_PTR id);
  void OnNcMouseMove(int hitTest);
  void SetLinkHover(LinkLabel& link, bool hovered);
  LinkLabel* FindLink(HWND control);

  bool StripShown() const { return partner_ && hidden_ != HiddenEdge::None; }
  void PaintStrip();
  void MoveTo(const Rect& place);
  Rect WindowPlace() const;
  void StopSlide();

  int resourceId_;
  HWND parent_;
  HINSTANCE instance_;
  COLORREF background_;
  gdi::Brush backgroundBrush_;
  HWND hwnd_ = nullptr;

  MessageBoxSink sink_;
  std::unique_ptr<FormFile> form_;
  std::vector<std::unique_ptr<LinkLabel>> links_;

  HWND partner_ = nullptr;
  UINT_PTR edgeTimer_ = 0;
  COLORREF stripColour_ = 0;
  bool edgeOn_ = false;
  HiddenEdge hidden_ = HiddenEdge::None;
  std::vector<Rect> slide_;
  std::size_t slideNext_ = 0;

  enum class RunMode { Modeless, DialogBox, RunModal };
  RunMode mode_ = RunMode::Modeless;
  bool modalDone_ = false;
  INT_PTR modalResult_ = 0;
};

}  // namespace kv
