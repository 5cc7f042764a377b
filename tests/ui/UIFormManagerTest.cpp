/*
 * Tests the form manager through the UITest fixture by writing probe form files, loading them and
 * checking what the manager then reports. The cases cover reloads, sorting by level, the modal and
 * active form, and delayed shows. They also cover forms and controls removed or deleted from
 * inside Update, DrawAll or a destroyed callback. The globals in the anonymous namespace record
 * callback calls, and each test resets the ones it checks. ProbeControl::onUpdate runs test code
 * inside a control's update, so a test can change the manager while its update walk is running.
 */
#include <vector>

#include "UITestSupport.h"

namespace {
// Thirty of these sum to about 0.49999997, just under half a second, which the timed-request test
// relies on.
constexpr float kTick = 0.01666666567f;  // the main loop's fixed step

int g_loaded = 0;
UIForm* g_lastLoaded = nullptr;
// A load callback that counts calls and keeps the form it was given.
void CountLoad(UIForm* form)
{
    ++g_loaded;
    g_lastLoaded = form;
}

int g_destroyed = 0;
void CountDestroyed(UIForm*) { ++g_destroyed; }

// Update callbacks push their form here, so a test can check which forms updated and in what
// order; tests clear it before each Update.
std::vector<UIForm*> g_updated;
void RecordUpdate(UIForm* form, float) { g_updated.push_back(form); }
}  // namespace

TEST_F(UITest, LoadingTheSameFileInAnotherCaseReturnsTheSameForm)
{
    WriteText("uiMainMenu.kfr", ProbeForm("uiMainMenu", 1));
    std::filesystem::create_directories(folder / "other");
    WriteText("other/uiMainMenu.kfr", ProbeForm("uiOther", 1));
    // The counter is global and outlives a test, so it is zeroed before the loads it measures.
    g_loaded = 0;
    UIForm* first = Load("uiMainMenu.kfr", CountLoad);
    // Same name in another case: the first form comes back and the callback still runs, which is
    // why g_loaded ends at 2, not 1.
    UIForm* second = manager->LoadForm("UIMAINMENU.KFR", folder.c_str(), nullptr, CountLoad, true, false, false, true);
    // A file of that name in another folder is not read: the managed form already loaded under
    // that name is returned.
    UIForm* third =
        manager->LoadForm("uiMainMenu.kfr", (folder / "other").c_str(), nullptr, nullptr, false, false, false, true);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    EXPECT_EQ(g_loaded, 2);
    EXPECT_EQ(g_lastLoaded, first);
    EXPECT_EQ(first->GetState(), kUIHidden);  // the second load does not show it
    EXPECT_EQ(manager->GetFormCount(), 1);
    EXPECT_EQ(manager->FindForm("uiMainMenu"), first);
    // FindForm goes by the name written in the file and matches case exactly.
    EXPECT_EQ(manager->FindForm("uimainmenu"), nullptr);

    // A missing file gives a new empty form on every load.
    UIForm* a = Load("uiGone.kfr");
    UIForm* b = Load("uiGone.kfr");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->HasName("DefaultForm"));
    // Three forms: the one main menu plus the two default forms.
    EXPECT_EQ(manager->GetFormCount(), 3);
    // An unmanaged form is the caller's own.
    UIForm* own = manager->LoadForm("uiMainMenu.kfr", folder.c_str(), nullptr, nullptr, false, false, false, false);
    EXPECT_NE(own, first);
    EXPECT_EQ(manager->GetFormCount(), 3);
    delete own;
}

TEST_F(UITest, LevelsSortUnsignedAndEqualLevelsKeepLoadOrder)
{
    WriteText("top.kfr", ProbeForm("top", 0, -1));
    WriteText("a.kfr", ProbeForm("a", 0, 0));
    WriteText("b.kfr", ProbeForm("b", 0, 0));
    WriteText("high.kfr", ProbeForm("high", 0, 100));
    UIForm* top = Load("top.kfr");
    UIForm* a = Load("a.kfr");
    UIForm* b = Load("b.kfr");
    UIForm* high = Load("high.kfr");
    // Level -1 sorts after 100 because levels compare unsigned; a and b share level 0 and keep
    // their load order.
    const std::vector<UIForm*> expected{a, b, high, top};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(manager->GetForm(i), expected[size_t(i)]) << i;
    // Changing a level re-sorts at once: a at 1 moves after b but stays before high at 100.
    a->SetLevel(1);
    EXPECT_EQ(manager->GetForm(0), b);
    EXPECT_EQ(manager->GetForm(1), a);
    EXPECT_EQ(manager->GetForm(3), top);
}

