/*
 * These tests drive the player logic against the scripted device and compare three things: the
 * commands sent, the set of usable buttons and the recorded error. Many open a device, clear the
 * log, set device fields by hand and then act through a direct method, a button, a key or a
 * notification, because these routes differ in how they update the usable set. Later tests need no
 * device: they check bar widths and hit testing, glyph data, the painted pixels and the conversion
 * of file dialog filters. The painting tests rely on the same layout function that the layout
 * tests check with fixed numbers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ExpectThrow.h"
#include "FakeMci.h"
#include "core/OpenDialogFilter.h"
#include "core/Exceptions.h"
#include "core/PlayerGlyphs.h"
#include "core/PlayerLayout.h"
#include "core/PlayerLogic.h"
#include "core/PlayerPaint.h"

namespace {

using V = std::vector<std::string>;

struct Player : ::testing::Test {
    // Declared before the player so that it is destroyed after it: the player sends its closing
    // command from its destructor and needs the device alive.
    FakeMci mci;
    TPlayerLogic player{mci};
    int repaints = 0;
    void SetUp() override {
        player.OnChange = [this] { ++repaints; };
    }
    void OpenFile(const char* name = "C:\\a.wav") {
        player.SetFileName(name);
        player.Open();
        // Dropping the entries of the open itself lets a test list just what follows; a later
        // reopen therefore starts with "close 7".
        mci.log.clear();
    }
};

TEST_F(Player, DefaultsAndEmptySetBeforeAnyOpen) {
    EXPECT_TRUE(player.AutoEnable());
    EXPECT_TRUE(player.AutoRewind());
    EXPECT_FALSE(player.Shareable());
    EXPECT_EQ(player.VisibleButtons(), TButtonSet::All());
    EXPECT_EQ(player.EnabledButtons(), TButtonSet::All());
    EXPECT_EQ(player.ColoredButtons(), TButtonSet::All());
    // The usable set is separate from the enabled one: here every button is enabled, yet none is
    // usable until a device is open.
    EXPECT_TRUE(player.UsableSet().Empty());
    EXPECT_FALSE(player.DeviceOpen());
    EXPECT_EQ(player.FocusedButton(), btPlay);
    for (int b = 0; b < kPlayerButtonCount; ++b)
        EXPECT_FALSE(player.IsUsable(static_cast<TMPBtnType>(b)));
}

TEST_F(Player, OpenSendsElementOnlyThenQueriesInOrder) {
    mci.length = 2005;
    player.SetFileName("Z:\\tones\\a b.wav");
    player.Open();
    // The whole log is compared, queries included, so this fixes their order as well. The open
    // entry has no " shareable" suffix because sharing is off by default.
    EXPECT_EQ(mci.log, (V{"open Z:\\tones\\a b.wav", "status length", "caps can play",
                          "caps can record", "caps can eject", "caps has video",
                          "caps device type", "status mode"}));
    EXPECT_TRUE(player.DeviceOpen());
    EXPECT_EQ(player.DeviceID(), 7u);
    // 2005 / 10 gives 200 with the remainder dropped.
    EXPECT_EQ(player.StepCount(), 200u);  // a tenth, whole units
    EXPECT_EQ(player.UsableSet(), (TButtonSet{btPlay, btNext, btPrev}));
    EXPECT_GT(repaints, 0);
}

TEST_F(Player, UsableSetAfterOpenFollowsCapabilities) {
    // Next and Previous appear in every row. Play and Record follow their capabilities while
    // stopped, Eject follows its own, and Step and Back come with the device type even though
    // hasVideo stays 0 here.
    struct Case {
        uint32_t play, record, eject, type, mode;
        TButtonSet expected;
    } cases[] = {
        {1, 0, 0, mci::kDevTypeWaveAudio, mci::kModeStop, {btPlay, btNext, btPrev}},
        {1, 1, 0, mci::kDevTypeWaveAudio, mci::kModeStop, {btPlay, btRecord, btNext, btPrev}},
        {1, 0, 0, mci::kDevTypeDigitalVideo, mci::kModeStop, {btPlay, btNext, btPrev, btStep, btBack}},
        {1, 0, 0, mci::kDevTypeAnimation, mci::kModeStop, {btPlay, btNext, btPrev, btStep, btBack}},
        {1, 0, 0, mci::kDevTypeOverlay, mci::kModeStop, {btPlay, btNext, btPrev, btStep, btBack}},
        {1, 0, 0, mci::kDevTypeVcr, mci::kModeStop, {btPlay, btNext, btPrev, btStep, btBack}},
        {1, 0, 1, 516 /* cd audio */, mci::kModeStop, {btPlay, btNext, btPrev, btEject}},
        {0, 0, 0, mci::kDevTypeWaveAudio, mci::kModeStop, {btNext, btPrev}},
        // already playing: as after a click on Play
        {1, 1, 0, mci::kDevTypeWaveAudio, mci::kModePlay, {btPause, btStop, btNext, btPrev}},
    };
    for (const Case& c : cases) {
        FakeMci dev;
        dev.canPlay = c.play, dev.canRecord = c.record, dev.canEject = c.eject;
        // The mode is set before the open because the player reads it there; a device already
        // playing starts with Pause and Stop in place of Play and Record.
        dev.deviceType = c.type, dev.mode = c.mode;
        TPlayerLogic p(dev);
        p.Open();
        EXPECT_EQ(p.UsableSet().Bits(), c.expected.Bits()) << "type " << c.type << " mode " << c.mode;
    }
}

