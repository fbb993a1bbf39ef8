/*
 * Puts localised text on labels, dresses them in the theme's font, colour and size, and opens
 * links clicked in them. BaseLabel fetches its string when it is enabled, when its key is set and
 * when the localisation changes, and hands it to the subclass's SetText. SetText picks the font
 * again before it writes, because a new language may call for another font. Clicks travel from the
 * handler's callback list to UiLabelLink, which checks the address before opening it.
 */
#include "frame/ui/ui_labels.h"

#include "entity/app/generated/Config.h"
#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"
#include "frame/localization/localization.h"
#include "frame/ui/theme_config.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/ui/label.h"
#include "platform/ui/world_text.h"

#include <cctype>
#include <optional>

// --- BaseLabel -------------------------------------------------------------------------------

std::string BaseLabel::Text() const {
  const ui::TextProperties* text = TextComponent();
  return text != nullptr ? text->text() : std::string();
}

void BaseLabel::LocalizeTextKey(std::string key) {
  localizeTextKey_ = std::move(key);
  Localize();
}

void BaseLabel::Localize() {
  if (!IsLocalizable) return;
  AppContext& app = Contexts::sharedInstance().app();
  // Without a localisation the label keeps the text it has; OnAnyLocalization tries again when one
  // is announced.
  if (!app.hasLocalization() || !app.localization().value) return;
  SetText(app.localization().value->Item(localizeTextKey_));
}

void BaseLabel::OnAnyLocalization(AppEntity*, const std::shared_ptr<Localization>&) { Localize(); }

namespace {

std::string CurrentLanguage(engine::Engine* engine) {
  AppContext& app = Contexts::sharedInstance().app();
  if (app.hasLanguage()) return app.language().Value;
  if (engine != nullptr) return engine->device().info().systemLanguage;
  // With neither an App Language nor an engine the result is empty, which matches no font entry
  // that names a language.
  return {};
}

// The pointer is borrowed from the context's shared_ptr, so callers use it at once and do not keep
// it.
const IThemeConfig* ActiveTheme() {
  ConfigContext& config = Contexts::sharedInstance().config();
  return config.hasThemeConfig() ? config.themeConfig().value.get() : nullptr;
}

template <class Entries>
ThemeFont FontListedFor(const Entries& entries) {
  // There is no component here to ask for its engine, as FontLanguage does, so the current engine
  // supplies the device language.
  const std::string language = CurrentLanguage(engine::Engine::current());
  for (const auto& entry : entries)
    if (entry.Language == language) return entry.Font;
  return nullptr;
}

}  // namespace

ThemeFont LanguageFont() {
  const IThemeConfig* theme = ActiveTheme();
  return theme != nullptr ? FontListedFor(theme->FontOverwrite()) : nullptr;
}

ThemeFont WorldLanguageFont() {
  const IThemeConfig* theme = ActiveTheme();
  return theme != nullptr ? FontListedFor(theme->WorldFontOverwrite()) : nullptr;
}

std::string BaseLabel::FontLanguage() const { return CurrentLanguage(engine()); }

void BaseLabel::awake() {
  if (const ui::TextProperties* text = TextComponent()) {
    // Taken here because SetText and UpdateState later overwrite the component's font; the GetFont
    // methods fall back on this copy for a label that is not themeable.
    initialFont_ = text->font();
    initialFontMaterial_ = text->fontMaterial();
  }
}

void BaseLabel::onEnable() {
  listener_ = ListenerContextExtension::CreateListenerEntity(Contexts::sharedInstance().app(), this);
  listener_->AddAnyLocalizationListener(static_cast<IAnyLocalizationListener*>(this));
  // Both run at each activation, because a label has no listener while disabled and may have
  // missed a change of language.
  UpdateState();
  Localize();
}

void BaseLabel::onDisable() {
  // The member is cleared first, so nothing reached from the destroy call finds the old entity in
  // it.
  AppEntity* listener = listener_;
  listener_ = nullptr;
  ListenerContextExtension::DestroyListenerEntity(listener, this);
}

// --- UiLabel ---------------------------------------------------------------------------------

math::Color UiLabel::Color() const { return Label != nullptr ? Label->color() : math::Color::white(); }
void UiLabel::Color(const math::Color& color) {
  if (Label != nullptr) Label->setColor(color);
}
ui::TextProperties* UiLabel::TextComponent() const { return Label; }

const UiLabelStyleContent& UiLabel::GetStyleContent(UiLabelStyle style) {
  return LabelStyleOf(Element().Theme(), style);
}

ThemeFont UiLabel::GetFont(const ThemeFont& font) {
  const std::string language = FontLanguage();
  // Searched before IsThemeable is looked at, so a label with its own font also changes for a
  // listed language.
  for (const UiLabelFontOverwrite& entry : Element().Theme().FontOverwrite())
    if (entry.Language == language) return entry.Font;
  if (Element().IsThemeable) return font;
  // Empty when awake found no text component or one without a font; then the font now in place
  // stays.
  if (initialFont_) return initialFont_;
  return Label != nullptr ? Label->font() : nullptr;
}

