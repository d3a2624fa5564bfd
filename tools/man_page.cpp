// man_page: writes the man page from its template and the program's own --help, so the page
// lists exactly the options, values and words the program prints.
//
//   man_page <template.6> <program> <output.6>
//
// The template's line `.\" OPTIONS FROM HELP` becomes the option table of --help, and
// `.\" TEXT FROM HELP` the plain paragraphs after it. --help is read as it is laid out:
//   "  --name VALUE   words"    an option (its words may go on, indented, on the next lines)
//   deeper indented lines       a table of its own values: "key=VALUE   words", more words deeper
//   lines at the left margin    plain text; a blank line ends a paragraph
// A --help made of headed tables (vortalux-sim's: "modes", "options", "figures") fills a
// template with `.\" TEXT FROM HELP` (the paragraphs before the first heading) and
// `.\" SECTIONS FROM HELP` (a section per heading, its rows "  NAME   words" as a list):
//   a line at the left margin followed by an indented one   a heading
//   "  NAME   words", more words deeper                       a row of its table

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string OPTIONS_MARK = ".\\\" OPTIONS FROM HELP", TEXT_MARK = ".\\\" TEXT FROM HELP",
                  SECTIONS_MARK = ".\\\" SECTIONS FROM HELP";

size_t IndentOf(const std::string& line) {
    const size_t n = line.find_first_not_of(' ');
    return n == std::string::npos ? line.size() : n;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Text safe in a roff line: backslashes and hyphens escaped, characters beyond ASCII named by
// their code point (\[u2014]) as troff reads them without preconv, no control character at
// its start.
std::string Roff(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more > 0 && i + more < text.size()) {
            unsigned code = c & (0x3F >> more);
            for (int k = 1; k <= more; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            char name[16];
            std::snprintf(name, sizeof name, "\\[u%04X]", code);
            out += name;
            i += more;
        } else if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += char(c);
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// A macro's argument in double quotes.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : Roff(text)) out += c == '"' ? std::string("\\(dq") : std::string(1, c);
    return out + "\"";
}

// "left words" split at the first gap of gapText.
void SplitAt(const std::string& row, const std::string& gapText, std::string& left, std::string& words) {
    const size_t gap = row.find(gapText);
    left = Trim(row.substr(0, gap));
    words = gap == std::string::npos ? "" : Trim(row.substr(gap));
}

// An option's line: its words start at the table's column, or after a gap of two spaces when
// the option's name and value reach beyond it.
void SplitOption(const std::string& line, size_t column, std::string& left, std::string& words) {
    if (column < line.size() && line[column - 1] == ' ' && line[column] != ' ' &&
        Trim(line.substr(0, column)).find("  ") == std::string::npos) {
        left = Trim(line.substr(0, column));
        words = Trim(line.substr(column));
    } else {
        SplitAt(Trim(line), "  ", left, words);
    }
}

// "--name VALUE" as the name in bold and its value in italics.
std::string OptionHeading(const std::string& left) {
    const size_t space = left.find(' ');
    if (space == std::string::npos) return ".B " + Quoted(left);
    return ".BI " + Quoted(left.substr(0, space)) + " " + Quoted(left.substr(space));
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Rendered {
    std::string options, text;
};

Rendered Render(const std::string& help) {
    const std::vector<std::string> lines = LinesOf(help);

    Rendered r;
    size_t i = 0;
    if (i < lines.size() && lines[i].rfind("usage:", 0) == 0) ++i;
    // An option's words go on at the table's column: the least indent of the lines that are no
    // option's first line. Deeper lines are a table of the option's values.
    size_t column = std::string::npos;
    for (size_t j = i; j < lines.size(); ++j) {
        const size_t indent = IndentOf(lines[j]);
        if (Trim(lines[j]).empty() && column != std::string::npos) break;
        if (indent >= 4 && indent < lines[j].size()) column = std::min(column, indent);
    }
    bool inValues = false;
    size_t valuesIndent = 0;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (Trim(line).empty()) {
            if (inValues) r.options += ".RE\n";
            inValues = false;
            if (!r.options.empty()) break;  // the option table has ended
            continue;
        }
        const size_t indent = IndentOf(line);
        if (indent > 0 && indent < 4 && line[indent] == '-') {  // an option
            if (inValues) r.options += ".RE\n";
            inValues = false;
            std::string left, words;
            SplitOption(line, column, left, words);
            r.options += ".TP\n" + OptionHeading(left) + "\n";
            if (!words.empty()) r.options += Roff(words) + "\n";
        } else if (indent > 0 && indent <= column) {  // more of the option's words
            if (inValues) r.options += ".RE\n";
            inValues = false;
            r.options += Roff(Trim(line)) + "\n";
        } else if (indent > 0 && (!inValues || indent <= valuesIndent)) {  // one of its values
            if (!inValues) r.options += ".RS\n";
            inValues = true;
            valuesIndent = indent;
            std::string left, words;
            SplitAt(Trim(line), " ", left, words);  // a value has no spaces
            r.options += ".TP\n.B " + Quoted(left) + "\n";
            if (!words.empty()) r.options += Roff(words) + "\n";
        } else if (indent > 0) {  // more of a value's words
            r.options += Roff(Trim(line)) + "\n";
        } else {
            break;  // plain text
        }
    }
    if (inValues) r.options += ".RE\n";
    bool paragraphOpen = false;
    for (; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.empty()) {
            paragraphOpen = false;
            continue;
        }
        if (!paragraphOpen && !r.text.empty()) r.text += ".PP\n";
        paragraphOpen = true;
        r.text += Roff(line) + "\n";
    }
    return r;
}

