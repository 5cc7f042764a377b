/*
 * Tests how an Effect reads its text file, writes it back and edits it, using the "$end",
 * "$flags", "$keys" and "$trig" keys of the body and the closing "end_file" marker. Each test
 * writes a file into the fixture's folder, builds an Effect from it through Load, and checks the
 * loaded, read-whole and missing-file results. A round trip is judged by comparing the Write
 * output of two effects through Body. The editing tests cover end-time scaling and cutting,
 * trigger sorting, and track edits that must keep keys at both ends of the effect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/MemoryFile.h"
#include "tests/core/MediaFixture.h"
#include "tests/effects/EffectsTestSupport.h"

using namespace fxtest;

namespace {

// The base fixture supplies Folder, Path, WriteText, ReadText and MissingCount; this fixture adds
// only a loader and a serializer.
class EffectFileTest : public EffectsFixture {
protected:
    // Names resolve against Folder(), so a test must have written the file there with WriteText
    // first; a missing name still yields an Effect object, only an unloaded one.
    std::unique_ptr<Effect> Load(const std::string& name)
    {
        return std::make_unique<Effect>(name.c_str(), Folder().c_str(), nullptr);
    }
    // Comparing two Body strings checks everything Write emits at once, so two effects match only
    // if tracks, keys and triggers agree in the order written.
    static std::string Body(const Effect& e)
    {
        std::string out;
        e.Write(out);
        return out;
    }
};

}  // namespace

TEST_F(EffectFileTest, AnEndLineAloneLoadsAnEmptyEffect)
{
    // The text has no "end_file" marker and only the closing brace, yet it still loads: the marker
    // is not needed for IsLoaded.
    WriteText("short.eff", "$end 1.5\n}\n");
    auto e = Load("short.eff");
    EXPECT_TRUE(e->IsLoaded());
    EXPECT_EQ(e->GetEndTime(), 1.5f);
    EXPECT_EQ(e->GetFlags(), 0);
    EXPECT_EQ(e->GetTrackCount(), 0);
    EXPECT_EQ(e->GetTriggerCount(), 0);
    EXPECT_STREQ(e->GetFileName(), "short.eff");
}

TEST_F(EffectFileTest, LoadSaveLoadKeepsTracksAndTriggersInOrder)
{
    const std::string triggers =
        "$trig $type anim $time 0.250000 $str1 \"wave\" $str2 \"two words\" $link 7 $flags 3 }\n"
        "$trig $type bogus $time 0.5 $str1 \"\" $str2 \"x\" $link 0 $flags 0 }\n";
    // "$flags 4" comes before the text EffectText builds, which writes a flags line of its own, so
    // the loaded flags show which line the reader keeps.
    WriteText("a.eff", "$flags 4\n" + EffectText(2.0f, {Ramp(9, 1, 0, 2), new KeyTrack(6, 0.5f, 2.0f)}, triggers));
    auto first = Load("a.eff");
    ASSERT_TRUE(first->IsLoaded());
    EXPECT_EQ(first->GetFlags(), 0);  // the later "$flags" line wins
    ASSERT_EQ(first->GetTrackCount(), 2);
    EXPECT_EQ(first->GetTrack(0)->GetChannel(), 9);
    EXPECT_EQ(first->GetTrack(1)->GetChannel(), 6);
    ASSERT_EQ(first->GetTriggerCount(), 2);
    const Trigger* t = first->GetTrigger(0);
    EXPECT_EQ(t->type, kTriggerAnim);
    EXPECT_EQ(t->second, "two words");
    // The file says "$link 7", and the bool keeps only that it is non-zero; the save at 767 writes
    // it back as "$link 1".
    EXPECT_TRUE(t->link);
    EXPECT_EQ(t->flags, 3);
    // The second trigger's "bogus" type word does not fail the load; it falls back to the
    // particles type.
    EXPECT_EQ(first->GetTrigger(1)->type, kTriggerParticles);  // unknown word

    first->SetModified(true, false);
    // A successful SaveAs clears the modified flag and renames the effect to the new file, which
    // is what 764 and 765 check.
    ASSERT_TRUE(first->SaveAs(Path("b.eff").c_str()));
    EXPECT_FALSE(first->GetName().IsModified());
    EXPECT_STREQ(first->GetFileName(), "b.eff");
    const std::string saved = ReadText(Path("b.eff"));
    EXPECT_NE(saved.find("$link 1 "), std::string::npos);
    // The last 11 characters are exactly the closing brace, a newline, "end_file" and its newline,
    // so nothing is written after the marker.
    EXPECT_EQ(saved.substr(saved.size() - 11), "}\nend_file\n");

    auto second = Load("b.eff");
    ASSERT_TRUE(second->IsLoaded());
    EXPECT_EQ(Body(*second), Body(*first));
}

TEST_F(EffectFileTest, SaveAsThatCannotCreateTheFileKeepsNameAndModifiedFlag)
{
    Effect e(1.0f, "keep.eff");
    e.SetModified(true, false);
    // The folder does not exist, so creating the file fails; the effect must neither take the new
    // name nor drop its modified flag, so a later save still knows there is unsaved work.
    EXPECT_FALSE(e.SaveAs(Path("no/such/folder/x.eff").c_str()));
    EXPECT_STREQ(e.GetFileName(), "keep.eff");
    EXPECT_TRUE(e.GetName().IsModified());
}

TEST_F(EffectFileTest, MalformedOrMissingFilesGiveAnEmptyEffectLoggedAsMissing)
{
    // A key count far beyond the bytes present.
    WriteText("bad.eff", "$end 1\n$keys $type 0 $rate 0 $spline 9999 abc}\n}\nend_file\n");
    // A "$spline" count of 9999 with only "abc" behind it must not load, and it leaves no partial
    // track behind.
    auto bad = Load("bad.eff");
    EXPECT_FALSE(bad->IsLoaded());
    EXPECT_EQ(bad->GetTrackCount(), 0);
    auto gone = Load("gone.eff");
    EXPECT_FALSE(gone->IsLoaded());
    // Both the malformed file and the absent one are logged under kMissingEffect, in load order,
    // which is why record 0 is bad.eff.
    ASSERT_EQ(MissingCount(kMissingEffect), 2);
    EXPECT_STREQ(g_MissingFileLog->GetRecord(0).name, "bad.eff");
}

TEST_F(EffectFileTest, ScalingTheEndTimeStretchesKeysAndTriggers)
{
    WriteText("s.eff",
              EffectText(1.0f, {new KeyTrack(0, {Key(0, 0), Key(0.5f, 1), Key(1, 2)}, 10, 1.0f)},
                         "$trig $type anim $time 0.75 $str1 \"\" $str2 \"\" $link 0 $flags 0 }\n"));
    auto e = Load("s.eff");
    // Scaling from 1 s to 2 s doubles every time: the key at 0.5 moves to 1.0, the trigger at 0.75
    // moves to 1.5, and the baked samples now end at 2.0.
    e->SetEndTime(2.0f, true);
    EXPECT_EQ(e->GetEndTime(), 2.0f);
    EXPECT_FLOAT_EQ(e->GetTrigger(0)->time, 1.5f);
    const auto& keys = e->GetTrack(0)->GetKeys();
    EXPECT_EQ(keys.back().time, 2.0f);
    EXPECT_FLOAT_EQ(keys[1].time, 1.0f);
    EXPECT_EQ(e->GetTrack(0)->GetSamples().back().time, 2.0f);

    // Cutting without scaling caps the curve at the new end.
    e->SetEndTime(1.5f, false);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.back().time, 1.5f);
    EXPECT_GT(keys.back().value, 1.0f);
    EXPECT_LT(keys.back().value, 2.0f);
    EXPECT_FLOAT_EQ(e->GetTrigger(0)->time, 1.5f);
}

TEST_F(EffectFileTest, AnEffectWithoutLengthTakesANewEndWithoutDividingByIt)
{
    Effect e(0.0f, "zero.eff");
    KeyTrack* t = e.SetTrackKeys(6, {Key(0, 1)});
    e.AddTrigger(new Trigger());
    e.GetTrigger(0)->time = 0.5f;
    // With an old length of 0 the scale factor would be a division by zero; the checks require
    // finite key times and tangents, the last key placed at the new end, and the trigger's time
    // left at 0.5.
    e.SetEndTime(2.0f, true);
    for (const KeyTrackKey& k : t->GetKeys()) {
        EXPECT_TRUE(std::isfinite(k.time));
        EXPECT_TRUE(std::isfinite(k.rightDt));
    }
    EXPECT_EQ(t->GetKeys().back().time, 2.0f);
    EXPECT_EQ(e.GetTrigger(0)->time, 0.5f);
}

TEST_F(EffectFileTest, TriggersSortByTimeTypeAndStrings)
{
    Effect e(1.0f, nullptr);
    struct Row {
        float time;
        int type;
        const char* first;
    };
    const Row rows[] = {{0.5f, 2, "b"}, {0.5f, 2, "a"}, {0.5f, 0, "z"}, {0.1f, 3, ""}};
    for (const Row& r : rows) {
        auto* t = new Trigger();
        t->time = r.time, t->type = r.type, t->first = r.first;
        e.AddTrigger(t);
    }
    // Triggers order by time first, then by type, then by the first string: the 0.1 trigger leads,
    // the type-0 "z" comes before both type-2 ones, and "a" comes before "b".
    e.SortTriggers();
    const char* order[] = {"", "z", "a", "b"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.GetTrigger(i)->first, order[i]) << i;
}

TEST_F(EffectFileTest, TrackEditingKeepsKeysAtTheEnds)
{
    Effect e(2.0f, nullptr);
    e.GetOrAddTrack(3, 2.0f);
    // The keys at 0.5 and 1.0 are padded to four, with a key at 0 taking the first value (1) and a
    // key at 2 taking the last value (4), so the curve spans the whole 2 s effect.
    KeyTrack* t = e.SetTrackKeys(6, {Key(0.5f, 1), Key(1.0f, 4)});
    ASSERT_EQ(t->GetKeyCount(), 4);
    EXPECT_EQ(t->GetKeys().front().time, 0.0f);
    EXPECT_EQ(t->GetKeys().front().value, 1.0f);
    EXPECT_EQ(t->GetKeys().back().time, 2.0f);
    EXPECT_EQ(t->GetKeys().back().value, 4.0f);
    // Channel 3 was added first, so channel 6 sits at index 1; moving it up makes it index 0, and
    // removing index 0 then drops channel 6 and leaves channel 3 alone.
    e.MoveTrackUp(1);
    EXPECT_EQ(e.FindTrack(6), 0);
    e.RemoveTrack(0, true);
    EXPECT_EQ(e.FindTrack(6), -1);
    EXPECT_EQ(e.GetTrackCount(), 1);
}

// The effect says whether its file read whole. What a save writes, a body
// without its end marker, keys in another order with CR LF line ends, and a
// trigger with keys left out read whole. A file cut short (inside its body,
// or inside its end marker), a token that is no key of the body, of a
// "$keys" or of a "$trig" block, a word that names no trigger type, a string
// without its closing quote or too long to keep, a block's "}" missing, or
// more after the body than its end marker read only in part. What is read of
// each file is kept as before; one cut inside its body is not loaded.
TEST_F(EffectFileTest, TheEffectSaysWhetherItsFileReadWhole)
{
    {
        // A file saved by the effect itself is the base that every damaged case below is derived
        // from.
        Effect made(2.0f, "made.eff");
        made.SetTrackKeys(6, {Key(0, 1), Key(1, 3)});
        made.SetFlags(5);
        auto* trigger = new Trigger();
        trigger->type = kTriggerAnim;
        trigger->time = 0.5f;
        trigger->first = "wave";
        trigger->second = "x";
        made.AddTrigger(trigger);
        ASSERT_TRUE(made.SaveAs(Path("saved.eff").c_str()));
        EXPECT_TRUE(made.IsReadWhole());
    }
    const std::string saved = ReadText(Path("saved.eff"));
    // Each case edits only the first occurrence of the text, so exactly one part of the saved file
    // is damaged.
    const auto with = [&saved](const std::string& from, const std::string& to) {
        return WithFirstReplaced(saved, from, to);
    };
    struct Case {
        const char* what;
        std::string text;
        bool whole;
        bool loaded;  // as before
        int tracks, triggers;
    };
    // In the missing-brace case the trigger that follows the unclosed "$keys" block is lost (0
    // triggers), but the track is kept.
    const Case cases[] = {
        {"what a save writes", saved, true, true, 1, 1},
        {"a body without its end marker", saved.substr(0, saved.find("end_file")), true, true, 1, 1},
        {"keys in another order, CR LF line ends", "$flags 2\r\n$end 1\r\n}\r\nend_file\r\n", true, true, 0, 0},
        {"a trigger with keys left out", "$end 1\n$trig $time 0.5 }\n}\nend_file\n", true, true, 0, 1},
        {"cut short inside the body", saved.substr(0, saved.find("$trig") + 20), false, false, 0, 0},
        {"cut short inside the end marker", saved.substr(0, saved.size() - 4), false, true, 1, 1},
        {"a word of the body that is no key", with("$flags 5", "$flagz 5"), false, true, 1, 1},
        {"a word of a $keys block that is no key", with("$keys ", "$keys $bogus "), false, true, 1, 1},
        {"a word of a $trig block that is no key", with("$link", "$lnk"), false, true, 1, 1},
        {"a word that names no trigger type", with("$type anim", "$type anima"), false, true, 1, 1},
        {"a string without its closing quote", with("\"x\" ", "\"x\t"), false, true, 1, 1},
        {"a string too long to keep", with("\"x\"", "\"" + std::string(300, 'x') + "\""), false, true, 1, 1},
        {"a $keys block's brace missing", with("}\n$trig", "\n$trig"), false, true, 1, 0},
        {"more after the body than its end marker", with("end_file", "$end 3\nend_file"), false, true, 1, 1},
    };
    // The counter gives each case its own file name, so a re-save in one case cannot affect a
    // later one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "e" + std::to_string(n++) + ".eff";
        WriteText(name, c.text);
        auto e = Load(name);
        EXPECT_EQ(e->IsReadWhole(), c.whole);
        EXPECT_EQ(e->IsLoaded(), c.loaded);
        EXPECT_EQ(e->GetTrackCount(), c.tracks);
        EXPECT_EQ(e->GetTriggerCount(), c.triggers);
        // Whole files have nothing to repair, and a file that did not load has nothing to save, so
        // only loaded partial reads go on to the re-save check.
        if (c.whole || !c.loaded) continue;
        // Saved over its file, it holds all its file holds.
        ASSERT_TRUE(e->Save());
        EXPECT_TRUE(e->IsReadWhole());
        EXPECT_TRUE(Load(name)->IsReadWhole());
    }
    // A file that does not exist is reported as not read whole as well as not loaded.
    EXPECT_FALSE(Load("gone.eff")->IsReadWhole());
}
