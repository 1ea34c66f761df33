// Texts typed by the operator (command line, control commands) arrive in the terminal's UTF-8;
// the wire and the station's files carry GBK. These helpers convert and check such texts.
#pragma once

#include <string>

namespace kv::station {

// UTF-8 to GBK. Plain ASCII passes unchanged. False when the text is not valid UTF-8 or holds a
// character that GBK lacks.
bool Utf8ToGbk(const std::string& utf8, std::string& gbk);

// True when the text holds no control byte (below 0x20, or 0x7F) and none of the bytes in
// forbidden: such a text can stand in a message field that the client splits on those bytes.
bool IsCleanText(const std::string& text, const char* forbidden = "");

}  // namespace kv::station