TEST_F(Player, ReopenClosesTheOldDeviceFirst) {
    OpenFile("C:\\a.wav");
    player.SetFileName("C:\\b.wav");
    player.Open();
    // Closing comes before opening, so at no time are two devices open when the close succeeds.
    EXPECT_EQ(mci.Commands(), (V{"close 7", "open C:\\b.wav"}));
    EXPECT_EQ(player.DeviceID(), 8u);
    EXPECT_EQ(mci.open, 1);
}

TEST_F(Player, FailedOpenRaisesSystemTextAndLeavesEverythingGreyed) {
    OpenFile("C:\\a.wav");
    player.SetFileName("C:\\x.ogg");
    mci.fail["open"] = 281;
    // The fake builds its text from the code, so "text of 281" proves that the message comes from
    // the device and belongs to this very error.
    EXPECT_TRUE(test_support::ThrowsWithMessage<EMCIDeviceError>([&] { player.Open(); }, "text of 281"));
    EXPECT_EQ(mci.Commands(), (V{"close 7", "open C:\\x.ogg"}));
    EXPECT_FALSE(player.DeviceOpen());
    EXPECT_EQ(mci.open, 0);
    // The old device was closed successfully before the open failed, so there is nothing left to
    // act on and the set must be empty.
    EXPECT_TRUE(player.UsableSet().Empty());
    EXPECT_EQ(player.Error(), 281u);
}

// Unlike a failed open after a good close, here device 7 is still open, so its id and usable
// buttons must survive the exception.
TEST_F(Player, FailedCloseKeepsTheOldDeviceUntilTheNewOneOpens) {
    OpenFile("C:\\a.wav");
    mci.fail["close"] = 263;
    mci.fail["open"] = 275;
    player.SetFileName("C:\\missing.wav");
    EXPECT_THROW(player.Open(), EMCIDeviceError);
    EXPECT_TRUE(player.DeviceOpen());
    EXPECT_EQ(player.DeviceID(), 7u);
    EXPECT_EQ(player.UsableSet(), (TButtonSet{btPlay, btNext, btPrev}));
    // The close still fails at this point; only the open is let through, and that is enough for 8
    // to take over from 7.
    mci.fail.erase("open");
    player.SetFileName("C:\\b.wav");
    player.Open();
    EXPECT_EQ(player.DeviceID(), 8u);
}

TEST_F(Player, ADeviceThatFailedToCloseIsClosedAgainAtTheEnd) {
    FakeMci dev;
    {
        TPlayerLogic p(dev);
        p.Open();
        dev.fail["close"] = 263;
        p.Open();  // the close of 7 fails; 8 takes its place
        EXPECT_EQ(p.DeviceID(), 8u);
        EXPECT_EQ(dev.open, 2);
        // The scripted failure is lifted before the player goes out of scope, so both closes in
        // its destructor can succeed and bring the open count from 2 to 0.
        dev.fail.clear();
        dev.log.clear();
    }
    // The current device goes first, then the one left over from the refused close.
    EXPECT_EQ(dev.Commands(), (V{"close 8", "close 7"}));
    EXPECT_EQ(dev.open, 0);
}

TEST_F(Player, DestructionClosesTheOpenDevice) {
    FakeMci dev;
    {
        TPlayerLogic p(dev);
        p.Open();
        EXPECT_EQ(dev.open, 1);
    }
    EXPECT_EQ(dev.open, 0);
    EXPECT_EQ(dev.log.back(), "close 7");
}

