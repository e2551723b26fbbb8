#include "core/xmldoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Everything navigation can see: names, texts and each element's own text, which
// shows whether the recorded offsets and lengths still fit the document text.
void DumpChildren(CXMLDoc& d, std::string& out)
{
    while (d.FindChildElement())
    {
        out += "<" + d.GetChildName() + "{" + d.GetChildText() + "}";
        EXPECT_TRUE(d.EnterElement());
        out += "[" + d.GetSubDocument() + "]";
        DumpChildren(d, out);
        EXPECT_TRUE(d.LeaveElement());
        out += ">";
    }
}

std::string Dump(CXMLDoc d)
{
    d.ResetPos();
    std::string out;
    while (d.FindElement())
    {
        out += "#" + d.GetSubDocument();
        DumpChildren(d, out);
    }
    return out;
}

// The edited document must look the same as a fresh parse of its text.
void ExpectConsistent(const CXMLDoc& doc)
{
    CXMLDoc fresh;
    fresh.Parse(doc.GetDocument());
    EXPECT_EQ(Dump(doc), Dump(fresh)) << doc.GetDocument();
}
} // namespace

TEST(XMLDoc, NavigatesElementsChildrenAndAttributes)
{
    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse("<?xml version=\"1.0\"?>\r\n<conlist ver=\"2\">\r\n"
                          "<entry proto=\"tcp\" src_ip='10.0.0.1'/>\r\n<note>hi</note>\r\n"
                          "<entry proto=\"udp\"><x/></entry>\r\n</conlist>\r\n"));
    EXPECT_EQ(doc.GetError(), "");

    ASSERT_TRUE(doc.FindChildElement("entry")); // finds the root first
    EXPECT_EQ(doc.GetAttribute("ver"), "2");
    EXPECT_EQ(doc.GetChildAttribute("proto"), "tcp");
    EXPECT_EQ(doc.GetChildAttribute("src_ip"), "10.0.0.1");
    EXPECT_EQ(doc.GetChildAttribute("missing"), "");
    ASSERT_TRUE(doc.FindChildElement("entry"));
    EXPECT_EQ(doc.GetChildAttribute("proto"), "udp");
    EXPECT_FALSE(doc.FindChildElement("entry"));
    EXPECT_EQ(doc.GetChildAttribute("proto"), "udp"); // a miss moves nothing

    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetAttribute("proto"), "udp");
    ASSERT_TRUE(doc.FindChildElement());
    EXPECT_EQ(doc.GetChildName(), "x");
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetAttribute("ver"), "2");
    EXPECT_EQ(doc.GetChildAttribute("proto"), "udp");
    EXPECT_FALSE(doc.LeaveElement());
    EXPECT_FALSE(doc.FindElement()); // the root has no sibling

    doc.ResetPos();
    EXPECT_FALSE(doc.FindElement("entry"));
    EXPECT_TRUE(doc.FindElement("conlist"));
    ASSERT_TRUE(doc.EnterElement()); // no current child: searches start at the first child
    ASSERT_TRUE(doc.FindElement());
    EXPECT_EQ(doc.GetAttribute("proto"), "tcp");
}

TEST(XMLDoc, MissedChildSearchLeavesPositionsAlone)
{
    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse("<r a=\"1\"/>"));
    EXPECT_FALSE(doc.FindChildElement("x"));
    EXPECT_EQ(doc.GetAttribute("a"), "");
    EXPECT_TRUE(doc.FindElement("r"));
    EXPECT_EQ(doc.GetAttribute("a"), "1");
}

TEST(XMLDoc, NamesMatchExactly)
{
    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse("<r><entryx/><Entry/><entry id='3'/></r>"));
    ASSERT_TRUE(doc.FindChildElement("entry"));
    EXPECT_EQ(doc.GetChildAttribute("id"), "3");
    doc.ResetPos();
    ASSERT_TRUE(doc.FindChildElement(nullptr));
    EXPECT_EQ(doc.GetChildName(), "entryx");
    ASSERT_TRUE(doc.FindChildElement(std::string()));
    EXPECT_EQ(doc.GetChildName(), "Entry");
}

struct ParseCase
{
    const char* text;
    bool wellFormed;
    const char* error;
};

