#pragma once

#include <string>

// The attributes of a settings-description "ui" item that decide the command its exec
// item gives (see adslexecset.h).
struct CExecItemRule
{
    std::string type, id, valueTo, valueToOn, valueToOff, inputType;
};
