#ifndef QUORVA_LANG_READERS_PARSE_ENTRY_POINTS_H
#define QUORVA_LANG_READERS_PARSE_ENTRY_POINTS_H

// The front door of the model-language library: read a model (or one expression) into a
// system and type-check it when the read left no errors. Problems in the model are recorded
// in the system's error and warning lists, never returned; so is a broken invariant of the
// readers that a text provoked (a std::logic_error), as an internal error that ends the read.
// Only one entry runs at a time.

#include "lang/core/expression.h"
#include "lang/core/system.h"

#include <cstddef>
#include <cstdio>

namespace VELK {

/// Reads the zero-terminated XML model into the newly made system and type-checks it when
/// that left no errors. Answers -1, without touching the system, when no XML reader could be
/// made for the document (the system then holds no model at all), else 0. Structural faults
/// of the document are thrown as std::runtime_error after the builder is released.
int parseXMLSystem(const char* xml, TimedAutomataSystem* system, bool newSyntax);

/// The same for the length bytes at xml, which may hold NUL bytes (a fault of the document).
int parseXMLSystem(const char* xml, size_t length, TimedAutomataSystem* system, bool newSyntax);

/// The same for the XML model in the named file; -1 when no XML reader could be made for it.
int parseXMLSystemFile(const char* fileName, TimedAutomataSystem* system, bool newSyntax);

/// Reads a whole model in the textual syntax (text not null) into the newly made system and
/// type-checks it when that left no errors; true when the system has no errors afterwards.
bool parseTextSystem(const char* text, TimedAutomataSystem* system, bool newSyntax);

/// The same for a textual model read from the open stream (not null), which stays open.
bool parseTextSystemFile(FILE* stream, TimedAutomataSystem* system, bool newSyntax);

/// Reads one expression (text not null) against the system's global declarations and, when
/// the system has no errors, types it. Answers the expression, or the empty expression when
/// the text formed none (the syntax error is then in the system).
expression_t parseExpression(const char* text, TimedAutomataSystem* system, bool newSyntax);

}  // namespace VELK

#endif
