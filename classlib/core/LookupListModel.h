#pragma once
// The lookup list's behaviour without a window: rows from the height, the scroll bar's state,
// what each row shows, and selection by mouse, keys, type-ahead and the scroll bar.
// It works on a LookupListSource, a window of buffered records around the data set's
// current record (one buffered record per row); the Win32 control adapts its data link to it
// and tests hand it a fake.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/LookupListText.h"
#include "core/ScrollMath.h"

// A "Nom" value. Its type is whatever the table stores; equality decides highlighting.
using LookupKey = std::variant<std::monostate, long long, double, std::string>;

enum class LookupAlign { Left,
                         Right,
                         Center };

class LookupListSource {
public:
    virtual ~LookupListSource() = default;
    virtual bool Active() const = 0;
    virtual void SetBufferCount(int rows) = 0;
    virtual int RecordCount() const = 0;   // buffered records, at most the rows
    virtual int ActiveRecord() const = 0;  // row of the current record
    virtual LookupKey KeyAt(int row) const = 0;
    virtual std::string TextAt(int row) const = 0;  // "Track"'s display text, program code page
    virtual LookupAlign TextAlign() const = 0;
    virtual bool TextIsString() const = 0;  // type-ahead works only on a text field
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void MoveBy(int distance) = 0;
    virtual bool Bof() const = 0;
    virtual bool Eof() const = 0;
    // Both make the found record current and show it near the middle of the rows.
    virtual bool LocateKey(const LookupKey& key) = 0;
    virtual bool LocatePrefix(std::string_view prefix, const LookupListCaseFold& fold) = 0;
};

enum class LookupNavKey { Up,
                          Down,
                          Left,
                          Right,
                          PageUp,
                          PageDown,
                          Home,
                          End };
enum class LookupScroll { LineUp,
                          LineDown,
                          PageUp,
                          PageDown,
                          Top,
                          Bottom,
                          Thumb };

struct LookupScrollBar {
    bool visible = false;
    int position = 0;  // 0 top, 2 middle, 4 bottom
    static constexpr int kMax = 4;
};

struct LookupRow {
    bool hasRecord = false;
    bool selected = false;
    std::string text;
};

class LookupListModel {
public:
    static constexpr int kBorder = 4;  // a 2-pixel sunken edge above and below
    static constexpr int64_t kSearchPauseMs = 2000;

    explicit LookupListModel(LookupListSource* source = nullptr) : m_source(source) {}

    void SetSource(LookupListSource* source);
    LookupListSource* Source() const { return m_source; }

    // Rows for an offered height; returns the height set back to whole rows plus the border.
    int FitHeight(int height, int lineHeight);
    int Rows() const { return m_rows; }
    int LineHeight() const { return m_lineHeight; }

    bool Active() const { return m_source && m_source->Active(); }
    // The source has just opened: with nothing selected show the table from its first record.
    void LinkActivated();

    LookupScrollBar ScrollBar() const;
    LookupRow Row(int row) const;
    int RowAt(int y) const { return y < 0 ? -1 : y / m_lineHeight; }  // y in client pixels

    const std::optional<LookupKey>& SelectedKey() const { return m_key; }
    void SetSelectedKey(std::optional<LookupKey> key) { m_key = std::move(key); }
    // The row that shows the selection, or -1 (nothing selected, or scrolled out of view).
    int SelectedRow() const;

    // Each returns true when the rows or the selection may have changed (repaint).
    bool KeyDown(LookupNavKey key);
    bool Char(unsigned char ch, int64_t nowMs);
    bool MouseDown(int y);                    // left button pressed at client y
    bool MouseMove(int y, int clientHeight);  // while the button is held
    void MouseUp() { m_tracking = false; }
    bool Tracking() const { return m_tracking; }
    // While tracking with the pointer above (-1) or below (+1) the rows; 0 when inside.
    int AutoScrollDirection(int y, int clientHeight) const;
    bool AutoScrollStep(int direction);
    bool Scroll(LookupScroll code, int thumbPosition = 0);
    // Scrolls the rows without changing the selection: positive towards the end.
    bool ScrollRows(int rows);
    // A wheel message's delta with the system's lines per notch (scroll::kWheelPage: a page).
    bool Wheel(int delta, int linesPerNotch);

    const std::string& SearchText() const { return m_search; }
    void SetCaseFold(const LookupListCaseFold& fold) { m_fold = fold; }

private:
    bool Usable() const { return Active() && m_source->RecordCount() > 0; }
    void SelectCurrent();

    LookupListSource* m_source;
    int m_rows = 1;
    int m_lineHeight = 13;
    std::optional<LookupKey> m_key;
    std::string m_search;
    int64_t m_lastCharMs = 0;
    bool m_tracking = false;
    LookupListCaseFold m_fold;
    scroll::WheelAccumulator m_wheel;
};
