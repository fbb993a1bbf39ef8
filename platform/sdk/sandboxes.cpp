/*
 * Builds one run's set of SDK sandboxes around a shared recorder, scheduler and script, and drives
 * them frame by frame. Command-line text is parsed into an Injection, a deep link or a message,
 * which Inject hands to messaging_ or holds in injections_ until BeginFrame reaches its frame.
 * BeginFrame moves the scheduler first, so held injections are compared with the new frame number,
 * and runs the overlay countdowns last. Press offers a touch to the advert before the banner. The
 * set is published through one process-wide pointer that does not own it.
 */
#include "platform/sdk/sandboxes.h"

#include "platform/engine/io_log.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>

namespace sdk {
namespace {

// Null until a set is installed, and again once the installed set is destroyed, so Sdks::Current()
// can return null.
std::atomic<const Sdks*> gCurrent{nullptr};

SandboxContext MakeContext(Recorder& recorder, Scheduler& scheduler, const SandboxOptions& options) {
  return SandboxContext{recorder, scheduler, options.script, options.windowed};
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Splits off a leading "FRAME:" (digits only, so no URL scheme can pass for one).
std::int64_t TakeFrame(std::string_view& text, bool& ok) {
  ok = true;
  const auto colon = text.find(':');
  // With no colon, or one in first place, there is no frame: the result is 0, ok stays true and
  // the text is left whole.
  if (colon == std::string_view::npos || colon == 0) return 0;
  const std::string_view digits = text.substr(0, colon);
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  }
  std::int64_t frame = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), frame);
  // Digits alone can still overflow 64 bits, as 9223372036854775808 does. That is an error, not a
  // missing frame, so ok turns false.
  if (ec != std::errc{} || end != digits.data() + digits.size()) {
    ok = false;
    return 0;
  }
  text.remove_prefix(colon + 1);
  return frame;
}

}  // namespace

std::optional<Injection> ParseDeepLinkInjection(std::string_view text, std::string* error) {
  Injection injection;
  injection.kind = Injection::Kind::DeepLink;
  bool ok = true;
  std::string_view rest = Trim(text);
  injection.frame = TakeFrame(rest, ok);
  rest = Trim(rest);
  const auto scheme = rest.find("://");
  // The order of the tests matters: rest.front() is read only after rest is known not to be empty.
  if (!ok || rest.empty() || scheme == std::string_view::npos || scheme == 0 ||
      !std::isalpha(static_cast<unsigned char>(rest.front()))) {
    if (error)
      *error = fmt::format("--deep-link wants [FRAME:]URL with a scheme, such as twinspot://open?level=12; got \"{}\"",
                           engine::logSafe(text));
    return std::nullopt;
  }
  injection.url = std::string(rest);
  return injection;
}

std::optional<Injection> ParseMessageInjection(std::string_view text, std::string* error) {
  Injection injection;
  injection.kind = Injection::Kind::Message;
  bool ok = true;
  std::string_view rest = Trim(text);
  injection.frame = TakeFrame(rest, ok);
  auto fail = [&](std::string_view why) {
    if (error)
      *error = fmt::format("--message wants [FRAME:]KEY=VALUE,KEY=VALUE ({}); got \"{}\"", why, engine::logSafe(text));
    return std::nullopt;
  };
  if (!ok) return fail("the frame is out of range");
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string_view piece = Trim(rest.substr(0, comma));
    // The last piece has no comma after it. Without this case npos + 1 would wrap to 0 and the
    // loop would read the same text for ever.
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    // Stray commas are harmless: "a=1,,b=2," gives two pairs.
    if (piece.empty()) continue;
    const auto eq = piece.find('=');
    if (eq == std::string_view::npos) return fail(fmt::format("\"{}\" has no '='", piece));
    const std::string key(Trim(piece.substr(0, eq)));
    if (key.empty()) return fail("a key is empty");
    if (injection.data.count(key)) return fail(fmt::format("the key \"{}\" is given twice", key));
    // The piece is split at its first '=', so "k=a=b" stores "a=b" under "k", and "k=" stores an
    // empty value.
    injection.data[key] = std::string(Trim(piece.substr(eq + 1)));
  }
  if (injection.data.empty()) return fail("no KEY=VALUE pair");
  return injection;
}

const Sdks* Sdks::Current() { return gCurrent.load(); }
void Sdks::Use(const Sdks* sdks) { gCurrent.store(sdks); }

std::filesystem::path Sandboxes::RemoteConfigStoreFile(const std::filesystem::path& dataDirectory) {
  // An empty directory must give an empty path; joining it with the file name would give a
  // relative path in the working directory.
  return dataDirectory.empty() ? std::filesystem::path{} : dataDirectory / "remote-config.json";
}

