/*
 * Joins the level texts of the panels' polling tasks in panel order; null panels and those without
 * a task leave no separator behind.
 */
#include "pages/levelreport.h"

#include "logic/pollingtask.h"

wxString CLevelReport::Join(const std::vector<const IGUIBind*>& panels, const TaskLookup& find)
{
    wxString report;
    for (const IGUIBind* panel : panels)
    {
        CPollingTask task;
        if (!panel || !find || !find(panel, task))
            continue;
        if (!report.empty())
            report += wxS(", ");
        report += task.GetLevelText();
    }
    return report;
}
