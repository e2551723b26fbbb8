// The settings panel's model without windows: the items of the ADSL drivers' own
// descriptions and of made-up ones, their values from statistics and stored sets, and
// the "exec" sets they give, which the drivers must run as they are.

#include "ui/xmlguimodel.h"

#include "xmlguitestutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xmlguitest;

namespace
{
// Lets expected lists stand inside the test macros. They need parentheses around them, as in
// (Texts{"a", "b"}), because the preprocessor would split the list at its commas.
typedef std::vector<std::string> Texts;

// The model's methods take an item's position, while the tests name items by id. An unknown id is
// reported as a failure and gives the number of items, one past the last position.
size_t Find(const CXMLGUIModel& model, const std::string& id)
{
    for (size_t i = 0; i < model.GetItems().size(); ++i)
        if (model.GetItems()[i].id == id)
            return i;
    ADD_FAILURE() << "no item " << id;
    return model.GetItems().size();
}

// The ids come in the order of the description, not in the order of checking, and radio buttons
// are listed together with check boxes.
Texts CheckedIds(const CXMLGUIModel& model)
{
    Texts out;
    for (const CXMLGUIItem& item : model.GetItems())
        if (item.checked)
            out.push_back(item.id);
    return out;
}

// Every set the model builds runs on the driver as it is: each item's command, in order.
void ExpectDriverRunsIt(const std::string& description, const std::string& set)
{
    // The left side is what the driver makes of the set with its own description, the right side
    // what the set says. A command that the driver drops, changes or reorders shows as a
    // difference.
    EXPECT_EQ(DriverCommands(description, set), Commands(ReadSet(set))) << set;
}
} // namespace

TEST(XMLGUIModel, TheGenericDriversDescriptionFromTheAdslProgRouter)
{
    // The description and the statistics come from a recorded router; without that fixture the
    // test is skipped.
    RealModem modem;
    std::string why;
    if (!FromFixture("adsl-prog", modem, why))
        GTEST_SKIP() << why;
    CXMLGUIModel model;
    ASSERT_TRUE(model.Parse(modem.description));

    // The layout holds the top-level entries with their children, while GetItems() is one flat
    // list across the blocks: 3 entries here, but 18 items.
    const std::vector<CXMLGUIModel::Entry>& layout = model.GetLayout();
    ASSERT_EQ(layout.size(), 3u);
    Texts captions;
    for (const auto& e : layout)
    {
        EXPECT_EQ(e.kind, CXMLGUIModel::Entry::BLOCK);
        captions.push_back(e.caption);
    }
    EXPECT_EQ(captions, (Texts{"Modulation:", "Actions:", "Capability:"}));
    EXPECT_EQ(layout[0].children.size(), 9u);
    ASSERT_EQ(model.GetItems().size(), 18u);
    const CXMLGUIItem& multi = model.GetItems()[0];
    EXPECT_EQ(multi.id, "a");
    EXPECT_EQ(multi.statId, "Multi Mode");
    EXPECT_EQ(multi.block, "mode");
    EXPECT_EQ(multi.name, "Multi Mode");
    EXPECT_EQ(multi.desc, "Auto");
    EXPECT_EQ(model.GetItems()[Find(model, "start")].block, "");
    EXPECT_EQ(model.GetItems()[Find(model, "Bitswap")].statId, "Bitswap") << "stat_id defaults to the id";
    // The limits are kept as the text of the description, not as numbers.
    EXPECT_EQ(model.GetItems()[Find(model, "snr")].inputFrom, "1");
    EXPECT_EQ(model.GetItems()[Find(model, "snr")].inputTo, "9999");

    // The router trains G.DMT: only that modulation is checked.
    EXPECT_TRUE(CheckedIds(model).empty());
    // Check boxes start unchecked, unlike radio groups, so before this call nothing is checked.
    ASSERT_TRUE(model.UpdateValues(modem.statistics));
    EXPECT_EQ(CheckedIds(model), (Texts{"d"}));
    // The other modulations are unchecked and have no off command, so they add no item to the set.
    EXPECT_EQ(ReadSet(model.BuildExecXML("mode")), (std::vector<ExecItem>{{"d", "true", "--mod d"}}));

    // Unchecked boxes give their off commands, an empty input none.
    EXPECT_EQ(Commands(ReadSet(model.BuildExecXML("settings"))),
              (Texts{"--bitswap off", "--sra off", "--trellis off", "--sesdrop off"}));
    // Changes made by hand go into the next set at the item's own place: snr stands between
    // Trellis and sesdrop. Its text 120 is both the value and, through the format, the end of
    // "--snr 120".
    model.SetChecked(Find(model, "sra"), true);
    model.SetText(Find(model, "snr"), "120");
    EXPECT_EQ(ReadSet(model.BuildExecXML("settings")),
              (std::vector<ExecItem>{{"Bitswap", "false", "--bitswap off"},
                                     {"sra", "true", "--sra on"},
                                     {"Trellis", "false", "--trellis off"},
                                     {"snr", "120", "--snr 120"},
                                     {"sesdrop", "false", "--sesdrop off"}}));
    // Modulations are check boxes here, so p joins d, which the statistics had checked, and does
    // not replace it.
    model.SetChecked(Find(model, "p"), true);
    std::string startup;
    // "all" takes the items of every block. The start-up flag was not set, and the set says so
    // with "false".
    const std::vector<ExecItem> all = ReadSet(model.BuildExecXML("all"), &startup);
    EXPECT_EQ(startup, "false");
    EXPECT_EQ(Commands(all), (Texts{"--mod d", "--mod p", "--bitswap off", "--sra on", "--trellis off",
                                    "--snr 120", "--sesdrop off"}));
    // the Actions block has no block_id: its filter is the empty one, which holds buttons only
    EXPECT_EQ(model.BuildExecXML(""), "");
    ExpectDriverRunsIt(modem.description, model.BuildExecXML("all"));
    ExpectDriverRunsIt(modem.description, model.BuildButtonExecXML(Find(model, "start")));
    EXPECT_EQ(model.BuildButtonExecXML(Find(model, "apply_mode")), "") << "a block's button has no command";
}