// A direct call to Play sends the command but leaves the usable set alone; the button and key
// routes are the ones that change it. A refused command is stored in Error and does not throw,
// unlike a failed open.
TEST_F(Player, ProgrammaticPlayLeavesTheSetAndRecordsErrors) {
    OpenFile();
    player.Play();
    EXPECT_EQ(mci.Commands(), (V{"play"}));
    EXPECT_EQ(player.UsableSet(), (TButtonSet{btPlay, btNext, btPrev}));
    mci.fail["play"] = 263;
    EXPECT_NO_THROW(player.Play());
    EXPECT_EQ(player.Error(), 263u);
}

TEST_F(Player, PlayAtTheEndRewindsFirst) {
    OpenFile();
    // The rewind test compares position with length, here 2000 with 2000. The seek puts the fake
    // back at 0 and its play does not advance, so each later step of the test sets the position by
    // hand.
    mci.position = mci.length;
    player.Play();
    EXPECT_EQ(mci.Commands(), (V{"seek start", "play"}));
    mci.log.clear();
    mci.position = 100;
    player.Play();
    EXPECT_EQ(mci.Commands(), (V{"play"}));
    mci.log.clear();
    mci.position = mci.length;
    // At the end with rewinding off, play goes out alone and the device is left to deal with it.
    player.SetAutoRewind(false);
    player.Play();
    EXPECT_EQ(mci.Commands(), (V{"play"}));
}

TEST_F(Player, EveryActionNeedsAnOpenDevice) {
    using Op = void (TPlayerLogic::*)();
    Op ops[] = {&TPlayerLogic::Play, &TPlayerLogic::Pause, &TPlayerLogic::Resume,
                &TPlayerLogic::Stop, &TPlayerLogic::Next, &TPlayerLogic::Previous,
                &TPlayerLogic::Step, &TPlayerLogic::Back, &TPlayerLogic::StartRecording,
                &TPlayerLogic::Eject};
    // Each method runs on the same player that was never opened; the check comes before any
    // command or query, which the empty log at the end confirms.
    for (Op op : ops) {
        EXPECT_TRUE(test_support::ThrowsWithMessage<EMCIDeviceError>([&] { (player.*op)(); }, "No MCI device open"));
    }
    // Space acts even on a greyed button, so it reaches the same error.
    EXPECT_THROW(player.KeyDown(TPlayerKey::Space), EMCIDeviceError);
    // the mouse finds every button greyed and does nothing
    EXPECT_FALSE(player.MouseDown(0));
    player.MouseUp(0);
    EXPECT_TRUE(mci.log.empty());
}

// Each button clicked on an open device that can play, record, step and eject (Eject is left
// out of the comparison: it stays usable throughout).
TEST_F(Player, ButtonActionsAndUsableSetAfterwards) {
    // The rows follow three forms of the set: stopped, playing and paused. Pause on a stopped
    // device sends nothing, yet the set still takes the paused form, with Play, Pause, Stop and
    // Record all usable.
    struct Case {
        TMPBtnType button;
        uint32_t mode;  // device mode before the click
        V commands;
        TButtonSet after;
    } cases[] = {
        {btPlay, mci::kModeStop, {"play"}, {btPause, btStop, btNext, btPrev, btStep, btBack}},
        {btPause, mci::kModePlay, {"pause"}, {btPlay, btPause, btStop, btRecord, btNext, btPrev, btStep, btBack}},
        {btPause, mci::kModePause, {"resume"}, {btPlay, btPause, btStop, btRecord, btNext, btPrev, btStep, btBack}},
        {btPause, mci::kModeStop, {}, {btPlay, btPause, btStop, btRecord, btNext, btPrev, btStep, btBack}},
        {btStop, mci::kModePlay, {"stop"}, {btPlay, btRecord, btNext, btPrev, btStep, btBack}},
        {btNext, mci::kModePlay, {"seek end"}, {btPlay, btRecord, btNext, btPrev, btStep, btBack}},
        {btPrev, mci::kModePlay, {"seek start"}, {btPlay, btRecord, btNext, btPrev, btStep, btBack}},
        {btStep, mci::kModeStop, {"step 200"}, {btPlay, btRecord, btNext, btPrev, btStep, btBack}},
        {btBack, mci::kModeStop, {"step -200"}, {btPlay, btRecord, btNext, btPrev, btStep, btBack}},
        {btRecord, mci::kModeStop, {"record"}, {btPause, btStop, btNext, btPrev, btStep, btBack}},
        {btEject, mci::kModeStop, {"door open"}, {btPlay, btRecord, btNext, btPrev, btStep, btBack}},
    };
    for (const Case& c : cases) {
        FakeMci dev;
        dev.canRecord = 1, dev.canEject = 1, dev.hasVideo = 1;
        dev.deviceType = mci::kDevTypeDigitalVideo;
        TPlayerLogic p(dev);
        p.Open();
        // 500 is short of the length of 2000, so no "seek start" is added before play or step. The
        // steps of 200 are a tenth of that length.
        dev.position = 500;
        int index = static_cast<int>(c.button);
        // Pause and Stop are greyed right after the open: a click on Play makes them usable
        if (!p.IsUsable(c.button)) p.DoButton(btPlay, false);
        // Set after the helping click on Play, which leaves the fake in play mode; clearing the
        // log then removes that click's own command.
        dev.mode = c.mode;
        dev.log.clear();
        ASSERT_TRUE(p.IsUsable(c.button)) << index;
        // The mouse calls take a position among the visible buttons; all are visible here, so it
        // equals the button's enum value.
        ASSERT_TRUE(p.MouseDown(index));
        p.MouseUp(index);
        EXPECT_EQ(dev.Commands(), c.commands) << "button " << index;
        TButtonSet got = p.UsableSet();
        got.Exclude(btEject);
        EXPECT_EQ(got.Bits(), c.after.Bits()) << "button " << index;
        EXPECT_EQ(p.FocusedButton(), c.button);
    }
}

