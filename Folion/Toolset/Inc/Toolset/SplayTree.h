#pragma once

#include <Basalt/Errors.h>

#include <functional>
#include <memory>

// The base of a CSplayTree's nodes. Node is the derived class.
template<class Node, class Key>
class CSplayTreeNode {
public:
    CSplayTreeNode() = default;
    CSplayTreeNode(const CSplayTreeNode&) = delete;
    CSplayTreeNode& operator=(const CSplayTreeNode&) = delete;
    // Deletes the subtree.
    virtual ~CSplayTreeNode()
    {
        deleteSubtree(left);
        deleteSubtree(right);
    }

    virtual Key GetKey() const = 0;
    // Called after a rotation or a join, for nodes that keep data about their subtree.
    virtual void OnChildrenChanged() {}

    Node* Left() const { return left; }
    Node* Right() const { return right; }
    Node* Parent() const { return parent; }
    // The next node in key order; null after the last.
    Node* Next() const
    {
        if (right != nullptr) {
            return outermost(right, &CSplayTreeNode::left);
        }
        const CSplayTreeNode* node = this;
        while (node->parent != nullptr && node->parent->right == node) {
            node = node->parent;
        }
        return node->parent;
    }

private:
    template<class, class, class>
    friend class CSplayTree;

    using TSide = Node* CSplayTreeNode::*;

    Node* left = nullptr;
    Node* right = nullptr;
    Node* parent = nullptr;

    static Node* outermost(Node* node, TSide side)
    {
        while (node != nullptr && node->*side != nullptr) {
            node = node->*side;
        }
        return node;
    }

    // By rotations and not by recursion: keys that come in order make a tree as deep as it is large.
    static void deleteSubtree(Node* node)
    {
        while (node != nullptr) {
            if (Node* child = node->left) {
                node->left = std::exchange(child->right, node);
                node = child;
            } else {
                delete std::exchange(node, std::exchange(node->right, nullptr));
            }
        }
    }
};

// A search tree that owns its nodes and moves the one last touched to the root. Keys may repeat.
template<class Node, class Key, class Less = std::less<Key>>
class CSplayTree {
public:
    CSplayTree() = default;
    CSplayTree(const CSplayTree&) = delete;
    CSplayTree& operator=(const CSplayTree&) = delete;
    virtual ~CSplayTree() { delete root; }

    Node* Root() const { return root; }
    Node* Leftmost() const { return leftmost; }
    Node* Rightmost() const { return rightmost; }
    int Count() const { return count; }

    // A key that is there already goes directly after the first equal one that the search meets.
    Node* Insert(std::unique_ptr<Node> newNode)
    {
        Bsl::Require(newNode != nullptr, "the node to insert is null");
        Node* node = newNode.release();
        if (root == nullptr) {
            root = leftmost = rightmost = node;
        } else {
            attach(node, findParent(node->GetKey()));
            splay(node);
        }
        ++count;
        return node;
    }

    // Deletes a node of this tree.
    void Remove(Node* node)
    {
        Bsl::Require(node != nullptr, "the node to remove is null");
        splay(node);
        Node* before = std::exchange(node->left, nullptr);
        Node* after = std::exchange(node->right, nullptr);
        setRoot(after != nullptr ? after : before);
        if (before == nullptr) {
            leftmost = CNodeBase::outermost(root, LeftSide);
        }
        if (after == nullptr) {
            rightmost = CNodeBase::outermost(root, RightSide);
        }
        if (before != nullptr && after != nullptr) {
            splay(CNodeBase::outermost(root, LeftSide));
            link(root, LeftSide, before);
            root->OnChildrenChanged();
        }
        delete node;
        --count;
    }

private:
    using CNodeBase = CSplayTreeNode<Node, Key>;
    using TSide = typename CNodeBase::TSide;

    static constexpr TSide LeftSide = &CNodeBase::left;
    static constexpr TSide RightSide = &CNodeBase::right;

    Node* root = nullptr;
    Node* leftmost = nullptr;
    Node* rightmost = nullptr;
    [[no_unique_address]] Less less;
    int count = 0;

    static TSide sideOf(const Node* node) { return node->parent->left == node ? LeftSide : RightSide; }

    static void link(Node* parent, TSide side, Node* child)
    {
        parent->*side = child;
        if (child != nullptr) {
            child->parent = parent;
        }
    }

    void setRoot(Node* node)
    {
        root = node;
        if (node != nullptr) {
            node->parent = nullptr;
        }
    }

    Node* findParent(const Key& key) const
    {
        for (Node* node = root;;) {
            const Key other = node->GetKey();
            Node* child = less(key, other) ? node->left : less(other, key) ? node->right : nullptr;
            if (child == nullptr) {
                return node;
            }
            node = child;
        }
    }

    void attach(Node* node, Node* parent)
    {
        const bool isBefore = less(node->GetKey(), parent->GetKey());
        const TSide side = isBefore ? LeftSide : RightSide;
        link(node, side, parent->*side);
        link(parent, side, node);
        Node*& outermost = isBefore ? leftmost : rightmost;
        if (outermost == parent) {
            outermost = node;
        }
    }

    // Single rotations, each of which lifts the node by one level.
    void splay(Node* node)
    {
        while (node != root) {
            Node* parent = node->parent;
            Bsl::Require(parent != nullptr, "the node is not in this tree");
            const TSide side = sideOf(node);
            const TSide otherSide = side == LeftSide ? RightSide : LeftSide;
            if (parent == root) {
                setRoot(node);
            } else {
                Bsl::Require(parent->parent != nullptr, "the node is not in this tree");
                link(parent->parent, sideOf(parent), node);
            }
            link(parent, side, node->*otherSide);
            link(node, otherSide, parent);
            parent->OnChildrenChanged();
            node->OnChildrenChanged();
        }
    }
};
