#ifndef QUORVA_LANG_READERS_XML_READER_H
#define QUORVA_LANG_READERS_XML_READER_H

#include "lang/readers/parser.h"

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct _xmlTextReader;
struct _xmlError;

namespace VELK {

class ParserBuilder;

/// Reads a model stored as an XML document element by element with libxml2's streaming
/// reader. Templates, locations, initial locations and transitions are reported to the builder
/// directly; the text of declarations, parameters, labels, instantiations and the system line
/// is parsed as a fragment of the matching model part, named by the element's XPath. Faults in
/// the texts become errors of the model; faults of the XML structure are thrown as
/// std::runtime_error.
class XMLReader
{
public:
    /// Takes over the libxml2 reader (not null) and moves it to the document's first node;
    /// builder must outlive the XMLReader. Throws when the document has no node.
    XMLReader(_xmlTextReader* reader, ParserBuilder* builder, bool newSyntax);
    /// Frees the libxml2 reader.
    virtual ~XMLReader();
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    /// Reads the whole document into the builder and calls done on it at the end.
    void parse();

    /// Elements with more attributes are refused before the XML library builds them: its cost
    /// grows with the square of an element's attributes. The format uses a handful (ids,
    /// references, label kinds, controllability and the layout), so this leaves a wide margin.
    static constexpr size_t maxAttributes = 64;
    /// The most locations a system can have; reading stops at the first location past it.
    static constexpr int maxLocations = 65535;

    /// Thrown, after the error was reported to the builder, to end a read that cannot go on.
    struct StopReading
    {};

    /// The gravest error the XML library reported so far (the first of its level).
    struct LibraryError
    {
        int level = 0;  ///< 0 while none was reported
        int code = 0;   ///< the library's number for the fault
        int line = 0;
        int column = 0;
        std::string message;

        /// Keeps error when it is graver than the one kept; called from the library's C code,
        /// so it throws nothing.
        void note(const _xmlError* error) noexcept;
    };

    /// Thrown when the XML library stops at a fault of the document; nothing is reported yet.
    struct LibraryStop
    {
        LibraryError error;
        bool beforeRoot;  ///< the fault comes before the root element was read
    };

private:
    /// The element names the reader knows, numbered as in the levels.
    enum Tag
    {
        NTA,
        IMPORTS,
        DECLARATION,
        TEMPLATE,
        INSTANTIATION,
        SYSTEM,
        NAME,
        PARAMETER,
        LOCATION,
        INIT,
        TRANSITION,
        URGENT,
        COMMITTED,
        SOURCE,
        TARGET,
        LABEL,
        NAIL,
        TAG_COUNT
    };

    /// The text content of an element.
    struct ElementText
    {
        bool present = false;  ///< the element had text (or an entity reference) among its children
        std::string text;      ///< its text children joined, comments reduced to their line breaks
    };

    struct ReaderDeleter
    {
        void operator()(_xmlTextReader* reader) const;
    };

    /// One open depth of the document: the element open there and how many elements of each
    /// tag it has met so far, so that a path step's count costs nothing to find.
    struct Level
    {
        int open = TAG_COUNT;              ///< tag of the element open at this depth, or none
        std::array<int, TAG_COUNT> met{};  ///< elements met at this depth, per tag
    };

    std::unique_ptr<_xmlTextReader, ReaderDeleter> reader;
    std::map<std::string, std::string> locationNames;  // location id -> location name
    std::vector<Level> levels;                         // per open depth, outermost first
    ParserBuilder* builder;
    bool newSyntax;
    LibraryError libraryError;
    int locationsRead = 0;

    static void noteLibraryError(void* self, _xmlError* error);
    /// Throws LibraryStop with the reason the XML library gave.
    [[noreturn]] void stopAtLibraryError() const;
    void read();
    /// Throws when the document type the reader stands on declares entities.
    void refuseEntityDeclarations() const;
    bool begin(Tag tag, bool skipEmpty);
    std::string getXPath(int tag = TAG_COUNT) const;
    Tag currentTag() const;
    bool attribute(const char* name, std::string& value) const;
    ElementText readElement();
    int parseFragment(const std::string& text, ModelPart part, const std::string& path);
    /// Parses the text of the element the reader stands on; an element without text is parsed
    /// as the empty text when parseEmpty is set and passed over otherwise.
    void parseElement(ModelPart part, bool parseEmpty);
    void markPosition(const std::string& path, int length);
    const std::string& locationName(const std::string& id) const;
    std::string reference(Tag tag, const char* missingElement);

    void readTemplate();
    void readTemplateBody(const std::string& path, bool& begun);
    void readInitialLocation();
    void readLocation();
    /// Parses the labels whose kind partOfKind maps to a model part (not -1); true when one of
    /// them parsed without giving up.
    bool readLabels(int (*partOfKind)(const std::string&));
    void readTransition();
    std::string readName();
};

/// Reads the zero-terminated XML document in memory into the builder. Answers -1 when libxml2
/// gives no reader for it (or xml is null), else 0; structural faults are thrown as
/// std::runtime_error, and builder exceptions other than TypeException pass through. Faults of
/// the XML itself (the library's reason, an element with too many attributes) and a document
/// with too many locations are reported as errors at their place and end the read.
int parseXMLModelBuffer(const char* xml, ParserBuilder* builder, bool newSyntax);

/// The same for the length bytes at xml, which may hold NUL bytes (the library reports them).
int parseXMLModelBuffer(const char* xml, size_t length, ParserBuilder* builder, bool newSyntax);

/// The same for the XML document in the named file, dropping blank text nodes.
int parseXMLModelFile(const char* fileName, ParserBuilder* builder, bool newSyntax);

}  // namespace VELK

#endif
