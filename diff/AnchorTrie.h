#pragma once
// The anchors of the large-file matcher and the octal trie that finds them by
// their 64-bit key: from the root, the key's lowest three bits choose the
// child and the key is shifted right by three, until it is 0. All items of a
// node therefore share one key.

#include "diff/MkDiff.h"

#include <cstdint>
#include <memory>
#include <vector>

struct CMkDiff::CZVItem {
    int32_t nAnchorOffset = 0;       // start of the anchor's 8 bytes in the new version
    int32_t nMatchNewOffset = 0;     // the best match: start in the new version,
    int32_t nMatchSourceOffset = 0;  // start in its source
    int32_t nState = 0;              // 0 open, -1 dropped, > 0 settled with that length
    int32_t nBestLength = 0;         // 0 while there is no match
    bool bFromNew = false;           // the best match's source is the new version
    CZVICollection* pNode = nullptr; // the node that lists the item while it is open
};

class CMkDiff::CZVICollection {
public:
    static constexpr int kFanOut = 8;

    bool HasChildren() const;

    std::vector<CZVItem*> m_items; // the items whose key ends here, in insertion order
    bool m_bHasItems = false;      // kept in step with the trie's count
    std::unique_ptr<CZVICollection> m_children[kFanOut];
    CZVICollection* m_pParent = nullptr;
    int m_nIndex = 0; // of this node among its parent's children
};

struct CAnchorTrie {
    std::unique_ptr<CMkDiff::CZVICollection> m_pRoot;
    int32_t m_nCount = 0; // nodes whose has-items flag is set
};

// Appends `item` to the node of `key`, creating the missing nodes of its path.
void InsertItem(CAnchorTrie& trie, uint64_t key, CMkDiff::CZVItem* item);
// The node of `key` when its whole path exists, else null.
CMkDiff::CZVICollection* FindNode(const CAnchorTrie& trie, uint64_t key);
// Called on a node whose list is empty: a node with children only loses its
// flag; otherwise it is deleted, and so is every parent left without items
// and children.
void PruneNode(CAnchorTrie& trie, CMkDiff::CZVICollection* node);
// Post-order: the first node (lowest-index leaf below the root), and the
// successor of a node (null after the root).
CMkDiff::CZVICollection* FirstNode(const CAnchorTrie& trie);
CMkDiff::CZVICollection* NextNode(const CMkDiff::CZVICollection* node);
// Deletes `node` with everything below it, keeping the count right.
void DeleteSubtree(CAnchorTrie& trie, CMkDiff::CZVICollection* node);
