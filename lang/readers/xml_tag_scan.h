#ifndef QUORVA_LANG_READERS_XML_TAG_SCAN_H
#define QUORVA_LANG_READERS_XML_TAG_SCAN_H

// Scans of an XML document's raw text: for the tags that would be too costly to hand to the
// XML library, made before the library sees the text, and for the text of an empty document.

#include <cstddef>
#include <string_view>

namespace VELK {

/// A place in a text: line and column, both counting from 1; columns count characters (UTF-8
/// continuation bytes do not start one).
struct TextPoint
{
    int line = 1;
    int column = 1;
};

/// The offset of the "<" of the first tag in xml that holds more than limit attributes (every
/// quoted value inside a tag counts), or std::string_view::npos when there is none. Comments,
/// CDATA sections, processing instructions and declarations (with an internal subset) are
/// passed over. Linear in the length of xml.
size_t findTagWithMoreAttributes(std::string_view xml, size_t limit);

/// True when xml holds nothing but XML blanks, an XML declaration at its start (after a byte
/// order mark, if any) and complete comments: the text of an empty document. Whether the
/// declaration and the comments are well formed is left to the XML library.
bool holdsOnlyBlanksDeclarationAndComments(std::string_view xml);

/// The line and column of the character at offset in text (offset at most text's length).
TextPoint textPoint(std::string_view text, size_t offset);

}  // namespace VELK

#endif
