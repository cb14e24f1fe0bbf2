// Scans of an XML document's raw text: for tags with too many attributes, for an empty document.
#include "lang/readers/xml_tag_scan.h"

#include <algorithm>

namespace VELK {

namespace {

constexpr size_t none = std::string_view::npos;

// The offset just past the first terminator at or after from; the end of xml when none comes.
size_t pastTerminator(std::string_view xml, size_t from, std::string_view terminator)
{
    const size_t found = xml.find(terminator, from);
    return found == none ? xml.size() : found + terminator.size();
}

bool startsWith(std::string_view xml, size_t at, std::string_view prefix)
{
    return xml.compare(at, prefix.size(), prefix) == 0;
}

// The offset past a quoted text whose opening quote is at start.
size_t pastQuoted(std::string_view xml, size_t start)
{
    return pastTerminator(xml, start + 1, xml.substr(start, 1));
}

// The offset past a declaration ("<!DOCTYPE ...>" and the like) whose "<!" ends at from: quoted
// texts, the bracketed internal subset and the declarations and comments inside it are passed
// over as a whole.
size_t pastDeclaration(std::string_view xml, size_t from)
{
    int subsetDepth = 0;
    size_t at = from;
    while (at < xml.size()) {
        const char c = xml[at];
        if (c == '"' || c == '\'') {
            at = pastQuoted(xml, at);
        } else if (startsWith(xml, at, "<!--")) {
            at = pastTerminator(xml, at + 4, "-->");
        } else if (startsWith(xml, at, "<?")) {
            at = pastTerminator(xml, at + 2, "?>");
        } else if (c == '>' && subsetDepth <= 0) {
            return at + 1;
        } else {
            subsetDepth += (c == '[') - (c == ']');
            ++at;
        }
    }
    return at;
}

// The offset past the tag whose "<" is at start, or npos when it holds more than limit quoted
// values. A "<" inside the tag ends it there: the document is malformed and the XML library
// reports it before it reaches anything after.
size_t pastTag(std::string_view xml, size_t start, size_t limit)
{
    size_t values = 0;
    size_t at = start + 1;
    while (at < xml.size()) {
        const char c = xml[at];
        if (c == '>') {
            return at + 1;
        }
        if (c == '<') {
            return at;
        }
        if (c == '"' || c == '\'') {
            if (++values > limit) {
                return none;
            }
            at = pastQuoted(xml, at);
        } else {
            ++at;
        }
    }
    return at;
}

// Calls tagAt with the offset of the "<" of every element tag of xml, start or end, in order;
// comments, CDATA sections, processing instructions and declarations are passed over. tagAt
// answers the offset to go on from, or npos to stop at the tag. Answers the offset of the tag
// stopped at, or npos.
template <typename TagAt>
size_t findElementTag(std::string_view xml, TagAt tagAt)
{
    size_t at = 0;
    while ((at = xml.find('<', at)) != none) {
        if (startsWith(xml, at, "<!--")) {
            at = pastTerminator(xml, at + 4, "-->");
        } else if (startsWith(xml, at, "<![CDATA[")) {
            at = pastTerminator(xml, at + 9, "]]>");
        } else if (startsWith(xml, at, "<?")) {
            at = pastTerminator(xml, at + 2, "?>");
        } else if (startsWith(xml, at, "<!")) {
            at = pastDeclaration(xml, at + 2);
        } else {
            const size_t next = tagAt(at);
            if (next == none) {
                return at;
            }
            at = next;
        }
    }
    return none;
}

}  // namespace

size_t findTagWithMoreAttributes(std::string_view xml, size_t limit)
{
    return findElementTag(xml, [xml, limit](size_t at) { return pastTag(xml, at, limit); });
}

bool holdsOnlyBlanksDeclarationAndComments(std::string_view xml)
{
    const auto isXmlBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t at = startsWith(xml, 0, "\xEF\xBB\xBF") ? 3 : 0;
    if (startsWith(xml, at, "<?xml") && at + 5 < xml.size() && isXmlBlank(xml[at + 5])) {
        at = xml.find("?>", at + 5);
        if (at == none) {
            return false;
        }
        at += 2;
    }
    for (;;) {
        while (at < xml.size() && isXmlBlank(xml[at])) {
            ++at;
        }
        if (at == xml.size()) {
            return true;
        }
        if (!startsWith(xml, at, "<!--")) {
            return false;
        }
        at = xml.find("-->", at + 4);
        if (at == none) {
            return false;
        }
        at += 3;
    }
}

TextPoint textPoint(std::string_view text, size_t offset)
{
    const std::string_view before = text.substr(0, offset);
    const size_t lastBreak = before.rfind('\n');
    const size_t lineStart = lastBreak == none ? 0 : lastBreak + 1;
    TextPoint point;
    point.line += static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    point.column += static_cast<int>(std::count_if(before.begin() + static_cast<std::ptrdiff_t>(lineStart),
                                                   before.end(), [](char c) {
                                                       return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                                                   }));
    return point;
}

}  // namespace VELK
