/*
 * Plays the part of the Firebase SDKs inside the process: calls go to the recorder, and
 * asynchronous ones take the next answer from the script and hand the scheduler a lambda that
 * records the callback and then runs the app's handler. Remote Config values move from the source
 * file through a fetched set to the active set, which is written to the store and loaded from it
 * at construction. Links, messages and the token wait until a handler is registered. State that
 * callbacks share with callers sits behind each class's mutex, which is released before any
 * handler runs.
 */
#include "platform/sdk/firebase_sandbox.h"

#include "platform/engine/data_file.h"
#include "platform/engine/io_log.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace sdk {
namespace {

// The order must match the enumerators of DependencyStatus, because the position in this table is
// cast to the enum and back: UnavailableInvalid has the value 2 and its name is kStatusNames[2]. A
// status added to the enum needs its name at the same place here.
constexpr std::string_view kStatusNames[] = {"Available",
                                             "UnavailableDisabled",
                                             "UnavailableInvalid",
                                             "UnavailableMissingDependency",
                                             "UnavailablePermission",
                                             "UnavailableUpdaterequired",
                                             "UnavailableUpdating",
                                             "UnavailableOther"};

}  // namespace

// The value is used as an index with no range check, so the status must be one of the declared
// enumerators.
std::string_view DependencyStatusName(DependencyStatus status) { return kStatusNames[static_cast<int>(status)]; }

// Compares the exact text, case included. The `known` flag separates the two ways to get
// UnavailableOther: the name "UnavailableOther" itself sets it to true, a text that is not in the
// table sets it to false.
DependencyStatus DependencyStatusFromName(std::string_view name, bool* known) {
  for (std::size_t i = 0; i < std::size(kStatusNames); ++i) {
    if (kStatusNames[i] == name) {
      if (known) *known = true;
      return static_cast<DependencyStatus>(i);
    }
  }
  if (known) *known = false;
  return DependencyStatus::UnavailableOther;
}

// --- app and crash reporting ---------------------------------------------------------------

FirebaseAppSandbox::FirebaseAppSandbox(SandboxContext context)
    : ctx_(context),
      answers_(ctx_.script.Answers({"firebase", "dependencies"}, Answer::Worker({{"status", "Available"}}))) {}

// The answer is drawn and its status resolved at the time of the call, so answers are used up in
// call order however late each is delivered. A misspelt status in the script is logged here and
// the app still gets an answer.
void FirebaseAppSandbox::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone) {
  ctx_.recorder.Record(streams::kFirebase, "call", "CheckAndFixDependenciesAsync");
  const Answer answer = answers_.Next();
  const std::string name = answer.Get<std::string>("status", "Available");
  bool known = false;
  const DependencyStatus status = DependencyStatusFromName(name, &known);
  if (!known) engine::logError("SDK script: unknown dependency status \"{}\"; answering UnavailableOther", name);
  ctx_.scheduler.Deliver(answer, "dependency check", [this, status, onDone = std::move(onDone)] {
    {
      // Availability is set before `onDone` runs, so a handler that calls DefaultInstance already
      // sees true. The inner scope ends the lock first, because DefaultInstance takes the same
      // mutex, which is not recursive. A later unavailable answer does not set the flag back to
      // false.
      std::lock_guard lock(mutex_);
      if (status == DependencyStatus::Available) available_ = true;
    }
    ctx_.recorder.Record(streams::kFirebase, "callback", "CheckAndFixDependenciesAsync",
                         {{"status", std::string(DependencyStatusName(status))}}, {{"thread", ctx_.ThreadName()}});
    if (onDone) onDone(status);
  });
}

bool FirebaseAppSandbox::DefaultInstance() {
  bool available;
  {
    // The flag may be written on a worker thread by the dependency check, so it is copied under
    // the lock and recorded after the lock is released.
    std::lock_guard lock(mutex_);
    available = available_;
  }
  ctx_.recorder.Record(streams::kFirebase, "call", "DefaultInstance", {}, {{"result", available}});
  return available;
}

// Leaves its trace in the recording only; no state here depends on the switch.
void FirebaseAppSandbox::SetCrashlyticsCollectionEnabled(bool enabled) {
  ctx_.recorder.Record(streams::kFirebase, "consent", "SetCrashlyticsCollectionEnabled", {{"enabled", enabled}});
}

// --- analytics -----------------------------------------------------------------------------

