#pragma once

#include <wx/string.h>

// A page's part in the main window's Save, Clear and Advanced commands.
class IGUISupport
{
public:
    virtual ~IGUISupport() = default;
    virtual bool CanSave() { return false; }
    // The text Save writes.
    virtual wxString GetText() { return wxString(); }
    virtual bool CanClear() { return false; }
    virtual void Clear() {}
    // The Advanced tool is enabled, and its check state.
    virtual bool HasAdvanced() { return false; }
    virtual bool IsAdvancedShown() { return false; }
    virtual void ShowAdvanced(bool) {}
};
