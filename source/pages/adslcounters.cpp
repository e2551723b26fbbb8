#include "pages/adslcounters.h"

#include <wx/intl.h>

#include <cstdlib>

CADSLCounters::CADSLCounters()
{
    m_tables[GENERAL] = {{"esec_err", wxTRANSLATE("Err. Seconds"), 0},
                         {"crc_err", wxTRANSLATE("CRC"), 0},
                         {"los_err", wxTRANSLATE("LOS"), 0},
                         {"sef_err", wxTRANSLATE("SELF"), 0},
                         {"init_err", wxTRANSLATE("Init"), 0}};
    // The document has a single OCD counter, "d_ocd_err", which both directions show.
    m_tables[UPSTREAM] = {{"u_sfe_err", wxTRANSLATE("S.Frame Errs"), 0}, {"u_crc_err", wxTRANSLATE("CRC"), 0},
                          {"u_fec_err", wxTRANSLATE("FEC"), 0},          {"u_ncd_err", wxTRANSLATE("NCD"), 0},
                          {"u_lcd_err", wxTRANSLATE("LCD"), 0},          {"d_ocd_err", wxTRANSLATE("OCD"), 0},
                          {"u_hec_err", wxTRANSLATE("HEC"), 0}};
    m_tables[DOWNSTREAM] = {{"d_sfe_err", wxTRANSLATE("S.Frame Errs"), 0}, {"d_crc_err", wxTRANSLATE("CRC"), 0},
                            {"d_fec_err", wxTRANSLATE("FEC"), 0},          {"d_ncd_err", wxTRANSLATE("NCD"), 0},
                            {"d_lcd_err", wxTRANSLATE("LCD"), 0},          {"d_ocd_err", wxTRANSLATE("OCD"), 0},
                            {"d_hec_err", wxTRANSLATE("HEC"), 0}};
}

int CADSLCounters::Number(const std::string& text)
{
    return static_cast<int>(std::atol(text.c_str()));
}

std::vector<CADSLCounters::Reading> CADSLCounters::Read(Table table, const Attributes& stat)
{
    std::vector<Reading> out;
    for (Row& row : m_tables[table])
    {
        const int v = Number(stat(row.attribute));
        if (v == 0)
            continue;
        if (static_cast<unsigned>(v) < static_cast<unsigned>(row.previous))
            row.previous = 0;
        const int increase = row.previous == 0 ? 0 : static_cast<int>(static_cast<unsigned>(v) - row.previous);
        out.push_back({wxGetTranslation(row.title), v, increase});
        row.previous = v;
    }
    return out;
}

std::vector<std::pair<wxString, int>> CADSLCounters::Current(const Attributes& stat)
{
    std::vector<std::pair<wxString, int>> out;
    for (int t = GENERAL; t < TABLES; ++t)
        for (Row& row : m_tables[t])
        {
            const int v = Number(stat(row.attribute));
            if (v == 0)
                continue;
            if (t == DOWNSTREAM && static_cast<unsigned>(v) < static_cast<unsigned>(row.previous))
                row.previous = 0;
            out.push_back({wxGetTranslation(row.title), v});
        }
    return out;
}
