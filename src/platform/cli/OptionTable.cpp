/*
 * Keeps a program's options in two parallel lists: one that arguments are matched against, and one
 * of help rows in the order they were added. Parsing walks the arguments once, lets the optional
 * check look at each option, then hands the value to the option's own take function. It stops at
 * the first error, but what earlier options have already set stays set.
 */
#include "platform/cli/OptionTable.h"

#include <optional>
#include <stdexcept>

#include "engine/OutsideText.h"

namespace cli {

std::function<std::string(const std::string& value)> SetFlag(bool& target) {
    return [&target](const std::string&) -> std::string {
        target = true;
        return "";
    };
}

OptionTable& OptionTable::Add(Option option) {
    if (option.name.rfind("--", 0) != 0 || Find(option.name) || (!option.alias.empty() && Find(option.alias)))
        throw std::logic_error("option table: bad or repeated name " + option.name);
    // The row copies the name and help before the next line moves the option away.
    _rows.push_back({option.value.empty() ? option.name : option.name + " " + option.value, option.help});
    _options.push_back(std::move(option));
    return *this;
}

OptionTable& OptionTable::Text(std::string line) {
    _rows.push_back({std::move(line), "", true});
    return *this;
}

OptionTable& OptionTable::Row(std::string left, std::string help) {
    _rows.push_back({std::move(left), std::move(help)});
    return *this;
}

const Option* OptionTable::Find(const std::string& name) const {
    // An empty alias is skipped, or an empty argument would match the first option without one.
    // The pointer returned points into _options, so a later Add may invalidate it.
    for (const Option& o : _options)
        if (o.name == name || (!o.alias.empty() && o.alias == name)) return &o;
    return nullptr;
}

std::string OptionTable::Parse(const std::vector<std::string>& args, const OptionCheck& check) const {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only names with two dashes are split at "=", so "-h=1" is looked up whole.
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const Option* option = Find(name);
        if (!option) return "unknown option " + engine::QuotedOutsideText(args[i]) + _unknownHint;
        const bool takesValue = !option->value.empty();
        // The next argument is taken whatever it looks like: "--seed --x" gives the value "--x".
        // "--seed=" counts as an inline value, though an empty one.
        const bool valueFollows = takesValue && !inlineValue && i + 1 < args.size();
        std::string value = inlineValue ? *inlineValue : valueFollows ? args[i + 1] : std::string();
        if (check) {
            if (std::string why = check(*option, value); !why.empty()) return why;
        }
        if (!takesValue && inlineValue) return name + " takes no value";
        if (takesValue && !inlineValue && !valueFollows) return name + " needs a value";
        if (valueFollows) ++i;
        if (std::string why = option->take(value); !why.empty()) return why;
    }
    return "";
}

std::string OptionTable::Help() const {
    std::string out;
    const std::string indent(HELP_COLUMN, ' ');
    for (const HelpRow& row : _rows) {
        if (row.plain) {
            out += row.left + "\n";
            continue;
        }
        std::string line = "  " + row.left;
        // "--seed N" makes a line of 10 characters, so 11 spaces bring it to 21.
        line += line.size() < HELP_COLUMN ? std::string(HELP_COLUMN - line.size(), ' ') : "  ";
        size_t start = 0;
        for (bool first = true;; first = false) {
            const size_t end = row.help.find('\n', start);
            out += (first ? line : indent) + row.help.substr(start, end - start) + "\n";
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return out;
}

}  // namespace cli
