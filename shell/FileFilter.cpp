/*
 * Cuts the list at its line ends, then joins neighbouring parts into name and pattern pairs.
 */
#include "shell/FileFilter.h"

std::vector<FileFilter> ParseFilterList(std::string_view list) {
    std::vector<std::string_view> parts;
    while (!list.empty()) {
        const size_t end = list.find('\n');
        parts.push_back(list.substr(0, end));
        // The last part may lack its line end; the rest is then consumed whole.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    }
    std::vector<FileFilter> filters;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        filters.push_back({std::string(parts[i]), std::string(parts[i + 1])});
    return filters;
}
