/*
 * Stores items in an eight-way trie whose path is the key's octal digits, lowest first. Insertion
 * builds the path, and lookup follows it without creating nodes. Parent links and child indexes
 * let the walk and the deletions move upward without a stack. Each node is owned by its parent's
 * slot or by the root pointer, and flag changes go through one helper so that the node count stays
 * right.
 */
#include "diff/AnchorTrie.h"

namespace {

using Node = CMkDiff::CZVICollection;

constexpr unsigned kIndexBits = 3;
constexpr uint64_t kIndexMask = Node::kFanOut - 1;

// Resetting the returned pointer destroys the node and everything below it.
std::unique_ptr<Node>& SlotOf(CAnchorTrie& trie, Node* node) {
    return node->m_pParent ? node->m_pParent->m_children[node->m_nIndex] : trie.m_pRoot;
}

void SetHasItems(CAnchorTrie& trie, Node& node, bool hasItems) {
    if (node.m_bHasItems != hasItems)
        trie.m_nCount += hasItems ? 1 : -1;
    node.m_bHasItems = hasItems;
}

Node* LowestLeaf(Node* node) {
    for (;;) {
        Node* next = nullptr;
        for (auto& child : node->m_children)
            if (child) {
                next = child.get();
                break;
            }
        if (!next)
            return node;
        node = next;
    }
}

} // namespace

bool CMkDiff::CZVICollection::HasChildren() const {
    for (const auto& child : m_children)
        if (child)
            return true;
    return false;
}

void InsertItem(CAnchorTrie& trie, uint64_t key, CMkDiff::CZVItem* item) {
    if (!trie.m_pRoot)
        trie.m_pRoot = std::make_unique<Node>();
    Node* node = trie.m_pRoot.get();
    // Key 83 (octal 123) takes children 3, 2, 1; key 0 stays at the root.
    for (; key != 0; key >>= kIndexBits) {
        const int index = static_cast<int>(key & kIndexMask);
        auto& child = node->m_children[index];
        if (!child) {
            child = std::make_unique<Node>();
            child->m_pParent = node;
            child->m_nIndex = index;
        }
        node = child.get();
    }
    node->m_items.push_back(item);
    item->pNode = node;
    SetHasItems(trie, *node, true);
}

CMkDiff::CZVICollection* FindNode(const CAnchorTrie& trie, uint64_t key) {
    Node* node = trie.m_pRoot.get();
    for (; node && key != 0; key >>= kIndexBits)
        node = node->m_children[key & kIndexMask].get();
    return node;
}

void PruneNode(CAnchorTrie& trie, CMkDiff::CZVICollection* node) {
    for (;;) {
        if (node->HasChildren()) {
            SetHasItems(trie, *node, false);
            return;
        }
        SetHasItems(trie, *node, false);
        // Read before the reset below, which frees the node.
        Node* parent = node->m_pParent;
        SlotOf(trie, node).reset();
        if (!parent || parent->m_bHasItems)
            return;
        node = parent;
    }
}

CMkDiff::CZVICollection* FirstNode(const CAnchorTrie& trie) {
    return trie.m_pRoot ? LowestLeaf(trie.m_pRoot.get()) : nullptr;
}

// Reads the node's parent and index, so a caller that deletes the node must fetch the successor
// first.
CMkDiff::CZVICollection* NextNode(const CMkDiff::CZVICollection* node) {
    Node* parent = node->m_pParent;
    if (!parent)
        return nullptr;
    for (int index = node->m_nIndex + 1; index < Node::kFanOut; ++index)
        if (parent->m_children[index])
            return LowestLeaf(parent->m_children[index].get());
    return parent;
}

void DeleteSubtree(CAnchorTrie& trie, CMkDiff::CZVICollection* node) {
    for (auto& child : node->m_children)
        if (child)
            DeleteSubtree(trie, child.get());
    // The flag is cleared while the node still exists, since destroying it does not adjust the
    // count.
    SetHasItems(trie, *node, false);
    SlotOf(trie, node).reset();
}