TEST_F(UITest, AModalFormAloneTakesInput)
{
    WriteText("back.kfr", ProbeForm("back", 1));
    WriteText("dialog.kfr", ProbeForm("dialog", 1, 5));
    UIForm* back = Load("back.kfr", nullptr, true);
    UIForm* dialog = Load("dialog.kfr");
    auto* backProbe = static_cast<ProbeControl*>(back->GetControl(0));
    auto* dialogProbe = static_cast<ProbeControl*>(dialog->GetControl(0));
    manager->Update(kTick);
    EXPECT_EQ(backProbe->lastTakesInput, 1);
    // The second argument makes the dialog modal, so only its controls take input on later
    // updates.
    dialog->Show(true, true, false);
    EXPECT_EQ(manager->GetModalForm(), dialog);
    EXPECT_EQ(manager->GetActiveForm(), dialog);
    manager->Update(kTick);
    EXPECT_EQ(backProbe->updates, 2);  // the others still run...
    EXPECT_EQ(backProbe->lastTakesInput, 0);  // ...without input
    EXPECT_EQ(dialogProbe->lastTakesInput, 1);
    // With the modal dialog hidden, the still visible back form becomes active again.
    dialog->Show(false, false, false);
    EXPECT_EQ(manager->GetModalForm(), nullptr);
    EXPECT_EQ(manager->GetActiveForm(), back);
    back->Show(false, false, false);
    EXPECT_EQ(manager->GetActiveForm(), nullptr);
    EXPECT_EQ(manager->GetFocusedControl(), nullptr);
}

TEST_F(UITest, TimedRequestsRunInOrderOnThe31stUpdateOfHalfASecond)
{
    WriteText("a.kfr", ProbeForm("a", 0));
    WriteText("b.kfr", ProbeForm("b", 0));
    UIForm* a = Load("a.kfr");
    UIForm* b = Load("b.kfr");
    a->ShowDelayed(true, 0.5f, false, false);
    b->ShowDelayed(true, 0.5f, false, false);
    // After 30 ticks the total is still below 0.5, so nothing shows yet.
    for (int i = 0; i < 30; ++i) manager->Update(kTick);
    EXPECT_FALSE(a->IsVisible());
    manager->Update(kTick);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(b->IsVisible());
    // Made in the order a, b: b, shown last, is the active form.
    EXPECT_EQ(manager->GetActiveForm(), b);
}

// Each case below once touched freed memory; under the address sanitizer
// they now run clean.

TEST_F(UITest, ATimedRequestForARemovedFormIsDropped)
{
    WriteText("a.kfr", ProbeForm("a", 0));
    WriteText("b.kfr", ProbeForm("b", 0));
    UIForm* a = Load("a.kfr");
    UIForm* b = Load("b.kfr");
    a->ShowDelayed(true, 0.0f, false, false);
    b->ShowDelayed(true, 0.0f, false, false);
    // Removing a form also drops its pending request, so only b's is left.
    manager->RemoveForm(a);
    EXPECT_EQ(manager->GetPendingShowCount(), 1);
    manager->Update(kTick);
    EXPECT_TRUE(b->IsVisible());
    EXPECT_EQ(manager->GetFormCount(), 1);
}

TEST_F(UITest, AFormRemovedTwiceDuringOneUpdateIsDeletedOnce)
{
    WriteText("a.kfr", ProbeForm("a", 1));
    WriteText("b.kfr", ProbeForm("b", 0));
    UIForm* a = Load("a.kfr", nullptr, true);
    UIForm* b = Load("b.kfr");
    g_destroyed = 0;
    a->SetCallback(CountDestroyed, kUIFormDestroyed);
    // Runs inside a's probe update: a is removed twice and b once, yet a's destroyed callback must
    // fire only once.
    ProbeControl::onUpdate = [&](ProbeControl*) {
        manager->RemoveForm(a);
        manager->RemoveForm(a);
        manager->RemoveForm(b);
    };
    manager->Update(kTick);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(manager->GetFormCount(), 0);
    EXPECT_EQ(manager->GetActiveForm(), nullptr);
    // Another Update and a DrawAll must find nothing left of the removed forms.
    manager->Update(kTick);
    manager->DrawAll();
}

TEST_F(UITest, ADestroyedCallbackRemovingItsOwnFormDoesNotDeleteItAgain)
{
    WriteText("a.kfr", ProbeForm("a", 0));
    UIForm* a = Load("a.kfr");
    g_destroyed = 0;
    a->SetCallback(
        [](UIForm* form) {
            ++g_destroyed;
            // Re-enters RemoveForm for the form being destroyed; the count staying 1 shows no
            // second deletion.
            g_UIFormManager->RemoveForm(form);
        },
        kUIFormDestroyed);
    manager->RemoveForm(a);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(manager->GetFormCount(), 0);
}

