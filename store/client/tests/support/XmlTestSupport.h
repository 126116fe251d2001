// Reading the XML text of traced and received messages in tests: start tags, texts, children,
// namespace declarations and attributes, found by qualified name.
#ifndef RKWS_TESTS_XML_TEST_SUPPORT_H
#define RKWS_TESTS_XML_TEST_SUPPORT_H

#include <string>
#include <utility>
#include <vector>

namespace soaptest {

// Start tag of the first element named `qname` ("" when there is none).
inline std::string StartTag(const std::string& xml, const std::string& qname)
{
    for (size_t pos = xml.find("<" + qname); pos != std::string::npos; pos = xml.find("<" + qname, pos + 1)) {
        char next = xml[pos + 1 + qname.size()];
        if (next == ' ' || next == '>' || next == '/')
            return xml.substr(pos, xml.find('>', pos) + 1 - pos);
    }
    return {};
}

// Text content of the first element named `qname` ("" when empty or absent).
inline std::string Text(const std::string& xml, const std::string& qname)
{
    std::string tag = StartTag(xml, qname);
    if (tag.empty() || tag[tag.size() - 2] == '/')
        return {};
    size_t start = xml.find(tag) + tag.size();
    return xml.substr(start, xml.find("</" + qname + ">", start) - start);
}

// Qualified names of the direct children of the first element named `parent`, in order.
inline std::vector<std::string> Children(const std::string& xml, const std::string& parent)
{
    std::vector<std::string> names;
    std::string tag = StartTag(xml, parent);
    if (tag.empty() || tag[tag.size() - 2] == '/')
        return names;
    size_t pos = xml.find(tag) + tag.size();
    int depth = 0;
    while ((pos = xml.find('<', pos)) != std::string::npos) {
        size_t end = xml.find('>', pos);
        bool closing = xml[pos + 1] == '/';
        bool empty = xml[end - 1] == '/';
        if (closing) {
            if (depth-- == 0)
                break;
        } else {
            if (depth == 0)
                names.push_back(xml.substr(pos + 1, xml.find_first_of(" />", pos + 1) - pos - 1));
            if (!empty)
                ++depth;
        }
        pos = end;
    }
    return names;
}

// The namespace declarations of the envelope's start tag, in order: (prefix, URI).
inline std::vector<std::pair<std::string, std::string>> Namespaces(const std::string& xml)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::string tag = StartTag(xml, "SOAP-ENV:Envelope");
    for (size_t pos = tag.find("xmlns:"); pos != std::string::npos; pos = tag.find("xmlns:", pos + 1)) {
        size_t eq = tag.find('=', pos);
        size_t end = tag.find('"', eq + 2);
        out.emplace_back(tag.substr(pos + 6, eq - pos - 6), tag.substr(eq + 2, end - eq - 2));
    }
    return out;
}

// Value of an attribute in a start tag ("" when absent).
inline std::string Attribute(const std::string& startTag, const std::string& name)
{
    size_t pos = startTag.find(" " + name + "=\"");
    if (pos == std::string::npos)
        return {};
    pos += name.size() + 3;
    return startTag.substr(pos, startTag.find('"', pos) - pos);
}

}  // namespace soaptest

#endif  // RKWS_TESTS_XML_TEST_SUPPORT_H
