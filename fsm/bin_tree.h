#ifndef NETFOLD_FSM_BIN_TREE_H
#define NETFOLD_FSM_BIN_TREE_H

// A binary tree seen through a cursor. The tree object is only the cursor:
// nodes own their children, and whoever owns the root deletes it.

#include "fsm/fsm_exit.h"

#include <iostream>

/// One node: an item and links to its two children and its father.
template <typename T>
class BTree_node {
 public:
  T item;
  BTree_node* right = nullptr;
  BTree_node* left = nullptr;
  BTree_node* father = nullptr;

  BTree_node() = default;
  BTree_node(const BTree_node&) = delete;
  BTree_node& operator=(const BTree_node&) = delete;
  /// Destroys both subtrees first.
  ~BTree_node() {
    delete right;
    delete left;
  }

  /// Makes `child` the right child; refused when one is already there.
  void link_right(BTree_node* child) {
    if (right != nullptr) {
      std::cerr << "in BTree_node<T>::link_right():" << std::endl
                << "   right soon already exist !" << std::endl;
      return;
    }
    right = child;
    adopt(child, "in BTree_node<T>::link_right():",
          "   futur right soon has already father !");
  }

  /// Makes `child` the left child; refused when one is already there.
  void link_left(BTree_node* child) {
    if (left != nullptr) {
      std::cerr << "in BTree_node<T>::link_left():" << std::endl
                << "   left soon already exist !" << std::endl;
      return;
    }
    left = child;
    adopt(child, "in BTree_node<T>::link_left():",
          "   futur left soon has already father !");
  }

 private:
  // The child link stays made even when the child already had a father.
  void adopt(BTree_node* child, const char* where, const char* complaint) {
    if (child->father == nullptr) {
      child->father = this;
      return;
    }
    std::cerr << where << std::endl << complaint << std::endl;
  }
};

/// A cursor on a tree of BTree_node; a null cursor is an empty tree.
template <typename T>
class BTree {
 public:
  /// An empty tree.
  BTree() = default;

  /// A tree of one node holding a copy of `item`, with the cursor on it.
  explicit BTree(const T& item) : cursor(new BTree_node<T>) {
    cursor->item = item;
  }

  /// The node under the cursor; null for an empty tree.
  BTree_node<T>* node() const { return cursor; }

  bool has_right_soon() const { return cursor != nullptr && cursor->right != nullptr; }
  bool has_left_soon() const { return cursor != nullptr && cursor->left != nullptr; }

  /// Makes sub's cursor node the right child of this cursor node.
  void link_right(BTree& sub) {
    if (cursor == nullptr) {
      std::cerr << "in BTree<T>::link_right(): empty tree !" << std::endl;
      return;
    }
    if (sub.cursor == nullptr) {
      cursor->right = nullptr;
      return;
    }
    cursor->link_right(sub.cursor);
  }

  /// Makes sub's cursor node the left child of this cursor node.
  void link_left(BTree& sub) {
    if (cursor == nullptr) {
      std::cerr << "in BTree<T>::link_left(): empty tree !" << std::endl;
      return;
    }
    if (sub.cursor == nullptr) {
      cursor->left = nullptr;
      return;
    }
    cursor->link_left(sub.cursor);
  }

  /// Moves the cursor to the right child, if there is one.
  void right_soon() {
    if (!has_right_soon()) {
      std::cerr << "in BTree<T>::right_soon(): no right soon !" << std::endl;
      return;
    }
    cursor = cursor->right;
  }

  /// Moves the cursor to the left child, if there is one.
  void left_soon() {
    if (!has_left_soon()) {
      std::cerr << "in BTree<T>::left_soon(): no left soon !" << std::endl;
      return;
    }
    cursor = cursor->left;
  }

  /// Moves the cursor to the father, if there is one.
  void father() {
    if (cursor == nullptr || cursor->father == nullptr) {
      std::cerr << "in BTree<T>::father(): no father !" << std::endl;
      return;
    }
    cursor = cursor->father;
  }

  /// The item under the cursor; ends the process on an empty tree.
  T& item_value() const {
    if (cursor == nullptr) fsm_fatal_exit("in BTree<T>::item_value(): empty tree !", 1);
    return cursor->item;
  }

 private:
  BTree_node<T>* cursor = nullptr;
};

#endif
