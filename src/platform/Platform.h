// The operating-system layer: the only place (besides the Win32 views) that includes system headers.
// Every function here has a POSIX and a Win32 implementation with the same observable behaviour.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv::platform {

// ---- Sockets -------------------------------------------------------------------------------

using SocketHandle = std::intptr_t;
constexpr SocketHandle kInvalidSocket = -1;

struct StartupResult {
  bool ok = false;
  std::string text;     // shown to the user when !ok and non-empty
  std::string caption;  // title of that box
};

// Starts the sockets library at version 2.2 (Winsock); a no-op that always succeeds on POSIX.
StartupResult SocketsStartup();
void SocketsCleanup();

// IPv4 address and port, both in network byte order (as in sockaddr_in).
struct Endpoint {
  std::uint32_t addr = 0;
  std::uint16_t port = 0;
  bool operator==(const Endpoint& o) const { return addr == o.addr && port == o.port; }
};

// Dotted form first; otherwise (unless the text is "255.255.255.255") a name lookup taking the
// first IPv4 address. An empty host is the any-address. Returns false when unresolvable.
bool ResolveHost(const std::string& host, std::uint32_t& addrOut);
std::string FormatAddress(std::uint32_t addr);  // dotted form of a network-order address
std::uint16_t HostToNet16(std::uint16_t v);
std::uint16_t NetToHost16(std::uint16_t v);

SocketHandle SocketCreate(bool datagram);
bool SocketBindAny(SocketHandle s);
bool SocketBind(SocketHandle s, const Endpoint& local);
bool SocketConnect(SocketHandle s, const Endpoint& remote);
bool SocketListen(SocketHandle s, int backlog);
SocketHandle SocketAccept(SocketHandle s, Endpoint* peer);
bool SocketLocalEndpoint(SocketHandle s, Endpoint& out);
// Results: bytes moved (>= 0) or -1 on error.
int SocketSend(SocketHandle s, const void* data, int len);
int SocketSendTo(SocketHandle s, const void* data, int len, const Endpoint& to);
int SocketRecv(SocketHandle s, void* buf, int cap);
// For datagrams; a datagram longer than cap is an error (-1), never silently cut.
int SocketRecvFrom(SocketHandle s, void* buf, int cap, Endpoint* from);
// select() on one socket: > 0 ready, 0 timed out, < 0 error. timeoutMs < 0 waits without limit.
int SocketWaitReadable(SocketHandle s, int timeoutMs);
int SocketWaitWritable(SocketHandle s, int timeoutMs);
void SocketShutdownBoth(SocketHandle s);
void SocketClose(SocketHandle s);
bool SocketSetReuseAddr(SocketHandle s);

// ---- Threads, time ---------------------------------------------------------------------------

// A thread that can be waited for with a bound and, as a last resort, ended by force.
class Thread {
 public:
  Thread();
  ~Thread();  // joins if still running and not detached
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool Start(std::function<void()> body);
  bool Running() const;
  // True when the thread ended within timeoutMs (then the handle is released).
  bool Join(int timeoutMs);
  // Ends the thread by force with the given exit code and releases the handle.
  void Terminate(unsigned exitCode);
  bool IsCurrent() const;

  struct Impl;  // per-system state

 private:
  std::unique_ptr<Impl> impl_;
};

void SleepMs(int ms);
// Milliseconds from an arbitrary start, wrapping like GetTickCount.
std::uint32_t TickMs();
// Milliseconds from an arbitrary start, never going back and never wrapping within a session.
std::int64_t MonotonicMs();
// Local wall-clock time as days since 30 December 1899 (the archive date-time form).
double NowDays();
// Seconds since the epoch, for seeding.
std::uint32_t ClockSeed();
// Milliseconds since 1970-01-01 UTC: the clock of FileModifiedMs.
std::int64_t EpochMs();

// ---- Files -----------------------------------------------------------------------------------

// On POSIX, '\' separators become '/' (GBK trail bytes are left alone); on Windows unchanged.
std::string NativePath(const std::string& path);
// Folder of the running executable, with a trailing separator ("\" on Windows, "/" on POSIX).
std::string ExecutableFolder();
bool FileExists(const std::string& path);
// True when path names a regular file on a disk that can be opened for reading now (not a
// folder, device, pipe or socket). Opening does not block on a FIFO.
bool IsReadableRegularFile(const std::string& path);
bool DirectoryExists(const std::string& path);
bool ReadWholeFile(const std::string& path, std::string& out);
// As above, but fails (and leaves out empty) when the file holds more than maxBytes: a stray or
// hostile file cannot make the reader allocate without bound.
bool ReadWholeFile(const std::string& path, std::string& out, std::size_t maxBytes);
// Creates every missing folder on the way to (and including) dir. On failure names the folder
// that could not be made.
bool CreateFolders(const std::string& dir, std::string* failedFolder);
// Writes data to a temporary file in the target's folder, flushes it to disk and renames it over
// the target, so the old file survives any failure. Does not create folders. The temporary is
// named the target's name + kAtomicTempMark + kAtomicTempSuffix letters and digits (IsAtomicTempName);
// a process ended during the write leaves it behind, for RemoveStaleTemporaries.
bool WriteFileAtomic(const std::string& path, const std::string& data);
// The first half of WriteFileAtomic: writes data to a new temporary beside path, named as
// WriteFileAtomic's, and flushes it to disk; its path goes to tempPath. The caller renames it over
// the target (RenameOver) or removes it. On failure nothing is left behind.
bool WriteTemporaryFile(const std::string& path, const std::string& data, std::string& tempPath);
// Renames from over to in one step (a file at to is replaced), both in one folder.
bool RenameOver(const std::string& from, const std::string& to);
inline constexpr char kAtomicTempMark[] = ".kvtmp";
inline constexpr std::size_t kAtomicTempSuffix = 6;
// Whether a file name (without folder) has the form of WriteFileAtomic's temporaries: at least one
// byte of target name, then kAtomicTempMark, then exactly kAtomicTempSuffix ASCII letters or digits.
bool IsAtomicTempName(const std::string& name);
// Removes from dir (not from its subfolders) the regular files whose names pass IsAtomicTempName
// and that were last written before beforeMs (EpochMs). Every other entry stays: other names,
// folders, links, and temporaries written since, which a running save may still own. Returns how
// many were removed.
int RemoveStaleTemporaries(const std::string& dir, std::int64_t beforeMs);
// Last write time of a regular file, as EpochMs counts; false for a missing file, a folder or a
// link (which is not followed).
bool FileModifiedMs(const std::string& path, std::int64_t& ms);
bool RemoveFile(const std::string& path);
// Names (not paths) of the files in dir matching a simple '*'/'?' pattern.
std::vector<std::string> ListFiles(const std::string& dir, const std::string& pattern);
// Subfolder names of dir (without "." and "..").
std::vector<std::string> ListFolders(const std::string& dir);

}  // namespace kv::platform
