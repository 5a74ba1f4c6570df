// A program's options as one table, from which both the parser and the
// --help text come: the two never disagree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// A usage error, or none.
using Error = std::optional<std::string>;

// "NAME" followed by `what`: the usage error for an option's value.
inline Error Refuse(std::string_view name, std::string_view what) {
  return std::string(name).append(what);
}

// What the parsing of a command line gives: the options, or a usage error
// (exit status 2).
template <typename Options>
struct Parsed {
  bool ok = false;
  Options options;
  std::string error;

  static Parsed Failure(std::string error) { return {false, Options{}, std::move(error)}; }
  static Parsed Success(Options options) {
    Parsed parsed;
    parsed.ok = true;
    parsed.options = std::move(options);
    return parsed;
  }
};

// A group of options in the help, its descriptions starting at `column`.
struct Section {
  std::string_view heading;
  std::size_t column;
  std::string_view note;  // lines after the group's options
};

// One option. A flag sets `flag` in the Flags; an option with a value
// (named `value` in the help) gives it to `set` with the Target.
template <typename Flags, typename Target>
struct Option {
  using Setter = Error (*)(Target& target, std::string_view name, const std::string& value);
  std::string_view name;
  std::string_view alias;  // a short name, or empty
  std::string_view value;  // empty for a flag
  bool Flags::*flag;
  Setter set;
  std::uint8_t section;   // an index into the sections
  std::string_view help;  // its lines, without the indent
};

// A flag has no value's name and sets a member; every other option has both.
template <typename Table>
constexpr bool EachFlagSetsAMember(const Table& options) {
  for (const auto& option : options) {
    if (option.value.empty() != (option.flag != nullptr)) return false;
  }
  return true;
}

template <typename Table>
const typename Table::value_type* FindOption(const Table& options, std::string_view name) {
  for (const auto& option : options) {
    if (option.name == name || (!option.alias.empty() && option.alias == name)) return &option;
  }
  return nullptr;
}

// Reads the arguments: options take their value as the next argument or
// after "=" ("--whc 150", "--whc=150"); each other argument goes to
// `operand`, which may refuse it ("-" is one: standard input). With
// `dashesEndOptions`, "--" makes every later argument one. The first usage
// error ends the reading.
template <typename Table, typename Flags, typename Target, typename OnOperand>
Error ParseArguments(const Table& options, const std::vector<std::string>& arguments, Flags& flags,
                     Target& target, bool dashesEndOptions, OnOperand&& operand) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      if (Error error = operand(argument)) return error;
      continue;
    }
    if (argument == "--" && dashesEndOptions) {
      optionsEnded = true;
      continue;
    }
    std::string name = argument;
    std::optional<std::string> inlineValue;
    if (const std::size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string::npos) {
      name = argument.substr(0, equals);
      inlineValue = argument.substr(equals + 1);
    }
    const auto* option = FindOption(options, name);
    if (option == nullptr) return "unknown option " + name;
    if (option->flag != nullptr) {
      if (inlineValue) return name + " takes no value";
      flags.*(option->flag) = true;
      continue;
    }
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return name + " needs a value";
    }
    if (Error error = option->set(target, name, value)) return error;
  }
  return std::nullopt;
}

// The options' part of the help: each section's heading, its options with
// their descriptions in a column, and its note.
template <typename Table>
std::string HelpSections(std::span<const Section> sections, const Table& options) {
  std::string text;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const Section& section = sections[s];
    text.append("\n").append(section.heading).append(":\n");
    for (const auto& option : options) {
      if (option.section != s) continue;
      std::string line = "  ";
      if (!option.alias.empty()) line.append(option.alias).append(", ");
      line.append(option.name);
      if (!option.value.empty()) line.append(" ").append(option.value);
      // At least two blanks before the description, or it starts on the next line.
      if (line.size() + 2 > section.column) {
        text.append(line).append("\n");
        line.clear();
      }
      std::string_view help = option.help;
      while (!help.empty()) {
        const std::size_t end = std::min(help.find('\n'), help.size());
        line.resize(section.column, ' ');
        text.append(line).append(help.substr(0, end)).append("\n");
        line.clear();
        help.remove_prefix(std::min(end + 1, help.size()));
      }
    }
    text.append(section.note);
  }
  return text;
}

}  // namespace cli
