#pragma once
// Modal message boxes of the forms stand-in. Every box is written to the
// debug output ("box: caption: text"), then answered by the newest
// MessageBoxInterceptor (platform/base) when one lives, else shown by the
// back end: a dialog over its owner on a display, "caption: text" on stderr
// and the default button headless. Flags and answers are those of
// platform/base/message_box_flags.h. Main thread only.

#include <cstdint>
#include <string_view>

namespace platform::forms {

class TForm;

// The answer (IDOK, IDCANCEL, IDYES or IDNO), 0 when the box could not be
// shown. `owner` may be null, or a form that has never been shown.
int MessageDialog(TForm* owner, std::string_view text, std::string_view caption, uint32_t flags);

}  // namespace platform::forms
