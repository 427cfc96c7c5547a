#include <gtest/gtest.h>

#include <QHash>
#include <optional>
#include <thread>
#include <vector>

#include "Domain/Entities/PostingList.h"

namespace quintavel {
namespace {

// Every posting made here holds one reference to `tracker`'s block, so its count tells how many
// postings are alive: 1 (the fixture's own) once every list holding them is gone.
class PostingListTest : public ::testing::Test {
 protected:
  Posting Make(const QString& account) const {
    Posting posting{.Account = AccountPath(account)};
    posting.Written = tracker_;
    return posting;
  }
  std::vector<Posting> Postings(int list, int count) const {
    std::vector<Posting> postings;
    for (int i = 0; i < count; ++i) {
      postings.push_back(Make(QStringLiteral("Expenses:L%1:P%2").arg(list).arg(i)));
    }
    return postings;
  }
  // Postings alive outside the fixture.
  int Alive() const { return tracker_->ref.loadRelaxed() - 1; }

  static void ExpectHolds(const PostingList& list, int index, int count) {
    ASSERT_EQ(list->size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ((*list)[i].Account.Text(), QStringLiteral("Expenses:L%1:P%2").arg(index).arg(i));
    }
  }

  QExplicitlySharedDataPointer<WrittenAmount> tracker_ = WrittenAmount::Create(u"10 $");
};

TEST_F(PostingListTest, ListsOfOneArenaShareOneOwnerThatGoesWithTheLastOfThem) {
  // Small lists over many chunks, one list longer than a chunk in between, and the empty list.
  const std::size_t per_chunk = PostingListArena::kChunkBytes / sizeof(Posting);
  const std::vector<int> sizes = [&] {
    std::vector<int> counts(1500, 2);
    counts[3] = 1;
    counts[700] = static_cast<int>(per_chunk * 2);
    counts[701] = 0;
    counts[702] = 5;
    return counts;
  }();
  int total = 0;
  std::vector<PostingList> lists;
  {
    PostingListArena arena;
    std::vector<Posting> scratch;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      scratch = Postings(static_cast<int>(i), sizes[i]);
      total += sizes[i];
      lists.push_back(arena.Add(scratch));
      // The scratch list keeps its room for the next record.
      EXPECT_EQ(scratch.size(), static_cast<std::size_t>(sizes[i]));
      scratch.clear();
    }
  }
  ASSERT_EQ(Alive(), total);
  const PostingListOwner* owner = lists.front().Owner();
  ASSERT_NE(owner, nullptr);
  std::size_t holders = 0;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectHolds(lists[i], static_cast<int>(i), sizes[i]);
    if (sizes[i] == 0) {
      EXPECT_EQ(lists[i], PostingList());
      EXPECT_EQ(lists[i].Owner(), nullptr);
    } else {
      EXPECT_EQ(lists[i].Owner(), owner);
      ++holders;
    }
  }
  EXPECT_EQ(owner->RefCount(), holders);

  // One list copied, every other one dropped: the copy still reads its postings, and all the
  // postings of the arena stay until it goes.
  const PostingList kept = lists[702];
  lists.clear();
  EXPECT_EQ(owner->RefCount(), 1U);
  ExpectHolds(kept, 702, 5);
  EXPECT_EQ(Alive(), total);
  {
    const PostingList copy = kept;
    EXPECT_EQ(owner->RefCount(), 2U);
  }
  EXPECT_EQ(owner->RefCount(), 1U);
}

TEST_F(PostingListTest, TheArenaReleasesWhatNoListHolds) {
  {
    PostingListArena arena;
    std::vector<Posting> scratch = Postings(0, 3);
    const PostingList dropped = arena.Add(scratch);
  }
  EXPECT_EQ(Alive(), 0);
  // An arena that was never given postings holds nothing to release.
  { PostingListArena unused; }
  EXPECT_EQ(Alive(), 0);
}

