#pragma once
// The file dialogs' filter lists. A program's string table holds them as
// "name\npattern\nname\npattern\n"; a view turns each pair into a choice.

#include <string>
#include <string_view>
#include <vector>

struct FileFilter {
    std::string name;
    std::string pattern; // "*.zv"; several are separated by ';'
};

// The pairs in their order; a trailing name without a pattern is dropped.
std::vector<FileFilter> ParseFilterList(std::string_view list);
