#pragma once
// The reporting hook of the settings store and the web client. Both take a sink; the engine
// log plugs its own in, and without one messages go to stderr.
//
// Sinks are called on the thread that uses the store or the client (the main thread). They
// never receive request headers, request bodies or stored values: those carry keys and
// personal data.
#include <functional>
#include <string_view>

namespace engine {

enum class IoLogLevel { Info, Warning, Error };

using IoLogSink = std::function<void(IoLogLevel level, std::string_view message)>;

std::string_view toString(IoLogLevel level);

// One line per message on stderr: "[engine] error: ...".
IoLogSink stderrIoLogSink();

}  // namespace engine