TEST_F(PostingListTest, AListMadeFromPostingsHasAnOwnerOfItsOwn) {
  std::optional<PostingList> list(PostingList(Postings(4, 3)));
  ExpectHolds(*list, 4, 3);
  ASSERT_NE(list->Owner(), nullptr);
  EXPECT_EQ(list->Owner()->RefCount(), 1U);
  EXPECT_EQ(Alive(), 3);

  PostingList copy = *list;
  EXPECT_EQ(copy, *list);
  EXPECT_EQ(copy.get(), list->get());
  EXPECT_EQ(list->Owner()->RefCount(), 2U);

  // Moved from, a list is the empty list; the one it held lives on in the target.
  PostingList moved = std::move(*list);
  EXPECT_EQ(*list, PostingList());
  EXPECT_EQ(moved, copy);
  list.reset();
  EXPECT_EQ(copy.Owner()->RefCount(), 2U);

  copy = PostingList();
  EXPECT_EQ(Alive(), 3);
  moved = PostingList();
  EXPECT_EQ(Alive(), 0);
}

TEST_F(PostingListTest, TheEmptyListOwnsNothingAndIsOneObject) {
  const PostingList empty;
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(empty->begin(), empty->end());
  EXPECT_EQ(empty.Owner(), nullptr);
  EXPECT_TRUE(static_cast<bool>(empty));
  EXPECT_EQ(empty, PostingList());
  EXPECT_EQ(qHash(empty), qHash(PostingList()));
  // Made from no postings, a list is still a list of its own, as any list made apart is.
  const PostingList made(std::vector<Posting>{});
  EXPECT_TRUE(made->empty());
  EXPECT_NE(made, empty);
  EXPECT_EQ(*made, *empty);
}

TEST_F(PostingListTest, ListsCompareAndHashByIdentityTheirPostingsByValue) {
  const PostingList first(Postings(1, 2));
  const PostingList second(Postings(1, 2));
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(*first, Postings(1, 2));
  EXPECT_FALSE(*first == Postings(1, 3));
  EXPECT_NE(first, second);
  const PostingList copy = first;
  EXPECT_EQ(copy, first);
  EXPECT_EQ(qHash(copy, 7), qHash(first, 7));

  QHash<PostingList, int> seen;
  seen.insert(first, 1);
  seen.insert(second, 2);
  EXPECT_EQ(seen.value(copy), 1);
  EXPECT_EQ(seen.size(), 2);
}

TEST_F(PostingListTest, ReadsAsAListAndASpan) {
  const PostingList list(Postings(2, 3));
  const std::span<const Posting> span = *list;
  EXPECT_EQ(span.data(), list->data());
  EXPECT_EQ(span.size(), 3U);
  EXPECT_EQ(&list->front(), &(*list)[0]);
  EXPECT_EQ(&list->back(), &(*list)[2]);
  EXPECT_EQ(&list->at(1), &(*list)[1]);
  EXPECT_THROW((void)list->at(3), std::out_of_range);
  int read = 0;
  for (const Posting& posting : *list) {
    EXPECT_EQ(&posting, list->data() + read);
    ++read;
  }
  EXPECT_EQ(read, 3);
  std::vector<Posting> changed = list.ToVector();
  changed[0].Account = AccountPath(QStringLiteral("Assets:Cash"));
  ExpectHolds(list, 2, 3);
}

TEST_F(PostingListTest, CopiesDroppedOnManyThreadsReleaseTheOwnerOnce) {
  std::vector<PostingList> lists;
  {
    PostingListArena arena;
    for (int i = 0; i < 64; ++i) {
      std::vector<Posting> scratch = Postings(i, 2);
      lists.push_back(arena.Add(scratch));
    }
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([mine = lists] {
      for (int round = 0; round < 2000; ++round) {
        std::vector<PostingList> copies(mine.begin(), mine.end());
        copies.erase(copies.begin() + round % 64);
      }
    });
  }
  lists.clear();
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(Alive(), 0);
}

}  // namespace
}  // namespace quintavel
