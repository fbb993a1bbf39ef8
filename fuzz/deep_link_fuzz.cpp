// Deep links and push messages handed in from outside (--deep-link, --message): the option's
// reading, then what the app does with the link: the query's pairs (the link processors and
// the link tracking), the level a "level" link asks for, and the link as the log shows it.
#include "frame/util/http_utility.h"
#include "game/levels/level_link_processor.h"
#include "platform/engine/io_log.h"
#include "platform/sdk/injection.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const auto link = sdk::ParseDeepLinkInjection(text, &error)) {
    (void)engine::logSafeUrl(link->url);
    const QueryParseResult query = HttpUtility::ParseQueryString(Uri{link->url});
    if (query.ok()) {
      if (const std::string* level = query.parameters->Find("level"))
        (void)LevelDynamicLinkProcessor::ParseLevel(*level);
      (void)query.parameters->Find("id");
      (void)HttpUtility::ToString(*query.parameters);
    }
  }
  if (const auto message = sdk::ParseMessageInjection(text, &error)) {
    for (const auto& [key, value] : message->data) (void)engine::logSafe(key + "=" + value);
  }
  (void)engine::logSafeLine(error);
  return 0;
}
