#pragma once
// A deep link or a push message handed in from outside the app (the command line), and the
// parsers of their texts. Apart from the sandboxes so that reading the options does not
// take the sandboxes' headers.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

// A link or a message to hand in from outside, at a frame (0: as soon as a listener exists).
struct Injection {
  enum class Kind { DeepLink, Message } kind = Kind::DeepLink;
  std::int64_t frame = 0;
  std::string url;                          // DeepLink
  std::map<std::string, std::string> data;  // Message
};

// "[FRAME:]URL" and "[FRAME:]KEY=VALUE,KEY=VALUE". Empty with `error` set when malformed.
std::optional<Injection> ParseDeepLinkInjection(std::string_view text, std::string* error);
std::optional<Injection> ParseMessageInjection(std::string_view text, std::string* error);

}  // namespace sdk
