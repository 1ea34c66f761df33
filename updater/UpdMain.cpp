// upd.exe: the client's helper for what must happen after the client has quit.
//
//   upd.exe /UE MESSAGE CAPTION /UM FLAGS   shows MESSAGE in a message box (FLAGS as MessageBox
//                                           takes them: 4096 is system modal)
//   upd.exe /RL [/NL...] EXE                waits until the client has gone, then starts EXE
//   upd.exe /UG DIR PROGRAM /UP EXE         waits until the client has gone, moves the staged
//                                           files of DIR (beside upd.exe) over the program's
//                                           files, then starts EXE with "/UP"
//
// The client quotes every argument, and the line is split as every Windows program splits it
// (CommandLineToArgvW), so a message text can never become a switch or a second argument.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

const wchar_t kCaption[] = L"岚翎权证";
const wchar_t kClientMutex[] = L"kvex client mutex";
// How long the client may take to end before the updater gives up.
constexpr DWORD kClientExitWaitMs = 60000;
constexpr DWORD kPollMs = 100;

void Tell(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

bool SameSwitch(const std::wstring& arg, const wchar_t* sw) { return lstrcmpiW(arg.c_str(), sw) == 0; }

// The updater's own path.
std::wstring ModulePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return L"";
    if (n < buf.size()) return std::wstring(buf.data(), n);
    if (buf.size() >= 32768) return L"";
    buf.resize(buf.size() * 2);
  }
}

// The client keeps its named mutex until it ends (and closes it before it starts us), so the
// name disappearing is the sign that it has gone.
bool WaitForClientExit() {
  const DWORD start = GetTickCount();
  for (;;) {
    HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, kClientMutex);
    if (!h) return true;
    CloseHandle(h);
    if (GetTickCount() - start >= kClientExitWaitMs) return false;
    Sleep(kPollMs);
  }
}

// One argument quoted the way CommandLineToArgvW reads it back.
std::wstring Quote(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
    } else if (c == L'"') {
      out.append(backslashes + 1, L'\\');
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    out += c;
  }
  out.append(backslashes, L'\\');
  out += L'"';
  return out;
}

bool StartClient(const std::wstring& exe, const std::wstring& args) {
  std::wstring line = Quote(exe);
  if (!args.empty()) line += L" " + args;
  std::vector<wchar_t> buf(line.begin(), line.end());
  buf.push_back(L'\0');
  std::wstring folder = exe;
  const std::size_t slash = folder.find_last_of(L"\\/");
  folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), buf.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
    Tell(L"无法启动 " + exe);
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// A staged folder is a plain name beside the updater: nothing absolute, nothing that climbs out.
bool IsPlainFolderName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

// Moves every staged file of from (and of its sub-folders) over the same name under to. Each file
// is first copied beside its target and then renamed over it, so a failed copy never leaves a
// half-written program file. The staged copy is removed once it is in place.
// The running updater cannot be overwritten, but it can be renamed: a staged upd.exe takes the place
// of the running one, which goes on running as upd.exe.old.
bool Install(const std::wstring& from, const std::wstring& to, const std::wstring& self,
             std::wstring& failed) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((from + L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return true;  // nothing staged
  bool ok = true;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;  // never follow links
    const std::wstring src = from + name;
    const std::wstring dst = to + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CreateDirectoryW(dst.c_str(), nullptr);
      if (!Install(src + L"\\", dst + L"\\", L"", failed)) ok = false;
      RemoveDirectoryW(src.c_str());
      continue;
    }
    const std::wstring temp = dst + L".updnew";
    if (!self.empty() && lstrcmpiW(name.c_str(), self.c_str()) == 0)
      MoveFileExW(dst.c_str(), (dst + L".old").c_str(), MOVEFILE_REPLACE_EXISTING);
    if (CopyFileW(src.c_str(), temp.c_str(), FALSE) &&
        MoveFileExW(temp.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      DeleteFileW(src.c_str());
    } else {
      DeleteFileW(temp.c_str());
      if (failed.empty()) failed = dst;
      ok = false;
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return ok;
}

int ShowMessage(const std::vector<std::wstring>& a) {
  // /UE MESSAGE CAPTION /UM FLAGS
  if (a.size() != 6 || !SameSwitch(a[4], L"/UM")) return 2;
  const UINT flags = static_cast<UINT>(wcstoul(a[5].c_str(), nullptr, 10));
  MessageBoxW(nullptr, a[2].c_str(), a[3].c_str(), flags);
  return 0;
}

int Restart(const std::vector<std::wstring>& a) {
  // /RL [/NL...] EXE
  if (a.size() < 3) return 2;
  for (std::size_t i = 2; i + 1 < a.size(); ++i)
    if (!SameSwitch(a[i], L"/NL")) return 2;
  if (!WaitForClientExit()) {
    Tell(L"岚翎权证仍在运行，无法重新启动。");
    return 1;
  }
  return StartClient(a.back(), L"") ? 0 : 1;
}

int Update(const std::vector<std::wstring>& a) {
  // /UG DIR PROGRAM /UP EXE
  if (a.size() != 6 || !SameSwitch(a[4], L"/UP")) return 2;
  if (!IsPlainFolderName(a[2])) return 2;
  if (!WaitForClientExit()) {
    Tell(L"岚翎权证仍在运行，无法安装更新。");
    return 1;
  }
  const std::wstring self = ModulePath();
  const std::size_t slash = self.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return 1;
  const std::wstring folder = self.substr(0, slash + 1);
  std::wstring failed;
  if (!Install(folder + a[2] + L"\\", folder, self.substr(slash + 1), failed)) {
    // The client starts without "/UP", so the server offers the update again.
    Tell(L"更新文件失败：" + failed);
    StartClient(a[5], L"");
    return 1;
  }
  return StartClient(a[5], L"/UP") ? 0 : 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;
  std::vector<std::wstring> a(argv, argv + argc);
  LocalFree(argv);
  if (a.size() < 2) return 2;
  if (SameSwitch(a[1], L"/UE")) return ShowMessage(a);
  if (SameSwitch(a[1], L"/RL")) return Restart(a);
  if (SameSwitch(a[1], L"/UG")) return Update(a);
  return 2;
}