void FirebaseAnalyticsSandbox::SetAnalyticsCollectionEnabled(bool enabled) {
  // Kept so that later user properties and events can be recorded with the setting in force at
  // that moment. Until the first call it is true.
  collectionEnabled_ = enabled;
  ctx_.recorder.Record(streams::kFirebaseAnalytics, "consent", "SetAnalyticsCollectionEnabled", {{"enabled", enabled}});
}

void FirebaseAnalyticsSandbox::SetUserId(const std::string& userId) {
  ctx_.recorder.Record(streams::kFirebaseAnalytics, "call", "SetUserId", {{"userId", userId}});
}

void FirebaseAnalyticsSandbox::SetUserProperty(const std::string& name, const std::string& value) {
  ctx_.recorder.Record(streams::kFirebaseAnalytics, "user_property", name, {{"value", value}},
                       {{"collected", collectionEnabled_}});
}

void FirebaseAnalyticsSandbox::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
  Params params;
  params.reserve(parameters.size());
  for (const AnalyticsParameter& p : parameters) {
    // Copies whichever alternative the variant holds with its own type, so an integer stays an
    // integer in the recording rather than becoming text. Parameters keep the order the app gave
    // them.
    std::visit([&](const auto& v) { params.push_back(Param{p.name, v}); }, p.value);
  }
  // Whether the SDK would send it: with collection off the event is dropped on the device.
  ctx_.recorder.Record(streams::kFirebaseAnalytics, "event", name, params, {{"collected", collectionEnabled_}});
}

// --- remote config -------------------------------------------------------------------------

RemoteConfigSandbox::RemoteConfigSandbox(SandboxContext context, std::filesystem::path storeFile,
                                         std::filesystem::path sourceFile)
    : ctx_(context),
      storeFile_(std::move(storeFile)),
      sourceFile_(std::move(sourceFile)),
      setDefaults_(ctx_.script.Answers({"firebase", "setDefaults"}, Answer::Worker())),
      fetch_(ctx_.script.Answers({"firebase", "fetch"}, Answer::AfterFrames(1, {{"result", "ok"}}))),
      activate_(ctx_.script.Answers({"firebase", "activate"}, Answer::AfterFrames(1))) {
  // Runs in the constructor body, once the members are initialised. No other thread can hold this
  // object yet, so LoadStore changes `active_` without the lock.
  LoadStore();
}

void RemoteConfigSandbox::LoadStore() {
  if (storeFile_.empty()) return;
  std::string error;
  engine::DataFileProblem problem = engine::DataFileProblem::None;
  const engine::DataFile file = engine::openDataFile(storeFile_, engine::DataFileMode::Read, &error, &problem);
  // A store that does not exist is the normal state before the first activation, so it is not
  // logged as an error.
  if (problem == engine::DataFileProblem::Missing) return;
  const std::optional<std::string> text = file.readAll();
  if (!text) {
    // A link or anything but a plain file is left alone, and so is its target.
    engine::logError("The kept remote configuration cannot be read ({}); starting without active values",
                     error.empty() ? engine::logSafe(storeFile_.string()) : error);
    return;
  }
  try {
    std::string reason;
    const std::optional<nlohmann::json> json = engine::readJson(*text, &reason);
    // Thrown so that a text that does not parse takes the same path as a missing "active" entry or
    // a value of the wrong type, all of which end in the handler below.
    if (!json) throw std::runtime_error(reason);
    // Filled apart and moved in only when complete, so a bad entry loads nothing. With {"active":
    // {"a": "1", "b": 2}}, reading "b" as a string throws and "a" is not kept either.
    Values values;
    for (const auto& [key, value] : json->at("active").items()) values[key] = value.get<std::string>();
    active_ = std::move(values);
  } catch (const std::exception& e) {
    // The file is left as it is; the next activation writes a sound one.
    engine::logError("The kept remote configuration {} cannot be read ({}); starting without active values",
                     engine::logSafe(storeFile_.string()), e.what());
  }
}

// Called by ActivateAsync with `mutex_` held, so it must not take that lock itself; it works from
// the values passed in. With no store path there is nothing to write, and that counts as success.
bool RemoteConfigSandbox::SaveStore(const Values& values) const {
  if (storeFile_.empty()) return true;
  nlohmann::json json;
  // The values sit under "active" because LoadStore looks for them there; the two must change
  // together.
  json["active"] = values;
  // Written beside and renamed over, so a run that stops half-way leaves the old values.
  std::string error;
  if (!engine::writeDataFileWhole(storeFile_, json.dump(2) + "\n", &error)) {
    engine::logError("Cannot keep the remote configuration: {}", error);
    return false;
  }
  return true;
}