TEST(XMLDoc, ReportsTheFirstProblemWithItsOffset)
{
    const ParseCase cases[] = {
        {"", false, "Empty document"},
        {"  <!-- only a comment -->\r\n", false, "No root element"},
        {"<a/><b/>", false, "Root element has sibling"},
        {"<a><b></a>", false, "End tag 'a' at offset 6 does not match start tag 'b' at offset 3"},
        {"<a></b></a>", false, "No start tag for end tag 'b' at offset 3"},
        {"<a><b><a></b></a>", false, "End tag 'b' at offset 9 does not match start tag 'a' at offset 6"},
        {"<a></b><b></b><c></c></b></a>", false, "No start tag for end tag 'b' at offset 3"},
        {"<a>text", false, "Element 'a' at offset 0 not ended"},
        {"<a><b>", false, "Root element has sibling"}, // b is lifted out of a
        {"<a><1/></a>", false, "Incorrect tag name character at offset 3"},
        {"<a><!x></a>", false, "Incorrect ! tag at offset 3"},
        {"<a><!-x--></a>", false, "Incorrect comment tag at offset 3"},
        {"<a><![x[]]></a>", false, "Incorrect tag at offset 3"},
        {"<a><b x='></a>", false, "Element tag at offset 3 unterminated"},
        {"<a></a", false, "Element end tag at offset 3 unterminated"},
        {"<a><![CDATA[x</a>", false, "CDATA Section at offset 3 unterminated"},
        {"<a><?pi </a>", false, "Processing instruction at offset 3 unterminated"},
        {"<a><!-- x </a>", false, "Comment at offset 3 unterminated"},
        {"<a/><!DOCTYPE x [ <!ELEMENT x ANY>", false, "Doctype at offset 4 unterminated"},
        {"<a/><!ELEMENT x", false, "tag at offset 4 unterminated"},
        {"<a/><", false, "tag at offset 4 unterminated"},
        {"<a></b><c></a>", false, "No start tag for end tag 'b' at offset 3"}, // only the first
        {"<!DOCTYPE a [ <!ELEMENT a ANY> <!-- it's > --> ]>\n<a x='1>2' y=\"'\"/>", true, ""},
        {"<a><![CDATA[</a>]]><!ATTLIST a x CDATA \">\"></a>", true, ""},
        {"<\xC3\xA9l\xC3\xA9ment/>", true, ""},
    };
    for (const ParseCase& c : cases)
    {
        CXMLDoc doc;
        EXPECT_EQ(doc.Parse(c.text), c.wellFormed) << c.text;
        EXPECT_EQ(doc.GetError(), c.error) << c.text;
    }
    CXMLDoc doc;
    EXPECT_FALSE(doc.Parse(static_cast<const char*>(nullptr)));
    EXPECT_EQ(doc.GetError(), "Empty document");
}

TEST(XMLDoc, IllFormedDocumentsStayNavigable)
{
    CXMLDoc doc;
    EXPECT_FALSE(doc.Parse("<a/><b x='2'/>"));
    EXPECT_TRUE(doc.FindElement("a"));
    EXPECT_TRUE(doc.FindElement("b"));
    EXPECT_EQ(doc.GetAttribute("x"), "2");

    // b never ends: it stays an empty child of a, and c follows it.
    EXPECT_FALSE(doc.Parse("<a><b><c/></a>"));
    ASSERT_TRUE(doc.FindChildElement("b"));
    EXPECT_EQ(doc.GetChildText(), "");
    ASSERT_TRUE(doc.FindChildElement());
    EXPECT_EQ(doc.GetChildName(), "c");
    ASSERT_TRUE(doc.EnterElement() && doc.LeaveElement());
    EXPECT_EQ(doc.GetSubDocument(), "<a><b><c/></a>");
    ExpectConsistent(doc);
}

