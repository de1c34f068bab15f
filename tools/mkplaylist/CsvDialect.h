// How a CSV file of titles is written: its delimiter, told from its first rows, and what its
// header's columns hold, by the names tag editors and spreadsheets give them (in English and
// Russian, any letter case).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace mkplaylist {

// The delimiter among , ; tab and | that splits the first rows into the same number of cells
// most often; what lies inside quotes does not count. ',' when none splits anything. `enough`
// tells whether the text holds all the rows looked at (else more text may change the answer).
char SniffDelimiter(std::string_view text, bool* enough = nullptr);

struct CsvColumns {
    bool header = false;  // the row names columns; else it is a row of data
    int title = -1, artist = -1, path = -1, key = -1;
};

// What a first row's cells name. A row with no known name is no header. A header that names
// neither titles, artists nor files is an error naming it (it would read every row as nothing).
// "Track" is the title unless another column is (then it is a track number, as taggers write).
bool MapHeader(const std::vector<std::string>& cells, char delimiter, CsvColumns& out, std::string& error);

}  // namespace mkplaylist