// Takes `mutex_` itself when there is no source file, so the caller must not hold it. The other
// failures fill `error` with a text that FetchAsync passes on to the app.
std::optional<RemoteConfigSandbox::Values> RemoteConfigSandbox::ReadSource(std::string& error) const {
  if (sourceFile_.empty()) {
    // No source configured: the fetch succeeds and brings nothing new, as a server with no
    // published changes does, so activation keeps the active values.
    std::lock_guard lock(mutex_);
    return active_;
  }
  const std::string shown = engine::logSafe(sourceFile_.string());
  const std::optional<std::string> text = engine::readTextFile(sourceFile_);
  if (!text) {
    error = fmt::format("cannot read {}", shown);
    return std::nullopt;
  }
  std::string problem;
  const std::optional<nlohmann::json> json = engine::readJson(*text, &problem);
  if (!json) {
    error = fmt::format("{} is not valid JSON: {}", shown, problem);
    return std::nullopt;
  }
  // Without this check a JSON array would be accepted, since items() also walks arrays and gives
  // the positions "0", "1" and so on as keys.
  if (!json->is_object()) {
    error = fmt::format("{} must hold a JSON object of parameter names", shown);
    return std::nullopt;
  }
  Values values;
  // A string is taken as its bare text, since dump() would put quotes round it. Other values
  // become JSON text: 1.5 gives "1.5", true gives "true" and an object gives its compact JSON.
  for (const auto& [key, value] : json->items())
    values[key] = value.is_string() ? value.get<std::string>() : value.dump();
  return values;
}

// Looks in the active values first, then in the defaults. The recording holds the source and the
// length instead of the value, so an active value that is empty ("active", 0) can be told from a
// key found nowhere ("none", 0).
std::string RemoteConfigSandbox::GetValueString(const std::string& key) {
  std::string value;
  std::string source = "none";
  {
    std::lock_guard lock(mutex_);
    if (auto it = active_.find(key); it != active_.end()) {
      value = it->second;
      source = "active";
    } else if (auto d = defaults_.find(key); d != defaults_.end()) {
      value = d->second;
      source = "default";
    }
  }
  ctx_.recorder.Record(streams::kFirebase, "call", "GetValueString", {{"key", key}},
                       {{"source", source}, {"length", value.size()}});
  return value;
}

void RemoteConfigSandbox::SetDefaultsAsync(const std::map<std::string, std::string>& defaults,
                                           std::function<void()> onDone) {
  Params params;
  // Records the size of each text in place of the text, which the added "text lengths" note
  // explains to a reader of the recording.
  for (const auto& [key, value] : defaults) params.push_back(Param{key, static_cast<std::int64_t>(value.size())});
  ctx_.recorder.Record(streams::kFirebase, "call", "SetDefaultsAsync", params, {{"params", "text lengths"}});
  {
    std::lock_guard lock(mutex_);
    // The defaults are in force as soon as the call returns, before `onDone` is delivered. They
    // replace the earlier set as a whole; keys that are not in the new map are gone.
    defaults_ = defaults;
  }
  ctx_.scheduler.Deliver(setDefaults_.Next(), "remote config defaults", [this, onDone = std::move(onDone)] {
    ctx_.recorder.Record(streams::kFirebase, "callback", "SetDefaultsAsync", {}, {{"thread", ctx_.ThreadName()}});
    if (onDone) onDone();
  });
}

