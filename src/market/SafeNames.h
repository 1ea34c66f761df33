// Checks on texts from a station before they become parts of a file or folder name. A station
// that sends anything else gets its data kept in memory, never written under that name.
#pragma once

#include <string>

namespace kv {

// Two lower-case letters and six digits ("sh580000").
bool IsValidCode(const std::string& code);
// "YYYY-MM-DD" naming a real calendar date.
bool IsValidDateText(const std::string& text);
// A security name that may stand in a file name: GBK characters and printable ASCII, no path
// separator, no "..", none of the characters Windows reserves, no control byte, not ending in a
// dot or a space, at most maxBytes bytes. A GBK trail byte that happens to be '\' is part of its
// character, not a separator.
bool IsSafeName(const std::string& name, std::size_t maxBytes = 15);

// The folder part of a path (up to and including its last separator), stepping over GBK
// characters so that a trail byte 0x5C is not taken for a separator. Empty when there is none.
std::string FolderOf(const std::string& path);

}  // namespace kv
