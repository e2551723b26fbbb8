#pragma once

// Window identifiers of the list editors, the dialog and the panel alike.
enum
{
    ID_LIST_BOX = 13467,
    ID_LIST_ADD = 13468,
    ID_LIST_REMOVE = 13469
};