// The cache expiration is recorded but does not decide anything: a fetch not scripted as "failed"
// goes to ReadSource however recent the last one was.
void RemoteConfigSandbox::FetchAsync(std::chrono::seconds cacheExpiration,
                                     std::function<void(const FetchResult&)> onDone) {
  ctx_.recorder.Record(streams::kFirebase, "call", "FetchAsync",
                       {{"cacheExpirationSeconds", static_cast<std::int64_t>(cacheExpiration.count())}});
  const Answer answer = fetch_.Next();
  // The three functions are the work that makes the result, the conversion of a reason text into a
  // failed result, and the report that records the result and calls the app.
  ctx_.scheduler.DeliverResult<FetchResult>(
      answer, "remote config fetch",
      [this, answer] {
        FetchResult result;
        // Only the exact text "failed" forces a failure; with another result the outcome depends
        // on whether the source can be read.
        if (answer.Get<std::string>("result", "ok") == "failed") {
          result.error = answer.Get<std::string>("error", "fetch failed (scripted)");
        } else if (std::optional<Values> values = ReadSource(result.error)) {
          result.succeeded = true;
          // The lock is taken only after ReadSource has returned, since that may lock the same
          // mutex. The new set replaces an earlier fetched one and stays invisible to
          // GetValueString until it is activated. A failed fetch leaves the earlier fetched set in
          // place.
          std::lock_guard lock(mutex_);
          fetched_ = std::move(values);
        }
        return result;
      },
      [](const std::string& reason) {
        return FetchResult{false, reason};
      },
      [this, onDone = std::move(onDone)](const FetchResult& result) {
        ctx_.recorder.Record(streams::kFirebase, "callback", "FetchAsync",
                             {{"succeeded", result.succeeded}, {"error", result.error}},
                             {{"thread", ctx_.ThreadName()}});
        if (onDone) onDone(result);
      });
}

void RemoteConfigSandbox::ActivateAsync(std::function<void(bool activated)> onDone) {
  ctx_.recorder.Record(streams::kFirebase, "call", "ActivateAsync");
  const Answer answer = activate_.Next();
  ctx_.scheduler.DeliverResult<bool>(
      answer, "remote config activation",
      [this, answer] {
        bool activated = false;
        // A scripted refusal skips the whole block, so the fetched values stay and a later
        // activation can still take them.
        if (answer.Get<bool>("result", true)) {
          std::lock_guard lock(mutex_);
          // As the SDK: only fetched values that differ from the active ones count as activated.
          if (fetched_ && *fetched_ != active_) {
            // The active set is replaced, not merged. If "a" and "b" were active and the fetch
            // brought only "a", then "b" falls back to its default from now on.
            active_ = *fetched_;
            activated = true;
            // Runs under the lock, so readers wait for the write to finish. The result reported to
            // the app does not depend on it: if the save fails, SaveStore logs it and the values
            // are active for this run.
            SaveStore(active_);
          }
          // Cleared even when nothing differed, so a second activation without a new fetch in
          // between reports false.
          fetched_.reset();
        }
        return activated;
      },
      [](const std::string&) { return false; },
      [this, onDone = std::move(onDone)](const bool& activated) {
        ctx_.recorder.Record(streams::kFirebase, "callback", "ActivateAsync", {{"activated", activated}},
                             {{"thread", ctx_.ThreadName()}});
        if (onDone) onDone(activated);
      });
}

std::map<std::string, std::string> RemoteConfigSandbox::activeValues() const {
  // The map is copied under the lock, so the caller can read its copy while activations go on.
  std::lock_guard lock(mutex_);
  return active_;
}

// --- messaging and links -------------------------------------------------------------------

MessagingSandbox::MessagingSandbox(SandboxContext context)
    : ctx_(context),
      links_(ctx_.script.Answers({"firebase", "links"}, Answer::Worker())),
      messages_(ctx_.script.Answers({"firebase", "messages"}, Answer::Worker())),
      token_(ctx_.script.Answers({"firebase", "token"}, Answer::Worker({{"token", "sandbox-messaging-token"}}))) {}

void MessagingSandbox::AddTokenReceivedHandler(std::function<void(const std::string& token)> handler) {
  ctx_.recorder.Record(streams::kFirebase, "call", "AddTokenReceivedHandler");
  {
    std::lock_guard lock(mutex_);
    tokenHandlers_.push_back(std::move(handler));
  }
  // Called after the scope above has released the mutex, because DeliverToken locks it again. The
  // token needs both a handler and registration switched on; each of the two calls ends here, so
  // the one that comes last sets off the delivery.
  DeliverToken();
}

void MessagingSandbox::AddMessageReceivedHandler(std::function<void(const MessagingMessage& message)> handler) {
  ctx_.recorder.Record(streams::kFirebase, "call", "AddMessageReceivedHandler");
  {
    std::lock_guard lock(mutex_);
    messageHandlers_.push_back(std::move(handler));
  }
  DeliverMessages();
}

void MessagingSandbox::SetTokenRegistrationOnInitEnabled(bool enabled) {
  ctx_.recorder.Record(streams::kFirebase, "call", "SetTokenRegistrationOnInitEnabled", {{"enabled", enabled}});
  {
    std::lock_guard lock(mutex_);
    tokenRegistration_ = enabled;
  }
  // Switching registration off also comes through here, but DeliverToken then returns at its first
  // check.
  DeliverToken();
}