// Member order matters: options_ takes over the argument first and later initialisers read
// options_, the recorder and scheduler exist before the contexts that refer to them, and native_
// follows the notifications_ it is given.
Sandboxes::Sandboxes(SandboxOptions options)
    : options_(std::move(options)),
      recorder_(options_.dataDirectory),
      scheduler_(),
      ads_(MakeContext(recorder_, scheduler_, options_)),
      firebaseApp_(MakeContext(recorder_, scheduler_, options_)),
      firebaseAnalytics_(MakeContext(recorder_, scheduler_, options_)),
      remoteConfig_(MakeContext(recorder_, scheduler_, options_), RemoteConfigStoreFile(options_.dataDirectory),
                    options_.remoteConfigFile),
      messaging_(MakeContext(recorder_, scheduler_, options_)),
      social_(MakeContext(recorder_, scheduler_, options_)),
      attribution_(MakeContext(recorder_, scheduler_, options_)),
      engineAnalytics_(MakeContext(recorder_, scheduler_, options_)),
      notifications_(MakeContext(recorder_, scheduler_, options_), options_.utcNow),
      native_(MakeContext(recorder_, scheduler_, options_), notifications_, options_.deviceCountry) {
  sdks_.ads = &ads_;
  sdks_.firebaseApp = &firebaseApp_;
  sdks_.firebaseAnalytics = &firebaseAnalytics_;
  sdks_.remoteConfig = &remoteConfig_;
  // Crash reporting shares the app's sandbox, as dynamic links share the messaging one below, so
  // each pair works on the same state.
  sdks_.crashReporting = &firebaseApp_;
  sdks_.messaging = &messaging_;
  sdks_.dynamicLinks = &messaging_;
  sdks_.social = &social_;
  sdks_.attribution = &attribution_;
  sdks_.engineAnalytics = &engineAnalytics_;
  sdks_.notifications = &notifications_;
}

Sandboxes::~Sandboxes() {
  // Members are destroyed in reverse order, the sandboxes before scheduler_. Waiting here lets a
  // worker answer finish while the sandboxes it may use still exist.
  scheduler_.JoinWorkers();
  const Sdks* self = &sdks_;
  // Clears the pointer only if it still names this set, so a set installed later stays installed.
  gCurrent.compare_exchange_strong(self, nullptr);
}

void Sandboxes::Inject(Injection injection) {
  // An injection without a frame has frame 0 and is delivered at once, even before the first
  // BeginFrame.
  if (injection.frame > scheduler_.frame()) {
    injections_.push_back(std::move(injection));
    return;
  }
  if (injection.kind == Injection::Kind::DeepLink) {
    messaging_.InjectDynamicLink(injection.url);
  } else {
    // With 41 lines recorded so far the message is named "sandbox-42"; the number is read, not
    // reserved.
    messaging_.InjectMessage(MessagingMessage{fmt::format("sandbox-{}", recorder_.LastSequence() + 1), injection.data});
  }
}

void Sandboxes::BeginFrame(double deltaSeconds) {
  scheduler_.BeginFrame();
  if (!injections_.empty()) {
    std::vector<Injection> due;
    std::vector<Injection> later;
    for (Injection& i : injections_) (i.frame <= scheduler_.frame() ? due : later).push_back(std::move(i));
    // The held list is replaced before anything is delivered, so an Inject call made during
    // delivery adds to the new list and cannot disturb the loop below.
    injections_ = std::move(later);
    for (Injection& i : due) Inject(std::move(i));
  }
  ads_.Frame(deltaSeconds);
  notifications_.Frame(deltaSeconds);
  native_.Frame(deltaSeconds);
}

SdkOverlays Sandboxes::overlays() const {
  return SdkOverlays{ads_.overlay(), ads_.banner(), notifications_.toast(), native_.shake()};
}

bool Sandboxes::Press(float x, float y, float topInset, float bottomInset, int screenWidth, int screenHeight) {
  const AdOverlay ad = ads_.overlay();
  if (ad.visible) {
    const auto& r = AdOverlay::closeButton;
    const bool onClose = x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
    // A visible advert covers the whole screen: the banner is not tried, whatever PressAd returns.
    if (!onClose) return ads_.PressAd();
    ads_.PressClose();  // a press on the close button before it works is still taken
    return true;
  }
  const BannerState banner = ads_.banner();
  if (banner.visible) {
    const bool top = banner.position == AdViewPosition::TopCenter;
    // Only the height of the press counts, not x. With a reach of 0.08 a top banner takes y up to
    // 0.08, and one in any other position takes y from 0.92.
    const bool inside =
        top ? y <= BannerState::ReachFraction(std::max(topInset, 0.f), screenWidth, screenHeight)
            : y >= 1.0f - BannerState::ReachFraction(std::max(bottomInset, 0.f), screenWidth, screenHeight);
    if (inside) return ads_.PressBanner();
  }
  return false;
}

}  // namespace sdk