TEST_F(Player, PauseFallsBackToPlayWhenResumeIsRefused) {
    OpenFile();
    mci.mode = mci::kModePause;
    mci.fail["resume"] = 274;
    // Pause on a paused device asks for resume. When that is refused with 274, play is tried, and
    // its success is what Error reports in the end.
    player.Pause();
    EXPECT_EQ(mci.Commands(), (V{"resume", "play"}));
    EXPECT_EQ(player.Error(), 0u);
}

// Both routes send play and get 263. The mouse click keeps the old set because the command failed,
// while Space switches to the playing form regardless of the result.
TEST_F(Player, FailedClickLeavesTheSetButSpaceStillChangesIt) {
    OpenFile();
    mci.fail["play"] = 263;
    TButtonSet before = player.UsableSet();
    ASSERT_TRUE(player.MouseDown(0));
    player.MouseUp(0);
    EXPECT_EQ(mci.Commands(), (V{"play"}));
    EXPECT_EQ(player.UsableSet(), before);
    player.KeyDown(TPlayerKey::Space);  // focus is on Play
    EXPECT_EQ(player.UsableSet(), (TButtonSet{btPause, btStop, btNext, btPrev}));
}

TEST_F(Player, GreyedButtonsIgnoreTheMouseButSpaceActsOnThem) {
    OpenFile();
    // Changing the field tells the player nothing, so its own set still has Pause greyed although
    // the device is playing.
    mci.mode = mci::kModePlay;  // the command's own play leaves Pause greyed
    EXPECT_FALSE(player.MouseDown(1));
    EXPECT_EQ(player.FocusedButton(), btPlay);
    EXPECT_TRUE(mci.Commands().empty());
    // Arrow keys can put the focus on a greyed button, whereas the refused mouse press above left
    // it on Play.
    player.KeyDown(TPlayerKey::Right);
    EXPECT_EQ(player.FocusedButton(), btPause);
    player.KeyDown(TPlayerKey::Space);
    EXPECT_EQ(mci.Commands(), (V{"pause"}));
    // The first Space left the fake in pause mode, so the same button now resumes.
    player.KeyDown(TPlayerKey::Space);
    EXPECT_EQ(mci.Commands(), (V{"pause", "resume"}));
    // not in EnabledButtons: Space does nothing
    player.SetEnabledButtons(TButtonSet{btPlay});
    player.KeyDown(TPlayerKey::Space);
    // Still the two commands from before: the enabled set blocks the key even though the usable
    // set does not.
    EXPECT_EQ(mci.Commands().size(), 2u);
}

TEST_F(Player, ReleaseAwayFromThePressedButtonDoesNothing) {
    OpenFile();
    ASSERT_TRUE(player.MouseDown(0));
    EXPECT_EQ(player.SunkButton(), btPlay);
    // Moving off the pressed button raises it again, and a release over button 3 triggers neither
    // of the two.
    player.MouseMove(3);
    EXPECT_EQ(player.SunkButton(), -1);
    player.MouseUp(3);
    EXPECT_TRUE(mci.Commands().empty());
}

