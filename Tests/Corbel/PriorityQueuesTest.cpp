/*
 * Checks the heap-based priority queues down to the place of each element, not just the order in
 * which they leave. CFixture covers small heaps that can be traced by hand. The two random tests
 * compare a queue with a plain list and with a second queue after every step. The queues hold
 * pointers, so the elements live in deques, where push_back does not move what is already there.
 */
#include "TestSupport.h"

#include <Corbel/PriorityQueues.h>

#include <deque>
#include <random>

namespace Testing {

namespace {

struct CElement {
    int Degree;
    int Tag;
};

using CQueue = Corbel::CDeletionPriorityQueue<CElement, Corbel::CAscendingByMember<CElement, &CElement::Degree>>;

// Keeps the elements, pushes them in order and reads the heap back as tags.
struct CFixture {
    // Declared before queue, which points into it. Copying a fixture would leave the copy's queue
    // pointing at the elements of the original.
    std::deque<CElement> elements;
    CQueue queue;

    explicit CFixture(std::initializer_list<int> degrees)
    {
        for (int degree : degrees) {
            // The tag is the size before the insertion, so it equals the element's index in the
            // deque.
            elements.push_back({degree, static_cast<int>(elements.size())});
            queue.Push(&elements.back());
        }
    }
    // Lists the tags in heap order: the children of position i stand at 2i + 1 and 2i + 2.
    std::vector<int> Tags() const
    {
        std::vector<int> tags;
        for (int position = 0; position < queue.Size(); ++position) {
            tags.push_back(queue[position]->Tag);
        }
        return tags;
    }
};

} // namespace

TEST(PriorityQueues, EqualElementsKeepTheirPlaces)
{
    // Pushed and Left are the tags before and after a single Pop, and Popped is the tag it
    // returns.
    struct CCase {
        std::initializer_list<int> Degrees;
        std::vector<int> Pushed;
        int Popped;
        std::vector<int> Left;
    };
    const CCase cases[] = {
        // The second 1 rises over the 3; the third does not rise over the first.
        {{3, 1, 1}, {1, 0, 2}, 1, {2, 0}},
        // Sinking takes the right child of two equal ones.
        {{1, 2, 2, 3}, {0, 1, 2, 3}, 0, {2, 1, 3}},
        // A child equal to its parent stays below it.
        {{2, 2, 2, 2}, {0, 1, 2, 3}, 0, {3, 1, 2}},
    };
    for (const CCase& test : cases) {
        CFixture fixture(test.Degrees);
        EXPECT_EQ(fixture.Tags(), test.Pushed);
        // In the second case the 3 goes from the end to the root, above two elements of degree 2.
        // It changes places with the right one, tag 2, which gives 2, 1, 3.
        EXPECT_EQ(fixture.queue.Pop()->Tag, test.Popped);
        EXPECT_EQ(fixture.Tags(), test.Left);
    }
}

TEST(PriorityQueues, DeleteTakesOutAnyElement)
{
    CFixture last({1, 2, 3});
    // The last element leaves no gap, so nothing has to be moved into its place.
    last.queue.Delete(&last.elements[2]);
    EXPECT_EQ(last.Tags(), (std::vector<int>{0, 1}));

    // The last element, 4, replaces the 7 and is smaller than its new parent 5: it moves up.
    CFixture middle({1, 5, 2, 6, 7, 3, 4});
    ASSERT_EQ(middle.Tags(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    middle.queue.Delete(&middle.elements[4]);
    EXPECT_EQ(middle.Tags(), (std::vector<int>{0, 6, 2, 3, 1, 5}));
    // The element still exists but is no longer queued, and that alone must make Delete fail.
    EXPECT_INTERNAL_ERROR(middle.queue.Delete(&middle.elements[4]));
}

TEST(PriorityQueues, ErrorsAreInternal)
{
    CFixture fixture({});
    EXPECT_INTERNAL_ERROR(fixture.queue.Pop());
    EXPECT_INTERNAL_ERROR(fixture.queue.RemoveAt(0));
    EXPECT_INTERNAL_ERROR(fixture.queue.Delete(nullptr));
}

TEST(PriorityQueues, RandomOperationsAgreeWithASortedList)
{
    // The standard fixes the numbers of mt19937 for a given seed, and the remainder is used in
    // place of a library distribution, whose results may differ between implementations. A failure
    // can therefore be repeated.
    std::mt19937 random(7);
    std::deque<CElement> elements;
    std::vector<CElement*> queued;
    CQueue queue;
    for (int step = 0; step < 3000; ++step) {
        const int action = static_cast<int>(random() % 3);
        // An empty list forces a push, so Pop has something to take and the remainder below does
        // not divide by zero.
        if (action == 0 || queued.empty()) {
            elements.push_back({static_cast<int>(random() % 20), step});
            queue.Push(&elements.back());
            queued.push_back(&elements.back());
        } else if (action == 1) {
            const CElement* smallest = *std::ranges::min_element(queued, {}, &CElement::Degree);
            CElement* popped = queue.Pop();
            // Only the degrees are compared, because among equal elements the queue may pop
            // another one than min_element finds. The popped element is therefore the one erased
            // from the list.
            EXPECT_EQ(popped->Degree, smallest->Degree);
            std::erase(queued, popped);
        } else {
            CElement* chosen = queued[random() % queued.size()];
            queue.Delete(chosen);
            std::erase(queued, chosen);
        }
        ASSERT_EQ(queue.Size(), std::ssize(queued));
    }
}

// The queue that keeps positions in its elements makes the same moves as the one that keeps them in a map.
TEST(PriorityQueues, KeepingPositionsInTheElementsChangesNoMove)
{
    struct CPlaced {
        int Degree;
        int Tag;
        // Position in the heap, or -1 while the element is in no queue.
        int Position = -1;
    };
    using CIntrusive = Corbel::CIntrusiveDeletionPriorityQueue<CPlaced,
        Corbel::CAscendingByMember<CPlaced, &CPlaced::Degree>, &CPlaced::Position>;
    std::mt19937 random(3);
    std::deque<CElement> plain;
    std::deque<CPlaced> placed;
    CQueue mapped;
    CIntrusive intrusive;
    std::vector<int> queued;
    for (int step = 0; step < 3000; ++step) {
        const int action = static_cast<int>(random() % 3);
        if (action == 0 || queued.empty()) {
            // Few degrees, so that equal elements meet often.
            const int degree = static_cast<int>(random() % 6);
            // The tag doubles as the index into both plain and placed, so one number selects the
            // matching elements for Delete.
            const int tag = static_cast<int>(plain.size());
            plain.push_back({degree, tag});
            placed.push_back({degree, tag});
            mapped.Push(&plain.back());
            intrusive.Push(&placed.back());
            queued.push_back(tag);
        } else if (action == 1) {
            const int tag = mapped.Pop()->Tag;
            ASSERT_EQ(intrusive.Pop()->Tag, tag);
            std::erase(queued, tag);
        } else {
            const int chosen = queued[random() % queued.size()];
            mapped.Delete(&plain[static_cast<std::size_t>(chosen)]);
            intrusive.Delete(&placed[static_cast<std::size_t>(chosen)]);
            std::erase(queued, chosen);
            EXPECT_EQ(placed[static_cast<std::size_t>(chosen)].Position, -1);
        }
        ASSERT_EQ(intrusive.Size(), mapped.Size());
        // The whole heaps are compared after each step, so the first move that differs is reported
        // with its step and not much later by a wrong Pop.
        for (int position = 0; position < mapped.Size(); ++position) {
            ASSERT_EQ(intrusive[position]->Tag, mapped[position]->Tag) << "step " << step;
            ASSERT_EQ(intrusive[position]->Position, position);
        }
    }
    // It was not pushed, so its position is still -1 and Delete must refuse it.
    CPlaced stray{0, -1};
    EXPECT_INTERNAL_ERROR(intrusive.Delete(&stray));
}

} // namespace Testing
