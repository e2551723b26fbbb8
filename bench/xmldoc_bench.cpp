// The connection list: 65,536 "entry" elements parsed and walked with CXMLDoc and, in
// the same run, with pugixml for comparison; plus building the same document.
#include "core/xmldoc.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstring>
#include <string>

namespace
{
const int kEntries = 65536;
const char* const kAttrs[] = {"proto", "dst_ip", "dst_port", "src_ip", "src_port", "ttl", "status"};

std::string Octets(int i)
{
    return std::to_string(10 + i % 200) + "." + std::to_string(i / 200 % 250) + "." + std::to_string(i % 97) + "." +
           std::to_string(1 + i % 250);
}

// One entry per connection, as the Linux processor writes them.
const std::string& ConlistText()
{
    static const std::string text = [] {
        std::string t = "<conlist>\r\n";
        for (int i = 0; i < kEntries; ++i)
        {
            t += "<entry proto=\"";
            t += i % 3 ? "tcp" : "udp";
            t += "\" dst_ip=\"" + Octets(i) + "\" dst_port=\"" + std::to_string(i % 65535) + "\" src_ip=\"192.168." +
                 std::to_string(i % 4) + "." + std::to_string(2 + i % 250) + "\" src_port=\"" +
                 std::to_string(1024 + i % 60000) + "\" ttl=\"" + std::to_string(i * 7 % 432000) +
                 "\" status=\"" + (i % 3 ? "ESTABLISHED" : "") + "\"/>\r\n";
        }
        t += "</conlist>\r\n";
        return t;
    }();
    return text;
}

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ConlistText().size()));
}

void BM_XMLDoc_Parse(benchmark::State& state)
{
    const std::string& text = ConlistText();
    CXMLDoc doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.Parse(text));
    SetBytes(state);
}

void BM_Pugixml_Parse(benchmark::State& state)
{
    const std::string& text = ConlistText();
    pugi::xml_document doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
    SetBytes(state);
}

// Parse, then read all seven attributes of every entry into strings, as the
// connections page does.
void BM_XMLDoc_ParseWalk(benchmark::State& state)
{
    const std::string& text = ConlistText();
    CXMLDoc doc;
    for (auto _ : state)
    {
        if (!doc.Parse(text) || !doc.FindElement("conlist"))
            state.SkipWithError("parse failed");
        size_t entries = 0, bytes = 0;
        while (doc.FindChildElement("entry"))
        {
            ++entries;
            for (const char* a : kAttrs)
                bytes += doc.GetChildAttribute(a).size();
        }
        if (entries != kEntries)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(bytes);
    }
    SetBytes(state);
}

void BM_Pugixml_ParseWalk(benchmark::State& state)
{
    const std::string& text = ConlistText();
    pugi::xml_document doc;
    for (auto _ : state)
    {
        if (!doc.load_buffer(text.data(), text.size()))
            state.SkipWithError("parse failed");
        size_t entries = 0, bytes = 0;
        for (pugi::xml_node e : doc.child("conlist").children("entry"))
        {
            ++entries;
            for (const char* a : kAttrs)
                bytes += std::string(e.attribute(a).value()).size();
        }
        if (entries != kEntries)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(bytes);
    }
    SetBytes(state);
}

// The same walk reading pugixml's values in place, without copies.
void BM_Pugixml_ParseWalkInPlace(benchmark::State& state)
{
    const std::string& text = ConlistText();
    pugi::xml_document doc;
    for (auto _ : state)
    {
        if (!doc.load_buffer(text.data(), text.size()))
            state.SkipWithError("parse failed");
        size_t entries = 0, bytes = 0;
        for (pugi::xml_node e : doc.child("conlist").children("entry"))
        {
            ++entries;
            for (const char* a : kAttrs)
                bytes += std::strlen(e.attribute(a).value());
        }
        if (entries != kEntries)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(bytes);
    }
    SetBytes(state);
}

// End tags that match no open element, behind a deep stack of open ones.
void BM_XMLDoc_ParseStrayEndTags(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < kEntries; ++i)
        text += "<e>";
    for (int i = 0; i < kEntries; ++i)
        text += "</x>";
    CXMLDoc doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.Parse(text));
}

// Building the list element by element, attribute by attribute.
void BM_XMLDoc_Build(benchmark::State& state)
{
    for (auto _ : state)
    {
        CXMLDoc doc;
        doc.AddElement("conlist");
        for (int i = 0; i < kEntries; ++i)
        {
            doc.AddElement("entry", std::string(), true);
            doc.SetAttribute(XML_CHILD, "proto", i % 3 ? "tcp" : "udp");
            doc.SetAttribute(XML_CHILD, "dst_ip", Octets(i));
            doc.SetIntAttribute(XML_CHILD, "dst_port", i % 65535);
            doc.SetAttribute(XML_CHILD, "src_ip", "192.168.1.2");
            doc.SetIntAttribute(XML_CHILD, "src_port", 1024 + i % 60000);
            doc.SetIntAttribute(XML_CHILD, "ttl", i * 7 % 432000);
            doc.SetAttribute(XML_CHILD, "status", "ESTABLISHED");
        }
        benchmark::DoNotOptimize(doc.GetDocument().size());
    }
}
} // namespace

BENCHMARK(BM_XMLDoc_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XMLDoc_ParseWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml_ParseWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml_ParseWalkInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XMLDoc_ParseStrayEndTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XMLDoc_Build)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