TEST_F(Player, FocusMovesAmongVisibleButtonsAndStopsAtTheEnds) {
    player.KeyDown(TPlayerKey::Left);
    EXPECT_EQ(player.FocusedButton(), btPlay);
    // Twelve presses are more than the bar has buttons, so this shows that the focus stops at
    // Eject and does not wrap round to Play.
    for (int i = 0; i < 12; ++i) player.KeyDown(TPlayerKey::Right);
    EXPECT_EQ(player.FocusedButton(), btEject);
    player.SetVisibleButtons(TButtonSet{btPlay, btStop, btEject});
    // With most buttons hidden, one press goes from Eject straight to Stop, passing over those
    // between.
    player.KeyDown(TPlayerKey::Left);
    EXPECT_EQ(player.FocusedButton(), btStop);
}

TEST_F(Player, NotificationOfAStoppedDeviceRestoresPlay) {
    OpenFile();
    mci.mode = mci::kModeStop;
    // The second argument chooses the route: false acts as a mouse click, true as a key press.
    player.DoButton(btPlay, false);
    ASSERT_EQ(player.UsableSet(), (TButtonSet{btPause, btStop, btNext, btPrev}));
    mci.mode = mci::kModePlay;  // superseded, still playing: unchanged
    player.Notify();
    EXPECT_EQ(player.UsableSet(), (TButtonSet{btPause, btStop, btNext, btPrev}));
    mci.mode = mci::kModeStop;
    // The notification carries no state; the player asks the device for its mode and changes the
    // set only when that says stopped.
    player.Notify();
    EXPECT_EQ(player.UsableSet(), (TButtonSet{btPlay, btNext, btPrev}));
    // after the end, Play rewinds and plays again from the start
    mci.position = mci.length;
    mci.log.clear();
    player.DoButton(btPlay, false);
    EXPECT_EQ(mci.Commands(), (V{"seek start", "play"}));
}

// A device that cannot play (or record) never gets Play (or Record) back, whatever brings the
// set back to "stopped": each case presses its keys (Space acts on greyed buttons too) and
// then, when `notify`, the device reports it has stopped.
TEST_F(Player, ADeviceThatCannotPlayNeverOffersPlay) {
    // What the device can do is applied when the set returns to stopped or paused, not when a key
    // is pressed. So Play pressed on a device that cannot play still shows the playing form, and
    // Stop then leaves just Next and Previous.
    struct Case {
        uint32_t play, record;
        std::vector<TMPBtnType> pressed;
        bool notify;
        TButtonSet expected;
    } cases[] = {
        {0, 0, {}, false, {btNext, btPrev}},
        {0, 0, {btPlay}, false, {btPause, btStop, btNext, btPrev}},
        {0, 0, {btPlay}, true, {btNext, btPrev}},
        {0, 0, {btPlay, btStop}, false, {btNext, btPrev}},
        {0, 0, {btPlay, btPause}, false, {btPause, btStop, btNext, btPrev}},
        {0, 0, {btPlay, btNext}, false, {btNext, btPrev}},
        {0, 0, {btPlay, btPrev}, false, {btNext, btPrev}},
        {0, 0, {btPlay, btEject}, false, {btNext, btPrev}},
        {0, 1, {}, false, {btRecord, btNext, btPrev}},
        {0, 1, {btRecord}, false, {btPause, btStop, btNext, btPrev}},
        {0, 1, {btRecord, btStop}, false, {btRecord, btNext, btPrev}},
        {0, 1, {btRecord, btPause}, false, {btPause, btStop, btRecord, btNext, btPrev}},
        {0, 1, {btRecord}, true, {btRecord, btNext, btPrev}},
        {1, 0, {btPlay, btStop}, false, {btPlay, btNext, btPrev}},  // one that can, for contrast
        {1, 0, {btPlay}, true, {btPlay, btNext, btPrev}},
    };
    for (const Case& c : cases) {
        FakeMci dev;
        dev.canPlay = c.play, dev.canRecord = c.record;
        TPlayerLogic p(dev);
        p.Open();
        std::string what = "can play " + std::to_string(c.play) + " record " + std::to_string(c.record);
        for (TMPBtnType b : c.pressed) {
            what += " key " + std::to_string(b);
            // The fake accepts play and record whatever its capabilities. Its record leaves the
            // mode stopped, so Pause after Record sends no command but still changes the set.
            p.DoButton(b, true);
        }
        if (c.notify) {
            // A successful play left the fake in play mode, and a notification in that mode would
            // change nothing.
            dev.mode = mci::kModeStop;
            p.Notify();
            what += " stopped";
        }
        EXPECT_EQ(p.UsableSet().Bits(), c.expected.Bits()) << what;
        EXPECT_EQ(p.IsUsable(btPlay), c.expected.Contains(btPlay)) << what;
    }
}

TEST_F(Player, NotificationWithoutADeviceIsIgnored) {
    player.Notify();
    // Not even a status query is sent, since there is no id to ask about.
    EXPECT_TRUE(mci.log.empty());
}

