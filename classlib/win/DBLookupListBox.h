// TDBLookupListBox: a data-aware list that shows one field ("ListField") of every record of its
// list source, one record per row, and highlights the rows whose key field ("KeyField") holds
// the selected key. Selecting a row only makes that record current and remembers its key.
// The behaviour lives in LookupListModel (classlib/core); this class is the window: painting,
// its own vertical scroll bar, mouse, keys and the data link's notices; a screen reader reads
// its rows through TAccessible.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/LookupListLink.h"
#include "core/LookupListModel.h"
#include "win/Accessible.h"
#include "win/WinControl.h"

class TDataSource;

class TDBLookupListBox : public TWinControl, private TAccessibleHost {
public:
    explicit TDBLookupListBox(TComponent* owner);
    ~TDBLookupListBox() override;
    const char* ClassName() const override { return "TDBLookupListBox"; }

    TDataSource* ListSource() const { return m_link.DataSource(); }
    void SetListSource(TDataSource* source);
    const std::string& KeyField() const { return m_link.KeyFieldName(); }
    void SetKeyField(std::string name) { m_link.SetKeyFieldName(std::move(name)); }
    const std::string& ListField() const { return m_link.ListFieldName(); }
    void SetListField(std::string name) { m_link.SetListFieldName(std::move(name)); }

    bool ListActive() const { return m_model.Active(); }
    int RowCount() const { return m_model.Rows(); }
    const std::optional<LookupKey>& SelectedKey() const { return m_model.SelectedKey(); }
    bool ScrollBarVisible() const { return m_scrollBarVisible; }
    const LookupListModel& Model() const { return m_model; }
    // Milliseconds for the type-ahead pause (tests replace it).
    void SetClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }

    const TPropertyTable* Properties() const override;
    void Notification(TComponent* component, TOperation operation) override;
    void SetBounds(int left, int top, int width, int height) override;
    UINT WantKeys() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

    void PaintContent(HDC dc, const RECT& area) override;

    HWND AccessibleWindow() override { return Handle(); }
    acc::Tree AccessibleTree() override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void FontChanged() override;
    void ParentFontChanged() override;

private:
    int LineHeight();
    void Changed();
    void UpdateScrollBar();
    void StopTracking();
    bool KeyDown(WPARAM vk);
    void AnnounceSelection(bool focusGained);

    TLookupListLink m_link;
    LookupListLinkSource m_source;
    LookupListModel m_model;
    std::function<std::int64_t()> m_clock;
    bool m_scrollBarVisible = false;
    int m_scrollBarPos = -1;
    int m_mouseY = 0;
    bool m_timer = false;
    TAccessible m_accessible{*this};
    std::optional<LookupKey> m_announcedKey;  // the selection screen readers were last told of
};
