// The captioned message box: a standard message box whose buttons carry the captions of one
// comma-separated text ("网络设置,退  出"). The captions are put on the buttons when the box is
// activated, by a hook on the creating thread that removes itself after the first box.
#pragma once

#include <windows.h>

#include <string>

namespace kv {

// type holds MB_OKCANCEL (the first two captions replace OK and Cancel) or MB_YESNOCANCEL (the
// three replace Yes, No and Cancel), with icon and modality flags. The result is MessageBox's.
int CaptionedMessageBox(HWND owner, const std::string& text, const std::string& title,
                        const std::string& captions, UINT type);

}  // namespace kv
