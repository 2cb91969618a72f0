#pragma once

#include <string>

// The XML declaration that the agent's XML texts (the UDP notices) begin with.
inline constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
static_assert(sizeof kXmlDeclaration - 1 == 38, "the declaration is 38 characters");

// The operating system's id of this process.
int GetProcessId();

// Sets the calling thread to the normal time-sharing policy with the base
// priority minus one (level 0), plus one (level 2) or the base itself (any
// other level); the base is the priority of the first caller's thread.
// Returns false when the system refuses (it does for any priority but 0
// under the time-sharing policy).
bool SetThreadPriority(int level);

// The text that the C formatted output makes of format and the arguments, up
// to its first NUL. Throws std::logic_error when it cannot be formatted (an
// output conversion error).
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The wide twin. Gives the empty text when the result cannot be formatted or
// is 524288 characters or longer.
std::wstring FormatString(const wchar_t* format, ...);

// Removes kXmlDeclaration and the line feed after it from the start of text
// when something follows them. Returns whether it removed them.
bool StripXmlDeclaration(std::string& text);
