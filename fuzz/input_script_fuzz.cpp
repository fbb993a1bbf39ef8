// Input scripts (--input FILE): the whole file as InputScript::Load reads it.
#include "app/input_script.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  const std::optional<InputScript> script = InputScript::Parse(in, &error);
  if (script) (void)script->hasScreenshots();
  return 0;
}
