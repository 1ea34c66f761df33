/*
 * Edits the trade settings in a dialog. installed_ holds the settings in use and editing_ a
 * working copy that the title box, the check boxes and two script lists show, the lists editing
 * editing_'s scripts in place through pointers set by ShowEditing. Show copies installed_ into
 * editing_ and runs the dialog modally; closing takes the controls back, installs editing_ and
 * writes it to the program folder's configuration, so each close keeps the edits. Presets,
 * clearing, copying between lists and file import or export all act on editing_. Enter is kept
 * from pressing any button through DM_GETDEFID and CNoEnterButton.
 */
#include "trade/win/TradeSetDlg.h"

#include <commdlg.h>

#include <iterator>

#include "dialogs/tradeset.h"
#include "storage/MessageSink.h"
#include "trade/TradeEditor.h"
#include "trade/win/InputBox.h"

namespace kv {

namespace {

constexpr COLORREF kDialogBackground = RGB(236, 240, 250);
constexpr COLORREF kNoteColour = RGB(0, 64, 160);
constexpr COLORREF kCautionColour = RGB(255, 0, 0);

// In the order of the ready-made sets.
constexpr int kPresetButtons[] = {IDC_TRADE_PRESET1, IDC_TRADE_PRESET2,  IDC_TRADE_PRESET3,  IDC_TRADE_PRESET4,
                                  IDC_TRADE_PRESET5, IDC_TRADE_PRESET6,  IDC_TRADE_PRESET7,  IDC_TRADE_PRESET8,
                                  IDC_TRADE_PRESET9, IDC_TRADE_PRESET10, IDC_TRADE_PRESET11, IDC_TRADE_PRESET12,
                                  IDC_TRADE_PRESET13};
// buttons_[i] is attached to the ID at index i and gets the standard bitmaps.
constexpr int kSkinnedButtons[] = {IDC_TRADE_LOAD, IDC_TRADE_SAVE, IDCANCEL};
// Attached after the preset buttons into plainButtons_, which needs room for all 16 plain buttons.
constexpr int kOtherButtons[] = {IDC_TRADE_CLEAR, IDC_TRADE_COPY_TO_SELL, IDC_TRADE_COPY_TO_BUY};

// The literal's implicit null after the explicit \0 gives the double null that ends the filter
// list.
constexpr char kFileFilter[] = "交易配置文件(*.trd)\0*.trd\0";

}  // namespace

LRESULT CNoEnterButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A plain button to the dialog manager: no default look, no Enter; Space still presses it.
  if (msg == WM_GETDLGCODE) return DLGC_BUTTON;
  return CSubclassedControl::WindowProc(msg, wParam, lParam);
}

CTradeSetDlg::CTradeSetDlg(HWND parent, HINSTANCE instance, std::string programFolder)
    : CSkinDialog(IDD_TRADESET, parent, kDialogBackground), programFolder_(std::move(programFolder)) {
  SetInstance(instance);
}

bool CTradeSetDlg::CreateAndLoad() {
  if (!Create()) return false;
  // A missing file leaves everything empty: the first order then asks for the settings.
  if (!programFolder_.empty()) {
    // The file is opened first so that a missing file skips the read and its messages.
    RecFile probe(nullptr, programFolder_);
    if (probe.Open(kTradeConfigPath)) {
      SettingsRead read = ReadTradeSettings(kTradeConfigPath, programFolder_, installed_);
      // A failed read leaves installed_ as it was; its messages are shown either way.
      if (read.ok) installed_ = std::move(read.settings);
      TellMessages(read.messages);
    }
  }
  // Shown after loading, since OnInitDialog ran inside Create while the settings were still empty.
  editing_ = installed_;
  ShowEditing();
  return true;
}

void CTradeSetDlg::Show() {
  editing_ = installed_;
  ShowEditing();
  RunModal();
}

BOOL CTradeSetDlg::OnInitDialog() {
  Messages().SetOwner(Hwnd());
  buyList_.Attach(Hwnd(), IDC_TRADE_BUY_LIST);
  sellList_.Attach(Hwnd(), IDC_TRADE_SELL_LIST);
  for (CTradeListBox* list : {&buyList_, &sellList_})
    list->askCoordinates = [this](const std::string& start, std::string& answer) {
      return AskCoordinates(start, answer);
    };
  for (std::size_t i = 0; i < std::size(kSkinnedButtons); ++i) {
    buttons_[i].Attach(Hwnd(), kSkinnedButtons[i]);
    buttons_[i].LoadStandardBitmaps(Instance());
  }
  std::size_t plain = 0;
  for (int id : kPresetButtons) plainButtons_[plain++].Attach(Hwnd(), id);
  for (int id : kOtherButtons) plainButtons_[plain++].Attach(Hwnd(), id);
  // The title box takes at most 127 characters.
  SendMessageA(Item(IDC_TRADE_TITLE), EM_LIMITTEXT, 127, 0);
  ShowEditing();
  return TRUE;
}