TEST_F(Player, TrackDevicesMoveByTracksAndPlayOn) {
    // Positions are packed with the track in the lowest byte, then minutes, seconds and frames.
    // 0x00050203 is track 3 at 2:05, so Previous restarts track 3; 0x10000003 is track 3 at 0:00
    // with 16 frames, so it goes back to track 2. Track 1 has nothing before it and is restarted.
    struct Case {
        bool next;
        uint32_t track, tracks, position, mode;
        V commands;
        bool playing;
    } cases[] = {
        {true, 2, 5, 0x00050302, mci::kModePlay, {"seek 3", "play"}, true},
        {true, 5, 5, 0x00050305, mci::kModePlay, {"seek 5", "play"}, true},  // stays on the last
        {true, 2, 5, 0x00050302, mci::kModeStop, {"seek 3"}, false},
        {false, 3, 5, 0x00050203, mci::kModePlay, {"seek 3", "play"}, true},  // start of this one
        {false, 3, 5, 0x00000003, mci::kModePlay, {"seek 2", "play"}, true},  // first second
        {false, 3, 5, 0x10000003, mci::kModeStop, {"seek 2"}, false},         // frames only still counts
        {false, 1, 5, 0x00000001, mci::kModePlay, {"seek 1", "play"}, true},
    };
    for (const Case& c : cases) {
        FakeMci dev;
        // This format is what makes Next and Previous move by tracks; with the fake's default of 0
        // they seek to the end or the start.
        dev.timeFormat = mci::kFormatTmsf;
        dev.deviceType = 516;
        TPlayerLogic p(dev);
        p.Open();
        dev.track = c.track, dev.tracks = c.tracks, dev.position = c.position, dev.mode = c.mode;
        dev.log.clear();
        p.DoButton(c.next ? btNext : btPrev, false);
        // Since a seek stops the fake, the player has to learn the mode before seeking to know
        // whether to send play afterwards.
        EXPECT_EQ(dev.Commands(), c.commands) << c.next << " " << c.track;
        EXPECT_EQ(p.UsableSet().Contains(btStop), c.playing) << c.next << " " << c.track;
    }
}

TEST_F(Player, StepAndBackOnlyForVideoWithRewindAtTheEnd) {
    OpenFile();  // no video
    // Without video these calls do nothing and do not throw, in contrast to calling them with no
    // device open.
    player.Step();
    player.Back();
    EXPECT_TRUE(mci.Commands().empty());

    FakeMci dev;
    dev.hasVideo = 1, dev.length = 1234;
    TPlayerLogic p(dev);
    p.Open();
    dev.position = 1234;
    dev.log.clear();
    p.Step();
    p.Back();
    // 1234 / 10 gives steps of 123. The rewind before Step puts the fake at 0 and its step does
    // not move it, so Back needs no rewind.
    EXPECT_EQ(dev.Commands(), (V{"seek start", "step 123", "step -123"}));
}

TEST(PlayerLayout, WidthIsTrimmedToSharedFrames) {
    // Neighbours share a one-pixel edge, so n buttons of width w take n * (w - 1) + 1 pixels. For
    // 9 buttons 253 is 9 * 28 + 1 and 262 is 9 * 29 + 1; a request for 270 allows (270 - 1) / 9 =
    // 29 whole pixels each and is cut to 262.
    struct Case {
        int width, height, visible;
        TBarSize expected;
    } cases[] = {
        {253, 30, 9, {253, 30}},  // stored size: 29-pixel buttons
        {260, 30, 9, {253, 30}},
        {262, 30, 9, {262, 30}},
        {270, 30, 9, {262, 30}},
        {100, 10, 9, {253, 20}},  // never narrower than 29-pixel buttons, never below 20
        {0, 0, 9, {253, 20}},
        {101, 30, 3, {100, 30}},
        {300, 40, 1, {300, 40}},
        {10, 30, 1, {29, 30}},
        {120, 30, 0, {120, 30}},  // nothing visible: width as asked
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimBarSize(c.width, c.height, c.visible), c.expected)
            << c.width << "x" << c.height << "/" << c.visible;
}