void MessagingSandbox::AddDynamicLinkReceivedHandler(std::function<void(const std::string& url)> handler) {
  ctx_.recorder.Record(streams::kFirebase, "call", "AddDynamicLinkReceivedHandler");
  {
    std::lock_guard lock(mutex_);
    linkHandlers_.push_back(std::move(handler));
  }
  DeliverLinks();
}

void MessagingSandbox::InjectDynamicLink(const std::string& url) {
  ctx_.recorder.Record(streams::kFirebase, "inject", "DynamicLink", {{"url", url}});
  {
    std::lock_guard lock(mutex_);
    pendingLinks_.push_back(url);
  }
  // With a handler registered the link is scheduled at once; otherwise this returns early and the
  // call that adds the first handler sends it.
  DeliverLinks();
}

void MessagingSandbox::InjectMessage(MessagingMessage message) {
  Params params;
  for (const auto& [key, value] : message.data) params.push_back(Param{key, value});
  ctx_.recorder.Record(streams::kFirebase, "inject", "Message", params, {{"messageId", message.messageId}});
  {
    std::lock_guard lock(mutex_);
    pendingMessages_.push_back(std::move(message));
  }
  DeliverMessages();
}

void MessagingSandbox::DeliverLinks() {
  std::vector<std::string> links;
  std::vector<std::function<void(const std::string&)>> handlers;
  {
    std::lock_guard lock(mutex_);
    // Returns before the swap, so links stay pending while nobody listens.
    if (linkHandlers_.empty()) return;
    // Swapping empties the pending list under the lock, so each link is scheduled once. If two
    // links arrive before any handler, the first handler added gets both, and a second one added
    // afterwards gets neither.
    links.swap(pendingLinks_);
    handlers = linkHandlers_;
  }
  for (const std::string& url : links) {
    // Each link draws its own scripted answer. The link and the handler list are captured by value
    // because the locals may be gone when the lambda runs; `this` is captured as a pointer, so the
    // sandbox must outlive the delivery.
    ctx_.scheduler.Deliver(links_.Next(), "dynamic link", [this, url, handlers] {
      ctx_.recorder.Record(streams::kFirebase, "callback", "DynamicLinkReceived", {{"url", url}},
                           {{"thread", ctx_.ThreadName()}});
      for (const auto& handler : handlers) handler(url);
    });
  }
}

void MessagingSandbox::DeliverMessages() {
  std::vector<MessagingMessage> messages;
  std::vector<std::function<void(const MessagingMessage&)>> handlers;
  {
    std::lock_guard lock(mutex_);
    // Follows the same pattern as DeliverLinks: leave without a handler, empty the queue under the
    // lock, then schedule each message with copies and no lock held.
    if (messageHandlers_.empty()) return;
    messages.swap(pendingMessages_);
    handlers = messageHandlers_;
  }
  for (const MessagingMessage& message : messages) {
    ctx_.scheduler.Deliver(messages_.Next(), "messaging message", [this, message, handlers] {
      Params params;
      for (const auto& [key, value] : message.data) params.push_back(Param{key, value});
      ctx_.recorder.Record(streams::kFirebase, "callback", "MessageReceived", params,
                           {{"messageId", message.messageId}, {"thread", ctx_.ThreadName()}});
      for (const auto& handler : handlers) handler(message);
    });
  }
}

void MessagingSandbox::DeliverToken() {
  std::vector<std::function<void(const std::string&)>> handlers;
  {
    std::lock_guard lock(mutex_);
    // The check and the setting of `tokenSent_` share one lock, so two callers cannot both pass.
    // The token goes out once, to the handlers registered at that moment; one added later does not
    // receive it.
    if (!tokenRegistration_ || tokenSent_ || tokenHandlers_.empty()) return;
    tokenSent_ = true;
    handlers = tokenHandlers_;
  }
  // Drawn only after the checks have passed, so a call that sends nothing uses up no scripted
  // answer.
  const Answer answer = token_.Next();
  const std::string token = answer.Get<std::string>("token", "sandbox-messaging-token");
  ctx_.scheduler.Deliver(answer, "messaging token", [this, token, handlers] {
    ctx_.recorder.Record(streams::kFirebase, "callback", "TokenReceived", {{"token", token}},
                         {{"thread", ctx_.ThreadName()}});
    for (const auto& handler : handlers) handler(token);
  });
}

}  // namespace sdk