TEST(XMLGUIModel, TheAR7DriversDescriptionFromTheAdslAr7Router)
{
    RealModem modem;
    std::string why;
    if (!FromFixture("adsl-ar7", modem, why))
        GTEST_SKIP() << why;
    CXMLGUIModel model;
    ASSERT_TRUE(model.Parse(modem.description));
    // Stops the test on a wrong count, as the loop below reads the first 11 items by position.
    ASSERT_EQ(model.GetItems().size(), 22u);
    // All eleven modes form one group, so selecting one of them clears the one selected before.
    for (size_t i = 0; i < 11; ++i)
    {
        EXPECT_EQ(model.GetItems()[i].type, "radio");
        EXPECT_EQ(model.GetItems()[i].radioGroup, 0);
    }
    // A radio button is selected when the statistics give its stat_id, which can differ from its
    // id, as here.
    EXPECT_EQ(model.GetItems()[Find(model, "tmode2000")].statId, "8192");
    // As the toolkit's radio buttons: the first of the group starts selected.
    EXPECT_EQ(CheckedIds(model), (Texts{"tmode0"}));

    // "Selected Mode" 1 selects Multi Mode; trellis and bitswap are on.
    ASSERT_TRUE(model.UpdateValues(modem.statistics));
    EXPECT_EQ(CheckedIds(model), (Texts{"tmode1", "trellis", "bitswap"}));
    // Only the selected button gives an item; the ten others are left out and give no off command.
    EXPECT_EQ(ReadSet(model.BuildExecXML("mode")),
              (std::vector<ExecItem>{{"tmode1", "true", "echo tmode1> /proc/sys/dev/dslmod"}}));
    // These two formats write the number in hexadecimal: 100 is 6 * 16 + 4, so the command holds
    // gainv64, and 15 gives carrierperbitf.
    model.SetText(Find(model, "gainv"), "100");
    model.SetText(Find(model, "carrierperbit"), "15");
    EXPECT_EQ(Commands(ReadSet(model.BuildExecXML("settings"))),
              (Texts{"echo \"losalarmoff\"> /proc/sys/dev/dslmod", "echo \"trellison\" > /proc/sys/dev/dslmod",
                     "echo \"bitswapon\" > /proc/sys/dev/dslmod", "echo \"gainctloff\"> /proc/sys/dev/dslmod",
                     "echo gainv64 > /proc/sys/dev/dslmod", "echo carrierperbitf > /proc/sys/dev/dslmod"}));
    // Clears tmode1 of the same group, while the check boxes trellis and bitswap keep their state.
    model.SetChecked(Find(model, "tmode2000"), true);
    EXPECT_EQ(CheckedIds(model), (Texts{"tmode2000", "trellis", "bitswap"}));
    ExpectDriverRunsIt(modem.description, model.BuildExecXML("all"));
    ExpectDriverRunsIt(modem.description, model.BuildButtonExecXML(Find(model, "retrain")));
    // A button's set holds that one item, with an empty value and the command as described.
    EXPECT_EQ(ReadSet(model.BuildButtonExecXML(Find(model, "retrain"))),
              (std::vector<ExecItem>{{"retrain", "", "echo \"retrain\" > /proc/sys/dev/dslmod"}}));
}

