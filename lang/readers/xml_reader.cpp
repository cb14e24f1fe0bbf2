#include "lang/readers/xml_reader.h"

#include "lang/core/type.h"
#include "lang/readers/keywords.h"
#include "lang/readers/parser_builder.h"
#include "lang/readers/source_position.h"
#include "lang/readers/syntax_mask.h"
#include "lang/readers/xml_tag_scan.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace VELK {

namespace {

struct TagInfo
{
    const char* name;
    bool indexed;  // the XPath step carries the element's count among its siblings
};

// Indexed by XMLReader::Tag.
const TagInfo tags[] = {
    {"nta", false},           {"imports", false}, {"declaration", false}, {"template", true},
    {"instantiation", false}, {"system", false},  {"name", false},        {"parameter", false},
    {"location", true},       {"init", false},    {"transition", true},   {"urgent", false},
    {"committed", false},     {"source", false},  {"target", false},      {"label", true},
    {"nail", true},
};

// The parser reads security-relevant input: no network, no entity substitution, no DTD
// loading and no XInclude, so that a document can make the reader open nothing else.
const int memoryOptions = XML_PARSE_NOCDATA | XML_PARSE_NONET;
const int fileOptions = XML_PARSE_NOCDATA | XML_PARSE_NOBLANKS | XML_PARSE_NONET;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isIdentifierStart(char c) { return isLetter(c) || c == '_'; }

bool isIdentifierPart(char c)
{
    return isIdentifierStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#';
}

const char* text(const xmlChar* value)
{
    return value == nullptr ? "" : reinterpret_cast<const char*>(value);
}

// The model part of a location label's kind, or -1 for kinds that are passed over.
int locationLabelPart(const std::string& kind) { return kind == "invariant" ? PART_INVARIANT : -1; }

// The model part of a transition label's kind, or -1 for kinds that are passed over.
int transitionLabelPart(const std::string& kind)
{
    if (kind == "select") {
        return PART_SELECT;
    }
    if (kind == "guard") {
        return PART_GUARD;
    }
    if (kind == "synchronisation") {
        return PART_SYNC;
    }
    if (kind == "assignment") {
        return PART_ASSIGN;
    }
    if (kind == "invariant") {
        return PART_INVARIANT;
    }
    return -1;
}

// Reports message as an error at the point of the document, under the empty path that names
// the document itself.
void reportDocumentError(ParserBuilder* builder, TextPoint point, const std::string& message)
{
    newPath(builder, "");
    if (point.line > 1) {
        newLine(builder, point.line - 1);
    }
    if (point.column > 1) {
        stepPosition(builder, point.column - 1);
    }
    stepPosition(builder, 1);
    builder->handleErrorf("%s", message.c_str());
}

// The library's message on one line: it ends with a line break and may hold more than one line.
std::string oneLine(const char* message)
{
    std::string line = message == nullptr ? "" : message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    while (!line.empty() && isBlank(line.back())) {
        line.pop_back();
    }
    return line;
}

// The whole content of the named file; false when it cannot be read or is longer than a
// document can be.
bool readFile(const char* fileName, std::string& text)
{
    constexpr std::streamoff longest = INT_MAX;
    std::ifstream file(fileName, std::ios::binary);
    if (!file.is_open()) {
        return false;
    }
    // Room made once where the size is known (not for a pipe, whose seek fails and reads
    // nothing; a directory reports a size beyond any document).
    if (file.seekg(0, std::ios::end)) {
        const std::streamoff size = file.tellg();
        if (size > longest) {
            return false;
        }
        text.reserve(static_cast<size_t>(std::max<std::streamoff>(size, 0)));
        file.seekg(0, std::ios::beg);
    }
    file.clear();
    // Appended in chunks: a string stream took 28 s to take in 170 MB.
    std::array<char, 65536> chunk;
    while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
        text.append(chunk.data(), static_cast<size_t>(file.gcount()));
        if (static_cast<std::streamoff>(text.size()) > longest) {
            return false;
        }
    }
    return file.eof() && !file.bad();
}

// Notes the library's errors on the parser context they come from.
void noteParserError(void* context, xmlError* error)
{
    static_cast<XMLReader::LibraryError*>(static_cast<xmlParserCtxt*>(context)->_private)->note(error);
}

