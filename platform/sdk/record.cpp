#include "platform/sdk/record.h"

#include "platform/engine/log.h"

#include <algorithm>
#include <system_error>

namespace sdk {

std::string_view TypeName(const Value& value) {
  switch (value.index()) {
    case 0:
      return "text";
    case 1:
      return "integer";
    case 2:
      return "double";
    case 3:
      return "boolean";
    default:
      return "secret";
  }
}

namespace {

// An object with room for its keys made at once, not grown key by key.
nlohmann::ordered_json ObjectWithRoom(std::size_t keys) {
  nlohmann::ordered_json object(nlohmann::ordered_json::value_t::object);
  object.get_ref<nlohmann::ordered_json::object_t&>().reserve(keys);
  return object;
}

}  // namespace

nlohmann::ordered_json ToJson(const Params& params) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  out.get_ref<nlohmann::ordered_json::array_t&>().reserve(params.size());
  for (const Param& p : params) {
    nlohmann::ordered_json item = ObjectWithRoom(3);
    item["key"] = p.key;
    item["type"] = TypeName(p.value);
    std::visit(
        [&item](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, Secret>) {
            item["value"] = v.present ? "present" : "absent";
          } else {
            item["value"] = v;
          }
        },
        p.value);
    out.push_back(std::move(item));
  }
  return out;
}

Recorder::Recorder(std::filesystem::path directory, std::size_t memoryLinesPerStream)
    : directory_(std::move(directory)), memoryLines_(memoryLinesPerStream) {
  if (directory_.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(directory_, ec);
  // Open every known stream now so a file left by an earlier run never passes for this one.
  for (std::string_view name : streams::kAll) StreamFor(name);
}

std::filesystem::path Recorder::FilePath(const std::filesystem::path& directory, std::string_view stream) {
  return directory / (std::string(stream) + ".jsonl");
}

Recorder::Stream& Recorder::StreamFor(std::string_view name) {
  auto it = streams_.find(name);
  if (it != streams_.end()) return it->second;
  Stream& stream = streams_[std::string(name)];
  if (!directory_.empty()) {
    // The recordings hold what the app tells the SDKs (user ids, events): the user's only,
    // never written through a link or into anything but a plain file.
    std::string error;
    stream.file = engine::openDataFile(FilePath(directory_, name), engine::DataFileMode::Truncate, &error);
    if (!stream.file.isOpen()) {
      stream.failed = true;
      engine::logError("Cannot write the SDK recording ({}); its lines are kept in memory only", error);
    }
  }
  return stream;
}

std::int64_t Recorder::Record(std::string_view streamName, std::string_view kind, std::string_view name,
                              const Params& params, const nlohmann::ordered_json& extra) {
  nlohmann::ordered_json line = ObjectWithRoom(4 + (extra.is_object() ? extra.size() : 0));
  std::lock_guard lock(mutex_);
  const std::int64_t seq = ++sequence_;
  line["seq"] = seq;
  line["kind"] = kind;
  line["name"] = name;
  line["params"] = ToJson(params);
  if (extra.is_object()) {
    for (const auto& [key, value] : extra.items()) line[key] = value;
  }
  Stream& stream = StreamFor(streamName);
  const bool toFile = stream.file.isOpen() && !stream.failed;
  if (!toFile && memoryLines_ == 0) return seq;
  // The text is the same as line.dump(-1, ' ', false, replace), written into a kept buffer.
  text_.clear();
  nlohmann::detail::output_string_adapter<char, std::string> sink(text_);
  // A pointer that does not own the sink (it lives on this stack): no allocation for it.
  nlohmann::detail::output_adapter_t<char> out(std::shared_ptr<void>(), &sink);
  nlohmann::detail::serializer<nlohmann::ordered_json> writer(out, ' ',
                                                              nlohmann::ordered_json::error_handler_t::replace);
  writer.dump(line, false, false, 0);
  if (memoryLines_ > 0) {
    // Kept as text: a line's JSON nodes take several times its text's memory, and a long
    // session keeps thousands of lines. The oldest line's buffer is reused for the newest.
    std::string kept;
    if (stream.lines.size() >= memoryLines_) {
      kept = std::move(stream.lines.front());
      stream.lines.pop_front();
    }
    kept.assign(text_);
    stream.lines.push_back(std::move(kept));
  }
  if (toFile) {
    // One write per line: a run that ends abruptly keeps everything it sent.
    text_ += '\n';
    if (!stream.file.writeAll(text_)) {
      stream.failed = true;
      engine::logError("Writing the SDK recording {} failed; later lines are kept in memory only",
                       std::string(streamName));
    }
  }
  return seq;
}

std::vector<nlohmann::ordered_json> Recorder::Lines(std::string_view name) const {
  std::vector<nlohmann::ordered_json> lines;
  std::lock_guard lock(mutex_);
  auto it = streams_.find(name);
  if (it == streams_.end()) return lines;
  lines.reserve(it->second.lines.size());
  for (const std::string& text : it->second.lines) lines.push_back(nlohmann::ordered_json::parse(text));
  return lines;
}

std::vector<nlohmann::ordered_json> Recorder::AllLines() const {
  std::vector<nlohmann::ordered_json> all;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [name, stream] : streams_) {
      for (const std::string& text : stream.lines) all.push_back(nlohmann::ordered_json::parse(text));
    }
  }
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a["seq"].template get<std::int64_t>() < b["seq"].template get<std::int64_t>();
  });
  return all;
}

std::int64_t Recorder::LastSequence() const {
  std::lock_guard lock(mutex_);
  return sequence_;
}

}  // namespace sdk
