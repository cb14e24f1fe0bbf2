// Text output of raw bounds, constraints, matrices, zones and federations.
#include "dbm/print.h"

#include "base/file_stream_buffer.h"
#include "dbm/dbm.h"
#include "dbm/fed.h"

#include <ostream>
#include <string>
#include <vector>

namespace dbm {

namespace {

const char* const red = "\033[1;31m";
const char* const normal = "\033[0;0m";

std::string& printPrefix()
{
    // A function-local static is built on first use, so setPrintPrefix works even during static
    // initialisation.
    static std::string prefix;
    return prefix;
}

// When false, federations use the "n DBMs dxd" header. When true, they use the "Fed(d)" form.
bool bracketedFormat = false;

// Runs the stream printer on a stream over the C stream, which is flushed afterwards.
template <typename Print>
FILE* printToFile(FILE* file, Print print)
{
    io::FileStreamBuffer buffer(file);
    std::ostream out(&buffer);
    print(out);
    return file;
}

// A bound value: the two infinities, values beyond -infinity, or the number.
std::ostream& printValue(std::ostream& out, int32_t value)
{
    if (value == noUpperValue) return out << "INF";
    if (value == noClockBound) return out << "-INF";
    // The unsigned wrap-around test accepts exactly the values from -0x3fffffff to 0x3fffffff in
    // one comparison. Anything else that is not one of the two infinities prints as "illegal".
    if (static_cast<uint32_t>(value) + 0x3fffffffu > 0x7ffffffeu) return out << "illegal";
    return out << value;
}

std::ostream& printRows(std::ostream& out, const raw_t* matrix, cindex_t dim)
{
    const std::string& prefix = printPrefix();
    for (cindex_t i = 0; i < dim; ++i) {
        // Each row starts with the print prefix and ends with a backslash and a newline. Every
        // entry, including the last, is followed by a tab.
        out << prefix;
        for (cindex_t j = 0; j < dim; ++j) printRawBound(out, matrix[size_t(i) * dim + j]) << '\t';
        out << "\\\n";
    }
    return out;
}

// The rows of a, with the entries that differ from b in red.
void printRowsAgainst(std::ostream& out, const raw_t* a, const raw_t* b, cindex_t dim)
{
    // Unlike printRows, these rows have no prefix and no trailing backslash.
    for (cindex_t i = 0; i < dim; ++i) {
        for (cindex_t j = 0; j < dim; ++j) {
            const size_t k = size_t(i) * dim + j;
            if (j > 0) out << '\t';
            // An entry is shown in red only where it differs from the same position in b.
            if (a[k] == b[k])
                printRawBound(out, a[k]);
            else
                printRawBound(out << red, a[k]) << normal;
        }
        out << '\n';
    }
}

}  // namespace

const char* setPrintPrefix(const char* prefix)
{
    // A null prefix clears the prefix. The string is copied, so the caller's buffer need not
    // outlive the call.
    printPrefix() = prefix ? prefix : "";
    return printPrefix().c_str();
}

int setBracketedFormat(int value)
{
    // Any nonzero value turns the bracketed format on; the argument is returned unchanged.
    bracketedFormat = value != 0;
    return value;
}

std::ostream& printRawBound(std::ostream& out, raw_t bound)
{
    // The low bit of a raw bound selects "<=" (1) or "<" (0), and the remaining bits are the
    // value. For example, raw 1 prints "<=0" and raw 6 prints "<3".
    return printValue(out << ((bound & 1) ? "<=" : "<"), bound >> 1);
}

FILE* printRawBound(FILE* out, raw_t bound)
{
    return printToFile(out, [&](std::ostream& s) { printRawBound(s, bound); });
}

std::ostream& printRawBoundArray(std::ostream& out, const raw_t* bounds, size_t n)
{
    out << '[';
    // Entries are separated by single spaces, with no space after the opening bracket.
    for (size_t k = 0; k < n; ++k) printRawBound(k ? out << ' ' : out, bounds[k]);
    return out << ']';
}

FILE* printRawBoundArray(FILE* out, const raw_t* bounds, size_t n)
{
    return printToFile(out, [&](std::ostream& s) { printRawBoundArray(s, bounds, n); });
}

std::ostream& printBound(std::ostream& out, int32_t value) { return printValue(out, value); }

FILE* printBound(FILE* out, int32_t value)
{
    return printToFile(out, [&](std::ostream& s) { printBound(s, value); });
}

std::ostream& printBoundArray(std::ostream& out, const int32_t* values, size_t n)
{
    out << '[';
    for (size_t k = 0; k < n; ++k) printValue(k ? out << ' ' : out, values[k]);
    return out << ']';
}

FILE* printBoundArray(FILE* out, const int32_t* values, size_t n)
{
    return printToFile(out, [&](std::ostream& s) { printBoundArray(s, values, n); });
}

std::ostream& printConstraint(std::ostream& out, const ClockConstraint& constraint)
{
    // This prints, for example, "x1-x2<=3".
    return printRawBound(out << 'x' << constraint.i << "-x" << constraint.j, constraint.bound);
}

std::ostream& printConstraints(std::ostream& out, const ClockConstraint* constraints, size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        if (k) out << ' ';
        // In the list form, each constraint appears as "(i)-(j)" followed by its bound.
        out << '(' << constraints[k].i << ")-(" << constraints[k].j << ')';
        printRawBound(out, constraints[k].bound);
    }
    return out;
}