// Stops the parse at the root element: only the text before it is read.
void stopAtRoot(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                const xmlChar**)
{
    xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

// Why xml is not well formed before its root element, as the library says when it reads the
// document whole (stopped at the root, so no further than the reader in pieces came), or
// readerError when it says nothing. Read in pieces, the library names these faults poorly:
// "hello" was "Document is empty", "<" and a blank line "Extra content at the end of the
// document". Only a text of blanks, a declaration and comments whose one fault is the missing
// root is the empty document.
XMLReader::LibraryError faultBeforeRoot(std::string_view xml, int options,
                                        const XMLReader::LibraryError& readerError)
{
    XMLReader::LibraryError fault;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) {
        return readerError;
    }
    context->_private = &fault;
    context->sax->serror = noteParserError;
    context->sax->startElementNs = stopAtRoot;
    xmlFreeDoc(xmlCtxtReadMemory(context, xml.data(), static_cast<int>(xml.size()), "", nullptr, options));
    xmlFreeParserCtxt(context);
    if (fault.level == 0) {
        return readerError;
    }
    if (fault.code == XML_ERR_DOCUMENT_EMPTY && holdsOnlyBlanksDeclarationAndComments(xml)) {
        fault.message = "Document is empty";
        fault.line = 1;
        fault.column = 1;
    }
    return fault;
}

int readDocument(std::string_view xml, int options, ParserBuilder* builder, bool newSyntax)
{
    if (xml.size() > static_cast<size_t>(INT_MAX)) {
        return -1;
    }
    resetPositions();
    continuePositionsAfterModelOf(builder);
    const size_t crowded = findTagWithMoreAttributes(xml, XMLReader::maxAttributes);
    if (crowded != std::string_view::npos) {
        reportDocumentError(builder, textPoint(xml, crowded),
                            "Too many attributes in one element: at most " +
                                std::to_string(XMLReader::maxAttributes) + " are supported");
        return 0;
    }
    xmlTextReaderPtr libxmlReader = xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), "", "", options);
    if (libxmlReader == nullptr) {
        return -1;
    }
    try {
        XMLReader reader(libxmlReader, builder, newSyntax);
        reader.parse();
    } catch (const XMLReader::StopReading&) {
        // The reason is reported in the model.
    } catch (const XMLReader::LibraryStop& stop) {
        const XMLReader::LibraryError reason =
            stop.beforeRoot ? faultBeforeRoot(xml, options, stop.error) : stop.error;
        reportDocumentError(builder, TextPoint{std::max(reason.line, 1), std::max(reason.column, 1)},
                            reason.message);
    }
    return 0;
}

}  // namespace

void XMLReader::ReaderDeleter::operator()(_xmlTextReader* reader) const { xmlFreeTextReader(reader); }

XMLReader::XMLReader(_xmlTextReader* reader, ParserBuilder* builder, bool newSyntax)
    : reader(reader), levels(1), builder(builder), newSyntax(newSyntax)
{
    // Also keeps the library from writing its errors to standard error.
    xmlTextReaderSetStructuredErrorHandler(reader, noteLibraryError, this);
    read();
}

XMLReader::~XMLReader() = default;

// Moving through the document.

void XMLReader::LibraryError::note(const _xmlError* error) noexcept
{
    if (error == nullptr || error->level < XML_ERR_ERROR || error->level <= level) {
        return;
    }
    try {
        message = oneLine(error->message);
        level = error->level;
        code = error->code;
        line = error->line;
        column = error->int2;
    } catch (...) {
        level = 0;
    }
}

void XMLReader::noteLibraryError(void* self, _xmlError* error)
{
    static_cast<XMLReader*>(self)->libraryError.note(error);
}

void XMLReader::stopAtLibraryError() const
{
    throw LibraryStop{libraryError, levels.front().open == TAG_COUNT};
}

XMLReader::Tag XMLReader::currentTag() const
{
    const char* name = text(xmlTextReaderConstLocalName(reader.get()));
    for (int tag = 0; tag < TAG_COUNT; ++tag) {
        if (std::strcmp(tags[tag].name, name) == 0) {
            return static_cast<Tag>(tag);
        }
    }
    throw std::runtime_error("Unknown tag in XML file");
}

