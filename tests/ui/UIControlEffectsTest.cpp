#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "UITestSupport.h"
#include "effects/Effect.h"
#include "effects/EffectInstance.h"
#include "effects/KeyTrack.h"
#include "tests/core/ChildProcess.h"
#include "ui/UIEffectSet.h"
#include "ui/UIForm.h"

namespace {
constexpr float kTick = 0.01666666567f;

struct Hold {
    int channel;
    float value;
};

// An effect of the given length holding each channel at a value.
Effect* Holding(const char* name, float end, std::vector<Hold> holds)
{
    auto* effect = new Effect(end, name);
    for (const Hold& h : holds) {
        KeyTrackKey a, b;
        a.value = b.value = h.value;
        a.time = 0.0f;
        b.time = end;
        effect->SetTrackKeys(h.channel, {a, b});
    }
    return effect;
}

class EffectsTest : public UITest {
protected:
    // A form whose one probe control plays effects of the set "fx.kfx":
    // intro 1 (1 s, x 10) and 2 (2 s, y 5), stay 1 (1 s, x 20), loop 1 (1 s,
    // x 20, red 0.5), enter 1 (0.5 s, x 10), exit 1 (0.5 s, y 4). The set
    // is written and read back by the library.
    UIBaseControl* Control(uint32_t bits, uint32_t delays = 0)
    {
        {
            UIEffectSet set;
            set.Add(kUIEffectIntro, Holding("introA", 1, {{0, 10}}));
            set.Add(kUIEffectIntro, Holding("introB", 2, {{1, 5}}));
            set.Add(kUIEffectFocusStay, Holding("stay", 1, {{0, 20}}));
            set.Add(kUIEffectFocusLoop, Holding("loop", 1, {{0, 20}, {10, 0.5f}}));
            set.Add(kUIEffectMouseEnter, Holding("enter", 0.5f, {{0, 10}}));
            set.Add(kUIEffectMouseExit, Holding("exit", 0.5f, {{1, 4}}));
            EXPECT_TRUE(set.Write(Path("fx.kfx").c_str()));
        }
        WriteText("fx.kfr",
                  "$form {\r\n\t$effects\t\"fx.kfx\"\r\n}\r\n$button {\r\n\t$name\t\"bnA\"\r\n\t$efbhr\t" +
                      std::to_string(bits) + "\r\n\t$efdly\t" + std::to_string(delays) +
                      "\r\n}\r\n$button {\r\n\t$name\t\"bnB\"\r\n}\r\n");
        form = Load("fx.kfr");
        EXPECT_NE(form->GetEffectSet(), nullptr);
        return form->FindControl("bnA");
    }
    UIForm* form = nullptr;
};

}  // namespace

TEST_F(EffectsTest, AnEffectSetReadsBackAndWritesTheSameBytes)
{
    UIEffectSet set;
    set.Add(kUIEffectAction, Holding("press", 0.5f, {{0, 3}, {9, -0.5f}}));
    set.Add(kUIEffectAction, Holding("flash", 1.0f, {{10, 1}, {1, 0}}));  // y stays at 0: left out
    set.Add(kUIEffectIntro, Holding("slide", 2.0f, {{0, -200}}));
    ASSERT_TRUE(set.Write(Path("a.kfx").c_str()));
    UIEffectSet back(Path("a.kfx").c_str(), nullptr, nullptr);
    EXPECT_TRUE(back.GetFilePath().IsLoaded());
    EXPECT_EQ(back.Count(kUIEffectAction), 2);
    EXPECT_EQ(back.Count(kUIEffectIntro), 1);
    EXPECT_EQ(back.Count(kUIEffectCustom), 0);
    EXPECT_STREQ(back.Get(kUIEffectAction, 1)->GetFileName(), "flash");
    EXPECT_EQ(back.Get(kUIEffectAction, 1)->GetTrackCount(), 1);
    EXPECT_EQ(back.Get(kUIEffectIntro, 0)->GetEndTime(), 2.0f);
    ASSERT_TRUE(back.Write(Path("b.kfx").c_str()));
    const std::string a = ReadText(Path("a.kfx"));
    EXPECT_EQ(a, ReadText(Path("b.kfx")));
    EXPECT_EQ(a.rfind("$intro 1 {\n", 0), 0u);  // kinds in order, single line feeds
    EXPECT_EQ(a.find('\r'), std::string::npos);

    // A file that ends without the last "}" still gives all its effects.
    WriteText("cut.kfx", a.substr(0, a.size() - 2));
    UIEffectSet cut(Path("cut.kfx").c_str(), nullptr, nullptr);
    EXPECT_EQ(cut.Count(kUIEffectAction), 2);
}