TEST(PlayerLayout, ButtonsShareTheirEdgesAndHitTestMatches) {
    EXPECT_EQ(ButtonRect(0, 253, 30, 9), (TBarRect{0, 0, 29, 30}));
    // Left edges are 28 apart while each button is 29 wide. Right and bottom are exclusive, so
    // column 28 lies in both button 0 and button 1.
    EXPECT_EQ(ButtonRect(1, 253, 30, 9), (TBarRect{28, 0, 57, 30}));
    EXPECT_EQ(ButtonRect(8, 253, 30, 9), (TBarRect{224, 0, 253, 30}));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ButtonRect(i, 253, 30, 9).right - ButtonRect(i, 253, 30, 9).left, 29);
    EXPECT_EQ(ButtonAt(0, 0, 253, 30, 9), 0);
    EXPECT_EQ(ButtonAt(27, 15, 253, 30, 9), 0);
    // The shared column counts as the button on its right; only the last button keeps its own
    // right edge, at 252.
    EXPECT_EQ(ButtonAt(28, 15, 253, 30, 9), 1);
    EXPECT_EQ(ButtonAt(252, 29, 253, 30, 9), 8);
    EXPECT_EQ(ButtonAt(253, 15, 253, 30, 9), -1);
    EXPECT_EQ(ButtonAt(10, 30, 253, 30, 9), -1);
    EXPECT_EQ(ButtonAt(-1, 3, 253, 30, 9), -1);
}

TEST(PlayerGlyphs, EachFitsTheSizeLimitAndIsWellFormed) {
    for (int b = 0; b < kPlayerButtonCount; ++b) {
        const TPlayerGlyph& g = PlayerGlyph(static_cast<TMPBtnType>(b));
        EXPECT_LE(g.width, kMaxGlyphWidth);
        EXPECT_LE(g.height, kMaxGlyphHeight);
        bool any = false;
        for (int y = 0; y < g.height; ++y) {
            // This must stop the test on a mismatch, because the pixel reads below rely on every
            // row having the full width.
            ASSERT_EQ(std::strlen(g.rows[y]), static_cast<size_t>(g.width)) << b << " row " << y;
            for (int x = 0; x < g.width; ++x) any |= g.At(x, y);
        }
        // A glyph with no pixel set would pass the size checks and still be invisible.
        EXPECT_TRUE(any);
        // coloured: not a shade of grey, so it never looks like the greyed form
        EXPECT_FALSE(g.red == g.green && g.green == g.blue) << b;
    }
}