void XMLReader::read()
{
    xmlTextReaderPtr r = reader.get();
    const int type = xmlTextReaderNodeType(r);
    if (type == XML_READER_TYPE_END_ELEMENT ||
        (type == XML_READER_TYPE_ELEMENT && xmlTextReaderIsEmptyElement(r) == 1)) {
        if (levels.size() < 2) {
            throw std::runtime_error("Invalid nesting in XML document");
        }
        levels.pop_back();
        if (levels.back().open != currentTag()) {
            throw std::runtime_error("Invalid nesting in XML document");
        }
    }
    const int advanced = xmlTextReaderRead(r);
    if (advanced == -1 && libraryError.level != 0) {
        stopAtLibraryError();
    }
    if (advanced != 1) {
        throw std::runtime_error("Unexpected end of XML document");
    }
    if (xmlTextReaderNodeType(r) == XML_READER_TYPE_DOCUMENT_TYPE) {
        refuseEntityDeclarations();
    }
    if (xmlTextReaderNodeType(r) == XML_READER_TYPE_ELEMENT) {
        // The count per tag replaces a recount of the siblings for every path: with the
        // recount, one template of 160,000 transitions took 18 s to read.
        Level& level = levels.back();
        level.open = currentTag();
        ++level.met[static_cast<size_t>(level.open)];
        levels.emplace_back();
    }
}

void XMLReader::refuseEntityDeclarations() const
{
    // The document type comes before the root element, so no element has been read yet.
    // Entities are never loaded, and expanding them in attribute values costs time and memory
    // quadratic in their size (a 160 KB document grew past 800 MB). A document type that only
    // names an external definition declares nothing here and stays accepted.
    const xmlNode* type = xmlTextReaderCurrentNode(reader.get());
    for (const xmlNode* child = type == nullptr ? nullptr : type->children; child != nullptr;
         child = child->next) {
        if (child->type == XML_ENTITY_DECL) {
            throw std::runtime_error("XML documents that declare entities are not supported");
        }
    }
}

bool XMLReader::begin(Tag tag, bool skipEmpty)
{
    for (;;) {
        if (xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT) {
            if (currentTag() != tag) {
                return false;
            }
            if (!skipEmpty || xmlTextReaderIsEmptyElement(reader.get()) != 1) {
                return true;
            }
        }
        read();
    }
}

std::string XMLReader::getXPath(int tag) const
{
    std::string path;
    for (const Level& level : levels) {
        if (level.open == TAG_COUNT) {
            break;
        }
        if (level.open < 0 || level.open > TAG_COUNT) {
            throw std::logic_error("XPath is corrupted");
        }
        const TagInfo& info = tags[level.open];
        path += '/';
        path += info.name;
        if (info.indexed) {
            path += '[';
            path += std::to_string(level.met[static_cast<size_t>(level.open)]);
            path += ']';
        }
        if (level.open == tag) {
            break;
        }
    }
    return path;
}

bool XMLReader::attribute(const char* name, std::string& value) const
{
    xmlChar* found = xmlTextReaderGetAttribute(reader.get(), reinterpret_cast<const xmlChar*>(name));
    if (found == nullptr) {
        return false;
    }
    value = text(found);
    xmlFree(found);
    return true;
}

XMLReader::ElementText XMLReader::readElement()
{
    ElementText result;
    const bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
    read();
    if (empty) {
        return result;
    }
    // Every text child counts, not only the first: a comment must not cut the text short.
    // Comments keep their line breaks so that later lines keep their numbers, and entity
    // references stay as written (they are never expanded), so the parser reports them.
    for (;;) {
        const xmlTextReaderPtr r = reader.get();
        switch (xmlTextReaderNodeType(r)) {
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
            result.present = true;
            result.text += text(xmlTextReaderConstValue(r));
            break;
        case XML_READER_TYPE_ENTITY_REFERENCE:
            result.present = true;
            result.text += std::string("&") + text(xmlTextReaderConstLocalName(r)) + ";";
            break;
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            result.text += text(xmlTextReaderConstValue(r));
            break;
        case XML_READER_TYPE_COMMENT:
        case XML_READER_TYPE_PROCESSING_INSTRUCTION: {
            const std::string skipped = text(xmlTextReaderConstValue(r));
            result.text.append(static_cast<size_t>(std::count(skipped.begin(), skipped.end(), '\n')), '\n');
            break;
        }
        default:
            return result;
        }
        read();
    }
}