INT_PTR CTradeSetDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Enter presses nothing here, not even the button with the focus: the dialog manager asks for
  // the default button and is told it is IDOK, which no control has and OnCommand ignores.
  if (msg == DM_GETDEFID) {
    SetMsgResult(MAKELRESULT(IDOK, DC_HASDEFID));
    return TRUE;
  }
  return CSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CTradeSetDlg::ShowEditing() {
  // Before creation there are no controls; Show and OnInitDialog fill them later.
  if (!Hwnd()) return;
  SetItemText(IDC_TRADE_TITLE, editing_.title);
  SetCheck(IDC_TRADE_AFTER, editing_.runAfter ? BST_CHECKED : BST_UNCHECKED);
  SetCheck(IDC_TRADE_RETURN, editing_.returnToMain ? BST_CHECKED : BST_UNCHECKED);
  // The lists keep pointers into editing_, which stay valid when editing_ is assigned, because its
  // members keep their addresses.
  buyList_.SetScript(&editing_.buy);
  sellList_.SetScript(&editing_.sell);
}

// Title and check boxes are not bound live, so they are read back before editing_ is saved,
// replaced or merged; the scripts need no reading.
void CTradeSetDlg::TakeControls() {
  editing_.title = GetItemText(IDC_TRADE_TITLE);
  editing_.runAfter = GetCheck(IDC_TRADE_AFTER) == BST_CHECKED;
  editing_.returnToMain = GetCheck(IDC_TRADE_RETURN) == BST_CHECKED;
}

bool CTradeSetDlg::OnCommand(int id, int code, HWND control) {
  // Only clicks from controls are handled here; commands without a control (menus, accelerators)
  // still pass.
  if (control && code != BN_CLICKED) return false;
  for (std::size_t i = 0; i < std::size(kPresetButtons); ++i) {
    if (id != kPresetButtons[i]) continue;
    // Takes the controls first so the preset is applied to the current title and check boxes
    // rather than older values.
    TakeControls();
    ApplyPreset(TradePresets()[i], editing_);
    ShowEditing();
    return true;
  }
  switch (id) {
    case IDC_TRADE_CLEAR:
      TakeControls();
      editing_.title.clear();
      editing_.buy.clear();
      editing_.sell.clear();
      ShowEditing();
      return true;
    case IDC_TRADE_COPY_TO_SELL:
      editing_.sell = editing_.buy;
      // Only the copied-to list is refreshed; its script pointer is unchanged, only the contents
      // are new.
      sellList_.Refresh();
      return true;
    case IDC_TRADE_COPY_TO_BUY:
      editing_.buy = editing_.sell;
      buyList_.Refresh();
      return true;
    case IDC_TRADE_LOAD:
      Import();
      return true;
    case IDC_TRADE_SAVE:
      Export();
      return true;
    case IDOK:
      // Swallowed, so the default ID reported for DM_GETDEFID does nothing.
      return true;
    default:
      return CSkinDialog::OnCommand(id, code, control);
  }
}

void CTradeSetDlg::OnCancel() {
  TakeControls();
  installed_ = editing_;
  // With no program folder the edits are installed but not written.
  if (!programFolder_.empty()) WriteTradeSettings(kTradeConfigPath, programFolder_, installed_, &Messages());
  EndDialog(IDCANCEL);
}

HBRUSH CTradeSetDlg::OnCtlColor(HDC dc, HWND control, UINT msg) {
  // The base brush is kept; only the text colour of the note statics changes.
  HBRUSH brush = CSkinDialog::OnCtlColor(dc, control, msg);
  switch (GetDlgCtrlID(control)) {
    case IDC_TRADE_NOTE_CAUTION:
      SetTextColor(dc, kCautionColour);
      break;
    case IDC_TRADE_NOTE_BACKUP:
    case IDC_TRADE_NOTE_HOW:
    case IDC_TRADE_NOTE_PRESETS:
      SetTextColor(dc, kNoteColour);
      break;
    default:
      break;
  }
  return brush;
}

bool CTradeSetDlg::AskFile(bool save, std::string& path) {
  char file[MAX_PATH] = {};
  const std::string initial = programFolder_ + "交易配置.trd";
  // The initial name is copied only when it fits with its terminating null; otherwise the file box
  // starts empty.
  if (initial.size() < sizeof file) initial.copy(file, initial.size());
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Hwnd();
  ofn.lpstrFilter = kFileFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "trd";
  ofn.lpstrTitle = save ? "保存岚翎权证交易配置文件" : "请选择岚翎权证交易配置文件";
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  const BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  // False on cancel as well as on a dialog error, and path is then left unchanged.
  if (!ok) return false;
  path = file;
  return true;
}

void CTradeSetDlg::Import() {
  std::string path;
  if (!AskFile(false, path)) return;
  TakeControls();
  // A failed read leaves editing_ as the controls had it; the lists are shown again either way.
  SettingsRead read = ReadTradeSettings(path, programFolder_, editing_);
  if (read.ok) editing_ = std::move(read.settings);
  ShowEditing();
  TellMessages(read.messages);
}

void CTradeSetDlg::Export() {
  std::string path;
  if (!AskFile(true, path)) return;
  TakeControls();
  WriteTradeSettings(path, programFolder_, editing_, &Messages());
}

void CTradeSetDlg::TellMessages(const std::vector<std::string>& messages) {
  // No message box when the read reported nothing.
  if (messages.empty()) return;
  std::string text = "读取交易配置时有以下问题：\r\n";
  for (const std::string& m : messages) text += m + "\r\n";
  Messages().ShowMessage(text, kMessageCaption, MsgIcon::Warning);
}

bool CTradeSetDlg::AskCoordinates(const std::string& start, std::string& answer) {
  CInputBox box(Hwnd(), Instance(), kClickPromptTitle, kClickPrompt, start);
  // An empty answer counts as a cancel, so a click step never gets empty coordinates.
  return box.Ask(answer) && !answer.empty();
}

}  // namespace kv
