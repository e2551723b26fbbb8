#pragma once

#include "session/execitemrule.h"

#include <string>

// One item of a settings-panel description with the state its control shows. The texts
// are the description's: name and desc in UTF-8, the others 8-bit.
struct CXMLGUIItem : public CExecItemRule
{
    std::string block;    // the "block_id" of the enclosing element
    std::string statId;   // "stat_id", or the id when that is empty
    std::string valueFrom;
    std::string btnApplyBlock;
    std::string inputFrom, inputTo; // kept, not used
    std::string name, desc;
    // Radio buttons of one group share it (a run of radio items in one block or at the
    // top); -1 for other types.
    int radioGroup = -1;

    // Selected radio button or checked box.
    bool checked = false;
    // The input field's text.
    std::string text;
};
