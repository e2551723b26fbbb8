/*
 * Builds the maker's page addresses on the one host string in MakerSite; the donation link and the
 * mailbox spell out their own.
 */
#include "ui/weblinks.h"

namespace weblinks
{
wxString MakerSite()
{
    return wxS("https://velmora.example.org");
}

wxString OnlineManual()
{
    return MakerSite() + wxS("/index.php?option=com_content&view=article&id=4&Itemid=4");
}

wxString OnlineHelp(const wxString& topic)
{
    // The topic is appended as it is, so it brings its own '#': "#options" ends in /help/#options.
    return MakerSite() + wxS("/help/") + topic;
}

wxString HowToTranslate()
{
    return MakerSite() + wxS("/help/howto#translate");
}

wxString Donate()
{
    return wxS("https://www.paypal.com/cgi-bin/webscr?cmd=_donations&business=donate%40velmora.example.org"
               "&lc=GB&item_name=Support%20Velmora%20development&currency_code=USD&bn=PP%2dDonationsBF");
}

wxString SupportMail()
{
    return wxS("support@velmora.example.org");
}
} // namespace weblinks
