// The text resources (assets/Localization/*.txt): a base table and a language's table as the
// localization reads them, every text with its placeholders filled, and each text as a label
// parses it (rich-text tags) and lays it out.
#include "frame/localization/localization.h"
#include "fuzz/fuzz_support.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text_layout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The base table, then after a NUL byte the language's own.
  const std::size_t split = bytes.find('\0');
  const std::string_view base = bytes.substr(0, split);
  const std::string_view own = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
  try {
    const Localization texts(base, own);
    std::size_t laidOut = 0;
    const auto use = [&](const std::string& text) {
      const ui::RichText rich = ui::parseRichText(text);
      // Layout is the costly part; a few texts show whether it holds.
      if (laidOut++ < 4) (void)ui::layoutText(rich, ui::TextSettings{}, math::Rect{0.f, 0.f, 400.f, 200.f});
    };
    for (const std::string& key : texts.Keys()) use(texts.Item(key));
    const std::string arg = "${level}";
    use(texts.CurrencyMultiplier(arg));
    use(texts.GameMenuLevel(arg));
    use(texts.SkinSelectorSkinButtonLevelLock(arg, "9"));
    use(texts.SkinProgressGetSkinButton(arg));
    use(texts.SkinProgressProgressLabel("50"));
    use(texts.ConsentAlertWelcomeTitle("Twinspot"));
    use(texts.CubeloreBoostShopDescription("3", arg));
    use(texts.SkinProgressSkinTitle(arg));
  } catch (const PropertiesParseError&) {
    // The refusal the app logs; it keeps the texts it had.
  }
  return 0;
}
