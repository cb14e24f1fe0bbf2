// Release of reference-counted tree nodes without recursion, for trees of any depth.

#ifndef QUORVA_LANG_CORE_NODE_RELEASE_H
#define QUORVA_LANG_CORE_NODE_RELEASE_H

#include <cstddef>
#include <vector>

namespace VELK {
namespace detail {
/// A last-in first-out stack of node pointers that needs no allocation while it holds
///  at most sixteen.
template <typename Node>
class PendingNodes
{
public:
    void push(Node* node)
    {
        if (used < inlineCapacity) {
            local[used++] = node;
        } else {
            spill.push_back(node);
        }
    }

    /// The node pushed last, or null when none is left.
    Node* pop()
    {
        if (!spill.empty()) {
            Node* node = spill.back();
            spill.pop_back();
            return node;
        }
        return used > 0 ? local[--used] : nullptr;
    }

private:
    static constexpr size_t inlineCapacity = 16;
    Node* local[inlineCapacity];
    size_t used{0};
    std::vector<Node*> spill;
};

/// Deletes node, whose count has dropped to zero, and every descendant whose last share
/// it held, in constant stack space. detach(node, pending) must drop the node's shares
/// of its children, leave their handles empty and push on pending each child whose
/// count thereby reached zero; delete then releases the node's other members.
template <typename Node, typename Detach>
void releaseTree(Node* node, Detach detach)
{
    PendingNodes<Node> pending;
    while (node != nullptr) {
        detach(*node, pending);
        delete node;
        node = pending.pop();
    }
}
}
}

#endif
