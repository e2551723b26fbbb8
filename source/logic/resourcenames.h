#pragma once

#include <wx/string.h>

// Translated names of the monitored resources (cPanelType) and of the reactions
// (cReaction); empty for any other value.
wxString GetPropertyName(int propertyId);
wxString GetReactionName(int reaction);
