#pragma once
// The reporting hook of the settings store and the web client, and the helpers that make
// outside text safe to log.
//
// Both the store and the client take a sink; the engine log plugs its own in, and without
// one messages go to stderr. Sinks are called on the thread that uses the store or the
// client (the main thread). They never receive request headers, request bodies or stored
// values: those carry keys and personal data.
//
// Text from outside the program (URLs, paths given on the command line, server error
// texts) goes through logSafe or logSafeUrl before it joins a message: a line break in it
// cannot forge a log line, an escape sequence cannot reach the terminal, and a huge value
// cannot become a huge line.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class IoLogLevel { Info, Warning, Error };

using IoLogSink = std::function<void(IoLogLevel level, std::string_view message)>;

std::string_view toString(IoLogLevel level);

// One line per message on stderr: "[engine] error: ...".
IoLogSink stderrIoLogSink();

// The longest piece of outside text a message carries, in bytes before escaping.
inline constexpr std::size_t kLogSafeMaxBytes = 512;

// The text with every control character (C0, DEL, C1) and every byte that is not part of
// valid UTF-8 written as \xNN, a backslash as \\, and anything past maxBytes cut (at a
// character boundary) and replaced by "...(N bytes)" with the full length.
std::string logSafe(std::string_view text, std::size_t maxBytes = kLogSafeMaxBytes);

// Every line of the log passes logSafeLine at the sink: control characters and bytes that
// are not valid UTF-8 as \xNN, the whole message cut after kLogLineMaxBytes. Backslashes stay
// as they are, so a piece that went through logSafe reads the same; the pieces' own cut is
// logSafe's.
inline constexpr std::size_t kLogLineMaxBytes = 16 * 1024;
std::string logSafeLine(std::string_view message);
// True when logSafeLine would return the message as it is (printable ASCII, not too long).
bool isLogSafeLine(std::string_view message);

// A URL as it may appear in the log: scheme, host, port and path, without user information,
// query or fragment, passed through logSafe. When an '@' stands anywhere but in the
// authority, a password may hold an unencoded '/', '?' or '#', so nothing after the scheme
// is shown but "(address withheld)".
std::string logSafeUrl(std::string_view url);

}  // namespace engine
