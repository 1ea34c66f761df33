/*
 * Shows one day's trades from a TradeBook. The date combo is filled from days_, and its selection
 * decides what ShownTrades returns. That one vector feeds both the list (through DealRows) and the
 * CSV export (through DealsCsv), so the export always matches what is shown. Export asks for a
 * file name seeded with the day's text, writes the file, and offers to open it. A resize refits
 * the list below the controls.
 */
#include "trade/win/DealsDlg.h"

#include <commdlg.h>
#include <shellapi.h>

#include "dialogs/trade.h"
#include "platform/Platform.h"
#include "trade/DealsReport.h"

namespace kv {

namespace {

constexpr char kCaption[] = "岚翎权证";
// Returned by reference when no day is chosen or the day has no trades, so it must outlive every
// call.
const std::vector<TradeRecord> kNoTrades;

}  // namespace

CDealsDlg::CDealsDlg(const TradeBook& book, std::vector<std::string> days, HWND parent)
    : CSkinDialog(IDD_DEALS, parent), book_(book), days_(std::move(days)) {}

BOOL CDealsDlg::OnInitDialog() {
  list_.Attach(Hwnd(), IDC_DEALS_LIST);
  list_.SetUpColumns();
  for (const std::string& day : days_)
    SendMessageA(Item(IDC_DEALS_DATE), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(day.c_str()));
  // The first entry is the newest day.
  SetComboSel(IDC_DEALS_DATE, 0);
  ShowDay();
  LayOut();
  return TRUE;
}

INT_PTR CDealsDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The base dialog handles the message first and its result is returned unchanged; only the
  // list's size is adjusted afterwards.
  const INT_PTR result = CSkinDialog::HandleMessage(msg, wParam, lParam);
  if (msg == WM_SIZE) LayOut();
  return result;
}

bool CDealsDlg::OnCommand(int id, int code, HWND control) {
  if (id == IDC_DEALS_DATE && code == CBN_SELCHANGE) {
    ShowDay();
    return true;
  }
  if (id == IDC_DEALS_EXPORT && code == BN_CLICKED) {
    Export();
    return true;
  }
  return CSkinDialog::OnCommand(id, code, control);
}

const std::vector<TradeRecord>& CDealsDlg::ShownTrades() const {
  // Before the window exists there is no selection, so no trades.
  const int index = Hwnd() ? GetComboSel(IDC_DEALS_DATE) : -1;
  if (index < 0 || static_cast<std::size_t>(index) >= days_.size()) return kNoTrades;
  // A day listed in the combo but absent from the book shows as empty.
  const std::vector<TradeRecord>* trades = book_.FindTrades(days_[static_cast<std::size_t>(index)]);
  return trades ? *trades : kNoTrades;
}

void CDealsDlg::ShowDay() { list_.SetRows(DealRows(ShownTrades())); }

void CDealsDlg::LayOut() {
  // WM_SIZE can arrive before OnInitDialog attaches the list.
  if (!list_.Hwnd()) return;
  RECT client;
  GetClientRect(Hwnd(), &client);
  const RECT list = GetItemRect(IDC_DEALS_LIST);
  // The list keeps its top and fills the client width and the height below it; the height is
  // clamped at 0 when the window is shorter than the list's top.
  MoveWindow(list_.Hwnd(), 0, list.top, client.right, client.bottom - list.top > 0 ? client.bottom - list.top : 0,
             TRUE);
}

bool CDealsDlg::ExportTo(const std::string& path) const {
  // Written beside the target and renamed over it: a file open elsewhere or a full disk leaves
  // the old export as it was.
  return platform::WriteFileAtomic(path, DealsCsv(ShownTrades()));
}

void CDealsDlg::Export() {
  // Checked before the file dialog, so an empty day asks for nothing.
  if (ShownTrades().empty()) {
    MessageBoxA(Hwnd(), "无成交记录！", kCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  const int index = GetComboSel(IDC_DEALS_DATE);
  std::string initial = index >= 0 ? days_[static_cast<std::size_t>(index)] + ".csv" : std::string();
  char file[MAX_PATH] = {};
  // Copies at most MAX_PATH-1 characters; the zeroed buffer supplies the terminator.
  initial.copy(file, sizeof file - 1);
  // Filter pairs are separated by nulls, and the literal's own final null ends the list.
  static const char kFilter[] = "CSV(逗号分隔EXCEL文件)(*.csv)\0*.csv\0";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Hwnd();
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "保存岚翎权证成交明细";
  ofn.lpstrDefExt = "csv";
  // OFN_NOCHANGEDIR keeps the process's current directory as it was.
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameA(&ofn)) return;
  const std::string path = file;
  if (!ExportTo(path)) {
    MessageBoxA(Hwnd(), "无法保存成交记录，可能已被EXCEL打开占用！", kCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  if (MessageBoxA(Hwnd(), "是否使用EXCEL查看？", kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // Quoted so that a path with spaces reaches the program as one argument.
  const std::string quoted = "\"" + path + "\"";
  const auto started = reinterpret_cast<INT_PTR>(ShellExecuteA(Hwnd(), "open", "excel", quoted.c_str(), nullptr, SW_SHOWNORMAL));
  // ShellExecute signals failure with a value of 32 or less.
  if (started <= 32) MessageBoxA(Hwnd(), "无法启动EXCEL程序！", kCaption, MB_OK | MB_ICONWARNING);
}

}  // namespace kv
