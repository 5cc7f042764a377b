// The editor's dialogs: they consume the keys that opened them and give the
// start folder back; a test's handler answers them; zenity, when it is there,
// gets every text as one argument (no shell sees a file name) and only a
// single-line answer after a normal exit is taken; without zenity they cancel.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "app/Dialogs.h"
#include "core/FileNames.h"
#include "core/PathResolver.h"
#include "core/Keyboard.h"
#include "tests/app/ZenityStandIn.h"
#include "platform/MessageBox.h"
#include "tests/platform/InputEvents.h"

using namespace input_test;

namespace {

namespace fs = std::filesystem;

class KeyboardTest : public SdlFixture {};

// The start folder set to the test's folder for the test's length.
class StartFolder {
public:
    StartFolder() : saved(StartDirectory)
    {
        const std::string here = fs::current_path().string();
        std::snprintf(StartDirectory, sizeof StartDirectory, "%s", here.c_str());
    }
    ~StartFolder() { std::snprintf(StartDirectory, sizeof StartDirectory, "%s", saved.c_str()); }

private:
    std::string saved;
};

TEST_F(KeyboardTest, DialogsConsumeTheKeysThatOpenedThemAndGiveTheStartFolderBack)
{
    Keyboard keyboard(false, true);
    g_Keyboard = &keyboard;
    StartFolder start;
    const fs::path here = fs::current_path();
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_SPACE, true);
    keyboard.Poll();
    FileDialogRequest asked;
    SetFileDialogHandler([&](const FileDialogRequest& request, char* path) {
        asked = request;
        fs::current_path("/");  // as a dialog that browsed elsewhere
        std::snprintf(path, 260, "%s", "Levels/First.lvl");
        return 1;
    });
    char path[260] = "old.lvl";
    EXPECT_EQ(ShowOpenFileDialog(nullptr, "Level\0*.lvl\0", 1, path, "Levels"), 1);
    EXPECT_STREQ(path, "Levels/First.lvl");
    EXPECT_STREQ(asked.initialFolder, "Levels");
    EXPECT_FALSE(asked.save);
    EXPECT_EQ(fs::current_path(), here);
    EXPECT_FALSE(keyboard.IsKeyDown(KEY_ENTER));
    EXPECT_FALSE(keyboard.IsKeyDown(KEY_SPACE));

    // A save gets the default extension on a name without one; a cancelled
    // open empties the path.
    SetFileDialogHandler([](const FileDialogRequest&, char* path) {
        std::snprintf(path, 260, "%s", "out.v2/Second");
        return 2;
    });
    EXPECT_EQ(ShowSaveFileDialog(nullptr, "Level\0*.lvl\0", 1, path, "Levels", "lvl"), 2);
    EXPECT_STREQ(path, "out.v2/Second.lvl");
    SetFileDialogHandler([](const FileDialogRequest&, char*) { return 0; });
    EXPECT_EQ(ShowOpenFileDialog(nullptr, "Level\0*.lvl\0", 1, path, "Levels"), 0);
    EXPECT_STREQ(path, "");
    SetFileDialogHandler(nullptr);
    g_Keyboard = nullptr;
}

// zenity's stand-in on PATH for each test's span.
class FakeZenity : public ::testing::Test, public ZenityStandIn {};

