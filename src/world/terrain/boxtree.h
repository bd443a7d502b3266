// The check every box tree of the ground files passes before it is walked:
// each node is reached once from the root (no cycles, no shared subtrees),
// every child index lies in the tree, every leaf names something that
// exists, and the depth stays bounded (the walks recurse).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

inline constexpr int kMaxBoxTreeDepth = 1000;

// Nodes with first and second; second 0 marks a leaf whose first leafOk
// accepts.
template <class Node, class LeafOk>
bool IsSoundBoxTree(const std::vector<Node>& nodes, LeafOk leafOk)
{
    if (nodes.empty()) return false;
    std::vector<char> seen(nodes.size(), 0);
    std::vector<std::pair<std::uint64_t, int>> stack{{0, 0}};
    while (!stack.empty()) {
        const auto [index, depth] = stack.back();
        stack.pop_back();
        if (index >= nodes.size() || seen[index] || depth > kMaxBoxTreeDepth) return false;
        seen[index] = 1;
        const Node& n = nodes[index];
        if (n.second == 0) {
            if (!leafOk(n.first)) return false;
        } else {
            stack.push_back({n.first, depth + 1});
            stack.push_back({n.second, depth + 1});
        }
    }
    return true;
}
