// The settings most of the maker's tests run with: code page 1251 for the table and for lists,
// the table in `folder`.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform.h"
#include "Playlist.h"

namespace mkplaylist {

// A fatal test failure when the page cannot be opened (the test body is then not run).
inline void UseCodePage1251(std::unique_ptr<CodePage>& page, Settings& s, const std::string& folder) {
    std::string error;
    page = OpenCodePage(1251, error);
    ASSERT_TRUE(page) << error;
    s.table = page.get();
    s.list = page.get();
    s.tableFolder = folder;
}

}  // namespace mkplaylist