TEST_F(FakeZenity, FileDialogsPassEveryTextAsOneArgumentAndTakeOnlyASingleLineAnswer)
{
    // A suggested name that a shell would take apart is one argument.
    Answer("/tmp/chosen file.wav\n", 0);
    char path[260] = "a b;touch x$(id)'.wav";
    EXPECT_EQ(ShowSaveFileDialog(nullptr, "Text\0*.txt\0Audio File (*.wav)\0*.wav;*.ogg\0", 2, path, "KVSounds", "wav"),
              2);
    EXPECT_STREQ(path, "/tmp/chosen file.wav");
    const std::string saved = Arguments();
    EXPECT_NE(saved.find("--save\n--confirm-overwrite\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("/a b;touch x$(id)'.wav\n--file-filter=Audio File (*.wav) | *.wav *.ogg\n"
                         "--file-filter=Text | *.txt\n"),
              std::string::npos)
        << saved;
    EXPECT_FALSE(fs::exists("x"));

    const struct {
        const char* answer;
        int exitCode;
        int result;
        const char* path;
    } cases[] = {
        {"/tmp/Boom.wav\n", 0, 1, "/tmp/Boom.wav"},
        {"", 1, 0, ""},  // cancelled
        {"/media/Boom.wav\n", 5, 0, ""},  // an error exit
        {"/media/One.wav\n/media/Two.wav\n", 0, 0, ""},  // more than one line
        {"", 0, 0, ""},  // nothing
    };
    for (const auto& c : cases) {
        Answer(c.answer, c.exitCode);
        char open[260] = "old.wav";
        EXPECT_EQ(ShowOpenFileDialog(nullptr, "Audio File (*.wav)\0*.wav\0", 1, open, "KVSounds"), c.result)
            << c.answer;
        EXPECT_STREQ(open, c.path) << c.answer;
    }
    // The next dialog starts in the folder of the file chosen last.
    EXPECT_EQ(Arguments(),
              "--file-selection\n--title=Open\n--filename=/tmp/\n--file-filter=Audio File (*.wav) | "
              "*.wav\n");

    // A path that does not fit the 260 characters is not cut, and the
    // dialog says why it took none.
    std::string notice;
    SetFileDialogNotice([&](const char* text) { notice = text; });
    Answer("/" + std::string(300, 'a') + ".wav\n", 0);
    char open[260] = "";
    EXPECT_EQ(ShowOpenFileDialog(nullptr, "Audio File (*.wav)\0*.wav\0", 1, open, "KVSounds"), 0);
    EXPECT_STREQ(open, "");
    EXPECT_EQ(notice, "could not open: the chosen file's path is longer than 259 characters");
    SetFileDialogNotice(nullptr);
}

// zenity confirms the name typed; the editor puts the extension on a name
// typed without one. When that makes the name of a file already there, a
// question asks before it is replaced (zenity asked about another name), and
// only a "Yes" replaces it. A name typed with its extension, or one that
// finds no file, asks nothing more.
TEST_F(FakeZenity, ASaveUnderANameWithoutExtensionAsksBeforeReplacingTheFileItNames)
{
    static std::vector<std::string> questions;
    static int reply = 0;
    SetMessageBoxHandler([](const char* text, const char*, unsigned type) {
        questions.push_back(text);
        return (type & 0xF) == MB_YESNO ? reply : 0;
    });
    std::ofstream(folder / "noext.ksf") << "kept";
    std::ofstream(folder / "named.ksf") << "kept";
    const std::string asked = "A file named \"noext.ksf\" already exists. Do you want to replace it?";
    const struct {
        const char* typed;
        int reply;
        int result;
        const char* path;  // in the folder when a name was taken
        const char* question;
    } cases[] = {
        // Refused: the name given stays.
        {"noext", IDNO, 0, "Untitled.ksf", asked.c_str()},
        {"noext", 0, 0, "Untitled.ksf", asked.c_str()},  // a question nobody saw
        {"noext", IDYES, 1, "noext.ksf", asked.c_str()},
        {"named.ksf", IDNO, 1, "named.ksf", nullptr},
        {"fresh", IDNO, 1, "fresh.ksf", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " answered " + std::to_string(c.reply));
        questions.clear();
        reply = c.reply;
        Answer((folder / c.typed).string() + "\n", 0);
        char path[260] = "Untitled.ksf";
        EXPECT_EQ(ShowSaveFileDialog(nullptr, "Scene File (*.ksf)\0*.ksf\0", 1, path, "KVScenes", "ksf"), c.result);
        EXPECT_EQ(path, c.result ? (folder / c.path).string() : std::string(c.path));
        EXPECT_EQ(questions, c.question ? std::vector<std::string>{c.question} : std::vector<std::string>{});
    }
    SetMessageBoxHandler(nullptr);
}