int XMLReader::parseFragment(const std::string& text, ModelPart part, const std::string& path)
{
    return parseModelFragment(text.c_str(), builder, newSyntax, part, path);
}

void XMLReader::parseElement(ModelPart part, bool parseEmpty)
{
    const std::string path = getXPath();
    const ElementText content = readElement();
    if (content.present) {
        parseFragment(content.text, part, path);
    } else if (parseEmpty) {
        parseFragment("", part, path);
    }
}

void XMLReader::markPosition(const std::string& path, int length)
{
    newPath(builder, path);
    stepPosition(builder, length);
}

const std::string& XMLReader::locationName(const std::string& id) const
{
    const auto found = locationNames.find(id);
    if (found == locationNames.end()) {
        throw std::runtime_error("Missing reference");
    }
    return found->second;
}

std::string XMLReader::reference(Tag tag, const char* missingElement)
{
    if (!begin(tag, false)) {
        throw std::runtime_error(missingElement);
    }
    std::string id;
    if (!attribute("ref", id)) {
        throw std::runtime_error("Missing reference");
    }
    std::string name = locationName(id);
    read();
    return name;
}

// The document.

void XMLReader::parse()
{
    if (!begin(NTA, true)) {
        throw std::runtime_error("Missing nta element");
    }
    read();
    if (begin(DECLARATION, true)) {
        parseElement(PART_DECLARATIONS, false);
    }
    while (begin(TEMPLATE, true)) {
        readTemplate();
    }
    if (begin(INSTANTIATION, false)) {
        parseElement(PART_INSTANTIATIONS, true);
    }
    if (begin(SYSTEM, false)) {
        parseElement(PART_SYSTEM, true);
    } else {
        markPosition("/nta", 1);
        builder->handleErrorf("%s", "Missing system tag");
    }
    builder->done();
}

void XMLReader::readTemplate()
{
    const std::string path = getXPath(TEMPLATE);
    read();
    bool begun = false;
    try {
        readTemplateBody(path, begun);
    } catch (const TypeException& failure) {
        builder->handleErrorf("%s", failure.what());
        // The template's scope must not outlive it, or later templates would nest in it.
        if (begun) {
            builder->procEnd();
        }
    }
}

void XMLReader::readTemplateBody(const std::string& path, bool& begun)
{
    const std::string name = readName();
    if (begin(PARAMETER, true)) {
        parseElement(PART_PARAMETERS, false);
    }
    markPosition(path, 1);
    builder->procBegin(name.c_str());
    begun = true;
    if (begin(DECLARATION, true)) {
        parseElement(PART_DECLARATIONS, false);
    }
    while (begin(LOCATION, false)) {
        readLocation();
    }
    markPosition(path, 1);
    readInitialLocation();
    while (begin(TRANSITION, true)) {
        readTransition();
    }
    markPosition(path, 1);
    begun = false;
    builder->procEnd();
}

void XMLReader::readInitialLocation()
{
    if (!begin(INIT, false)) {
        builder->handleErrorf("%s", "Missing initial state");
        return;
    }
    std::string id;
    const bool hasReference = attribute("ref", id);
    const std::string name = hasReference ? locationName(id) : std::string();
    read();
    if (hasReference) {
        builder->procStateInit(name.c_str());
    } else {
        builder->handleErrorf("%s", "Missing initial state");
    }
}

void XMLReader::readLocation()
{
    const std::string path = getXPath(LOCATION);
    // Every location counts towards the system's limit, whether its template is used or not:
    // a document of 2.4 million locations otherwise took 35 s and 2.1 GB to be refused.
    if (++locationsRead > maxLocations) {
        markPosition(path, 1);
        builder->handleErrorf("%s", "Cannot handle systems with more than 65535 locations");
        throw StopReading();
    }
    std::string id;
    const bool hasId = attribute("id", id);
    try {
        read();
        std::string name = readName();
        const bool hasInvariant = readLabels(locationLabelPart);
        const bool urgent = begin(URGENT, false);
        if (urgent) {
            read();
        }
        const bool committed = begin(COMMITTED, false);
        if (committed) {
            read();
        }
        if (name.empty()) {
            name = "_" + id;
        }
        if (hasId) {
            locationNames[id] = name;
        }
        markPosition(path, 1);
        builder->procState(name.c_str(), hasInvariant);
        if (committed) {
            builder->procStateCommit(name.c_str());
        }
        if (urgent) {
            builder->procStateUrgent(name.c_str());
        }
    } catch (const TypeException& failure) {
        builder->handleErrorf("%s", failure.what());
    }
}

