// The one reader of outside JSON (assets, scripts, remote configuration, stored values): any
// text is a value or a refusal, and a value it returns is safe to walk, copy and write out.
#include "platform/engine/json_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<nlohmann::json> value = engine::readJson(text, &error);
  if (!value) return 0;
  (void)engine::jsonDepth(*value);
  const std::string dumped = value->dump();
  // What the app writes back out (the kept remote configuration, stored values) reads again.
  if (!engine::readJson(dumped, &error)) __builtin_trap();
  const nlohmann::json flat = value->flatten();
  for (const auto& item : flat.items()) {
    (void)engine::jsonNumber<int>(item.value());
    (void)engine::jsonNumber<float>(item.value());
    (void)engine::jsonNumber<std::int64_t>(item.value());
  }
  return 0;
}
