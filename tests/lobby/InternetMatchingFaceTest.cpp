// The lobby's view of the internet matching object, as the waits read it: a search stays a
// search until the object stops searching for good, also across a moment in which the link
// server does not answer (the object starts the same search again by itself once it does).

#include <gtest/gtest.h>

#include <cstring>

#include "lobby/InternetMatchingFace.h"
#include "online/ArcadePlayState.h"
#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"
#include "runtime/PlayerTable.h"
#include "support/FakeMatchingLink.h"
#include "support/ScopedNetworkManager.h"

namespace internet_matching_face_test {
namespace {

using support::FakeLink;

class MatchingFaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        playerTableClear();
        playerTable.count = 1;
        std::memset(&playerTable.entries[0], 0, sizeof playerTable.entries[0]);
        playerTable.entries[0].inUse = 1;
        playerSaveNetDefaults(&playerTable.entries[0].net);
        arcadePlayState.reset();
        manager.matching = &own;
    }
    void TearDown() override
    {
        manager.matching = nullptr;
        arcadePlayState.reset();
        playerTableClear();
    }
    // Both objects take a frame each.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            own.update();
            other.update();
        }
    }

    NetworkManager_Win manager;
    support::ScopedNetworkManager scoped{&manager};
    FakeLink ownLink, otherLink;
    MatchingInet_Win own{nullptr, &ownLink};
    MatchingInet_Win other{nullptr, &otherLink};
};

TEST_F(MatchingFaceTest, ASearchTheLinkServerMissedForAMomentStaysOutAndMeetsThePeer)
{
    InternetMatchingFace* face = internetMatchingFace();
    ASSERT_NE(face, nullptr);
    face->setMatchKind(1);
    face->setRuleChoice(1);
    other.setMatchKind(1);
    other.setRuleChoice(1);
    frames(1);
    ASSERT_EQ(ownLink.starts.size(), 1u);
    EXPECT_TRUE(face->isBusy());

    // A poll the link server did not answer: the object ends the link's session and marks
    // the search to start again.
    ownLink.serverAvailable = false;
    for (int i = 0; i < 5; ++i) {
        frames(1);
        EXPECT_TRUE(face->isBusy()) << "frame " << i << " of the server's absence: the search is not over";
    }
    ownLink.serverAvailable = true;
    frames(3);
    ASSERT_EQ(ownLink.starts.size(), 2u) << "the same search goes out again once the server answers";
    EXPECT_TRUE(face->isBusy());

    support::linkFakePair(otherLink, ownLink);
    for (int i = 0; i < 120 && !face->isPeerProfileReceived(); ++i) {
        EXPECT_TRUE(face->isBusy());
        frames(1);
    }
    frames(1);
    EXPECT_TRUE(face->isPeerProfileReceived());
    EXPECT_TRUE(face->isSucceeded());
    EXPECT_FALSE(face->isBusy()) << "the meeting is there for the wait to take";
    EXPECT_TRUE(other.isPeerProfileReceived()) << "and the other cabinet met this one";
}

} // namespace
} // namespace internet_matching_face_test