bool XMLReader::readLabels(int (*partOfKind)(const std::string&))
{
    bool parsedOne = false;
    while (begin(LABEL, true)) {
        std::string kind;
        const bool hasKind = attribute("kind", kind);
        const std::string labelPath = getXPath();
        const ElementText label = readElement();
        const int part = hasKind ? partOfKind(kind) : -1;
        if (part >= 0 && label.present) {
            const bool parsed = parseFragment(label.text, static_cast<ModelPart>(part), labelPath) == 0;
            parsedOne = parsedOne || parsed;
        }
    }
    return parsedOne;
}

void XMLReader::readTransition()
{
    std::string value;
    const bool controllable = !attribute("controllable", value) || value == "true";
    const std::string path = getXPath(TRANSITION);
    std::string source;
    std::string target;
    bool begun = false;
    try {
        read();
        source = reference(SOURCE, "Missing source element");
        target = reference(TARGET, "Missing target element");
        // The edge's own position, so that a fault in its ends is reported at the transition.
        markPosition(path, 1);
        builder->procEdgeBegin(source.c_str(), target.c_str(), controllable);
        begun = true;
        readLabels(transitionLabelPart);
        while (begin(NAIL, true)) {
            read();
        }
        begun = false;
        builder->procEdgeEnd(source.c_str(), target.c_str());
    } catch (const TypeException& failure) {
        builder->handleErrorf("%s", failure.what());
        // Close the edge's scope, or the following edges would nest in it.
        if (begun) {
            builder->procEdgeEnd(source.c_str(), target.c_str());
        }
    }
}

std::string XMLReader::readName()
{
    if (!begin(NAME, true)) {
        return "";
    }
    const std::string path = getXPath();
    const ElementText name = readElement();
    if (!name.present) {
        return "";
    }
    const std::string& raw = name.text;
    markPosition(path, static_cast<int>(std::min<size_t>(raw.size(), INT_MAX)));

    size_t first = 0;
    while (first < raw.size() && isBlank(raw[first])) {
        ++first;
    }
    if (first == raw.size()) {
        builder->handleErrorf("%s", "Identifier expected");
        return "";
    }
    size_t last = first;
    if (isIdentifierStart(raw[first])) {
        ++last;
        while (last < raw.size() && isIdentifierPart(raw[last])) {
            ++last;
        }
    }
    const bool onlyBlanksAfter =
        std::all_of(raw.begin() + static_cast<std::ptrdiff_t>(last), raw.end(), isBlank);
    if (last == first || !onlyBlanksAfter) {
        builder->handleErrorf("%s", "Invalid identifier");
        return "";
    }
    std::string identifier = raw.substr(first, last - first);
    if (isKeyword(identifier.c_str(), SYNTAX_XML_NAMES)) {
        builder->handleErrorf("%s", "Keywords are not allowed here");
        return "";
    }
    return identifier;
}

// Entries.

int parseXMLModelBuffer(const char* xml, ParserBuilder* builder, bool newSyntax)
{
    if (xml == nullptr) {
        return -1;
    }
    return parseXMLModelBuffer(xml, std::strlen(xml), builder, newSyntax);
}

int parseXMLModelBuffer(const char* xml, size_t length, ParserBuilder* builder, bool newSyntax)
{
    if (xml == nullptr) {
        return -1;
    }
    return readDocument(std::string_view(xml, length), memoryOptions, builder, newSyntax);
}

int parseXMLModelFile(const char* fileName, ParserBuilder* builder, bool newSyntax)
{
    // Read into memory, so that the text is scanned before the library builds anything.
    std::string text;
    if (fileName == nullptr || !readFile(fileName, text)) {
        return -1;
    }
    return readDocument(text, fileOptions, builder, newSyntax);
}

}  // namespace VELK
