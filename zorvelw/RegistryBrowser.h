#pragma once
// The registry browser without a toolkit: a tree of one registry root that
// is read one level per expansion, opened at a registry path, and the path
// and string data of the selected item. A view mirrors the tree and passes
// the user's expansions, collapses and selections here.
//
// A registry path is "HKCU" or "HKLM", '\', the key path, '\' and a value
// name; without the value name (ending in '\') it names the key's default
// value.

#include <memory>
#include <string>
#include <vector>

struct RegistryItem {
    enum class Kind { root, placeholder, key, value };
    // What is known of a key's contents.
    enum Data { mayHaveChildren = 0, emptyKey = 1, stringValue = 2 };

    Kind kind = Kind::placeholder;
    std::string text;
    int nData = mayHaveChildren;
    bool bExpanded = false;
    RegistryItem* parent = nullptr;
    std::vector<std::unique_ptr<RegistryItem>> children;
};

class CRegistryBrowser {
public:
    static constexpr const char* kRootNames[2] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

    explicit CRegistryBrowser(std::string startPath);

    // Chooses the root of the start path and walks down its components as
    // far as they exist, expanding the keys on the way. Gives the item to
    // select (whose selection then fills the value and the path), or null
    // when the path names no root and the tree stays at the current user's
    // root without a selection.
    RegistryItem* OpenAtStartPath();
    // A new tree for root 0 (current user) or 1 (machine), its root expanded.
    void ResetTree(int rootIndex);
    // Reads the item's sub-keys and string values afresh.
    void Expand(RegistryItem& item);
    // Forgets the item's contents; the next expansion reads them again.
    void Collapse(RegistryItem& item);
    // A new selection (null: none): the value and the path it makes.
    void Select(const RegistryItem* item);

    // The names from below the root down to `item`, joined by '\'.
    static std::string KeyPath(const RegistryItem& item);

    int RootIndex() const { return m_nRoot; }
    RegistryItem& Root() { return *m_root; }
    // The path of the selection; empty unless OK may be pressed.
    const std::string& Path() const { return m_strPath; }
    const std::string& Value() const { return m_strValue; }
    bool CanAccept() const { return !m_strPath.empty(); }

private:
    void LoadKey(RegistryItem& item);

    std::string m_strStartPath;
    int m_nRoot = 0;
    std::unique_ptr<RegistryItem> m_root;
    std::string m_strPath;
    std::string m_strValue;
};
