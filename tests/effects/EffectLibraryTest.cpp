/*
 * Tests the effect library's registries. It checks that effects are found by file name whatever
 * the folder or case, and that a missing effect is cached and logged once. It checks that UI
 * effect sets are listed once and destroyed once when the library goes, that instances and players
 * leave the registries when deleted, and that meshes can attach effects by file. The fixture swaps
 * the UI effect set hooks in g_EffectsImports for fakes that record each destruction by name. It
 * puts default hooks back after the base teardown.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "scene/MeshKV.h"
#include "effects/EffectsImports.h"
#include "tests/effects/EffectsTestSupport.h"

using namespace fxtest;

namespace {

// Stand-in effect sets: a name, and a record of deletions.
std::multiset<std::string> g_deletedSets;
// Only passes through the hooks cast to UIEffectSet, so the library holds it as an opaque pointer;
// its name answers the fileName hook.
struct FakeSet {
    std::string name;
};

class EffectLibraryTest : public EffectsFixture {
protected:
    void SetUp() override
    {
        EffectsFixture::SetUp();
        g_deletedSets.clear();
        // Keeps the file name exactly as first requested, so the deletion record shows "ui\\a.kfx"
        // rather than a later spelling such as "A.KFX".
        g_EffectsImports.uiEffectSets.load = [](const char* file, const char*, MediaArchive*) {
            return reinterpret_cast<UIEffectSet*>(new FakeSet{file});
        };
        g_EffectsImports.uiEffectSets.destroy = [](UIEffectSet* set) {
            auto* fake = reinterpret_cast<FakeSet*>(set);
            g_deletedSets.insert(fake->name);
            delete fake;
        };
        g_EffectsImports.uiEffectSets.fileName = [](const UIEffectSet* set) {
            return reinterpret_cast<const FakeSet*>(set)->name.c_str();
        };
    }
    void TearDown() override
    {
        EffectsFixture::TearDown();
        // Reset only after the base teardown, so any set destroyed there still goes through the
        // fake destroy hook.
        g_EffectsImports.uiEffectSets = UIEffectSetOps();
    }
};

}  // namespace

TEST_F(EffectLibraryTest, OneEffectPerFileNameWhateverTheFolderOrCase)
{
    WriteText("Fx/a.eff", "$end 2\n}\nend_file\n");
    Effect* first = g_EffectLibrary->GetEffect("Fx\\a.eff", Folder().c_str(), nullptr);
    ASSERT_TRUE(first->IsLoaded());
    EXPECT_EQ(first->GetEndTime(), 2.0f);
    // The same object comes back with no folder and a differently cased extension, and the count
    // below stays 1.
    EXPECT_EQ(g_EffectLibrary->GetEffect("a.EFF", nullptr, nullptr), first);
    EXPECT_EQ(g_EffectLibrary->FindEffect("other\\A.eff"), first);
    EXPECT_EQ(g_EffectLibrary->GetEffectCount(), 1);
}

TEST_F(EffectLibraryTest, AMissingEffectIsRecordedOnceAndCached)
{
    Effect* gone = g_EffectLibrary->GetEffect("gone.eff", Folder().c_str(), nullptr);
    EXPECT_FALSE(gone->IsLoaded());
    EXPECT_EQ(g_EffectLibrary->GetEffect("GONE.eff", Folder().c_str(), nullptr), gone);
    // The second lookup returns the cached unloaded effect, so the missing file is recorded only
    // once.
    EXPECT_EQ(MissingCount(kMissingEffect), 1);
}

TEST_F(EffectLibraryTest, EffectSetsAreListedOnceAndDeletedOnce)
{
    UIEffectSet* a = g_EffectLibrary->GetUIEffectSet("ui\\a.kfx", nullptr, nullptr);
    // Adding a set that is already listed makes no duplicate: the count stays 3 and each name is
    // expected among the deletions once.
    g_EffectLibrary->AddUIEffectSet(a);  // a set that read its file adds itself too
    EXPECT_EQ(g_EffectLibrary->GetUIEffectSet("A.KFX", nullptr, nullptr), a);
    g_EffectLibrary->GetUIEffectSet("b.kfx", nullptr, nullptr);
    g_EffectLibrary->GetUIEffectSet("c.kfx", nullptr, nullptr);
    EXPECT_EQ(g_EffectLibrary->GetUIEffectSetCount(), 3);
    // Destroying the library destroys each listed set through the fake destroy hook.
    effectLibrary.reset();
    EXPECT_EQ(g_deletedSets, (std::multiset<std::string>{"ui\\a.kfx", "b.kfx", "c.kfx"}));
}

TEST_F(EffectLibraryTest, InstancesAndPlayersLeaveTheRegistriesWhenDestroyed)
{
    Effect* fx = g_EffectLibrary->CreateEffect(1.0f, "made.eff");
    fx->GetOrAddTrack(0, 1.0f);
    fx->GetOrAddTrack(1, 1.0f);
    EffectInstance* a = fx->CreateInstance(nullptr);
    // The copy registers itself and one player per track, so two tracks give 2 instances and 4
    // players.
    EffectInstance* b = new EffectInstance(*a);
    EXPECT_EQ(g_EffectLibrary->GetInstances().size(), 2u);
    EXPECT_EQ(g_EffectLibrary->GetPlayers().size(), 4u);
    delete a;
    ASSERT_EQ(g_EffectLibrary->GetInstances().size(), 1u);
    EXPECT_EQ(g_EffectLibrary->GetInstances()[0], b);
    EXPECT_EQ(g_EffectLibrary->GetPlayers().size(), 2u);
    KeyTrack* forgotten = fx->GetTrack(0);
    // Removes the track from its effect and its players from every instance, but leaves the track
    // itself undeleted.
    g_EffectLibrary->ForgetTrack(forgotten);
    EXPECT_EQ(b->GetPlayerCount(), 1);
    EXPECT_EQ(fx->GetTrackCount(), 1);
    delete forgotten;  // the caller's now
    delete b;
    EXPECT_TRUE(g_EffectLibrary->GetInstances().empty());
}

TEST_F(EffectLibraryTest, AttachingByFileSharesTheEffectAndSkipsMissingOnes)
{
    WriteText("spin.eff", fxtest::EffectText(1.0f, {fxtest::Ramp(6, 0, 1, 1.0f)}));
    MeshKV a, b;
    a.AttachEffectByFile("spin.eff", Folder().c_str(), nullptr, nullptr, true);
    // Passing false gives loop mode 0, while the case-insensitive lookup makes both instances
    // share one Effect.
    b.AttachEffectByFile("SPIN.eff", Folder().c_str(), nullptr, nullptr, false);
    ASSERT_TRUE(a.GetEffect() && b.GetEffect());
    EXPECT_EQ(a.GetEffect()->GetEffect(), b.GetEffect()->GetEffect());
    EXPECT_EQ(a.GetEffect()->GetLoopMode(), EffectInstance::kLoop);
    EXPECT_EQ(b.GetEffect()->GetLoopMode(), 0);

    EffectInstance* kept = a.GetEffect();
    a.AttachEffectByFile("gone.eff", Folder().c_str(), nullptr, nullptr, true);
    EXPECT_EQ(a.GetEffect(), kept);  // nothing attached, the old one stays
    EXPECT_GE(MissingCount(kMissingEffect), 1);
    // Still two instances: the failed attach created none.
    EXPECT_EQ(g_EffectLibrary->GetInstances().size(), 2u);
}
