#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The settings file's text, in the INI form that Qt's QSettings reads and writes: "[Section]"
// lines, "key=value" lines, values quoted where they hold ",", ";" or "=" or begin or end with a
// blank, and escaped with backslashes ("\n", "\"", "\\", "\x1f"); a value that begins with "@"
// has a second one in front.
//
// A value is changed in place, on its own line; every other byte of the file (other sections
// and keys, comments, blank lines, lines it can't make sense of) stays exactly as it was. A key
// that is missing is added at the end of its section, a section that is missing at the end of
// the file (or, where a damaged line before would swallow it, right after the section's header or
// at the file's start). Where the file holds a key twice, the last one counts, as QSettings reads
// it.
class IniFile
{
public:
    explicit IniFile(std::string text);

    const std::string &Text() const { return m_text; }

    // The value of `key` in `section`, or nothing when the file has no such key.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // Sets the value, unless every place it could go would change how another key of the file
    // reads (a file that ends inside an unclosed quote swallows whatever follows, and a section put
    // at its top takes the keys above the first header): then the file stays as it was, and
    // false.
    bool SetValue(const std::string &section, const std::string &key, const std::string &value);

    // The text of a value as it stands after "=", and back.
    static std::string EscapedValue(std::string_view value);
    static std::string UnescapedValue(std::string_view text);
    // A section or key name as it stands in the file ("%20" for a blank), and back.
    static std::string EscapedKey(std::string_view key);
    static std::string UnescapedKey(std::string_view text);

private:
    struct Entry
    {
        std::string path; // "Section/key"; a key above every section has no "Section/"
        std::size_t valueStart; // where the value's text begins, after "=" and blanks
        std::size_t valueEnd; // where it ends, before blanks at the end of the line
        std::size_t lineEnd; // where the line's text ends
    };
    struct Section
    {
        std::string name;
        std::size_t headerEnd; // the end of its "[Section]" line
        std::size_t end; // the end of its last line (header or key)
    };

    void Parse();
    // Puts `text` in at `at` when the value then reads as `value`; else leaves the file as it was.
    bool InsertIfItReads(std::size_t at, const std::string &text, const std::string &section,
        const std::string &key, const std::string &value);
    const Entry *Find(const std::string &path) const;
    // Every key's path and value as the file reads now, but `except`'s.
    std::map<std::string, std::string> ValuesBut(const std::string &except) const;

    std::string m_text;
    std::vector<Entry> m_entries;
    std::vector<Section> m_sections;
};