TEST_F(UITest, LoadsAndLevelChangesDuringTheUpdateLeaveItsWalkAlone)
{
    WriteText("a.kfr", ProbeForm("a", 1, 3));
    WriteText("b.kfr", ProbeForm("b", 0, 5));
    WriteText("late.kfr", ProbeForm("late", 0, 0));
    UIForm* a = Load("a.kfr", nullptr, true);
    UIForm* b = Load("b.kfr", nullptr, true);
    for (UIForm* form : {a, b}) form->SetUpdateCallback(RecordUpdate, kUIFormPerFrame);
    // Runs inside a's update: two forms loaded at level 0 sort ahead of both, and a moves behind b
    // at level 5.
    ProbeControl::onUpdate = [&](ProbeControl*) {
        // Sorts two new forms first and moves a behind b while a updates.
        Load("late.kfr");
        Load("missing.kfr");
        a->SetLevel(10);
    };
    g_updated.clear();
    manager->Update(kTick);
    EXPECT_EQ(g_updated, (std::vector<UIForm*>{a, b}));  // each once, in the order the tick began with
    EXPECT_EQ(manager->GetForm(0)->GetName(), "late");
    // At level 10, a now sorts last.
    EXPECT_EQ(manager->GetForm(manager->GetFormCount() - 1), a);
}

// A question asked from a form's update draws the frame behind it, every
// form with it, from within the update: the forms after the asking one still
// get their update in that pass, and a form deleted then is passed over.
TEST_F(UITest, AFrameDrawnDuringTheUpdateLeavesEveryFormItsUpdate)
{
    WriteText("a.kfr", ProbeForm("a", 1, 1));
    WriteText("b.kfr", ProbeForm("b", 0, 2));
    WriteText("c.kfr", ProbeForm("c", 0, 3));
    UIForm* a = Load("a.kfr", nullptr, true);
    UIForm* b = Load("b.kfr", nullptr, true);
    UIForm* c = Load("c.kfr", nullptr, true);
    // Loaded unmanaged from the same file as b, then added by hand.
    UIForm* own = manager->LoadForm("b.kfr", folder.c_str(), nullptr, nullptr, true, false, false, false);
    manager->AddForm(own);  // at b's level, after it
    for (UIForm* form : {a, b, c, own}) form->SetUpdateCallback(RecordUpdate, kUIFormPerFrame);
    bool asked = false;
    // Only the first probe update asks, so the draw and the deletion happen once, during a's
    // update.
    ProbeControl::onUpdate = [&](ProbeControl*) {
        if (asked) return;
        asked = true;
        manager->DrawAll();
        delete own;
    };
    g_updated.clear();
    manager->Update(kTick);
    // own, deleted before its turn in the first pass, gets neither that update nor any later one.
    EXPECT_EQ(g_updated, (std::vector<UIForm*>{a, b, c}));
    g_updated.clear();
    manager->Update(kTick);
    EXPECT_EQ(g_updated, (std::vector<UIForm*>{a, b, c}));
}

TEST_F(UITest, ControlsRemovedByCallbacksDuringTheirUpdateAreSafe)
{
    // Four probes; the form is shown, so the first probe holds focus.
    WriteText("a.kfr", ProbeForm("a", 4));
    UIForm* a = Load("a.kfr", nullptr, true);
    // The focused first probe removes itself and the next one; the third
    // removes the last and itself.
    ProbeControl::onUpdate = [&](ProbeControl* probe) {
        if (probe->GetName() == "bnProbe00") {
            a->RemoveControl(a->FindControl("bnProbe01"), true);
            a->RemoveControl(probe, true);
        } else if (probe->GetName() == "bnProbe02") {
            a->RemoveControl(a->FindControl("bnProbe03"), true);
            a->RemoveControl(probe, true);
        }
    };
    ASSERT_EQ(a->GetFocusControl(), a->GetControl(0));
    manager->Update(kTick);
    EXPECT_EQ(a->GetControlCount(), 0);
    EXPECT_EQ(a->GetFocusControl(), nullptr);
    // All four probes were destroyed, none twice.
    EXPECT_EQ(ProbeControl::destroyed, 4);
}

TEST_F(UITest, AnUnmanagedActiveFormLeavesNoDanglingPointerWhenDeleted)
{
    WriteText("own.kfr", ProbeForm("own", 1));
    WriteText("a.kfr", ProbeForm("a", 1));
    UIForm* a = Load("a.kfr", nullptr, true);
    // Shown and made modal while unmanaged, so the manager points at a form it does not own.
    UIForm* own = manager->LoadForm("own.kfr", folder.c_str(), nullptr, nullptr, true, true, false, false);
    EXPECT_EQ(manager->GetActiveForm(), own);
    EXPECT_EQ(manager->GetModalForm(), own);
    // A pending hide request that now refers to a form about to be deleted.
    own->ShowDelayed(false, 0.1f, false, false);
    delete own;
    EXPECT_EQ(manager->GetActiveForm(), nullptr);
    EXPECT_EQ(manager->GetModalForm(), nullptr);
    EXPECT_EQ(manager->GetPendingShowCount(), 0);
    // Ten ticks pass the 0.1 s delay with no request left to run.
    for (int i = 0; i < 10; ++i) manager->Update(kTick);
    manager->DrawAll();
    EXPECT_EQ(manager->GetFocusedControl(), nullptr);
    a->Show(true, false, false);
    EXPECT_EQ(manager->GetActiveForm(), a);
}
