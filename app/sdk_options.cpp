/*
 * Registers the sandbox options with the parser and checks their values while the command line is
 * read. The link and message checks only test the text: the parsed result is dropped, the strings
 * are stored, and SdkSandboxRun parses them again when it injects them.
 */
#include "app/sdk_options.h"

#include "platform/sdk/injection.h"

#include <CLI/CLI.hpp>

namespace {

// Adapts a parse function to CLI11's convention, where an empty string accepts the value and any
// other string is the error shown to the user.
template <class Parse>
CLI::Validator InjectionValidator(Parse parse, const char* name) {
  return CLI::Validator(
      [parse](std::string& text) {
        std::string error;
        return parse(text, &error) ? std::string{} : error;
      },
      "", name);
}

// Each occurrence takes one value: "--deep-link A B" leaves B a stray argument.
CLI::Option* Repeatable(CLI::Option* option) { return option->allow_extra_args(false); }

}  // namespace

void AddSdkOptions(CLI::App& cli, SdkOptions& options) {
  // The copy with an empty description keeps CLI11 from adding the validator's own text to the
  // FILE type name in the help.
  const CLI::Validator existingFile = CLI::Validator(CLI::ExistingFile).description("");
  cli.add_option("--sdk-script", options.scriptFile, "JSON script of the SDK sandboxes' answers (see the README)")
      ->type_name("FILE")
      ->check(existingFile);
  cli.add_option("--remote-config", options.remoteConfigFile, "JSON file the remote configuration is fetched from")
      ->type_name("FILE")
      ->check(existingFile);
  Repeatable(
      cli.add_option("--deep-link", options.deepLinks, "Hand in a deep link, at once or at that frame (repeatable)"))
      ->type_name("[FRAME:]URL")
      ->check(InjectionValidator(sdk::ParseDeepLinkInjection, "DEEP-LINK"));
  Repeatable(cli.add_option("--message", options.messages,
                            "Hand in a push message's data, at once or at that frame (repeatable; values hold no "
                            "comma)"))
      ->type_name("[FRAME:]KEY=VALUE,...")
      ->check(InjectionValidator(sdk::ParseMessageInjection, "MESSAGE"));
}
