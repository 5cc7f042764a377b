#include "game/screens/FieldHandOver.h"

#include <iterator>

#include "core/MemoryFile.h"
#include "game/screens/PostGameScreens.h"
#include "game/screens/ScreenSupport.h"
#include "game/shell/DFProfile.h"
#include "game/world/DFWorld.h"

namespace {
using enum FieldChange;
constexpr GameInPlay kNone = GameInPlay::kNone;
constexpr GameInPlay kPilots = GameInPlay::kPilots;

// clang-format off
constexpr FieldChangeRule kRules[] = {
    // change        after                    a pilot's game kept  written  takes down the test's backdrop
    {kLaunch,        kPilots,                 kKeptWhileGoingOn,   true,    true},
    {kContinue,      kPilots,                 kKeptWhileGoingOn,   true,    false},
    {kLevelTest,     GameInPlay::kLevelTest,  kKeptWhileGoingOn,   true,    false},
    {kSaveAndExit,   kNone,                   kKeptAsItStands,     false,   true},
    {kReport,        kNone,                   kSettledByReport,    false,   true},
    {kGameEnds,      kNone,                   kKeptWhileGoingOn,   false,   false},
};
// clang-format on
static_assert(std::size(kRules) == size_t(kGameEnds) + 1);
constexpr bool RulesInOrder()
{
    for (size_t i = 0; i < std::size(kRules); ++i)
        if (size_t(kRules[i].change) != i) return false;
    return true;
}
static_assert(RulesInOrder());

// The world's game, as it stands but running, becomes the current pilot's
// saved game with its mode; its clock is the game's own, whatever a tool
// standing over the field holds it at.
void SavePilotsGame(DFGame& game, DFWorld& world)
{
    world.SetPaused(false);
    DFProfile* profile = game.GetCurrentProfile();
    if (!profile) return;
    auto* snapshot = new MemoryFile(128);
    world.SaveGameAsPlayed(snapshot);
    profile->AttachSnapshot(snapshot, true);
    profile->SetSavedMode(game.GetGameMode());
}
}  // namespace

const FieldChangeRule& FieldChangeRuleOf(FieldChange change) { return kRules[size_t(change)]; }

GameInPlay HandOverField(const ScreenContext& screens, FieldChange change)
{
    DFGame* game = screens.shell;
    if (!game) return kNone;
    DFWorld* world = screens.world;
    const FieldChangeRule& rule = FieldChangeRuleOf(change);
    const GameInPlay before = game->GetGameInPlay();
    bool kept = false;
    if (before == kPilots && rule.keeps != kSettledByReport && world) {
        kept = SettleReportOnItsWay(screens);
        if (!kept && (rule.keeps == kKeptAsItStands || world->IsGameGoingOn())) {
            SavePilotsGame(*game, *world);
            kept = true;
        }
    }
    if (rule.takesDownTestBackdrop && world) world->TakeDownBackground();
    game->SetGameInPlay(rule.after);
    if (kept && rule.writesNow) game->SaveProgress();
    return before;
}