FILE* printConstraints(FILE* out, const ClockConstraint* constraints, size_t n)
{
    return printToFile(out, [&](std::ostream& s) { printConstraints(s, constraints, n); });
}

std::ostream& printMatrix(std::ostream& out, const raw_t* matrix, cindex_t dim)
{
    // A null matrix prints nothing.
    return matrix ? printRows(out, matrix, dim) : out;
}

FILE* printMatrix(FILE* out, const raw_t* matrix, cindex_t dim)
{
    return printToFile(out, [&](std::ostream& s) { printMatrix(s, matrix, dim); });
}

std::ostream& printDBM(std::ostream& out, const dbm_t& zone)
{
    // An empty zone prints nothing, because it has no matrix.
    return zone.isEmpty() ? out : printRows(out, zone.getMatrix(), zone.getDimension());
}

std::ostream& printMatrixList(std::ostream& out, const MatrixListNode* list, cindex_t dim)
{
    out << "{\n";
    for (const MatrixListNode* node = list; node; node = node->next) {
        if (node != list) out << '\n';
        printRows(out, node->matrix(), dim);
    }
    return out << "}\n";
}

FILE* printMatrixList(FILE* out, const MatrixListNode* list, cindex_t dim)
{
    return printToFile(out, [&](std::ostream& s) { printMatrixList(s, list, dim); });
}

std::ostream& printFederation(std::ostream& out, const fed_t& fed)
{
    const size_t n = fed.size();
    const cindex_t d = fed.getDimension();
    const std::string& prefix = printPrefix();
    if (n == 0) {
        // Even with no zones, the dimension is printed in both formats.
        if (bracketedFormat) return out << "Fed(" << d << ") {}";
        return out << "0 DBM " << d << 'x' << d << "{}";
    }
    if (bracketedFormat) {
        out << "Fed(" << d << ") {";
        // Only a federation of more than one zone is wrapped in "[" and "]".
        if (n > 1) out << "[\n" << prefix;
        out << " matrix\\\n";
    } else {
        out << n << (n > 1 ? " DBMs " : " DBM ") << d << 'x' << d << " {\n";
    }
    // A dimension-1 federation prints its single "<=0" entry and no rows.
    if (d == 1) {
        printRawBound(out, rawLessEqualZero);
        if (bracketedFormat) return out << " }";
        out << '\n';
    } else {
        for (auto it = fed.begin(); it != fed.end();) {
            printDBM(out, *it);
            // Zones are separated by the prefix and a comma line; no separator follows the last
            // zone.
            if (++it != fed.end()) out << prefix << (bracketedFormat ? ",matrix\\\n" : ",\n");
        }
    }
    return out << prefix << (bracketedFormat && n > 1 ? "]}" : "}");
}

std::ostream& printDiff(std::ostream& out, const raw_t* a, const raw_t* b, cindex_t dim)
{
    out << "DBM diff " << dim << 'x' << dim << ":\n";
    // For dimension 0, only the header and a blank line are printed.
    if (dim == 0) return out << '\n';
    printRowsAgainst(out, a, b, dim);
    out << '\n';
    // The second block shows b, with the entries that differ from a in red, so each difference
    // appears in both blocks.
    printRowsAgainst(out, b, a, dim);
    return out;
}

FILE* printDiff(FILE* out, const raw_t* a, const raw_t* b, cindex_t dim)
{
    return printToFile(out, [&](std::ostream& s) { printDiff(s, a, b, dim); });
}

std::ostream& printChecked(std::ostream& out, const raw_t* matrix, cindex_t dim)
{
    // The input is copied, so closing it never changes the caller's matrix.
    std::vector<raw_t> closed(matrix, matrix + size_t(dim) * dim);
    if (dim > 0) {
        dbm_close(closed.data(), dim);
        // The diff against the closed copy marks in red every entry that closure would tighten.
        if (dbm_isEmpty(closed.data(), dim)) out << red << "Warning: empty DBM!" << normal << ' ';
    }
    return printDiff(out, matrix, closed.data(), dim);
}

FILE* printChecked(FILE* out, const raw_t* matrix, cindex_t dim)
{
    return printToFile(out, [&](std::ostream& s) { printChecked(s, matrix, dim); });
}

}  // namespace dbm
