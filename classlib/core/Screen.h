// TScreen: the program's lists of forms and data modules, and the screen density.
//
// A form class adds itself with InsertForm in its constructor and removes itself in its
// destructor; a data module does the same with AddDataModule. Cross-container references are
// resolved through FindContainer. `Screen` exists for the life of the process (the Windows
// entry creates it before the program's main block; tests create their own).
#pragma once

#include <string_view>
#include <vector>

class TComponent;

class TScreen {
public:
    void InsertForm(TComponent* form);  // not "AddForm": a Win32 macro of that name exists
    void RemoveForm(TComponent* form);
    void AddDataModule(TComponent* module);
    void RemoveDataModule(TComponent* module);

    const std::vector<TComponent*>& Forms() const { return m_forms; }
    const std::vector<TComponent*>& DataModules() const { return m_dataModules; }
    int FormCount() const { return static_cast<int>(m_forms.size()); }
    int DataModuleCount() const { return static_cast<int>(m_dataModules.size()); }

    // Forms first, then data modules; by Name, without regard to case; null if none.
    TComponent* FindContainer(std::string_view name) const;

    int PixelsPerInch() const { return m_pixelsPerInch; }
    void SetPixelsPerInch(int ppi) { m_pixelsPerInch = ppi; }

private:
    std::vector<TComponent*> m_forms;
    std::vector<TComponent*> m_dataModules;
    int m_pixelsPerInch = 96;
};

extern TScreen* Screen;