// What zenity is asked: a save dialog with its name field filled and the
// overwrite question, or an open dialog, each in the start folder.
TEST(FileDialogArguments, SaveRequestsAskForASaveDialogAndOpenRequestsDoNot)
{
    const char* filter = "Scene File (*.ksf)\0*.ksf\0";
    FileDialogRequest save;
    save.save = true;
    save.filter = filter;
    FileDialogRequest open;
    open.filter = filter;
    const std::string kFilter = "--file-filter=Scene File (*.ksf) | *.ksf";
    const struct {
        const FileDialogRequest* request;
        const char* path;
        const char* start;
        std::vector<std::string> expected;
    } cases[] = {
        {&save,
         "Untitled.ksf",
         "/levels/KVScenes",
         {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=Save",
          "--filename=/levels/KVScenes/Untitled.ksf", kFilter}},
        // A suggested full path names its own folder.
        {&save,
         "/work/old/box.ksf",
         "/levels",
         {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=Save", "--filename=/work/old/box.ksf",
          kFilter}},
        {&open, "old.ksf", "/levels/", {"zenity", "--file-selection", "--title=Open", "--filename=/levels/", kFilter}},
    };
    for (const auto& c : cases) EXPECT_EQ(FileDialogArguments(*c.request, c.path, c.start), c.expected) << c.path;
}

// The dialogs start in the folder of the last file chosen while it exists,
// else in the asked folder of the media folder, else in the game's media
// folder, else in the media folder.
TEST(FileDialogStartFolder, TheLastFilesFolderThenTheAskedMediaFolderThenTheMediaFolder)
{
    const fs::path root = fs::path(::testing::TempDir()) / ("dialog-start-" + std::to_string(getpid()));
    const fs::path media = root / "media", levels = root / "levels";
    fs::create_directories(media / "KVScenes");
    fs::create_directories(levels);
    const std::string savedRoot = GetMediaRoot();
    SetMediaRoot(media.string());
    const struct {
        const char* asked;
        std::string last;
        fs::path expected;
    } cases[] = {
        {"KVScenes", (levels / "first.ksf").string(), levels},
        {"KVScenes", "", media / "KVScenes"},
        {"kvscenes", "", media / "KVScenes"},  // found in any letter case, as media are
        {"KVScenes", (root / "gone" / "first.ksf").string(), media / "KVScenes"},
        {"KVMeshes", "", media},  // no such folder
        {nullptr, "", media},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs::path(FileDialogStartFolder(c.asked, c.last)), c.expected)
            << (c.asked ? c.asked : "(none)") << " after " << c.last;
    // Where the game's media folder is, a dialog with nothing better starts
    // there, where the scenes and levels the designer works on are.
    const fs::path game = media / "Testing/Vantrel/Media";
    fs::create_directories(game);
    EXPECT_EQ(fs::path(FileDialogStartFolder("KVMeshes", "")), game);
    EXPECT_EQ(fs::path(FileDialogStartFolder(nullptr, "")), game);
    EXPECT_EQ(fs::path(FileDialogStartFolder("KVScenes", "")), media / "KVScenes");
    SetMediaRoot(savedRoot);
    fs::remove_all(root);
}

TEST_F(FakeZenity, TheColourDialogReadsZenitysColour)
{
    Answer("rgb(255,128,0)\n", 0);
    uint32_t argb = 0;
    D3DXVECTOR3 colour{0, 0, 0};
    ASSERT_TRUE(ShowColorDialog(nullptr, {0.0f, 0.5f, 1.0f}, nullptr, &argb, &colour));
    EXPECT_EQ(argb, 0xFFFF8000u);
    EXPECT_FLOAT_EQ(colour.x, 1.0f);
    EXPECT_EQ(Arguments(), "--color-selection\n--color=rgb(0,128,255)\n");
    Answer("rgb(300,0,0)\n", 0);
    EXPECT_FALSE(ShowColorDialog(nullptr, {0, 0, 0}, nullptr, &argb, &colour));
}

TEST_F(FakeZenity, HeadlessOrWithoutZenityEveryDialogIsCancelledAndSaysSoOnce)
{
    testing::internal::CaptureStderr();
    // Headless, a zenity on PATH is not started.
    Answer("/tmp/chosen.wav\n", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    char path[260] = "old.wav";
    EXPECT_EQ(ShowOpenFileDialog(nullptr, "Audio File (*.wav)\0*.wav\0", 1, path, "KVSounds"), 0);
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(fs::exists(folder / "arguments.txt"));
    unsetenv("SDL_VIDEODRIVER");
    // PATH holds no zenity.
    fs::remove(folder / "zenity");
    EXPECT_EQ(ShowSaveFileDialog(nullptr, "Audio File (*.wav)\0*.wav\0", 1, path, "KVSounds", "wav"), 0);
    EXPECT_FALSE(ShowColorDialog(nullptr, {0, 0, 0}, nullptr, nullptr, nullptr));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("zenity"), std::string::npos);
    EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
}

}  // namespace
