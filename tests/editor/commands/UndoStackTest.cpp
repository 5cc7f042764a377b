// The undo history over a real scene: how many steps it keeps, what it frees
// when steps are forgotten or the redo tail is discarded, and the order in
// which a step is taken back. Every case runs under the sanitizers, so a
// record that frees what it does not own (a parent link) fails it.
#include <functional>
#include <string>
#include <vector>

#include "tests/editor/EditorFixture.h"
#include "scene/LightKV.h"
#include "tests/scene/TestSceneHost.h"

using namespace editortest;

namespace {

struct History {
    const char* name;
    std::function<void(EditorTest&)> run;
};

void PrintTo(const History& history, std::ostream* out) { *out << history.name; }

class UndoHistory : public EditorTest, public ::testing::WithParamInterface<History> {};

std::vector<RenderObject*> Selection(const EditorTools& editor) { return editor.Selection().GetSelectionList(); }

bool InScene(const Scene* scene, const RenderObject* node)
{
    return scene->ContainsOpaque(node) || scene->ContainsTransparent(node);
}

const History kHistories[] = {
    {"AMaximumOfThreeKeepsEightSteps",
     [](EditorTest&) {
         UndoStack history(3, nullptr);
         EXPECT_EQ(history.GetMaxSteps(), 8u);
         for (int step = 0; step < 12; ++step) {
             history.Record(nullptr, kUndoSceneObject, kUndoSelected, 0, 0, nullptr, nullptr, nullptr, 0);
             history.BeginStep(std::to_string(step).c_str());
         }
         EXPECT_EQ(history.GetStepCount(), 8u);
         EXPECT_EQ(history.GetLabel(0), "4");
     }},
    {"TheThirtyThirdStepDestroysTheOldestStepsDeletedObjects",
     [](EditorTest& t) {
         WatchedNode* doomed = t.Add("doomed");
         WatchedNode* other = t.Add("other", {3, 0, 0});
         t.editor->Selection().AddToSelection(doomed, true);
         t.editor->DeleteSelected();  // step 0: codes 4 and 2
         // Steps 1 to 31: the other node selected and deselected in turn.
         for (int step = 1; step < 32; ++step) {
             if (step % 2)
                 t.editor->Selection().AddToSelection(other, false);
             else
                 t.editor->Selection().RemoveFromSelection(other, false);
             t.editor->CloseStep("toggle");
         }
         UndoStack& history = t.History();
         ASSERT_EQ(history.GetStepCount(), 32u);
         std::vector<int> steps;
         for (size_t i = 2; i < history.GetRecordCount(); ++i) steps.push_back(history.GetRecord(i).step);
         EXPECT_TRUE(WatchedNode::IsAlive(doomed));

         t.editor->Selection().RemoveFromSelection(other, false);  // the 33rd step
         t.editor->CloseStep("toggle");
         EXPECT_FALSE(WatchedNode::IsAlive(doomed));
         EXPECT_EQ(history.GetStepCount(), 32u);
         for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(history.GetRecord(i).step, steps[i] - 1);
         // Each undo takes back exactly one step: the selection alternates.
         for (int undo = 0; undo < 4; ++undo) {
             history.Undo();
             EXPECT_EQ(history.GetPosition(), 31u - uint32_t(undo));
             EXPECT_EQ(t.editor->Selection().IsSelected(other), undo % 2 == 0);
         }
     }},
    {"RecordingAfterTwoUndosFreesTheDiscardedAfterSides",
     [](EditorTest& t) {
         auto* source = new LightKV(t.GetScene(), "lamp", 1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true);
         t.GetScene()->AddRenderObject(source);
         WatchedNode* deleted = t.Add("deleted", {3, 0, 0});
         t.editor->Selection().SetSelection({source}, true);
         t.editor->CloneSelection();
         RenderObject* copy = t.editor->Selection().GetFirstSelected();
         ASSERT_NE(copy, nullptr);
         ASSERT_NE(copy, source);
         ASSERT_EQ(g_LightList->GetCount(), 2);
         t.editor->Selection().SetSelection({deleted}, true);
         t.editor->DeleteSelected();
         t.History().Undo();
         t.History().Undo();
         EXPECT_TRUE(InScene(t.GetScene(), deleted));
         EXPECT_FALSE(InScene(t.GetScene(), copy));

         t.editor->SelectAll();
         // The clone whose creation was undone goes; the object whose
         // deletion was undone stays in the scene.
         EXPECT_EQ(g_LightList->GetCount(), 1);
         EXPECT_EQ(g_LightList->CountInScene(t.GetScene()), 1);
         EXPECT_TRUE(WatchedNode::IsAlive(deleted));
         EXPECT_TRUE(InScene(t.GetScene(), deleted));
         EXPECT_EQ(t.History().GetStepCount(), 1u);
     }},
    {"UndoingThreeDeselectionsAndThreeSelectionsRestoresBothNewestFirst",
     [](EditorTest& t) {
         WatchedNode* n[6];
         for (int i = 0; i < 6; ++i) n[i] = t.Add(("n" + std::to_string(i)).c_str(), {float(i) * 2, 0, 0});
         t.editor->Selection().SetSelection({n[0], n[1], n[2]}, true);
         t.editor->Selection().SetSelection({n[3], n[4], n[5]}, false);
         ASSERT_EQ(t.History().GetRecordCount(), 6u);
         t.History().Undo();
         // The selections are taken back first, then the deselections, each
         // newest first: the first set comes back in reverse.
         EXPECT_EQ(Selection(*t.editor), (std::vector<RenderObject*>{n[2], n[1], n[0]}));
         t.History().Redo();
         EXPECT_EQ(Selection(*t.editor), (std::vector<RenderObject*>{n[3], n[4], n[5]}));
     }},
    {"AnEmptyStepOnlyMovesThePositionAndWithoutRecordsUndoDoesNothing",
     [](EditorTest& t) {
         WatchedNode* node = t.Add("node");
         t.editor->UnhideAll(false);  // nothing hidden: a step without records
         EXPECT_EQ(t.History().GetPosition(), 1u);
         EXPECT_EQ(t.History().GetRecordCount(), 0u);
         t.History().Undo();
         EXPECT_EQ(t.History().GetPosition(), 1u);

         t.editor->Selection().AddToSelection(node, false);
         t.editor->CloseStep("Selection Change");
         t.editor->UnhideAll(false);
         ASSERT_EQ(t.History().GetPosition(), 3u);
         t.History().Undo();
         EXPECT_EQ(t.History().GetPosition(), 2u);
         EXPECT_TRUE(t.editor->Selection().IsSelected(node));
         t.History().Undo();
         EXPECT_FALSE(t.editor->Selection().IsSelected(node));
     }},
    {"RedoAfterUndoingDeleteSelectedTakesTheObjectsOutAgain",
     [](EditorTest& t) {
         WatchedNode* a = t.Add("a");
         WatchedNode* b = t.Add("b", {2, 0, 0});
         t.editor->Selection().SetSelection({a, b}, true);
         t.editor->DeleteSelected();
         EXPECT_EQ(t.GetScene()->GetOpaqueCount(), 0);
         t.History().Undo();
         EXPECT_EQ(t.GetScene()->GetOpaqueCount(), 2);
         EXPECT_EQ(Selection(*t.editor), (std::vector<RenderObject*>{b, a}));
         t.History().Redo();
         EXPECT_EQ(t.GetScene()->GetOpaqueCount(), 0);
         EXPECT_EQ(t.editor->Selection().GetSelectionCount(), 0);
         EXPECT_TRUE(WatchedNode::IsAlive(a));  // the history keeps them
     }},
    {"ParentLinksAreNeverFreedWithTheirRecords",
     [](EditorTest& t) {
         WatchedNode* parent = t.Add("parent", {1, 0, 0});
         WatchedNode* child = t.Add("child", {0, 2, 0});
         AttachToParent(parent, child);
         t.editor->Selection().SetSelection({child}, true);
         t.editor->UnlinkSelected();  // code 11 naming the parent
         // The unlink undone and its redo tail discarded, then linked again
         // and pushed out of the history by 32 more steps.
         t.History().Undo();
         EXPECT_EQ(child->GetParent(), parent);
         t.editor->UnlinkSelected();
         for (int step = 0; step < 33; ++step) t.editor->UnhideAll(false);
         EXPECT_TRUE(WatchedNode::IsAlive(parent));
         EXPECT_TRUE(InScene(t.GetScene(), parent));
         EXPECT_EQ(child->GetParent(), nullptr);
     }},
    {"AnObjectItsSceneDeletesTakesTheHistoryThatNamesItAlong",
     [](EditorTest& t) {
         const ScopedSceneHost registered(t.host);
         WatchedNode* other = t.Add("other", {3, 0, 0});
         t.editor->Selection().SetSelection({other}, false);
         WatchedNode* passing = t.Add("passing");
         t.editor->Selection().SetSelection({passing}, false);  // the history names it
         t.GetScene()->RemoveObject(passing);
         t.GetScene()->QueueDelete(passing);
         t.GetScene()->Update(kTick);
         EXPECT_FALSE(WatchedNode::IsAlive(passing));
         EXPECT_EQ(t.editor->Selection().GetSelectionCount(), 0);
         EXPECT_EQ(t.History().GetStepCount(), 0u);
         t.History().Undo();  // nothing left to apply to what is gone
         EXPECT_EQ(t.editor->Selection().GetSelectionCount(), 0);
     }},
};

TEST_P(UndoHistory, Runs) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(Editor, UndoHistory, ::testing::ValuesIn(kHistories),
                         [](const ::testing::TestParamInfo<History>& info) { return std::string(info.param.name); });

}  // namespace
