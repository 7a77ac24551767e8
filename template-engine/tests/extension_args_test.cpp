// Copy and move of the values and arguments handed to filters, functions and tests: a
// borrowed value stays a reference to its source, an owned one travels with its holder,
// and names given by copy stay readable in every copy.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "template-engine/src/extension/args.hpp"

namespace {

using temra::Args;
using temra::Json;
using temra::Val;

TEST(ExtensionVal, BorrowedAndOwnedThroughCopyAndMove) {
    const Json source = {{"k", "v"}};
    Val borrowed = Val::borrow(source);
    Val owned = Val::own(Json("mine"));
    EXPECT_TRUE(borrowed.borrowed());
    EXPECT_FALSE(owned.borrowed());
    EXPECT_EQ(Val().get(), Json());

    Val borrowed_copy = borrowed;
    EXPECT_EQ(&borrowed_copy.get(), &source);  // still the source, not a copy of it
    Val owned_copy = owned;
    EXPECT_NE(&owned_copy.get(), &owned.get());
    EXPECT_EQ(owned_copy.get(), Json("mine"));
    EXPECT_EQ(&borrowed.share().get(), &source);
    EXPECT_EQ(owned.share().get(), Json("mine"));

    Val moved = std::move(owned_copy);
    EXPECT_EQ(moved.get(), Json("mine"));
    moved = borrowed;
    EXPECT_EQ(&moved.get(), &source);
    EXPECT_EQ(std::move(moved).into_owned(), source);
    EXPECT_EQ(std::move(owned).into_owned(), Json("mine"));
}

TEST(ExtensionArgs, CopyAndMoveKeepNamesAndValues) {
    const Json shared = 7;
    Args args;
    // More arguments than live inline, names given by copy, by view and with a borrowed value.
    for (int i = 0; i < 9; ++i) args.set("copied_" + std::to_string(i), Json(i));
    args.set_view("view", Json("owned"));
    args.set_ref("ref", shared);
    args.set("copied_3", Json("replaced"));
    ASSERT_EQ(args.size(), 11u);

    auto check = [&](const Args& a) {
        ASSERT_EQ(a.size(), 11u);
        for (int i = 0; i < 9; ++i) {
            const Json* v = a.get("copied_" + std::to_string(i));
            ASSERT_TRUE(v) << i;
            EXPECT_EQ(*v, i == 3 ? Json("replaced") : Json(i));
        }
        EXPECT_EQ(*a.get("view"), Json("owned"));
        EXPECT_EQ(a.get("ref"), &shared);
        EXPECT_EQ(a.begin()->name(), "copied_0");
    };

    Args copy = args;
    check(copy);
    Args assigned;
    assigned.set("other", Json(1));
    assigned = copy;
    EXPECT_FALSE(assigned.contains("other"));
    {
        Args gone = std::move(copy);  // the names live on in `assigned` and `args`
        check(gone);
        EXPECT_TRUE(copy.empty());
    }
    check(assigned);
    check(args);
    Args moved_into;
    moved_into = std::move(assigned);
    check(moved_into);
    EXPECT_TRUE(assigned.empty());
}

}  // namespace

namespace {

// A call's own arguments followed by a shared tail (the page context's entries): read,
// walked and counted as one list; a copy owns what it read through the tail, so it stays
// whole when the tail is gone; clearing drops both for the list's next call.
TEST(ExtensionArgs, SharedTailReadsAsOneList) {
    const Json lang = "en";
    Args copy;
    Args call;
    {
        Args tail;
        tail.add_ref("__lang", lang);
        tail.add_view("__n", Json(3));
        call.add_view("a", Json(1));
        call.share_tail(tail);
        ASSERT_EQ(call.size(), 3u);
        std::string names;
        for (const auto& e : call) names += std::string(e.name()) + ";";
        EXPECT_EQ(names, "a;__lang;__n;");
        EXPECT_EQ(call.get("__lang"), &lang);
        EXPECT_EQ(*call.get("__n"), Json(3));
        EXPECT_FALSE(call.contains("b"));
        copy = call;
    }
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy.get("__lang"), &lang);
    EXPECT_EQ(*copy.get("__n"), Json(3));
    EXPECT_EQ(*copy.get("a"), Json(1));

    call.clear();
    EXPECT_TRUE(call.empty());
    EXPECT_EQ(call.begin(), call.end());
    call.add_ref("b", lang);
    EXPECT_EQ(call.size(), 1u);
    EXPECT_EQ(call.get("__lang"), nullptr);
}

}  // namespace