TEST_F(EffectsTest, AFailedWriteKeepsTheSetsFileAndAMissingSetIsLoggedOnce)
{
    UIEffectSet* missing = g_EffectLibrary->GetUIEffectSet("gone.kfx", folder.c_str(), nullptr);
    EXPECT_EQ(g_EffectLibrary->GetUIEffectSet("GONE.kfx", folder.c_str(), nullptr), missing);
    ASSERT_EQ(log.GetCount(), 1);
    EXPECT_EQ(log.GetRecord(0).kind, kMissingParticles);
    EXPECT_EQ(missing->Count(kUIEffectIntro), 0);

    UIEffectSet set;
    set.Add(kUIEffectIntro, Holding("a", 1, {{0, 1}}));
    ASSERT_TRUE(set.Write(Path("kept.kfx").c_str()));
    EXPECT_FALSE(set.Write(Path("no/folder/x.kfx").c_str()));
    EXPECT_EQ(std::string(set.GetFilePath().GetFileName()), "kept.kfx");
}

// Saving into a folder that cannot be written to reports failure and leaves
// the old files as they were, a form's and an effect set's alike (the files
// themselves are open to writing: only the folder is not).
TEST_F(EffectsTest, SavesIntoAReadOnlyFolderFailAndKeepTheOldFiles)
{
    UIEffectSet set;
    set.Add(kUIEffectIntro, Holding("a", 1, {{0, 1}}));
    UIForm form("", nullptr, nullptr);
    WriteText("old.kfx", "the old set\r\n");
    WriteText("old.kfr", "the old form\r\n");
    for (const char* name : {"old.kfx", "old.kfr"}) ::chmod(Path(name).c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    // The child's status: 1 when the set said it was saved, 2 when the form did.
    EXPECT_EQ(RunUnprivileged([&] {
                  return (set.Write(Path("old.kfx").c_str()) ? 1 : 0) |
                      (form.WriteFormFile(Path("old.kfr").c_str()) ? 2 : 0);
              }),
              0);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadText(Path("old.kfx")), "the old set\r\n");
    EXPECT_EQ(ReadText(Path("old.kfr")), "the old form\r\n");
    EXPECT_FALSE(std::filesystem::exists(Path("old.kfx.tmp")));
    EXPECT_FALSE(std::filesystem::exists(Path("old.kfr.tmp")));
}

TEST_F(EffectsTest, QueuedRequestsAreKeptOnceAndPlayInOrder)
{
    UIBaseControl* c = Control(0x110001u);  // intro 1, enter 1, exit 1
    c->StartEffect(0x1u, kUIEffectIntro, false);
    ASSERT_TRUE(c->IsEffectKindRunning(kUIEffectIntro));
    c->StartEffect(0x10000u, kUIEffectMouseEnter, false);
    c->StartEffect(0x10000u, kUIEffectMouseEnter, false);
    c->StartEffect(0x100000u, kUIEffectMouseExit, false);
    ASSERT_EQ(c->GetEffectQueue().size(), 2u);
    EXPECT_EQ(c->GetEffectQueue()[0].kind, kUIEffectMouseEnter);
    EXPECT_EQ(c->GetEffectQueue()[1].kind, kUIEffectMouseExit);
    // An effect number beyond the set's list starts nothing.
    c->StartEffect(0x300u, kUIEffectFocusStay, true);
    EXPECT_TRUE(c->IsEffectKindRunning(kUIEffectIntro));

    for (int i = 0; i < 61; ++i) c->UpdateEffects(kTick);  // the 1 s intro ends
    EXPECT_TRUE(c->IsEffectKindRunning(kUIEffectMouseEnter));
    for (int i = 0; i < 31; ++i) c->UpdateEffects(kTick);
    EXPECT_TRUE(c->IsEffectKindRunning(kUIEffectMouseExit));
    EXPECT_TRUE(c->GetEffectQueue().empty());
}

TEST_F(EffectsTest, AnInterruptUndoesThePreviousEffectAndPlaysFromThere)
{
    UIBaseControl* c = Control(0x110000u);
    c->StartEffect(c->GetEffectBits(), kUIEffectMouseEnter, true);
    EXPECT_EQ(c->GetCurrentEffect().positionOffset.x, 10.0f);  // first keys apply at once
    EXPECT_EQ(c->GetDrawPosition().x, 10.0f);
    c->StartEffect(c->GetEffectBits(), kUIEffectMouseExit, true);
    EXPECT_EQ(c->GetCurrentEffect().positionOffset.x, 0.0f);
    EXPECT_EQ(c->GetCurrentEffect().positionOffset.y, 4.0f);
    EXPECT_TRUE(c->IsEffectKindRunning(kUIEffectMouseExit));
}

TEST_F(EffectsTest, ADelayOfFiveTenthsHoldsTheIntroForHalfASecond)
{
    UIBaseControl* c = Control(0x1u, 0x5u);
    form->Show(true, false, false);
    EXPECT_EQ(form->GetState(), kUIShowing);
    EXPECT_FLOAT_EQ(c->GetEffectDelay(), 0.5f);
    for (int i = 0; i < 29; ++i) manager->Update(kTick);
    EXPECT_EQ(c->GetEffectInstance()->GetTime(), 0.0f);
    EXPECT_EQ(c->GetCurrentEffect().positionOffset.x, 10.0f);
    for (int i = 0; i < 3; ++i) manager->Update(kTick);
    EXPECT_GT(c->GetEffectInstance()->GetTime(), 0.0f);
    // The intro runs its second and then the form is shown.
    for (int i = 0; i < 61; ++i) manager->Update(kTick);
    EXPECT_EQ(form->GetState(), kUIShown);
}

