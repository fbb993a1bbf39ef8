// The looks of the skin screen, its pages, rows and tabs, the skin tiles and the skin button,
// made for the 1080x1920 reference with the Default theme's colours. Texts come from the
// text table at link time (page titles) or are keys the views fill in.
#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_animations.h"
#include "frame/ui/ui_builders.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_element.h"
#include "frame/ui/ui_palette.h"
#include "frame/ui/ui_transitions.h"
#include "frame/ui/ui_widgets.h"
#include "frame/view/entity_view.h"
#include "meta/skins/skin_screen_view.h"
#include "meta/skins/skin_tiles.h"
#include "meta/skins/skin_ui_parts.h"
#include "meta/skins/skin_views.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/assets.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"

namespace {

using UiPalette::kGold;
using UiPalette::kGreen;
using UiPalette::kInk;

using namespace SkinUiParts;

constexpr math::Color kPanel{1.f, 1.f, 1.f, 1.f};
constexpr math::Color kBackdrop{0.86f, 0.9f, 0.98f, 1.f};
constexpr math::Color kBlue{0.27f, 0.55f, 0.96f, 1.f};
constexpr float kUnderNotch = 1000.f;  // canvas units above the band: more than any top inset
constexpr math::Color kPurple{0.6f, 0.42f, 0.93f, 1.f};
constexpr math::Color kRed{0.93f, 0.26f, 0.3f, 1.f};
constexpr math::Color kLockShade{0.12f, 0.14f, 0.24f, 0.55f};
constexpr float kBannerClearance = 150.f;  // the banner advert's height at the reference size

// A padlock: the shackle ring over the body.
engine::SceneObject& Padlock(engine::SceneObject& parent, math::Vec2 position, float size) {
  ui::RectTransform& root = Child(parent, "Padlock", {0.5f, 0.5f}, position, {size, size});
  ui::RectTransform& ring =
      Child(root.sceneObject(), "Shackle", {0.5f, 0.5f}, {0.f, size * 0.2f}, {size * 0.56f, size * 0.56f});
  Picture(ring, "UI/Ring", math::Color::white());
  ui::RectTransform& body =
      Child(root.sceneObject(), "Body", {0.5f, 0.5f}, {0.f, -size * 0.16f}, {size * 0.8f, size * 0.56f});
  Picture(body, "UI/RoundedRect", math::Color::white(), true);
  return root.sceneObject();
}

// A caption on a tile's foot pill stays on one line, shrinking to fit it: a longer
// translation ("No se vende aquí", "Pas en vente ici") once wrapped out of the pill.
ui::Label& OneLine(ui::Label& label, float size) {
  label.setAutoSize(true);
  label.setFontSizeMax(size);
  label.setFontSizeMin(size * 0.5f);
  label.setWordWrap(false);
  return label;
}

// What every tile has: the panel, icon, outline, selected marker, lock and roulette border.
template <class Tile>
Tile& BuildTile(engine::SceneObject& root) {
  auto& rect = ui::requireRect(root);
  rect.setSizeDelta({290.f, 290.f});
  auto& element = root.addComponent<ui::LayoutElement>();
  element.preferredWidth = 290.f;
  element.preferredHeight = 290.f;
  auto& panel = Picture(rect, "UI/RoundedRect", kPanel, true);
  panel.setRaycastTarget(true);
  BackgroundView::AddTo(panel);  // the configuration's tile colour
  auto& button = root.addComponent<ui::Button>();

  ui::RectTransform& border = Stretch(root, "UnlockBorder", -10.f);
  Picture(border, "UI/RoundedRect", kGold, true);
  border.sceneObject().setAsFirstSibling();
  ui::RectTransform& outline = Stretch(root, "Outline", 6.f);
  Picture(outline, "UI/RoundedRect", kPanel, true);
  ui::RectTransform& icon = Child(root, "Icon", {0.5f, 0.5f}, {0.f, 10.f}, {200.f, 200.f});
  auto& iconImage = Picture(icon, "UI/White", math::Color::white());
  iconImage.setPreserveAspect(true);

  ui::RectTransform& lock = Stretch(root, "Lock", 6.f);
  Picture(lock, "UI/RoundedRect", kLockShade, true);
  Padlock(lock.sceneObject(), {0.f, 10.f}, 90.f);

  ui::RectTransform& selected = Child(root, "Selected", {1.f, 1.f}, {-36.f, -36.f}, {70.f, 70.f});
  Picture(selected, "UI/Circle", kGreen);
  ui::RectTransform& dot = Child(selected.sceneObject(), "Dot", {0.5f, 0.5f}, {0.f, 0.f}, {30.f, 30.f});
  Picture(dot, "UI/Circle", math::Color::white());

  // A locked coin skin in a game without coins says so at its foot.
  ui::RectTransform& notForSale = Child(root, "NotForSale", {0.5f, 0.f}, {0.f, 34.f}, {250.f, 60.f});
  Picture(notForSale, "UI/Pill", {1.f, 1.f, 1.f, 0.92f}, true);
  ui::RectTransform& notForSaleCaption = Stretch(notForSale.sceneObject(), "Text", 4.f);
  // Its key until the tile shows (the tile puts the key's text in), as a template holds it.
  ui::Label& notForSaleText = OneLine(Text(notForSaleCaption, 30.f, kInk, SkinSelectionBase::NotForSaleKey), 30.f);
  notForSale.sceneObject().setActive(false);

  // A new skin draws the eye: a glint sweeps the tile and a bubble hops at its corner.
  UiGlint& glint = Glint(root);
  UiNotification& bubble = Bubble(root, {-30.f, -30.f}, 64.f, kRed, "!");

  auto& tile = root.addComponent<Tile>();
  tile.Button = &button;
  tile._view.Animations = {&glint, &bubble};
  tile._view.NotForSale = &notForSale.sceneObject();
  tile._view.NotForSaleText = &notForSaleText;
  tile._view.Lock = &lock.sceneObject();
  tile._view.Selected = &selected.sceneObject();
  tile._view.Outline = &outline.sceneObject();
  tile._view.UnlockBorder = &border.sceneObject();
  tile._view.Icon = &iconImage;
  border.sceneObject().setActive(false);
  return tile;
}

ui::CanvasGroup& Rotator(engine::SceneObject& root) {
  ui::RectTransform& rt = Child(root, "RotatorImage", {0.5f, 0.5f}, {0.f, 10.f}, {280.f, 280.f});
  Picture(rt, "UI/Ring", kGold);
  auto& group = rt.sceneObject().addComponent<ui::CanvasGroup>();
  group.setAlpha(0.f);
  rt.sceneObject().setActive(false);
  return group;
}

// The small caption at a tile's foot (level, time, price).
ui::Label& FootLabel(engine::SceneObject& root, const char* name, math::Color pill, math::Color ink) {
  ui::RectTransform& rt = Child(root, name, {0.5f, 0.f}, {0.f, 34.f}, {250.f, 60.f});
  Picture(rt, "UI/Pill", pill, true);
  ui::RectTransform& caption = Stretch(rt.sceneObject(), "Text", 4.f);
  return OneLine(Text(caption, 34.f, ink), 34.f);
}

// A tile template whose "not sold here" notice draws over the foot parts it stands in for
// (a level, a time, a buy button), which hide while it shows.
template <class Build>
void RegisterTile(engine::Resources& resources, const char* name, Build build) {
  resources.registerTemplate(name, [build](engine::SceneObject& root) {
    build(root);
    if (engine::SceneObject* notice = root.findChild("NotForSale")) notice->setAsLastSibling();
  });
}

void RegisterTiles(engine::Resources& resources) {
  for (const char* name : {"SkinSelectionMoney", "SkinSelectionChest", "SkinSelectionRewardedRandom"})
    RegisterTile(resources, name, [](engine::SceneObject& root) { BuildTile<SkinSelectionBase>(root); });
  RegisterTile(resources, "SkinSelectionInstagram",
               [](engine::SceneObject& root) { BuildTile<SkinSelectionInstagramUnlockView>(root); });
  RegisterTile(resources, "SkinSelectionLevel", [](engine::SceneObject& root) {
    auto& tile = BuildTile<SkinSelectionLevelUnlockView>(root);
    ui::Label& text = FootLabel(root, "LevelText", {1.f, 1.f, 1.f, 0.92f}, kInk);
    tile._levelText = &text;
  });
  RegisterTile(resources, "SkinSelectionBuy", [](engine::SceneObject& root) {
    auto& tile = BuildTile<SkinSelectionBuyUnlockView>(root);
    tile.RotatorImage = &Rotator(root);
    ui::Label* cost = nullptr;
    tile.BuyButton = &PillButton(root, "BuyButton", {0.5f, 0.f}, {0.f, 34.f}, {230.f, 64.f}, kGold, &cost, 38.f);
    tile.CostLabel = cost;
  });
  const auto adTile = [](auto& tile, engine::SceneObject& root) {
    tile.RotatorImage = &Rotator(root);
    ui::Label* caption = nullptr;
    tile.BuyButton = &PillButton(root, "BuyButton", {0.5f, 0.f}, {0.f, 34.f}, {230.f, 64.f}, kPurple, &caption, 34.f);
    caption->setText("AD");
  };
  RegisterTile(resources, "SkinSelectionProgress", [adTile](engine::SceneObject& root) {
    auto& tile = BuildTile<SkinSelectionProgressUnlockView>(root);
    adTile(tile, root);
    tile.ShowObjects.push_back(tile._view.Lock);
  });
  RegisterTile(resources, "SkinSelectionRewarded", [adTile](engine::SceneObject& root) {
    auto& tile = BuildTile<SkinSelectionRewardedUnlockView>(root);
    adTile(tile, root);
  });
  RegisterTile(resources, "SkinSelectionTime", [](engine::SceneObject& root) {
    auto& tile = BuildTile<SkinSelectionTimeUnlockView>(root);
    tile._remainingTime = &FootLabel(root, "RemainingTime", {1.f, 1.f, 1.f, 0.92f}, kInk);
  });
}

void RegisterPageParts(engine::Resources& resources) {
  resources.registerTemplate("SkinScreenPage", [](engine::SceneObject& root) {
    auto& rect = ui::requireRect(root);
    rect.setAnchors({0.f, 0.f}, {1.f, 1.f});
    rect.setOffsetMin({0.f, 0.f});
    rect.setOffsetMax({0.f, 0.f});
    // A clear surface that takes the drags of the whole page.
    root.addComponent<ui::Image>().setColor({1.f, 1.f, 1.f, 0.f});
    auto& page = root.addComponent<SkinScreenPageView>();
    // The rows scroll vertically inside a clipping window when they are taller than the page.
    ui::RectTransform& window = Stretch(root, "Window", 0.f);
    window.sceneObject().addComponent<ui::RectMask>();
    ui::RectTransform& content = ui::createUiObject(root.scene(), "Viewport", &window.sceneObject());
    content.setAnchors({0.f, 1.f}, {1.f, 1.f});
    content.setPivot({0.5f, 1.f});
    content.setOffsetMin({30.f, 0.f});
    content.setOffsetMax({-30.f, 0.f});
    auto& rows = content.sceneObject().addComponent<ui::VerticalLayoutGroup>();
    rows.spacing = 36.f;
    rows.padding = {0.f, 0.f, 24.f, 24.f};
    rows.childAlignment = ui::ChildAlignment::UpperCenter;
    rows.childForceExpandHeight = false;
    rows.childControlHeight = true;
    rows.childControlWidth = true;
    content.sceneObject().addComponent<ui::ContentSizeFitter>().verticalFit = ui::ContentSizeFitter::Fit::PreferredSize;
    page.Viewport = &content.sceneObject();
    // The swipe decides the axis before the scroll view moves the rows.
    auto& swipe = root.addComponent<PageScrollView>();
    swipe.Page = &page;
    auto& scroll = root.addComponent<ui::ScrollRect>();
    scroll.setHorizontal(false);
    scroll.setViewport(&window);
    scroll.setContent(&content);
    page.Scroll = &scroll;
    swipe.Scroll = &scroll;
  });
  resources.registerTemplate("SkinScreenRow", [](engine::SceneObject& root) {
    ui::requireRect(root).setSizeDelta({960.f, 290.f});
    auto& element = root.addComponent<ui::LayoutElement>();
    element.preferredHeight = 290.f;
    element.minHeight = 290.f;
    auto& row = root.addComponent<ui::HorizontalLayoutGroup>();
    row.spacing = 36.f;
    row.childAlignment = ui::ChildAlignment::MiddleCenter;
    row.childForceExpandWidth = false;
    row.childForceExpandHeight = false;
  });
  resources.registerTemplate("SkinScreenTab", [](engine::SceneObject& root) {
    auto& rect = ui::requireRect(root);
    rect.setSizeDelta({34.f, 34.f});
    auto& element = root.addComponent<ui::LayoutElement>();
    element.preferredWidth = 34.f;
    element.preferredHeight = 34.f;
    auto& image = root.addComponent<ui::Image>();
    image.setSprite(Sprite(root, "UI/Circle"));
    image.setColor({1.f, 1.f, 1.f, 0.45f});
    image.setRaycastTarget(false);
  });
}

void RegisterScreen(engine::Resources& resources) {
  resources.registerTemplate(SkinScreenView::TemplateName, [](engine::SceneObject& root) {
    auto& rect = ui::requireRect(root);
    rect.setAnchors({0.f, 0.f}, {1.f, 1.f});
    rect.setOffsetMin({0.f, 0.f});
    rect.setOffsetMax({0.f, 0.f});
    root.addComponent<UiElement>();
    auto& screen = root.addComponent<UiScreen>();
    Picture(rect, "UI/White", kBackdrop).setRaycastTarget(true);

    // Header: the title over a coloured band, the money display, the pager.
    ui::RectTransform& band = ui::createUiObject(root.scene(), "Header", &root);
    band.setAnchors({0.f, 1.f}, {1.f, 1.f});
    band.setOffsetMin({0.f, -330.f});
    band.setOffsetMax({0.f, 0.f});
    Picture(band, "UI/White", kBlue);
    // The band's colour reaches up under a notch (the canvas leaves the unsafe strip out of the
    // screen's rectangle); on a screen without one it ends above the top edge.
    ui::RectTransform& underNotch = ui::createUiObject(root.scene(), "UnderNotch", &band.sceneObject());
    underNotch.setAnchors({0.f, 1.f}, {1.f, 1.f});
    underNotch.setPivot({0.5f, 0.f});
    underNotch.setAnchoredPosition({0.f, 0.f});
    underNotch.setSizeDelta({0.f, kUnderNotch});
    Picture(underNotch, "UI/White", kBlue);
    ui::RectTransform& title = Child(band.sceneObject(), "Title", {0.5f, 1.f}, {0.f, -150.f}, {700.f, 130.f});
    ui::Label& titleText = Text(title, 96.f, math::Color::white());
    // The screen's back button: a click, the back key and the back swipe all close the screen
    // through the screen's own go-back, as on the other screens. It wears the close mark of
    // every screen on a white rim, as the settings screen's does.
    ui::RectTransform& closeRect =
        Child(band.sceneObject(), "CloseButton", {0.f, 1.f}, {110.f, -150.f}, {130.f, 130.f});
    Picture(closeRect, "UI/Circle", math::Color::white()).setRaycastTarget(true);
    closeRect.sceneObject().addComponent<ui::Button>();
    UiBuild::CloseMark(closeRect.sceneObject(), 130.f);
    closeRect.sceneObject().addComponent<UiElement>();
    screen.BackButton = &closeRect.sceneObject().addComponent<UiImageButton>();

    ui::RectTransform& money = Child(band.sceneObject(), "MoneyPool", {1.f, 1.f}, {-190.f, -150.f}, {300.f, 100.f});
    Picture(money, "UI/Pill", {0.1f, 0.12f, 0.22f, 0.55f}, true);
    auto& moneyGroup = money.sceneObject().addComponent<ui::CanvasGroup>();
    ui::RectTransform& coin = Child(money.sceneObject(), "Coin", {0.f, 0.5f}, {52.f, 0.f}, {72.f, 72.f});
    Picture(coin, "UI/Circle", kGold);
    ui::RectTransform& balance = Child(money.sceneObject(), "Balance", {0.5f, 0.5f}, {30.f, 0.f}, {200.f, 90.f});
    ui::Label& balanceText = Text(balance, 48.f, math::Color::white());

    ui::RectTransform& pager = Child(band.sceneObject(), "Pager", {0.5f, 0.f}, {0.f, 44.f}, {400.f, 40.f});
    auto& tabs = pager.sceneObject().addComponent<ui::HorizontalLayoutGroup>();
    tabs.spacing = 24.f;
    tabs.childAlignment = ui::ChildAlignment::MiddleCenter;
    tabs.childForceExpandWidth = false;
    tabs.childForceExpandHeight = false;

    // The body over the banner advert's slot at the foot of the screen: the slot follows the
    // safe area and goes with the adverts, and the body takes the rest.
    ui::RectTransform& column = Stretch(root, "Column");
    auto& stack = column.sceneObject().addComponent<ui::VerticalLayoutGroup>();
    stack.childControlWidth = true;
    stack.childControlHeight = true;
    stack.childForceExpandWidth = true;
    stack.childForceExpandHeight = false;
    ui::RectTransform& body = ui::createUiObject(root.scene(), "Body", &column.sceneObject());
    body.sceneObject().addComponent<ui::LayoutElement>().flexibleHeight = 1.f;
    ui::RectTransform& banner = ui::createUiObject(root.scene(), "Banner", &column.sceneObject());
    banner.setSizeDelta({0.f, kBannerClearance});
    banner.sceneObject().addComponent<UiElement>();
    auto& bannerLook = banner.sceneObject().addComponent<UiImage>();
    bannerLook.Image = &banner.sceneObject().addComponent<ui::Image>();
    banner.sceneObject().addComponent<ui::LayoutElement>().preferredHeight = kBannerClearance;
    banner.sceneObject().addComponent<UiBanner>();
    // The page area between the header and the bottom bar.
    ui::RectTransform& pages = ui::createUiObject(root.scene(), "PageContainer", &body.sceneObject());
    pages.setAnchors({0.f, 0.f}, {1.f, 1.f});
    pages.setOffsetMin({0.f, 100.f});
    pages.setOffsetMax({0.f, -360.f});

    ui::Label* nextLabel = nullptr;
    ui::Button& next =
        PillButton(body.sceneObject(), "NextPageButton", {1.f, 0.5f}, {-50.f, 0.f}, {80.f, 160.f}, kInk, &nextLabel);
    nextLabel->setText(">");
    ui::Label* lastLabel = nullptr;
    ui::Button& last =
        PillButton(body.sceneObject(), "LastPageButton", {0.f, 0.5f}, {50.f, 0.f}, {80.f, 160.f}, kInk, &lastLabel);
    lastLabel->setText("<");

    // The bottom bar with the page buttons.
    ui::RectTransform& bottom = ui::createUiObject(root.scene(), "BottomContainer", &body.sceneObject());
    bottom.setAnchors({0.f, 0.f}, {1.f, 0.f});
    bottom.setPivot({0.5f, 0.f});
    bottom.setOffsetMin({0.f, 0.f});
    bottom.setOffsetMax({0.f, 300.f});
    Picture(bottom, "UI/White", {1.f, 1.f, 1.f, 0.7f});
    // The page's buttons, side by side (the screen places those a page offers).
    const math::Vec2 buttonSize{330.f, 170.f};
    // The advert badge in the top corner of a button that plays an advert.
    const auto adBadge = [](ui::Button& button) {
      ui::RectTransform& badge = Child(button.sceneObject(), "AdBadge", {1.f, 1.f}, {-40.f, -10.f}, {90.f, 52.f});
      Picture(badge, "UI/Pill", kInk, true);
      ui::RectTransform& caption = Stretch(badge.sceneObject(), "Text", 2.f);
      Text(caption, 30.f, math::Color::white(), "AD");
    };
    ui::Label* randomLabel = nullptr;
    ui::Button& random = PillButton(bottom.sceneObject(), "UnlockRandomMoneyButton", {0.5f, 0.5f}, {0.f, 0.f},
                                    buttonSize, kGreen, &randomLabel, 40.f);
    randomLabel->setText(std::string(Localization::KeySkinSelectorUnlockRandomButton));
    ui::RectTransform& cost = Child(random.sceneObject(), "SkinCostText", {0.5f, 0.f}, {0.f, 36.f}, {300.f, 60.f});
    ui::Label& costText = Text(cost, 40.f, kGold);
    randomLabel->rectTransform()->setOffsetMin({12.f, 60.f});
    ui::Label* rewardedLabel = nullptr;
    ui::Button& rewarded = PillButton(bottom.sceneObject(), "UnlockRandomRewardedButton", {0.5f, 0.5f}, {0.f, 0.f},
                                      buttonSize, kPurple, &rewardedLabel, 40.f);
    adBadge(rewarded);
    rewardedLabel->setText(std::string(Localization::KeySkinSelectorUnlockRandomButton));
    ui::Label* adsLabel = nullptr;
    ui::Button& ads = PillButton(bottom.sceneObject(), "GetMoneyThroughAdsButton", {0.5f, 0.5f}, {0.f, 0.f}, buttonSize,
                                 kBlue, &adsLabel, 40.f);
    adBadge(ads);
    adsLabel->setText(std::string(Localization::KeySkinSelectorGetMoneyThroughAdsButton));
    adsLabel->rectTransform()->setOffsetMin({12.f, 60.f});
    ui::RectTransform& reward = Child(ads.sceneObject(), "AdRewardText", {0.5f, 0.f}, {0.f, 36.f}, {300.f, 60.f});
    ui::Label& rewardText = Text(reward, 40.f, kGold);

    auto& view = root.addComponent<SkinScreenView>();
    view.Title = &titleText;
    view.MoneyPool = &moneyGroup;
    view.BalanceText = &balanceText;
    view.Pager = &pager.sceneObject();
    view.PageContainer = &pages;
    view.NextPageButton = &next;
    view.LastPageButton = &last;
    view.BottomContainer = &bottom;
    view.UnlockRandomMoneyButton = &random;
    view.UnlockRandomRewardedButton = &rewarded;
    view.GetMoneyThroughAdsButton = &ads;
    view.SkinCostText = &costText;
    view.AdRewardText = &rewardText;
    view.ActiveTabColor = math::Color::white();
    view.InactiveTabColor = {1.f, 1.f, 1.f, 0.45f};
    view.TextLabels = {{randomLabel, std::string(Localization::KeySkinSelectorUnlockRandomButton)},
                       {rewardedLabel, std::string(Localization::KeySkinSelectorUnlockRandomButton)},
                       {adsLabel, std::string(Localization::KeySkinSelectorGetMoneyThroughAdsButton)}};
  });
}

void RegisterButton(engine::Resources& resources) {
  resources.registerTemplate(SkinButton::TemplateName, [](engine::SceneObject& root) {
    auto& rect = ui::requireRect(root);
    rect.setAnchors({1.f, 1.f}, {1.f, 1.f});
    rect.setAnchoredPosition({-130.f, -330.f});
    rect.setSizeDelta({180.f, 180.f});
    // A plain view, so a view request can link the button to its entity.
    root.addComponent<EntityView>();
    ui::RectTransform& face = Stretch(root, "Button");
    Picture(face, "UI/Circle", kPurple).setRaycastTarget(true);
    auto& button = face.sceneObject().addComponent<ui::Button>();
    ui::RectTransform& block = Child(face.sceneObject(), "Block", {0.5f, 0.5f}, {0.f, 6.f}, {90.f, 90.f});
    Picture(block, "UI/RoundedRect", kGold, true);
    // While a skin is new or affordable the button pulses and a bubble hops on it.
    auto& pulse = face.sceneObject().addComponent<UiPulse>();
    UiNotification& bubble = Bubble(face.sceneObject(), {-20.f, -20.f}, 60.f, kRed, "!");
    auto& view = root.addComponent<SkinButton>();
    view._button = &button;
    view._animations = {&pulse, &bubble};
  });
}

}  // namespace

void RegisterSkinTileTemplates(engine::Resources& resources) { RegisterTiles(resources); }

void RegisterSkinScreenTemplates(engine::Resources& resources) {
  RegisterTiles(resources);
  RegisterPageParts(resources);
  RegisterScreen(resources);
  RegisterButton(resources);
}