TEST(XMLDoc, DecodesEntitiesAndCharacterReferences)
{
    const std::pair<const char*, const char*> cases[] = {
        {"&lt;&amp;&gt;&apos;&quot;", "<&>'\""},
        {"&amp;lt;", "&lt;"},
        {"&#169;", "\xC2\xA9"},
        {"&#x20AC;", "\xE2\x82\xAC"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"&#0000065;&#x41;", "AA"},
        {"&#x110000;", "&#x110000;"},
        {"&#xD800;", "&#xD800;"},
        {"&#0;", "&#0;"},
        {"&#12345678;", "&#12345678;"},
        {"&#x;&#X41;&#;", "&#x;&#X41;&#;"},
        {"&foo; &amp", "&foo; &amp"},
        {"a&lt", "a&lt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CXMLDoc::Unescape(c.first), c.second) << c.first;

    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse("<a v='&#169;&bad;' n=x e />"));
    ASSERT_TRUE(doc.FindElement());
    EXPECT_EQ(doc.GetAttribute("v"), "\xC2\xA9&bad;");
    EXPECT_EQ(doc.GetAttribute("n"), "x");
    EXPECT_EQ(doc.GetAttribute("e"), "");
}

TEST(XMLDoc, ChildTextJoinsTextAndCDATA)
{
    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse("<r><t>a &amp; <![CDATA[<x>&amp;]]><!-- no --><?pi no?>b</t>"
                          "<u>x<v/></u><w/></r>"));
    const std::pair<const char*, const char*> expected[] = {{"t", "a & <x>&amp;b"}, {"u", ""}, {"w", ""}};
    for (const auto& e : expected)
    {
        ASSERT_TRUE(doc.FindChildElement(e.first));
        EXPECT_EQ(doc.GetChildText(), e.second) << e.first;
    }
    // A "<" that starts no tag is an error, and stays text.
    EXPECT_FALSE(doc.Parse("<r><y>1 < 2</y></r>"));
    EXPECT_EQ(doc.GetError(), "Incorrect tag name character at offset 8");
    ASSERT_TRUE(doc.FindChildElement("y"));
    EXPECT_EQ(doc.GetChildText(), "1 < 2");
}

TEST(XMLDoc, AttributesAreEscapedAndReadBack)
{
    const std::string value = "say \"hi\" <now> & 'then'";
    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse("<r a='1' />"));
    ASSERT_TRUE(doc.FindElement());
    ASSERT_TRUE(doc.SetAttribute(XML_CURRENT, "a", value));
    EXPECT_EQ(doc.GetDocument(), "<r a=\"say &quot;hi&quot; &lt;now&gt; &amp; &apos;then&apos;\" />");
    EXPECT_EQ(doc.GetAttribute("a"), value);
    ASSERT_TRUE(doc.SetIntAttribute(XML_CURRENT, "n", -5));
    ASSERT_TRUE(doc.SetAttribute(XML_CURRENT, "a", "&amp;"));
    EXPECT_EQ(doc.GetDocument(), "<r a=\"&amp;amp;\" n=\"-5\" />");
    EXPECT_EQ(doc.GetAttribute("a"), "&amp;");
    EXPECT_EQ(doc.GetAttribute("n"), "-5");

    EXPECT_FALSE(doc.SetAttribute(XML_CHILD, "a", "1")); // no current child
    EXPECT_FALSE(doc.SetAttribute(XML_CURRENT, "a b", "1"));
    EXPECT_FALSE(doc.SetAttribute(XML_CURRENT, "", "1"));
    EXPECT_FALSE(doc.SetAttribute(XML_CURRENT, "q\"", "1"));
    EXPECT_EQ(doc.GetDocument(), "<r a=\"&amp;amp;\" n=\"-5\" />");
}

struct EditCase
{
    const char* name;
    const char* text;
    std::function<void(CXMLDoc&)> edit;
    const char* expected;
};

