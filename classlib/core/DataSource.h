// TDataSource: hands a data set's notices on to the data links attached to it.
// Stored settings: DataSet (a component reference), Enabled, AutoEdit.
#pragma once

#include <vector>

#include "core/Component.h"

class TDataSet;
class TDataLink;

class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;
    const char* ClassName() const override { return "TDataSource"; }
    const TPropertyTable* Properties() const override;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool AutoEdit() const { return m_autoEdit; }
    // Unlike SetEnabled, this only stores the flag; links are not told.
    void SetAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }

    // The live list, not a copy: AddLink and RemoveLink invalidate iterators into it, so copy it
    // before calling anything that may attach or detach links.
    const std::vector<TDataLink*>& DataLinks() const { return m_links; }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TDataLink;
    friend class TDataSet;
    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);
    void DataSetActiveChanged();
    void DataSetChanged();
    void DataSetScrolled(int distance);
    void DataSetDestroying();

    // Not owned. Set to null by Notification or DataSetDestroying when the data set goes away.
    TDataSet* m_dataSet = nullptr;
    bool m_enabled = true;
    bool m_autoEdit = true;
    // Not owned either: the destructor detaches the links but deletes none.
    std::vector<TDataLink*> m_links;
};
