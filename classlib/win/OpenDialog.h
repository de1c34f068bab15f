// TOpenDialog: the system's open-file dialog. Execute shows it modally and returns whether the
// user confirmed a file; FileName then holds its full path (in the ANSI code page; the short
// name where that page cannot hold the real one) and pre-fills the name box next time.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "core/Component.h"

enum TOpenOption : unsigned {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofNoChangeDir = 1u << 3,
    ofShowHelp = 1u << 4,
    ofNoValidate = 1u << 5,
    ofAllowMultiSelect = 1u << 6,
    ofExtensionDifferent = 1u << 7,
    ofPathMustExist = 1u << 8,
    ofFileMustExist = 1u << 9,
    ofCreatePrompt = 1u << 10,
    ofShareAware = 1u << 11,
    ofNoReadOnlyReturn = 1u << 12,
    ofNoTestFileCreate = 1u << 13,
    ofNoNetworkButton = 1u << 14,
    ofNoLongNames = 1u << 15,
    ofNoDereferenceLinks = 1u << 16,
    ofEnableSizing = 1u << 17,
};

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);
    const char* ClassName() const override { return "TOpenDialog"; }

    bool Execute();

    const std::string& FileName() const { return m_fileName; }
    void SetFileName(std::string v) { m_fileName = std::move(v); }
    const std::string& Filter() const { return m_filter; }
    void SetFilter(std::string v) { m_filter = std::move(v); }
    int FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int v) { m_filterIndex = v; }
    unsigned Options() const { return m_options; }
    void SetOptions(unsigned v) { m_options = v; }
    const std::string& Title() const { return m_title; }
    void SetTitle(std::string v) { m_title = std::move(v); }
    const std::string& InitialDir() const { return m_initialDir; }
    void SetInitialDir(std::string v) { m_initialDir = std::move(v); }
    const std::string& DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(std::string v) { m_defaultExt = std::move(v); }

    // The system flags for Options, with the explorer look and the placing hook added.
    DWORD SystemFlags() const;

    const TPropertyTable* Properties() const override;

    // Replaces GetOpenFileNameW (tests): sees the structure as the system would.
    static std::function<BOOL(OPENFILENAMEW&)> ShowHook;

private:
    static UINT_PTR CALLBACK DialogHook(HWND hook, UINT msg, WPARAM wp, LPARAM lp);
    void PlaceDialog(HWND dialog);

    std::string m_fileName;
    // The name last confirmed, as chosen, and the FileName made of it: while FileName is
    // unchanged, the dialog shows the real name again.
    std::wstring m_wideName;
    std::string m_ansiName;
    std::string m_filter;
    int m_filterIndex = 1;
    unsigned m_options = ofHideReadOnly | ofEnableSizing;
    std::string m_title, m_initialDir, m_defaultExt;
    HWND m_activeWindow = nullptr;
};
