#include "sysloglistener/beepxmlelement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(BeepXmlElement, ReadsElementsAttributesAndText)
{
    std::vector<CBeepXmlElement> doc;
    ASSERT_TRUE(CBeepXmlElement::ParseDocument(
        "<?xml version='1.0'?>\r\n<!-- c -->\r\n<start number='1' serverName=\"a&amp;b\">\r\n"
        "   <profile uri='http://x/RAW' />\r\n   <profile uri='http://x/COOKED'><![CDATA[<iam/>]]></profile>\r\n"
        "</start>\r\n<entry facility='3'>a &lt;b&gt; &#65;&#x42; &quot;&apos;</entry>",
        doc));
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0].m_name, "start");
    ASSERT_NE(doc[0].Attribute("serverName"), nullptr);
    EXPECT_EQ(*doc[0].Attribute("serverName"), "a&b");
    ASSERT_EQ(doc[0].m_children.size(), 2u);
    EXPECT_EQ(*doc[0].m_children[1].Attribute("uri"), "http://x/COOKED");
    EXPECT_EQ(doc[0].m_children[1].m_text, "<iam/>");
    EXPECT_EQ(doc[1].m_text, "a <b> AB \"'");
    EXPECT_EQ(doc[1].Attribute("missing"), nullptr);
}

TEST(BeepXmlElement, RejectsWhatIsNotWellFormed)
{
    std::string deep;
    for (int i = 0; i < CBeepXmlElement::kMaxDepth + 1; ++i)
        deep += "<a>";
    std::string many = "<r>";
    for (size_t i = 0; i < CBeepXmlElement::kMaxElements; ++i)
        many += "<e/>";
    many += "</r>";
    const std::vector<std::string> bad = {
        "<a>",                    // no end tag
        "<a></b>",                // mismatched
        "<a x='1' x='2'/>",       // repeated attribute
        "<a x=1/>",               // unquoted
        "<a x='<'/>",             // '<' in a value
        "<a>&nope;</a>",          // unknown entity
        "<a>&#0;</a>",            // NUL reference
        "<a>&#xD800;</a>",        // surrogate
        "<a>&#x110000;</a>",      // beyond Unicode
        "<a>&amp</a>",            // unterminated reference
        "text",                   // text outside
        "<a/>tail",               // text after
        "<!DOCTYPE a [<!ENTITY x 'y'>]><a/>", // internal subset
        "<a><![CDATA[x</a>",      // open CDATA
        "<a x='1'y='2'/>",        // no space between attributes
        "<1a/>",                  // bad name
        deep + "x",
        many,
    };
    for (const std::string& d : bad)
    {
        std::vector<CBeepXmlElement> doc;
        std::string why;
        EXPECT_FALSE(CBeepXmlElement::ParseDocument(d, doc, &why)) << d;
        EXPECT_FALSE(why.empty()) << d;
        EXPECT_TRUE(doc.empty()) << d;
    }
}

TEST(BeepXmlElement, EscapeRoundTrips)
{
    const std::string text = "a<b>&\"'c";
    std::vector<CBeepXmlElement> doc;
    ASSERT_TRUE(CBeepXmlElement::ParseDocument("<e v='" + CBeepXmlElement::Escape(text) + "'>" +
                                                   CBeepXmlElement::Escape(text) + "</e>",
                                               doc));
    EXPECT_EQ(*doc[0].Attribute("v"), text);
    EXPECT_EQ(doc[0].m_text, text);
}