void UiLabel::SetText(const std::string& text) {
  if (Label == nullptr) return;
  // Set along with each text, so the letters and their font change together. Theme() throws
  // without an active theme, so even a label that is not themeable needs one to receive text.
  Label->setFont(GetFont(GetStyleContent(Style).Font));
  Label->setText(text);
}

void UiLabel::UpdateState() {
  // A label that is not themeable keeps its colour and size; its font can still change in SetText.
  if (Label == nullptr || !Element().IsThemeable) return;
  const UiLabelStyleContent& record = GetStyleContent(Style);
  Label->setFont(GetFont(record.Font));
  Label->setColor(record.Color);
  Label->setFontSizeMax(record.MaxSize);
}

// --- WorldLabel ------------------------------------------------------------------------------

math::Color WorldLabel::Color() const { return Label != nullptr ? Label->color() : math::Color::white(); }
void WorldLabel::Color(const math::Color& color) {
  if (Label != nullptr) Label->setColor(color);
}
ui::TextProperties* WorldLabel::TextComponent() const { return Label; }

const WorldLabelStyleContent& WorldLabel::GetStyleContent(WorldLabelStyle style) {
  return WorldLabelStyleOf(Element().Theme(), style);
}

ThemeFont WorldLabel::GetFont(const ThemeFont& font) {
  const std::string language = FontLanguage();
  for (const WorldLabelFontOverwrite& entry : Element().Theme().WorldFontOverwrite())
    if (entry.Language == language) return entry.Font;
  // initialFont_ is returned even when empty, where UiLabel would fall back on the component's
  // present font.
  return Element().IsThemeable ? font : initialFont_;
}

ThemeFontMaterial WorldLabel::GetFontMaterial(const ThemeFontMaterial& material) {
  const std::string language = FontLanguage();
  // This search and the one in GetFont both stop at the first match, so an overwritten font comes
  // with the material of the same entry.
  for (const WorldLabelFontOverwrite& entry : Element().Theme().WorldFontOverwrite())
    if (entry.Language == language) return entry.Material;
  return Element().IsThemeable ? material : initialFontMaterial_;
}

void WorldLabel::SetText(const std::string& text) {
  if (Label == nullptr) return;
  Label->setFont(GetFont(Element().Theme().WorldText().Font));
  Label->setText(text);
}

void WorldLabel::UpdateState() {
  if (Label == nullptr || !Element().IsThemeable) return;
  const WorldLabelStyleContent& record = Element().Theme().WorldText();
  Label->setFontMaterial(GetFontMaterial(record.Material));
  Label->setFont(GetFont(record.Font));
  Label->setColor(record.Color);
  Label->setFontSizeMax(record.MaxSize);
}

// --- links -----------------------------------------------------------------------------------

void OnPointerClickHandler::onPointerClick(ui::PointerEventData& e) {
  // Stored before the callbacks run, because UiLabelLink reads LastPosition from inside its
  // callback.
  lastPosition_ = e.position;
  onPointerClicked_.invoke("OnPointerClicked");
}

void UiLabelLink::awake() {
  if (ClickHandler != nullptr)
    subscription_ = ClickHandler->OnPointerClicked().add([this] { OpenLinkAt(ClickHandler->LastPosition()); });
}

void UiLabelLink::onDestroy() {
  // The callback holds this object's pointer, so it must leave the list before the object goes.
  // Zero means that nothing was subscribed.
  if (ClickHandler != nullptr && subscription_ != 0) ClickHandler->OnPointerClicked().remove(subscription_);
  subscription_ = 0;
}

bool UiLabelLink::IsOpenableUrl(const std::string& url) {
  std::string lower;
  for (char c : url.substr(0, 8)) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  std::size_t rest = 0;
  if (lower.rfind("https://", 0) == 0) {
    rest = 8;
  } else if (lower.rfind("http://", 0) == 0) {
    rest = 7;
  } else {
    return false;
  }
  if (url.size() <= rest || url[rest] == '/') return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x21 || c == 0x7f) return false;  // no spaces or control characters
  return true;
}

void UiLabelLink::OpenLinkAt(math::Vec2 screen) {
  if (Label == nullptr || Label->Label == nullptr) return;
  const std::optional<ui::TextLink> link = Label->Label->linkAt(screen);
  if (!link) return;
  const std::string url = UseTextAsLink ? link->text : link->id;
  // The check applies whether the address came from the link's text or its id, and the warning
  // leaves the address out.
  if (!IsOpenableUrl(url)) {
    ecs::GetLogger("UiLabelLink").Warn("Refused to open a link that is not an http or https address");
    return;
  }
  engine()->device().openUrl(url);
}
