/*
 * Checks that objects enter a shared map or list when constructed and leave it when destroyed. The
 * inner blocks end these lifetimes, so that the state after the last object can be tested.
 */
#include "TestSupport.h"

#include <Corbel/SelfRegister.h>

#include <optional>

namespace Testing {

TEST(SelfRegister, TheMapLivesFromTheFirstItemToTheLast)
{
    struct CItem : Corbel::CSelfRegisterMapItem<int, CItem> {
        explicit CItem(int key) : CSelfRegisterMapItem(key) { registerItem(); }
    };
    {
        const CItem one(1);
        std::optional<CItem> two(2);
        // The temporary dies at once, and its end must not remove key 1, which belongs to the
        // original.
        static_cast<void>(CItem(one)); // A copy takes nothing with it.
        EXPECT_EQ(CItem::GetMap().Get(2), &*two);
        two.reset();
        EXPECT_EQ(CItem::GetMap().SortedKeys(), CArray<int>{1});
    }
    EXPECT_INTERNAL_ERROR(CItem::GetMap());
}

TEST(SelfRegister, TheListRunsFromTheNewestNode)
{
    struct CNode : Corbel::CSelfRegisterListNode<CNode> {};
    {
        const CNode a;
        auto b = std::make_unique<CNode>();
        const CNode c;
        EXPECT_EQ(CNode::First(), &c);
        EXPECT_EQ(c.Next(), b.get());
        // Removing the middle node must join its neighbours.
        b.reset();
        EXPECT_EQ(c.Next(), &a);
    }
    EXPECT_EQ(CNode::First(), nullptr);
}

} // namespace Testing