TEST(XMLGUIModel, ItemCommandsAndValues)
{
    // Each item tries one kind of format: an on/off pair, one conversion, none, two, a hexadecimal
    // number, a conversion that does not suit the input type. The item "long" has 241 fixed
    // characters, 240 times c and a blank, to reach the limit of the command's length.
    const std::string ui =
        "<adslui>"
        "<ui type=\"check\" id=\"sra\" value_to_on=\"--sra on\" value_to_off=\"--sra off\"/>"
        "<ui type=\"check\" id=\"m\" value_to=\"--mod %s\"/>"
        "<ui type=\"check\" id=\"n\" value_to=\"--mod\"/>"
        "<ui type=\"check\" id=\"two\" value_to=\"%s %s\"/>"
        "<ui type=\"input\" id=\"d\" input_type=\"dec\" value_to=\"--snr %d\"/>"
        "<ui type=\"input\" id=\"x\" input_type=\"dec\" value_to=\"gain%x\"/>"
        "<ui type=\"input\" id=\"s\" input_type=\"str\" value_to=\"--level %s\"/>"
        "<ui type=\"input\" id=\"o\" input_type=\"hex\" value_to=\"o%d\"/>"
        "<ui type=\"input\" id=\"long\" input_type=\"str\" value_to=\"" + std::string(240, 'c') + " %s\"/>"
        "<ui type=\"button\" id=\"b\" value_to=\"connection --up\"/>"
        "<ui type=\"button\" id=\"nob\"/>"
        "</adslui>";
    CXMLGUIModel model;
    ASSERT_TRUE(model.Parse(ui));
    // The value is what the set stores and the command what would run; text that is refused still
    // shows as the value but has an empty command. A null command marks the row whose long text is
    // put together in the loop.
    const struct
    {
        const char* id;
        const char* state; // "on", "off" or the field's text
        const char* value;
        const char* command;
    } cases[] = {
        {"sra", "on", "true", "--sra on"},
        {"sra", "off", "false", "--sra off"},
        {"m", "on", "true", "--mod m"},
        {"m", "off", "false", ""}, // no off command: none
        {"n", "on", "true", ""},   // a format without its conversion
        {"two", "on", "true", ""},
        {"d", "120", "120", "--snr 120"},
        {"d", "-7", "-7", "--snr -7"},
        {"d", "", "", ""},
        {"d", "1.5", "1.5", ""},   // not a decimal number
        {"d", "1e3", "1e3", ""},
        {"d", "1234567890", "1234567890", ""},
        {"x", "255", "255", "gainff"},
        {"s", "1.5e-3", "1.5e-3", "--level 1.5e-3"},
        {"s", "5; reboot", "5; reboot", ""},
        {"s", "1`id`", "1`id`", ""},
        {"s", "1\n2", "1\n2", ""},
        {"s", "12345678901234567890123456789012", "12345678901234567890123456789012", ""}, // 32 characters
        {"o", "1", "1", ""},
        {"long", "123456789012345", "123456789012345", "" }, // 256 characters
        {"long", "12345678901234", "12345678901234", nullptr},
        {"b", "", "", "connection --up"},
        {"nob", "", "", ""},
    };
    // The rows share one model, so each sets its item's state itself before looking at it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " " + c.state);
        const size_t i = Find(model, c.id);
        // The words "on" and "off" go to SetChecked, anything else is typed as text; the buttons
        // just get an empty text.
        if (std::string(c.state) == "on" || std::string(c.state) == "off")
            model.SetChecked(i, std::string(c.state) == "on");
        else
            model.SetText(i, c.state);
        EXPECT_EQ(model.GetValue(i), c.value);
        // For the null row this gives 240 + 1 + 14 = 255 characters, which still passes. One digit
        // more makes 256, and the row before expects no command for it.
        const std::string expected = c.command ? c.command : std::string(240, 'c') + " " + c.state;
        EXPECT_EQ(model.GetCommand(i), expected);
        // the driver rebuilds the same command from the value
        const std::vector<std::string> driver =
            DriverCommands(ui, drivertest::ExecSet({{c.id, model.GetValue(i), expected}}));
        // The driver must refuse what the model refuses: for "5; reboot" both give nothing. If the
        // two rules drifted apart, the panel would offer commands that the driver drops, or hold
        // back ones that it takes.
        EXPECT_EQ(driver, expected.empty() ? Texts{} : Texts{expected});
    }
}