TEST(XMLDoc, EditsKeepTheDocumentConsistent)
{
    const EditCase cases[] = {
        {"build from nothing", "",
         [](CXMLDoc& d) {
             EXPECT_TRUE(d.AddElement("properties"));
             EXPECT_TRUE(d.AddElement("entry", "", true));
             EXPECT_TRUE(d.SetAttribute(XML_CHILD, "name", "a"));
             EXPECT_TRUE(d.AddElement("entry", "x<y&", true));
             EXPECT_TRUE(d.SetIntAttribute(XML_CHILD, "id", 7));
         },
         "<properties>\r\n<entry name=\"a\"/>\r\n<entry id=\"7\">x&lt;y&amp;</entry>\r\n</properties>\r\n"},
        {"first child of an empty tag with attributes", "<r a=\"1\" />",
         [](CXMLDoc& d) {
             EXPECT_TRUE(d.FindElement());
             EXPECT_TRUE(d.AddElement("c", "", true));
         },
         "<r a=\"1\">\r\n<c/>\r\n</r>"},
        {"child between touching tags", "<r></r>",
         [](CXMLDoc& d) {
             EXPECT_TRUE(d.FindElement());
             EXPECT_TRUE(d.AddElement("a", "t", true));
         },
         "<r>\r\n<a>t</a>\r\n</r>"},
        {"child in the middle, then attributes on both sides", "<r>\r\n<a/>\r\n<c/>\r\n</r>",
         [](CXMLDoc& d) {
             EXPECT_TRUE(d.FindChildElement("a"));
             EXPECT_TRUE(d.AddElement("b", "", true));
             EXPECT_TRUE(d.FindChildElement("c"));
             EXPECT_TRUE(d.SetAttribute(XML_CHILD, "k", "v"));
             EXPECT_TRUE(d.SetAttribute(XML_CURRENT, "top", "1"));
         },
         "<r top=\"1\">\r\n<a/>\r\n<b/>\r\n<c k=\"v\"/>\r\n</r>"},
        {"sibling inside a nested level", "<r><a><x/></a><b/></r>",
         [](CXMLDoc& d) {
             EXPECT_TRUE(d.FindChildElement("a"));
             EXPECT_TRUE(d.EnterElement());
             EXPECT_TRUE(d.AddElement("n"));
             EXPECT_TRUE(d.SetAttribute(XML_CURRENT, "id", "1"));
         },
         "<r><a><x/></a><n id=\"1\"/>\r\n<b/></r>"},
        {"attribute on an element with children", "<r><p><q/></p><s/></r>",
         [](CXMLDoc& d) {
             EXPECT_TRUE(d.FindChildElement("p"));
             EXPECT_TRUE(d.EnterElement());
             EXPECT_TRUE(d.SetAttribute(XML_CURRENT, "w", "long value"));
             EXPECT_TRUE(d.FindChildElement("q"));
             EXPECT_TRUE(d.SetAttribute(XML_CHILD, "z", "1"));
             EXPECT_TRUE(d.LeaveElement());
             EXPECT_TRUE(d.FindChildElement("s"));
             EXPECT_TRUE(d.SetAttribute(XML_CHILD, "y", "2"));
         },
         "<r><p w=\"long value\"><q z=\"1\"/></p><s y=\"2\"/></r>"},
        {"remove children and their trailing space", "<r>\r\n<a/>\r\n<b><c/></b>\r\n<d/>\r\n</r>",
         [](CXMLDoc& d) {
             EXPECT_TRUE(d.FindChildElement("b"));
             EXPECT_TRUE(d.RemoveChildElement());
             EXPECT_EQ(d.GetChildName(), "a");
             EXPECT_TRUE(d.RemoveChildElement());
             EXPECT_EQ(d.GetChildName(), "");
             EXPECT_FALSE(d.RemoveChildElement());
             EXPECT_TRUE(d.FindChildElement());
             EXPECT_EQ(d.GetChildName(), "d");
             EXPECT_TRUE(d.AddElement("e", "", true));
         },
         "<r>\r\n<d/>\r\n<e/>\r\n</r>"},
        {"remove the last child, then add again", "<r><a/>x<b/></r>",
         [](CXMLDoc& d) {
             EXPECT_TRUE(d.FindChildElement("b"));
             EXPECT_TRUE(d.RemoveChildElement());
             EXPECT_EQ(d.GetChildName(), "a");
             EXPECT_TRUE(d.AddElement("c", "", true));
         },
         "<r><a/><c/>\r\nx</r>"},
        {"value replaced, quotes and all", "<r a = 'x' b=unquoted c>t</r>",
         [](CXMLDoc& d) {
             EXPECT_TRUE(d.FindElement());
             EXPECT_TRUE(d.SetAttribute(XML_CURRENT, "b", "2"));
             EXPECT_TRUE(d.SetAttribute(XML_CURRENT, "a", "1"));
             EXPECT_TRUE(d.SetAttribute(XML_CURRENT, "c", "3"));
         },
         "<r a = \"1\" b=\"2\" c=\"3\">t</r>"},
        {"refused edits change nothing", "<r><x/></r>",
         [](CXMLDoc& d) {
             EXPECT_FALSE(d.AddElement("c", "", true)); // no current element
             EXPECT_TRUE(d.FindElement());
             EXPECT_FALSE(d.AddElement("a b", "", true));
             EXPECT_FALSE(d.AddElement("", "", true));
             EXPECT_FALSE(d.AddElement("1a", "", true));
         },
         "<r><x/></r>"},
        {"second element at the top", "<a/>",
         [](CXMLDoc& d) {
             EXPECT_TRUE(d.FindElement());
             EXPECT_TRUE(d.AddElement("b"));
         },
         "<a/><b/>\r\n"},
        {"children of an element that never ended are refused", "<r><a>x</r>",
         [](CXMLDoc& d) {
             EXPECT_TRUE(d.FindChildElement("a"));
             EXPECT_TRUE(d.EnterElement());
             EXPECT_FALSE(d.AddElement("c", "", true));
             EXPECT_TRUE(d.SetAttribute(XML_CURRENT, "k", "1"));
         },
         "<r><a k=\"1\">x</r>"},
    };
    for (const EditCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CXMLDoc doc;
        doc.Parse(c.text);
        c.edit(doc);
        EXPECT_EQ(doc.GetDocument(), c.expected);
        ExpectConsistent(doc);
    }
}

