// Several files of one folder replaced together, so that a process ended at any moment leaves
// either all of the old files or all of the new ones (the trade record and the position it
// changed always agree).
//
// The commit, and why it is sound:
//   1. Every new file is written to its own temporary (NAME.kvtmpXXXXXX) and flushed. A kill here
//      leaves only temporaries, which the next start removes: the old files stand.
//   2. The commit mark (NAME.kvcommit) is written through its own temporary and renamed into
//      place: it appears whole, in one step, or not at all. It names each temporary and its
//      target (bare names in the mark's folder) and the line to add to a log. From the moment it
//      exists the new files are the truth.
//   3. Each temporary is renamed over its target (each rename is one step).
//   4. The line goes to the end of the log.
//   5. The mark is removed.
// At the next start, before temporaries are removed, a mark that is present is finished: the
// temporaries it names that still exist are renamed (those that do not were renamed before the
// kill), its line is added unless the log already ends with it, and the mark goes. Without a mark
// no rename has happened, so removing the temporaries gives the old state. A mark that does not
// read whole was not written by step 2 and is removed with the temporaries.
#pragma once

#include <string>
#include <vector>

namespace kv {

inline constexpr char kCommitMarkSuffix[] = ".kvcommit";

struct FileWrite {
  std::string name;   // file name in the folder, without separators
  std::string bytes;
};

struct CommitLogLine {
  std::string logName;  // file in the folder to append to; empty: none
  std::string line;     // without its line break
};

// Replaces the files of folder (with its trailing separator) together, under the mark
// folder + markName + kCommitMarkSuffix. False leaves the reason in *error: before step 3 the old
// files stand; a failure in step 3 leaves the mark for the next start to finish.
bool CommitFiles(const std::string& folder, const std::string& markName, const std::vector<FileWrite>& files,
                 const CommitLogLine& log, std::string* error);

// Finishes every commit mark in folder (with its trailing separator). False when a mark could not
// be finished: it and the temporaries it names stay, and the caller must not remove them.
bool FinishCommits(const std::string& folder);

}  // namespace kv