TEST_F(EffectsTest, LosingTheFocusDecaysTheOffsetsAt100PixelsAndOnePerSecond)
{
    UIBaseControl* c = Control(0x1000u);  // loop on focus
    form->SetFocus(c);
    ASSERT_TRUE(c->IsEffectKindRunning(kUIEffectFocusLoop));
    EXPECT_EQ(c->GetCurrentEffect().positionOffset.x, 20.0f);
    // While the control keeps the focus the loop starts over.
    for (int i = 0; i < 70; ++i) c->UpdateEffects(kTick);
    EXPECT_TRUE(c->IsEffectKindRunning(kUIEffectFocusLoop));
    form->SetFocus(form->FindControl("bnB"));
    EXPECT_FALSE(c->IsEffectPlaying());
    EXPECT_TRUE(c->GetCurrentEffect().decaying);
    c->UpdateEffects(0.1f);
    EXPECT_FLOAT_EQ(c->GetCurrentEffect().positionOffset.x, 10.0f);
    EXPECT_FLOAT_EQ(c->GetCurrentEffect().colorOffset.x, 0.4f);
    c->UpdateEffects(0.1f);
    EXPECT_EQ(c->GetCurrentEffect().positionOffset.x, 0.0f);
    // 0.5 s of steps of 0.1 leave a rounding crumb that one more step takes.
    for (int i = 0; i < 4; ++i) c->UpdateEffects(0.1f);
    EXPECT_EQ(c->GetCurrentEffect().colorOffset.x, 0.0f);
    EXPECT_TRUE(c->GetCurrentEffect().decaying);  // cleared by the next call
    c->UpdateEffects(0.1f);
    EXPECT_FALSE(c->GetCurrentEffect().decaying);
}

TEST_F(EffectsTest, DrawingValuesAddTheEffectOffsets)
{
    UIBaseControl* c = Control(0);
    UIEffectEntry& e = c->CurrentEffect();
    c->SetAlpha(0.8f);
    e.alphaOffset = -0.5f;
    EXPECT_FLOAT_EQ(c->GetDrawAlpha(), 0.4f);
    e.alphaOffset = 0.5f;
    EXPECT_FLOAT_EQ(c->GetDrawAlpha(), 1.0f);
    c->SetEnabled(false);
    EXPECT_FLOAT_EQ(c->GetDrawAlpha(), 0.25f);
    c->SetColor({0.9f, 0.5f, 0.1f});
    e.colorOffset = {0.5f, 0.25f, -0.5f};
    EXPECT_EQ(c->GetDrawColor(), (D3DXVECTOR3{1, 0.75f, 0}));
    e.scaleOffset = {0.5f, 0};
    EXPECT_EQ(c->GetDrawScale(2, 3), (D3DXVECTOR2{2.5f, 3}));
}

TEST_F(EffectsTest, TheGeneratedSharedSetsLoadWithEveryKind)
{
    const std::string media = VANTREL_BINARY_DIR "/run/Testing/Vantrel/Media";
    UIEffectSet shared("uiEffects.kfx", media.c_str(), nullptr);
    const int counts[kUIEffectKindCount] = {6, 6, 1, 1, 2, 2, 1, 7};
    for (int kind = 0; kind < kUIEffectKindCount; ++kind) EXPECT_EQ(shared.Count(kind), counts[kind]) << kind;
    EXPECT_STREQ(shared.Get(kUIEffectIntro, 3)->GetFileName(), "introFade");
    EXPECT_EQ(shared.Text(), ReadText(media + "/uiEffects.kfx"));
    UIEffectSet fades("uiFades.kfx", media.c_str(), nullptr);
    EXPECT_EQ(fades.Count(kUIEffectIntro), 3);
    EXPECT_EQ(fades.Count(kUIEffectCustom), shared.Count(kUIEffectCustom));
    EXPECT_EQ(log.GetCount(), 0);

    // The slide-in starts 400 pixels to the left and settles at rest.
    WriteText("f.kfr", "$form { $effects \"" + media + "/uiEffects.kfx\" }\r\n$button { $name \"bn\" $efbhr 1 }\r\n");
    UIForm* form = Load("f.kfr");
    UIBaseControl* c = form->GetControl(0);
    ASSERT_NE(form->GetEffectSet(), nullptr);
    form->Show(true, false, false);
    EXPECT_FLOAT_EQ(c->GetCurrentEffect().positionOffset.x, -400.0f);
    for (int i = 0; i < 30; ++i) manager->Update(kTick);
    EXPECT_EQ(c->GetCurrentEffect().positionOffset.x, 0.0f);
    EXPECT_EQ(form->GetState(), kUIShown);
}
