#include "platform/engine/io_log.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {

// Length of the valid UTF-8 sequence at the start of text that encodes no control
// character, or 0 when the first byte does not start one.
std::size_t printableSequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead >= 0x20 && lead < 0x7f) return 1;
  std::size_t length = 0;
  unsigned long code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3f);
  }
  const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  if (code >= 0x80 && code <= 0x9f) return 0;  // C1 controls (CSI and friends)
  return length;
}

}  // namespace

std::string_view toString(IoLogLevel level) {
  switch (level) {
    case IoLogLevel::Info:
      return "info";
    case IoLogLevel::Warning:
      return "warning";
    case IoLogLevel::Error:
      return "error";
  }
  return "unknown";
}

IoLogSink stderrIoLogSink() {
  return [](IoLogLevel level, std::string_view message) {
    const std::string_view name = toString(level);
    const std::string line = logSafeLine(message);
    std::fprintf(stderr, "[engine] %.*s: %s\n", static_cast<int>(name.size()), name.data(), line.c_str());
  };
}

namespace {

// The one escaping of outside text: logSafe and logSafeLine differ only in the backslash.
std::string escapeForLog(std::string_view text, std::size_t maxBytes, bool doubleBackslashes) {
  std::string result;
  result.reserve(std::min(text.size(), maxBytes) + 16);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = printableSequence(text.substr(at));
    if (at + std::max<std::size_t>(length, 1) > maxBytes) break;
    if (length == 0) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[at]));
      result += escaped;
      ++at;
    } else {
      if (doubleBackslashes && text[at] == '\\') result += '\\';
      result.append(text.substr(at, length));
      at += length;
    }
  }
  if (at < text.size()) result += "...(" + std::to_string(text.size()) + " bytes)";
  return result;
}

}  // namespace

std::string logSafe(std::string_view text, std::size_t maxBytes) { return escapeForLog(text, maxBytes, true); }

bool isLogSafeLine(std::string_view message) {
  if (message.size() > kLogLineMaxBytes) return false;
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) return false;  // controls, and anything not ASCII is looked at closely
  }
  return true;
}

std::string logSafeLine(std::string_view message) {
  if (isLogSafeLine(message)) return std::string(message);
  return escapeForLog(message, kLogLineMaxBytes, false);
}

std::string logSafeUrl(std::string_view url) {
  std::size_t authorityStart = 0;
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos) authorityStart = scheme + 3;
  const std::string_view scheme = url.substr(0, authorityStart);
  std::string_view rest = url.substr(authorityStart);
  const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  const std::size_t lastAt = rest.rfind('@');
  if (lastAt != std::string_view::npos) {
    // User information ends at the authority's last '@'; an '@' past the authority means the
    // authority cannot be told apart from a password cut short.
    if (lastAt > authorityEnd) return logSafe(scheme) + "(address withheld)";
    rest.remove_prefix(lastAt + 1);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  return logSafe(scheme) + logSafe(rest);
}

}  // namespace engine