TEST(XMLGUIModel, AnUnselectedRadioGivesNoItem)
{
    // The r buttons follow the statistic "m" through their stat_id; the q and b buttons have no
    // value_from, so statistics leave them alone. %s in a command stands for the item's id, as in
    // "mode r1".
    const std::string ui = "<adslui block_id=\"top\">"
                           "<ui type=\"radio\" id=\"r1\" stat_id=\"1\" value_from=\"m\" value_to=\"mode %s\"/>"
                           "<ui type=\"radio\" id=\"r2\" stat_id=\"2\" value_from=\"m\" value_to=\"mode %s\"/>"
                           "<ui type=\"line\"/>"
                           "<ui type=\"radio\" id=\"q1\" value_to=\"q %s\"/>"
                           "<ui type=\"radio\" id=\"q2\" value_to=\"q %s\"/>"
                           "<block block_id=\"b\"><ui type=\"radio\" id=\"b1\" value_to=\"b %s\"/>"
                           "<ui type=\"radio\" id=\"b2\" value_to=\"b %s\"/></block>"
                           "</adslui>";
    CXMLGUIModel model;
    ASSERT_TRUE(model.Parse(ui));
    // three groups: the line parts the top ones, the block is one of its own
    std::vector<int> groups;
    for (const CXMLGUIItem& item : model.GetItems())
        groups.push_back(item.radioGroup);
    EXPECT_EQ(groups, (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(model.GetItems()[0].block, "top") << "items under the root take the root's block_id";
    EXPECT_EQ(CheckedIds(model), (Texts{"r1", "q1", "b1"}));
    // Clears q1 alone: the r group before the line keeps r1, though both groups belong to the
    // block "top".
    model.SetChecked(Find(model, "q2"), true);
    model.SetChecked(Find(model, "b1"), false); // a group keeps its selected button
    EXPECT_EQ(CheckedIds(model), (Texts{"r1", "q2", "b1"}));
    // The filter leaves out b1, whose block is "b", although that block lies inside the root.
    EXPECT_EQ(ReadSet(model.BuildExecXML("top")),
              (std::vector<ExecItem>{{"r1", "true", "mode r1"}, {"q2", "true", "q q2"}}));
    // The value 2 is the stat_id of r2, so r1 is cleared.
    ASSERT_TRUE(model.UpdateValues("<adsl><stat m=\"2\"/></adsl>"));
    EXPECT_EQ(CheckedIds(model), (Texts{"r2", "q2", "b1"}));
    ASSERT_TRUE(model.UpdateValues("<adsl><stat m=\"7\"/></adsl>"));
    EXPECT_EQ(CheckedIds(model), (Texts{"r2", "q2", "b1"})) << "a value no button has leaves them";
    EXPECT_EQ(Commands(ReadSet(model.BuildExecXML("all"))), (Texts{"mode r2", "q q2", "b b1"}));
}

TEST(XMLGUIModel, StatisticsAreHeldOffWhileModified)
{
    // Without a stat_id the id is used, so "G.DMT" matches the statistics text "G.DMT Annex A"
    // from its start. The trellis box goes by on and off values instead: "ON" checks it, "0"
    // clears it.
    const std::string ui = "<adslui>"
                           "<ui type=\"check\" id=\"G.DMT\" value_from=\"mode\" value_to=\"--mod %s\"/>"
                           "<ui type=\"check\" id=\"t\" value_from=\"trellis\" value_to=\"t %s\"/>"
                           "<ui type=\"input\" id=\"snr\" input_type=\"dec\" value_from=\"dsnr\" value_to=\"%d\"/>"
                           "</adslui>";
    CXMLGUIModel model;
    ASSERT_TRUE(model.Parse(ui));
    const std::string first = "<adsl><stat mode=\"G.DMT Annex A\" trellis=\"ON\" dsnr=\"12\"/></adsl>";
    ASSERT_TRUE(model.UpdateValues(first));
    EXPECT_EQ(CheckedIds(model), (Texts{"G.DMT", "t"})) << "a check box's stat_id is a prefix";
    EXPECT_EQ(model.GetItems()[2].text, "12");
    // False means that nothing was taken over; the text is the same as in the call before.
    EXPECT_FALSE(model.UpdateValues(first)) << "the same statistics again";

    // Stands for a change by the user. While the modified flag is on, statistics must not
    // overwrite it.
    model.SetChecked(0, false);
    model.SetModified(true);
    // The same text is given again once the flag is off and must be taken then, so a call that was
    // held off must not count as already seen.
    EXPECT_FALSE(model.UpdateValues("<adsl><stat mode=\"G.DMT\" trellis=\"0\" dsnr=\"9\"/></adsl>"));
    EXPECT_EQ(CheckedIds(model), (Texts{"t"}));
    EXPECT_EQ(model.GetItems()[2].text, "12");

    model.SetModified(false);
    // Now all three items follow: G.DMT is checked again, the trellis box is cleared and the input
    // goes from 12 to 9.
    ASSERT_TRUE(model.UpdateValues("<adsl><stat mode=\"G.DMT\" trellis=\"0\" dsnr=\"9\"/></adsl>"));
    EXPECT_EQ(CheckedIds(model), (Texts{"G.DMT"}));
    EXPECT_EQ(model.GetItems()[2].text, "9");
    // Statistics that do not parse, or lack the values, change nothing.
    for (const char* bad : {"<adsl><stat mode=\"x\"", "<adsl/>", "<adsl><stat mode=\"\" dsnr=\"\"/></adsl>", ""})
    {
        // Only the state counts here, not the result of the call. Empty values count as missing:
        // mode="" does not clear the check box, and dsnr="" does not empty the input.
        model.UpdateValues(bad);
        EXPECT_EQ(CheckedIds(model), (Texts{"G.DMT"})) << bad;
        EXPECT_EQ(model.GetItems()[2].text, "9") << bad;
    }
}

TEST(XMLGUIModel, StoredSetsRestoreTheirItemsOnly)
{
    const std::string ui = "<adslui><block block_id=\"s\">"
                           "<ui type=\"check\" id=\"a\" value_to_on=\"a on\" value_to_off=\"a off\"/>"
                           "<ui type=\"check\" id=\"b\" value_to_on=\"b on\"/>"
                           "<ui type=\"radio\" id=\"r1\" value_to=\"r %s\"/><ui type=\"radio\" id=\"r2\" value_to=\"r %s\"/>"
                           "<ui type=\"input\" id=\"n\" input_type=\"dec\" value_to=\"n %d\"/>"
                           "<ui type=\"button\" id=\"go\" btn_apply_block=\"s\"/></block></adslui>";
    CXMLGUIModel model;
    ASSERT_TRUE(model.Parse(ui));
    // Moves the model away from its first state, so that a reset by one of the loads below would
    // show.
    model.SetChecked(Find(model, "b"), true);
    model.SetText(Find(model, "n"), "5");
    const std::string before = model.BuildExecXML("all");

    // ids that match nothing change nothing (the start-up flag is the set's own)
    EXPECT_TRUE(model.LoadExecSet(drivertest::ExecSet({{"x", "true", "x"}, {"go", "true", "go"}, {"", "1", ""}})));
    // The load succeeds though no item matched, and the flag of the set is taken over.
    EXPECT_TRUE(model.IsStartup());
    // The flag is part of the set's text, so it must be off again before the comparison with the
    // earlier set.
    model.SetStartup(false);
    EXPECT_EQ(model.BuildExecXML("all"), before);
    // a set that does not parse restores nothing
    for (const char* bad : {"", "<exec startup=\"true\"><exec_item id=\"a\" value=\"true\">a on", "<other startup=\"true\"/>"})
    {
        // Two of these carry startup="true", and one also a complete start of the item a, before
        // they prove wrong. Neither may get through: the whole text is judged before anything is
        // changed.
        EXPECT_FALSE(model.LoadExecSet(bad)) << bad;
        EXPECT_FALSE(model.IsStartup());
        EXPECT_EQ(model.BuildExecXML("all"), before);
    }

    // a set read back into a new model gives the same set
    model.SetChecked(Find(model, "a"), true);
    // Replaces r1, the button selected at first, so the new model has to move its own selection.
    model.SetChecked(Find(model, "r2"), true);
    model.SetStartup(true);
    const std::string stored = model.BuildExecXML("all");
    CXMLGUIModel again;
    ASSERT_TRUE(again.Parse(ui));
    // The new model starts with the flag off; the comparison after the load thus shows that the
    // flag came from the set.
    EXPECT_FALSE(again.IsStartup());
    ASSERT_TRUE(again.LoadExecSet(stored));
    // Equal texts cover the flag, the order, the values and the commands at once.
    EXPECT_EQ(again.BuildExecXML("all"), stored);
    EXPECT_EQ(CheckedIds(again), (Texts{"a", "b", "r2"}));
    EXPECT_EQ(again.GetItems()[Find(again, "n")].text, "5");
}

TEST(XMLGUIModel, TheExecSetsText)
{
    // After parsing, the first command is say "%s" > /tmp/x & with its plain characters, and
    // building the set has to escape them again.
    const std::string ui = "<adslui><block block_id=\"m\">"
                           "<ui type=\"check\" id=\"q\" value_to=\"say &quot;%s&quot; &gt; /tmp/x &amp;\"/>"
                           "<ui type=\"check\" id=\"off\" value_to=\"%s\"/></block>"
                           "<ui type=\"button\" id=\"up\" value_to=\"connection --up\"/></adslui>";
    CXMLGUIModel model;
    ASSERT_TRUE(model.Parse(ui));
    // Neither check box has an off command, and the button does not belong to "all". The result is
    // an empty text, not an exec element without items.
    EXPECT_EQ(model.BuildExecXML("all"), "") << "no command, no set";
    model.SetChecked(0, true);
    model.SetStartup(true);
    // The exact text counts, including the CRLF line ends. Within the command > and & are escaped,
    // while quotes stay as they are. The unchecked second box is missing.
    EXPECT_EQ(model.BuildExecXML("m"), "<exec startup=\"true\">\r\n<exec_item id=\"q\" value=\"true\">"
                                       "say \"q\" &gt; /tmp/x &amp;</exec_item>\r\n</exec>\r\n");
    EXPECT_EQ(model.BuildExecXML("other"), "");
    // A button's set has no startup attribute, though the flag is on at this point.
    EXPECT_EQ(model.BuildButtonExecXML(2),
              "<exec>\r\n<exec_item id=\"up\" value=\"\">connection --up</exec_item>\r\n</exec>\r\n");
    EXPECT_EQ(model.BuildButtonExecXML(0), "") << "not a button";
    // Both sides must undo the escapes alike to arrive at the same command.
    ExpectDriverRunsIt(ui, model.BuildExecXML("all"));
}

TEST(XMLGUIModel, DescriptionsWithoutItems)
{
    // Lines are part of the layout only, and an element of unknown type gives neither an item nor
    // a layout entry: the line and the block remain.
    CXMLGUIModel model;
    ASSERT_TRUE(model.Parse("<adslui><ui type=\"line\"/><block name=\"B\"><ui type=\"line\"/></block>"
                            "<ui type=\"slider\" id=\"s\"/></adslui>"));
    EXPECT_TRUE(model.GetItems().empty());
    ASSERT_EQ(model.GetLayout().size(), 2u);
    EXPECT_EQ(model.GetLayout()[0].kind, CXMLGUIModel::Entry::LINE);
    EXPECT_EQ(model.GetLayout()[1].children.size(), 1u);
    EXPECT_EQ(model.BuildExecXML("all"), "");
    // The same model is used on purpose: it still holds the layout parsed above, and a description
    // that fails must clear it, not leave the old one standing.
    for (const char* bad : {"", "<adslui><ui type=\"check\" id=\"a\"", "not xml"})
    {
        EXPECT_FALSE(model.Parse(bad)) << bad;
        EXPECT_TRUE(model.GetItems().empty());
        EXPECT_TRUE(model.GetLayout().empty());
    }
}
