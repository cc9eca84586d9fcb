#pragma once
// What a diff run leaves for the maker of the diff to know, although the
// diff is complete: links of the new version that point out of it (they
// ship as they are) and entries left out because their names begin with a
// full stop. The console prints each at once; the dialog keeps them and
// shows them in one box once the diff is written, or, when it is to close at
// once after a success, writes them to the standard error.

#include <string>
#include <string_view>
#include <vector>

// The console's and the box's line for an entry left out for its name.
std::string DotEntryLine(std::string_view path);

class CRunNotices {
public:
    void Clear();
    void AddLinkLeaving(std::string_view path, std::string_view text);
    void AddDotEntry(std::string_view path);
    bool IsEmpty() const { return m_links.empty() && m_dotEntries.empty(); }

    // The links' lines, then the entries' lines, each list cut after its
    // first few lines with a count of the rest, so that a tree of many such
    // entries still gives a box that fits the screen.
    std::string BoxText() const;
    // Every line, each with its line end: what a terminal or a log gets.
    std::string FullText() const;

private:
    std::vector<std::string> m_links;
    std::vector<std::string> m_dotEntries;
};
