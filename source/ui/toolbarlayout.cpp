#include "ui/toolbarlayout.h"

#include <wx/toolbar.h>

#include <gtk/gtk.h>

#include <functional>

namespace
{
// The toolkit's toolbar widget: the window itself or the box around it.
GtkToolbar* FindGtkToolbar(const wxToolBar* toolbar)
{
    GtkWidget* widget = toolbar ? toolbar->GetHandle() : nullptr;
    if (widget && GTK_IS_TOOLBAR(widget))
        return GTK_TOOLBAR(widget);
    if (widget && GTK_IS_BIN(widget))
    {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
        if (child && GTK_IS_TOOLBAR(child))
            return GTK_TOOLBAR(child);
    }
    return nullptr;
}

// Calls `each` for every tool that is not a separator; the number of them.
int ForEachTool(const wxToolBar* toolbar, const std::function<void(GtkToolItem*)>& each)
{
    GtkToolbar* bar = FindGtkToolbar(toolbar);
    if (!bar)
        return 0;
    int tools = 0;
    const int n = gtk_toolbar_get_n_items(bar);
    for (int i = 0; i < n; ++i)
    {
        GtkToolItem* item = gtk_toolbar_get_nth_item(bar, i);
        if (!item || GTK_IS_SEPARATOR_TOOL_ITEM(item))
            continue;
        ++tools;
        each(item);
    }
    return tools;
}
} // namespace

namespace toolbarlayout
{
void KeepOwnWidths(wxToolBar* toolbar)
{
    ForEachTool(toolbar, [](GtkToolItem* item) { gtk_tool_item_set_homogeneous(item, FALSE); });
}

bool AllKeepOwnWidths(const wxToolBar* toolbar)
{
    bool all = true;
    const int tools = ForEachTool(toolbar, [&all](GtkToolItem* item) {
        if (gtk_tool_item_get_homogeneous(item))
            all = false;
    });
    return tools > 0 && all;
}
} // namespace toolbarlayout
