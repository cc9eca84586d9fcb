/*
 * Keeps a tree of registry keys and string values below one of two roots, read from the registry
 * one level at a time, and turns a selected item into a path and its text. Expanding an item loads
 * its children, and collapsing throws them away again. Items store only their own names, so key
 * paths are rebuilt through the parent pointers. The current root index decides which part of the
 * registry both loading and selecting read, so it changes only together with the whole tree.
 */
#include "zorvelw/RegistryBrowser.h"

#include "platform/Registry.h"

#include <algorithm>

namespace {

// The buffers of the enumeration: a longer name or text ends it.
constexpr size_t kNameBuffer = 1024;
constexpr size_t kDataBuffer = 1024;

// Indexed like RootOf and m_nRoot. OpenAtStartPath relies on both prefixes being four characters
// long.
constexpr const char* kRootPrefixes[2] = {"HKCU", "HKLM"};

platform::RegistryRoot RootOf(int index) {
    return index == 0 ? platform::RegistryRoot::currentUser : platform::RegistryRoot::localMachine;
}

// The returned reference stays good when more siblings are added, because the parent's list holds
// pointers and the item itself does not move.
RegistryItem& AddChild(RegistryItem& parent, RegistryItem::Kind kind, std::string text,
                       int data = RegistryItem::mayHaveChildren) {
    auto child = std::make_unique<RegistryItem>();
    child->kind = kind;
    child->text = std::move(text);
    child->nData = data;
    child->parent = &parent;
    parent.children.push_back(std::move(child));
    return *parent.children.back();
}

// Stands for contents not read yet, so that an unopened key does not look empty; LoadKey removes
// it before reading.
void AddPlaceholder(RegistryItem& item) {
    AddChild(item, RegistryItem::Kind::placeholder, "0");
}

// Folds only the letters A to Z; other bytes must match exactly, and so must the lengths.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The text of a string value with at least one character; nothing else.
bool ReadText(platform::RegistryRoot root, const std::string& keyPath, const std::string& name,
              std::string& text) {
    platform::RegistryKey key;
    platform::RegistryValue value;
    if (!key.Open(root, keyPath) || !key.QueryValue(name, value) ||
        value.type != platform::RegistryType::string || value.data.empty())
        return false;
    text = value.data;
    return true;
}

std::string Join(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "\\" + name;
}

} // namespace

CRegistryBrowser::CRegistryBrowser(std::string startPath) : m_strStartPath(std::move(startPath)) {
    ResetTree(0);
}

// Leaves the root's own name out: an item "App" below "Software" gives "Software\App", and the
// root gives an empty path.
std::string CRegistryBrowser::KeyPath(const RegistryItem& item) {
    if (item.kind == RegistryItem::Kind::root || item.parent == nullptr)
        return {};
    return Join(KeyPath(*item.parent), item.text);
}

// Destroys the old tree, so pointers to its items must not be used afterwards. The root index is
// set first because Expand reads the registry through it.
void CRegistryBrowser::ResetTree(int rootIndex) {
    m_nRoot = rootIndex == 0 ? 0 : 1;
    m_root = std::make_unique<RegistryItem>();
    m_root->kind = RegistryItem::Kind::root;
    m_root->text = kRootNames[m_nRoot];
    AddPlaceholder(*m_root);
    Select(nullptr);
    Expand(*m_root);
}

void CRegistryBrowser::Expand(RegistryItem& item) {
    LoadKey(item);
    item.bExpanded = true;
}

void CRegistryBrowser::Collapse(RegistryItem& item) {
    item.bExpanded = false;
    // An item without children gets no placeholder, so a key found empty goes on looking empty.
    if (item.children.empty())
        return;
    item.children.clear();
    AddPlaceholder(item);
}

// Fills one level, subkeys before values. An item marked as anything but mayHaveChildren is not
// looked up, so a key once found empty stays so until the tree is rebuilt.
void CRegistryBrowser::LoadKey(RegistryItem& item) {
    item.children.clear();
    if (item.nData != RegistryItem::mayHaveChildren)
        return;
    platform::RegistryKey key;
    if (key.Open(RootOf(m_nRoot), KeyPath(item))) {
        for (const std::string& name : key.SubKeyNames()) {
            if (name.size() >= kNameBuffer)
                break;
            AddPlaceholder(AddChild(item, RegistryItem::Kind::key, name));
        }
        for (const std::string& name : key.ValueNames()) {
            platform::RegistryValue value;
            // Ends the list of values but keeps those already added. The size limit applies to
            // data of every type, not only to strings.
            if (name.size() >= kNameBuffer || !key.QueryValue(name, value) ||
                value.data.size() >= kDataBuffer)
                break;
            // The unnamed value gets no item of its own; Select shows it when its key is selected.
            if (value.type == platform::RegistryType::string && !name.empty() &&
                !value.data.empty() && value.data.front() != '\0')
                AddChild(item, RegistryItem::Kind::value, name, RegistryItem::stringValue);
        }
    }
    // A key that could not be opened ends up here too.
    if (item.children.empty())
        item.nData = RegistryItem::emptyKey;
}

// Path and text are filled together or both stay empty. A value "Version" gives
// "HKCU\Software\App\Version"; a key gives "HKCU\Software\App\", the closing backslash standing
// for its unnamed value.
void CRegistryBrowser::Select(const RegistryItem* item) {
    m_strPath.clear();
    m_strValue.clear();
    if (item == nullptr || item->kind == RegistryItem::Kind::placeholder)
        return;
    const std::string prefix = kRootPrefixes[m_nRoot];
    const platform::RegistryRoot root = RootOf(m_nRoot);
    if (item->kind == RegistryItem::Kind::value) {
        const std::string keyPath = KeyPath(*item->parent);
        if (ReadText(root, keyPath, item->text, m_strValue))
            m_strPath = prefix + "\\" + keyPath + "\\" + item->text;
        return;
    }
    const std::string keyPath = KeyPath(*item);
    if (ReadText(root, keyPath, "", m_strValue))
        m_strPath = prefix + "\\" + keyPath + "\\";
}

// Returns the deepest item that the start path reaches, which may be the root, or null when the
// prefix is not one of the two known. The prefix must match in case, the names after it need not.
// Nothing is selected here.
RegistryItem* CRegistryBrowser::OpenAtStartPath() {
    const std::string& path = m_strStartPath;
    const size_t first = path.find('\\');
    const std::string prefix = path.substr(0, first);
    if (first != 4 || (prefix != kRootPrefixes[0] && prefix != kRootPrefixes[1])) {
        ResetTree(0);
        return nullptr;
    }
    ResetTree(prefix == kRootPrefixes[1] ? 1 : 0);
    RegistryItem* current = m_root.get();
    size_t separator = first;
    while (true) {
        const size_t next = path.find('\\', separator + 1);
        // In "HKLM\Software\App" the separators are at 4 and 13, so the first name is the 8
        // characters from 5. A closing backslash gives an empty name, which ends the walk at the
        // key before it.
        const std::string component = path.substr(
            separator + 1, next == std::string::npos ? std::string::npos : next - separator - 1);
        if (component.empty() || current->children.empty())
            break;
        const auto found =
            std::find_if(current->children.begin(), current->children.end(),
                         [&](const auto& child) { return EqualNoCase(child->text, component); });
        if (found == current->children.end())
            break;
        current = found->get();
        if (current->kind == RegistryItem::Kind::value)
            break;
        // The next name is searched among these children, so they must be loaded first; until then
        // there is only the placeholder.
        Expand(*current);
        if (next == std::string::npos)
            break;
        separator = next;
    }
    return current;
}
