// What a loader of a line-based data file could not use, told in one log line per file: the
// lines it skipped or read other than they are written, each with what it should have held, and
// whether the file gave nothing at all of what the loader needs. The file rules stay the loaders'
// own; this only says where a file strays from them, so that a modder sees why a table came out
// short.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class DataFileReport
{
public:
    // Line numbers named for each kind of fault; the rest are counted.
    static constexpr size_t kListedLines = 5;

    explicit DataFileReport(std::string_view file) : m_file(file) {}

    // Line number `line` (from 1) was skipped or read only in part; expected says what it should
    // hold, in the words of the file's rule ("2 fields separated by ';'"). Lines of the same
    // expectation are told together.
    void Skip(int line, std::string_view expected);
    // How many lines were noted.
    int Count() const { return m_count; }

    // Logs the report, once; later calls do nothing:
    // - with missing not empty the file gave no missing (for example "task preset"): an error,
    //   with the noted lines when there are any;
    // - otherwise, when lines were noted, an info line (the running game's log keeps info lines
    //   but drops warnings); nothing when the whole file was read.
    void Finish(std::string_view missing = {});

    // The text Finish logs (empty when it would log nothing).
    std::string Text(std::string_view missing = {}) const;

private:
    struct Fault
    {
        std::string expected;
        std::vector<int> lines; // the first kListedLines of them
        int count = 0;
    };

    std::string m_file;
    std::vector<Fault> m_faults;
    int m_count = 0;
    bool m_finished = false;
};