TEST(XMLDoc, SubDocumentTakesTrailingSpaceBeforeATag)
{
    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse("<r>\r\n<a/>  \r\n<b/>text</r>"));
    ASSERT_TRUE(doc.FindChildElement("a") && doc.EnterElement());
    EXPECT_EQ(doc.GetSubDocument(), "<a/>  \r\n");
    ASSERT_TRUE(doc.LeaveElement() && doc.FindChildElement("b") && doc.EnterElement());
    EXPECT_EQ(doc.GetSubDocument(), "<b/>");
    CXMLDoc empty;
    EXPECT_EQ(empty.GetSubDocument(), "");
}

TEST(XMLDoc, LargeDocumentsSpanSeveralTablePages)
{
    const int count = 70000;
    std::string text = "<r>\n";
    for (int i = 0; i < count; ++i)
        text += "<e i=\"" + std::to_string(i) + "\"/>\n";
    text += "</r>\n";
    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse(text));
    int seen = 0;
    while (doc.FindChildElement("e"))
        ASSERT_EQ(doc.GetChildAttribute("i"), std::to_string(seen++));
    EXPECT_EQ(seen, count);

    // An edit at the front moves everything behind it, past the page boundaries.
    doc.ResetPos();
    ASSERT_TRUE(doc.FindChildElement("e"));
    ASSERT_TRUE(doc.SetAttribute(XML_CHILD, "i", "first"));
    ASSERT_TRUE(doc.RemoveChildElement());
    ASSERT_TRUE(doc.AddElement("n", "", true));
    ExpectConsistent(doc);
}

TEST(XMLDoc, LongTagsAndDeepNestingFit)
{
    const std::string name(2000, 'n');
    const std::string value(5 << 20, 'v');
    const std::string big = "<" + name + " v=\"" + value + "\">t</" + name + ">";
    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse("<r>" + big + "<z/></r>"));
    ASSERT_TRUE(doc.FindChildElement(name));
    EXPECT_EQ(doc.GetChildAttribute("v").size(), value.size());
    EXPECT_EQ(doc.GetChildText(), "t");
    ASSERT_TRUE(doc.FindChildElement("z"));
    ASSERT_TRUE(doc.SetAttribute(XML_CURRENT, "a", "1"));
    EXPECT_EQ(doc.GetSubDocument(), "<r a=\"1\">" + big + "<z/></r>");

    const int depth = 70000;
    std::string deep;
    for (int i = 0; i < depth; ++i)
        deep += "<d>";
    for (int i = 0; i < depth; ++i)
        deep += "</d>";
    ASSERT_TRUE(doc.Parse(deep));
    int levels = 0;
    while (doc.FindChildElement("d") && doc.EnterElement())
        ++levels;
    EXPECT_EQ(levels, depth - 1);
    EXPECT_EQ(doc.GetSubDocument(), "<d></d>");
}