// A --help of headed tables: the paragraphs before the first heading, and a section per heading.
struct Sectioned {
    std::string text, sections;
};

Sectioned RenderSections(const std::string& help) {
    const std::vector<std::string> lines = LinesOf(help);
    auto blank = [&](size_t j) { return j >= lines.size() || Trim(lines[j]).empty(); };

    Sectioned r;
    size_t i = 0;
    if (i < lines.size() && lines[i].rfind("usage:", 0) == 0) {
        for (++i; !blank(i) && IndentOf(lines[i]) > 0; ++i) {}  // the usage's own lines
    }
    bool headed = false, paragraphOpen = false;
    size_t column = 0;  // where the current table's words start
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (blank(i)) {
            paragraphOpen = false;
            continue;
        }
        const size_t indent = IndentOf(line);
        if (indent == 0 && !blank(i + 1) && IndentOf(lines[i + 1]) > 0) {  // a heading and its table
            std::string title = Trim(line);
            std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return char(std::toupper(c)); });
            r.sections += ".SH " + Quoted(title) + "\n";
            headed = true;
            paragraphOpen = false;
            column = std::string::npos;
            for (size_t j = i + 1; !blank(j); ++j) {
                const size_t deeper = IndentOf(lines[j]);
                if (deeper >= 4) column = std::min(column, deeper);
            }
        } else if (indent == 0) {  // plain text
            std::string& out = headed ? r.sections : r.text;
            if (!paragraphOpen && !out.empty()) out += ".PP\n";
            paragraphOpen = true;
            out += Roff(Trim(line)) + "\n";
        } else if (indent < column) {  // a row: "NAME   words"
            std::string left, words;
            SplitOption(line, column, left, words);
            r.sections += ".TP\n" + (left.rfind("-", 0) == 0 ? OptionHeading(left) : ".B " + Quoted(left)) + "\n";
            if (!words.empty()) r.sections += Roff(words) + "\n";
        } else {  // more of a row's words
            r.sections += Roff(Trim(line)) + "\n";
        }
    }
    return r;
}

bool RunForHelp(const std::string& program, std::string& help) {
    const std::string command = "'" + program + "' --help";  // a build path: no quote in it
    if (program.find('\'') != std::string::npos) return false;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return false;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) help.append(buffer, n);
    return ::pclose(p) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: man_page <template.6> <program> <output.6>\n");
        return 2;
    }
    std::ifstream templ(argv[1]);
    if (!templ) {
        std::fprintf(stderr, "man_page: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string help;
    if (!RunForHelp(argv[2], help)) {
        std::fprintf(stderr, "man_page: %s --help failed\n", argv[2]);
        return 1;
    }
    std::ostringstream page;
    std::vector<std::string> lines;
    bool sectioned = false;
    for (std::string line; std::getline(templ, line);) {
        lines.push_back(line);
        sectioned = sectioned || line == SECTIONS_MARK;
    }
    // The marks each kind of template needs, and what fills each.
    std::vector<std::pair<std::string, std::string>> fill;
    if (sectioned) {
        const Sectioned r = RenderSections(help);
        if (r.sections.empty()) {
            std::fprintf(stderr, "man_page: no headed table in the help of %s\n", argv[2]);
            return 1;
        }
        fill = {{TEXT_MARK, r.text}, {SECTIONS_MARK, r.sections}};
    } else {
        const Rendered r = Render(help);
        if (r.options.empty()) {
            std::fprintf(stderr, "man_page: no options in the help of %s\n", argv[2]);
            return 1;
        }
        fill = {{OPTIONS_MARK, r.options}, {TEXT_MARK, r.text}};
    }
    size_t marks = 0;
    for (const std::string& line : lines) {
        auto it = std::find_if(fill.begin(), fill.end(), [&](const auto& f) { return f.first == line; });
        if (it != fill.end()) page << it->second, ++marks;
        else page << line << "\n";
    }
    if (marks != fill.size()) {
        std::fprintf(stderr, "man_page: %s needs the lines %s and %s\n", argv[1], fill[0].first.c_str(),
                     fill[1].first.c_str());
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << page.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "man_page: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
