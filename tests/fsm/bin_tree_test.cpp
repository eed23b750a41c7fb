/*
 * Exercises a binary tree whose handle is also a cursor: node() and item_value() refer to the
 * current position, and right_soon, left_soon and father move it. Mistakes in moving or linking
 * are reported on standard error and execution continues, while reading the item of an empty tree
 * ends the process. The handles do not free nodes, so the tests delete them by hand, and deleting
 * a node also deletes the children linked to it.
 */
#include "fsm/bin_tree.h"

#include "support/run_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using IntTree = BTree<int>;

// Runs `action` and returns what it wrote to standard error.
std::string stderr_of(const std::function<void()>& action) {
  // The action must not capture standard error itself, since GoogleTest allows one capture at a
  // time.
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

TEST(BTreeCursor, MissingChildOrFatherIsReportedAndTheCursorStays) {
  IntTree tree(7);
  // A single node lacks both children and a father, so the three moves must fail; the saved
  // pointer shows that the cursor did not move.
  BTree_node<int>* root = tree.node();
  struct Case {
    std::function<void(IntTree&)> move;
    const char* message;
  };
  const Case cases[] = {
      {[](IntTree& t) { t.right_soon(); }, "in BTree<T>::right_soon(): no right soon !\n"},
      {[](IntTree& t) { t.left_soon(); }, "in BTree<T>::left_soon(): no left soon !\n"},
      {[](IntTree& t) { t.father(); }, "in BTree<T>::father(): no father !\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stderr_of([&] { c.move(tree); }), c.message);
    EXPECT_EQ(tree.node(), root);
    EXPECT_EQ(tree.item_value(), 7);
  }
  delete root;
}

TEST(BTreeCursor, LinkedChildrenAreReachedAndLeadBackToTheFather) {
  IntTree tree(1), right(2), left(3);
  EXPECT_EQ(stderr_of([&] {
              tree.link_right(right);
              tree.link_left(left);
            }),
            "");
  tree.right_soon();
  EXPECT_EQ(tree.item_value(), 2);
  // The cursor is on the right child here and has to climb back before it can go left.
  tree.father();
  tree.left_soon();
  EXPECT_EQ(tree.item_value(), 3);
  tree.father();
  EXPECT_EQ(tree.item_value(), 1);
  // The cursor is at the root again, so this frees the three nodes. Deleting from a child would
  // free only that part.
  delete tree.node();
}

TEST(BTreeLinks, ASecondChildOnTheSameSideIsRefused) {
  IntTree tree(1), first(2), second(3);
  tree.link_right(first);
  tree.link_left(second);
  IntTree other(4);
  EXPECT_EQ(stderr_of([&] { tree.link_right(other); }),
            "in BTree_node<T>::link_right():\n   right soon already exist !\n");
  IntTree another(5);
  EXPECT_EQ(stderr_of([&] { tree.link_left(another); }),
            "in BTree_node<T>::link_left():\n   left soon already exist !\n");
  EXPECT_EQ(tree.node()->right->item, 2);
  EXPECT_EQ(tree.node()->left->item, 3);
  // The refused tree was not attached, so it still owns its node and is deleted separately below.
  EXPECT_EQ(other.node()->father, nullptr);
  delete tree.node();
  delete other.node();
  delete another.node();
}

// Unlike an occupied side, an existing father does not prevent the link: the new parent points
// down to the child, but the child still points up to its first father.
TEST(BTreeLinks, AChildWithAFatherIsLinkedButKeepsItsFather) {
  IntTree first(1), second(2), child(3);
  first.link_right(child);
  EXPECT_EQ(stderr_of([&] { second.link_left(child); }),
            "in BTree_node<T>::link_left():\n   futur left soon has already father !\n");
  EXPECT_EQ(second.node()->left, child.node());
  EXPECT_EQ(child.node()->father, first.node());
  IntTree third(4);
  EXPECT_EQ(stderr_of([&] { third.link_right(child); }),
            "in BTree_node<T>::link_right():\n   futur right soon has already father !\n");
  EXPECT_EQ(third.node()->right, child.node());
  // The child belongs to `first`; the other trees let go of it.
  second.node()->left = nullptr;
  third.node()->right = nullptr;
  delete first.node();
  delete second.node();
  delete third.node();
}

TEST(BTreeLinks, EmptyTreesAreReportedOrUnlink) {
  IntTree empty, tree(1), child(2), nothing;
  EXPECT_EQ(stderr_of([&] { empty.link_right(child); }),
            "in BTree<T>::link_right(): empty tree !\n");
  EXPECT_EQ(stderr_of([&] { empty.link_left(child); }),
            "in BTree<T>::link_left(): empty tree !\n");
  EXPECT_EQ(child.node()->father, nullptr);

  tree.link_right(child);
  // Linking a tree without a node clears the side silently, even though a child is already there.
  // The detached child is then out of reach of the root's deletion and needs its own.
  EXPECT_EQ(stderr_of([&] { tree.link_right(nothing); }), "");
  EXPECT_EQ(tree.node()->right, nullptr);
  delete tree.node();
  delete child.node();
}

TEST(BTreeCursor, ItemOfAnEmptyTreeEndsTheProcess) {
  // The call exits with status 1, so it runs in a child process to keep the test program alive.
  netfold_test::ProcessResult result = netfold_test::run_in_child([] {
    IntTree empty;
    empty.item_value();
  });
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "in BTree<T>::item_value(): empty tree !\n");
}

}  // namespace
