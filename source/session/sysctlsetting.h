#pragma once

// One row of a kernel tuning table: the setting's file name and the value written to it.
struct CSysctlSetting
{
    const wchar_t* name;
    const wchar_t* value;
};
