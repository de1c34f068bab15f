/*
 * Lets the lookup list model run on a live data set. TLookupListLink passes link notices to
 * whoever sets its callbacks, and LookupListLinkSource answers the model's queries from a
 * TLookupLink. The two are independent: the source takes any TLookupLink and doesn't subscribe to
 * its notices.
 */
#pragma once
// The lookup list's data link: TLookupLink's notices handed to callbacks, and the link seen as
// the model's LookupListSource (buffered records, moves, locates).
#include <functional>

#include "core/LookupLink.h"
#include "core/LookupListModel.h"

class TLookupListLink : public TLookupLink {
public:
    using TLookupLink::TLookupLink;

    std::function<void(bool active)> OnActiveChanged;
    std::function<void()> OnDataSetChanged;
    std::function<void(int distance)> OnDataSetScrolled;

protected:
    // Overridden in place of ActiveChanged, which is final in the base; the callback runs once the
    // fields are linked or cleared.
    void LinkActiveChanged(bool active) override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
};

class LookupListLinkSource : public LookupListSource {
public:
    explicit LookupListLinkSource(TLookupLink& link) : m_link(link) {}

    bool Active() const override;
    void SetBufferCount(int rows) override { m_link.SetBufferCount(rows); }
    // Zero while a field is unlinked, which keeps the model from calling KeyAt or TextAt, since
    // those dereference the fields unchecked.
    int RecordCount() const override { return Active() ? m_link.RecordCount() : 0; }
    int ActiveRecord() const override { return m_link.ActiveRecord(); }
    LookupKey KeyAt(int row) const override { return ToKey(m_link.KeyValue(row)); }
    std::string TextAt(int row) const override { return m_link.ListText(row); }
    LookupAlign TextAlign() const override;
    bool TextIsString() const override;
    void First() override;
    void Last() override;
    void MoveBy(int distance) override { m_link.MoveBy(distance); }
    bool Bof() const override { return m_link.Bof(); }
    bool Eof() const override { return m_link.Eof(); }
    bool LocateKey(const LookupKey& key) override;
    bool LocatePrefix(std::string_view prefix, const LookupListCaseFold& fold) override;

    static LookupKey ToKey(const TFieldValue& value);
    static TFieldValue FromKey(const LookupKey& key, TFieldType type);

private:
    // Not owned; the link must outlive this source.
    TLookupLink& m_link;
};
