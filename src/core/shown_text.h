#pragma once
// Text that comes from a key or signature file (a user ID, minisign's
// trusted comment) is shown, never obeyed: whoever made the file chose
// every byte of it, and a terminal or a line of the window would otherwise
// act on its control characters.

#include <string>

namespace ShownText {

// The text with every control character (C0, DEL and C1, the escape that
// starts a terminal's sequences among them) and every byte that is not part
// of valid UTF-8 replaced by U+FFFD; valid UTF-8 otherwise kept as it is.
std::string fromFile(const std::string& text);

}  // namespace ShownText
