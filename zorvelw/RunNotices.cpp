/*
 * Gathers the one-line notices of a diff run in two lists, links and dot entries, and joins them
 * into text on request. Lines are formatted as they are added, so both texts merely concatenate
 * them. The box text is capped per list; the full text is not.
 */
#include "zorvelw/RunNotices.h"

#include "shell/PrintableName.h"
#include "zorvelw/LinkNotice.h"
#include "zorvelw/ZorvelStrings.h"

namespace {

constexpr size_t kBoxLines = 10;

// The first kBoxLines of `lines`, then the count of the rest in the text `moreId`.
std::string ShortList(const std::vector<std::string>& lines, unsigned moreId) {
    std::string list;
    for (size_t i = 0; i < lines.size() && i < kBoxLines; ++i)
        list += (i == 0 ? "" : "\n") + lines[i];
    // With 13 lines ten are listed and 3 goes into the count; exactly ten lines get no count.
    if (lines.size() > kBoxLines)
        list += "\n" + FormatString(ZorvelStrings(), moreId, {lines.size() - kBoxLines});
    return list;
}

} // namespace

std::string DotEntryLine(std::string_view path) {
    return FormatString(ZorvelStrings(), IDS_DOT_ENTRY, {PrintableName(path)});
}

void CRunNotices::Clear() {
    m_links.clear();
    m_dotEntries.clear();
}

void CRunNotices::AddLinkLeaving(std::string_view path, std::string_view text) {
    m_links.push_back(LinkLeavingLine(path, text));
}

void CRunNotices::AddDotEntry(std::string_view path) {
    m_dotEntries.push_back(DotEntryLine(path));
}

std::string CRunNotices::FullText() const {
    std::string text;
    for (const auto* lines : {&m_links, &m_dotEntries}) {
        for (const std::string& line : *lines)
            text += line + '\n';
    }
    return text;
}

std::string CRunNotices::BoxText() const {
    std::string box = ShortList(m_links, IDS_MORE_LINKS_LEAVE);
    // The gap needs both lists filled, so a box with one kind of notice has no stray blank lines.
    if (!m_links.empty() && !m_dotEntries.empty())
        box += "\n\n";
    return box + ShortList(m_dotEntries, IDS_MORE_DOT_ENTRIES);
}
