// Files a folder holds under an audio file's name that are no music: hidden files, the
// AppleDouble "._" companions a Mac leaves beside each file, empty files, and files whose first
// bytes are not the format their extension claims. Such a file would become a track the player
// cannot play, so the maker leaves it out and says so.
#pragma once
#include <string>
#include <string_view>

#include "Tags.h"

namespace mkplaylist {

enum class Junk { kNone,
                  kHidden,       // a dot name, or hidden by the system's attributes
                  kAppleDouble,  // "._NAME": a Mac's resource fork beside NAME
                  kEmpty,
                  kNotItsFormat };

// Whether a name ends in one of the player's patterns (.mp3 .wav .ogg .acc .wma, any case).
bool IsAudioName(std::string_view name);

// By the name alone (the last part of the path).
Junk JunkByName(std::string_view name);
// By the content, for the format `extension` claims (".mp3", ".wav", ".ogg", ".acc", ".wma",
// any letter case; others are not judged). Lenient where real files differ: an ID3v2 tag may
// come first in any of them (an MP3 with one counts as MP3), an MP3 may begin with padding
// before its first frame, and a ".acc" file may be ADTS, ADIF or MP4.
Junk JunkByContent(std::string_view extension, ByteSource& file);
// A folder's file `path`, found below `folder`: by the names from the folder down (a hidden
// folder hides its files) and the system's attributes.
Junk JunkByPath(const std::string& folder, const std::string& path);
// The warning each kind is told under.
const char* JunkWarning(Junk junk);

}  // namespace mkplaylist
