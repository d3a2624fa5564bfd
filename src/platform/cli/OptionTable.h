#pragma once
#include <functional>
#include <string>
#include <vector>

namespace cli {

// What the browser game makes of an option given in its page's address: the address bar is
// the player's, so the options that reach files or folders, or that replay a game (its seed,
// its clock), are not the player's to give.
enum class InBrowser {
    Taken,      // as on the command line
    TestsOnly,  // only when the page is opened for a test (its test=1)
    Refused,    // never: it means nothing in a browser
};

// One option of a program: its name, the name of its value in the help (none: a flag, which
// takes no value), its help text and what it does with its value.
struct Option {
    std::string name;   // "--seed"
    std::string value;  // "N"; empty for a flag
    std::string help;   // lines joined by '\n', the first beside the name
    // Takes the value ("" for a flag); returns why it is refused, or "" when it is taken.
    std::function<std::string(const std::string& value)> take;
    InBrowser inBrowser = InBrowser::Taken;
    std::string alias = {};  // a second name that is not shown ("-h")
};

// A look at each option met, before its value is taken: why it is refused, or "" to go on.
// value is the one given with it (--name=value) or after it ("" when there is none).
using OptionCheck = std::function<std::string(const Option& option, const std::string& value)>;

// What a flag does when given: sets target (which outlives the table's parsing).
std::function<std::string(const std::string& value)> SetFlag(bool& target);

// A program's options, parsed from one table that also makes their help: "--name value" and
// "--name=value" alike, a flag as "--name" alone. An option given twice keeps its last value.
class OptionTable {
public:
    // unknownHint follows the message about an unknown option (" (see --help)").
    explicit OptionTable(std::string unknownHint = {}) : _unknownHint(std::move(unknownHint)) {}

    OptionTable& Add(Option option);
    // A help row that is not an option: a line of its own ("" for a blank line), or a name
    // and its text laid out as an option's.
    OptionTable& Text(std::string line);
    OptionTable& Row(std::string left, std::string help);

    // The first error of the arguments, in one line; "" when every one was taken. check, when
    // given, sees each option before anything else is said about it.
    std::string Parse(const std::vector<std::string>& args, const OptionCheck& check = {}) const;
    // The rows in order: an option as "  --name VALUE", its help from column 21 (after two
    // spaces when the name is longer).
    std::string Help() const;

    static constexpr size_t HELP_COLUMN = 21;

private:
    const Option* Find(const std::string& name) const;

    struct HelpRow {
        std::string left, help;
        bool plain = false;
    };
    std::vector<Option> _options;
    std::vector<HelpRow> _rows;
    std::string _unknownHint;
};

}  // namespace cli