// The painted bar, read back pixel by pixel: distinct colours tell each part apart.
struct BarPaint : ::testing::Test {
    static constexpr TBarPalette palette{0x000001, 0x000002, 0x000003, 0x000004, 0x000005};
    static constexpr int width = 253, height = 30;
    std::vector<uint32_t> px;
    void Paint(const std::vector<TBarButtonLook>& looks) { PaintPlayerBar(px, width, height, looks, palette); }
    // Pixels are stored row by row from the top, so index y * width + x must match the painter's
    // layout.
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    // The pixels of colour c within an area, as rows of '#' and '.' over the smallest box holding them.
    struct Mask {
        // The box starts inside out, so the first match sets all four sides. With no match top
        // stays above bottom, no rows are added, and the empty list serves as the sign that a
        // colour is absent.
        int left = width, top = height, right = -1, bottom = -1;
        std::vector<std::string> rows;
    };
    Mask Find(TBarRect area, uint32_t c) const {
        Mask m;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (At(x, y) == c)
                    m.left = std::min(m.left, x), m.top = std::min(m.top, y), m.right = std::max(m.right, x + 1),
                    m.bottom = std::max(m.bottom, y + 1);
        for (int y = m.top; y < m.bottom; ++y) {
            std::string row;
            for (int x = m.left; x < m.right; ++x) row += At(x, y) == c ? '#' : '.';
            m.rows.push_back(row);
        }
        return m;
    }
    // Inside the frame and the bevel.
    static TBarRect Face(int index, int count) {
        // One pixel for the frame and one for the bevel on each side. Without this margin a search
        // for the shadow or light colour would also find the bevel.
        TBarRect r = ButtonRect(index, width, height, count);
        return {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    }
    static std::vector<std::string> Rows(const TPlayerGlyph& g) { return {g.rows, g.rows + g.height}; }
    static uint32_t Colour(const TPlayerGlyph& g) {
        // Packed as 0xRRGGBB, the form in which the painted pixels are compared.
        return (uint32_t{g.red} << 16) | (uint32_t{g.green} << 8) | g.blue;
    }
};

TEST_F(BarPaint, RaisedButtonsShareFramesAndCentreTheirGlyphs) {
    px.assign(5, 0xFFFFFF);  // a buffer of another size is replaced
    std::vector<TBarButtonLook> looks;
    for (int b = 0; b < 9; ++b) looks.push_back({static_cast<TMPBtnType>(b), false, true, false});
    Paint(looks);
    ASSERT_EQ(px.size(), static_cast<size_t>(width * height));
    for (int i = 0; i < 9; ++i) {
        TBarRect r = ButtonRect(i, width, height, 9);
        for (int x = r.left; x < r.right; ++x) EXPECT_EQ(At(x, 0), palette.frame) << i << " top " << x;
        // The last column of one button is the first of the next, so this also checks that the
        // shared edge is drawn as frame and not overpainted by the neighbour.
        for (int y = 0; y < height; ++y) EXPECT_EQ(At(r.right - 1, y), palette.frame) << i << " right " << y;
        EXPECT_EQ(At(r.left + 1, 1), palette.light);  // raised: light top and left, shadow bottom and right
        EXPECT_EQ(At(r.left + 1, height - 2), palette.shadow);
        // The top right and bottom left corners of the bevel go to the shadow, not to the light.
        EXPECT_EQ(At(r.right - 2, 1), palette.shadow);
        const TPlayerGlyph& g = PlayerGlyph(static_cast<TMPBtnType>(i));
        Mask m = Find(r, palette.text);
        EXPECT_EQ(m.rows, Rows(g)) << i;
        // A difference of 1 is allowed, as an odd number of spare pixels cannot be split evenly.
        EXPECT_LE(std::abs((m.left - r.left) - (r.right - m.right)), 1) << i;  // centred
        EXPECT_LE(std::abs((m.top - r.top) - (r.bottom - m.bottom)), 1) << i;
    }
}

TEST_F(BarPaint, SunkGreyedAndColouredForms) {
    std::vector<TBarButtonLook> looks = {
        {btPlay, false, true, false}, {btStop, false, false, false}, {btNext, false, true, true}};
    Paint(looks);
    // greyed: the glyph in the shadow colour, over its highlight one pixel down and right
    Mask dark = Find(Face(1, 3), palette.shadow), light = Find(Face(1, 3), palette.light);
    // The shadow glyph is complete, which shows it was painted after the highlight and covers it
    // where they overlap.
    EXPECT_EQ(dark.rows, Rows(PlayerGlyph(btStop)));
    EXPECT_EQ(light.left, dark.left + 1);
    EXPECT_EQ(light.top, dark.top + 1);
    // The Stop glyph is a solid 9 by 9 block. Shifted by one pixel and then covered, its highlight
    // shows only in the last column and the last row.
    std::vector<std::string> edge(8, "........#");
    edge.push_back("#########");
    EXPECT_EQ(light.rows, edge);
    EXPECT_TRUE(Find(Face(1, 3), palette.text).rows.empty());
    // coloured: the glyph's own colour instead of the text colour
    EXPECT_EQ(Find(Face(2, 3), Colour(PlayerGlyph(btNext))).rows, Rows(PlayerGlyph(btNext)));
    EXPECT_TRUE(Find(Face(2, 3), palette.text).rows.empty());

    // held down: shadow top and left, the glyph one pixel down and right
    const Mask up = Find(Face(0, 3), palette.text);
    // The mask taken before holds its own copy of rows and coordinates, so painting again into the
    // same buffer leaves it intact for the comparison.
    looks[0].sunk = true;
    Paint(looks);
    TBarRect r = ButtonRect(0, width, height, 3);
    EXPECT_EQ(At(r.right - 3, 1), palette.shadow);
    EXPECT_EQ(At(1, height - 3), palette.shadow);
    // A held button has no light edge at the bottom right; the corner shows the plain face colour.
    EXPECT_EQ(At(r.right - 2, height - 2), palette.face);
    const Mask down = Find(Face(0, 3), palette.text);
    EXPECT_EQ(down.rows, up.rows);
    EXPECT_EQ(down.left, up.left + 1);
    EXPECT_EQ(down.top, up.top + 1);
}

// Filters contain embedded nulls, so the expected strings are built from array and size; built
// from the pointer alone they would end at the first null.
TEST(OpenDialogFilter, BarsBecomeNullsWithTwoAtTheEnd) {
    std::string f = ToSystemFilter("audio|*.mp3; *.wav; *.ogg; *.acc; *.wma");
    const char expected[] = "audio\0*.mp3; *.wav; *.ogg; *.acc; *.wma\0";  // + its own null
    // The size counts the literal's own terminator, which together with the written one makes the
    // two closing nulls.
    EXPECT_EQ(f, std::string(expected, sizeof expected));
    const char two[] = "a\0*.a\0b\0*.b\0";
    EXPECT_EQ(ToSystemFilter("a|*.a|b|*.b"), std::string(two, sizeof two));
    // An empty filter stays empty and does not get the two closing nulls.
    EXPECT_EQ(ToSystemFilter(""), "");
}

}  // namespace
