/*
 * Each command is written to a log, given its scripted error code, and changes the mode, position
 * or open count only when that code is 0. Queries are logged as well and answer from public
 * fields. Tests set the fields and error codes, drive the player logic over this device, then
 * compare the log, or the log without its queries, with the commands they expect.
 */
#pragma once
// A scripted multimedia device that logs every command it receives.
#include <map>
#include <string>
#include <vector>

#include "core/PlayerLogic.h"

class FakeMci : public IMciDevice {
public:
    std::vector<std::string> log;
    // Keys are the bare names passed to Result, such as "seek" or "door", not the logged text
    // "seek start" or "door open". A name that is absent succeeds.
    std::map<std::string, uint32_t> fail;  // command name -> error code it returns
    // Ids are used up by successful opens only, so the first device is 7 and the next 8, even with
    // a refused open between them.
    uint32_t nextId = 7;
    uint32_t mode = mci::kModeStop;
    uint32_t length = 2000, position = 0, timeFormat = 0, tracks = 0, track = 0;
    uint32_t canPlay = 1, canRecord = 0, canEject = 0, hasVideo = 0,
             deviceType = mci::kDevTypeWaveAudio;
    // A refused close leaves this count up, which lets a test see a device left open.
    int open = 0;  // devices currently open

    uint32_t Result(const std::string& cmd) {
        auto it = fail.find(cmd);
        return it == fail.end() ? 0 : it->second;
    }
    uint32_t Cmd(const std::string& entry, const std::string& name) {
        // The entry is logged before the result is looked up, so refused commands show in the log
        // too.
        log.push_back(entry);
        return Result(name);
    }
    uint32_t Open(const std::string& element, bool shareable, uint32_t& id) override {
        uint32_t r = Cmd("open " + element + (shareable ? " shareable" : ""), "open");
        if (r == 0) {
            id = nextId++;
            ++open;
        }
        return r;
    }
    uint32_t Close(uint32_t id) override {
        uint32_t r = Cmd("close " + std::to_string(id), "close");
        if (r == 0) --open;
        return r;
    }
    uint32_t Play(uint32_t) override {
        uint32_t r = Cmd("play", "play");
        if (r == 0) mode = mci::kModePlay;
        return r;
    }
    // Unlike Play, a successful Record leaves the mode as it was; a test that needs another mode
    // sets the field itself.
    uint32_t Record(uint32_t) override { return Cmd("record", "record"); }
    uint32_t Pause(uint32_t) override {
        uint32_t r = Cmd("pause", "pause");
        if (r == 0) mode = mci::kModePause;
        return r;
    }
    uint32_t Resume(uint32_t) override {
        uint32_t r = Cmd("resume", "resume");
        if (r == 0) mode = mci::kModePlay;
        return r;
    }
    uint32_t Stop(uint32_t) override {
        uint32_t r = Cmd("stop", "stop");
        if (r == 0) mode = mci::kModeStop;
        return r;
    }
    uint32_t Seek(uint32_t, MciSeek where, uint32_t to) override {
        std::string e = where == MciSeek::ToStart ? "seek start"
                        : where == MciSeek::ToEnd ? "seek end"
                                                  : "seek " + std::to_string(to);
        uint32_t r = Cmd(e, "seek");
        if (r == 0) {
            // A seek leaves the device stopped, so playing on after it takes a separate play
            // command.
            mode = mci::kModeStop;
            position = where == MciSeek::ToStart ? 0 : where == MciSeek::ToEnd ? length
                                                                               : to;
        }
        return r;
    }
    uint32_t Step(uint32_t, int32_t frames) override {
        // Neither position nor mode changes here, so two steps in a row start from the same
        // position.
        return Cmd("step " + std::to_string(frames), "step");
    }
    uint32_t SetDoorOpen(uint32_t) override { return Cmd("door open", "door"); }
    uint32_t Status(uint32_t, MciStatusItem item, uint32_t& value) override {
        static const char* names[] = {"mode", "length", "position", "time format", "tracks",
                                      "current track"};
        uint32_t values[] = {mode, length, position, timeFormat, tracks, track};
        log.push_back(std::string("status ") + names[static_cast<int>(item)]);
        // The value is handed over even when the scripted result is an error. Both arrays are
        // indexed by the enum value, so their order must follow MciStatusItem.
        value = values[static_cast<int>(item)];
        return Result("status");
    }
    uint32_t GetDevCaps(uint32_t, MciCapability cap, uint32_t& value) override {
        static const char* names[] = {"can play", "can record", "can eject", "has video",
                                      "device type"};
        uint32_t values[] = {canPlay, canRecord, canEject, hasVideo, deviceType};
        log.push_back(std::string("caps ") + names[static_cast<int>(cap)]);
        value = values[static_cast<int>(cap)];
        // Capability queries take no scripted error; they succeed whatever the fail map holds.
        return 0;
    }
    std::string ErrorText(uint32_t code) override { return "text of " + std::to_string(code); }

    // Commands that change the device, without the queries.
    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        // Searching backwards from position 0 matches only at the start of an entry, so an open
        // whose path contains "status" is kept.
        for (const std::string& e : log)
            if (e.rfind("status", 0) != 0 && e.rfind("caps", 0) != 0) out.push_back(e);
        return out;
    }
};
