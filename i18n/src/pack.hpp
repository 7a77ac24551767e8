#pragma once
// One pack file's messages. Every level-1 heading starts a message: the heading gives
// its key, the Markdown source below it (up to the next level-1 heading) its text.
#include <string>
#include <string_view>
#include <unordered_map>

namespace i18n {

// Message key to message text (raw Markdown, trimmed).
using LangMessage = std::unordered_map<std::string, std::string>;

// Reads CommonMark without extensions. Keys: an ATX heading's line after its "#",
// trimmed, closing sequence kept ("# Home #" gives "Home #"); an underlined heading's
// text line(s), trimmed. Text before the first heading, empty keys and headings with
// nothing below them give no message; a repeated key keeps the later message.
// Never fails.
LangMessage load_pack(std::string_view text);

// {"key": "text", ...} with the keys in byte order, for log lines.
std::string debug_text(const LangMessage& messages);

}  // namespace i18n
