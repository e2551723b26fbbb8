#pragma once

#include "ui/logctrl.h"

#include <wx/panel.h>

#include <functional>
#include <vector>

class CMACEntry;
class CMACListPair;
class wxCheckBox;

// One of the Access page's MAC lists on screen (the White List or the Black List of a
// CMACListPair, which does the work): the addresses, Add, Remove and, for the White
// List, Edit and "Block All others". Rows dragged out go as their text; text dropped on
// the list goes to the pair.
class CPersistenList : public wxPanel
{
public:
    enum { ID_ADD = 8200, ID_REMOVE = 8201, ID_BLOCK_ALL = 8202, ID_EDIT = 8203 };

    // Edits an entry in the MAC input dialog; true after OK. Tests answer it.
    typedef std::function<bool(CMACEntry& entry, bool withSchedule, bool editMode)> InputRunner;

    CPersistenList(wxWindow* parent, int kind, CMACListPair& pair);

    void SetInputRunner(InputRunner runner) { m_input = std::move(runner); }
    // Shows the pair's list again: rows, the check box, whether it may be edited.
    void Sync();

    // CLogCtrl<CPersistenList>
    wxString GetItemText(long row, long column) const;
    int GetItemImage(long, int) const { return -1; }
    int GetItemColumnImage(long, long) const { return -1; }
    size_t GetVisibleRowCount() const;
    bool OnTextDropped(const wxString& text);

    int GetKind() const { return m_kind; }
    CLogCtrl<CPersistenList>* GetList() const { return m_list; }
    wxCheckBox* GetBlockAllCheck() const { return m_blockAll; }
    std::vector<long> GetSelectedRows() const;

private:
    void OnAdd(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnBlockAll(wxCommandEvent& event);

    int m_kind;
    CMACListPair& m_pair;
    CLogCtrl<CPersistenList>* m_list = nullptr;
    wxCheckBox* m_blockAll = nullptr;
    InputRunner m_input;
};
