// Header decoding of encoded zones and the fatal error of an invalid one.
#include "dbm/encoded.h"
#include "dbm/encoded_layout.h"

#include "base/version.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace dbm::encoded_layout;

cindex_t dbm_encodedDimension(const uint32_t* encoded) { return dimensionOf(encoded[0]); }

size_t dbm_encodedSize(const uint32_t* encoded)
{
    const uint32_t header = encoded[0];
    if (isOneWordHeader(header)) return 1;
    const size_t dim = dimensionOf(header);
    const bool is16 = (header & values16Bit) != 0;
    // A full copy stores the dim * (dim - 1) off-diagonal values, two 16-bit values per word
    // rounded up: dim 3 gives 3 + 1 words with 16-bit values and 6 + 1 with 32-bit.
    if (!(header & graphForm)) return ((dim * (dim - 1) + is16) >> is16) + 1;
    const uint32_t count = graphCount(encoded);
    const size_t fixed = graphHeaderWords(header) + valueWords(count, is16);
    if (header & placedByCouples) return fixed + coupleWords(count, (header >> coupleCodeShift) & 3);
    return fixed + matrixBitWords(static_cast<cindex_t>(dim));
}

uint32_t dbm_encodedKind(const uint32_t* encoded)
{
    // Indexed by the encoding type.
    static const uint32_t kinds[8] = {1, 4, 7, 7, 2, 5, 3, 6};
    // Table positions follow the encoding type; types 2 and 3 map to 7, the invalid kind.
    return encoded[0] == 1 ? 0 : kinds[typeOf(encoded[0])];
}

namespace dbm::encoded_layout {

void invalidEncoded(const char* operation)
{
    // One block, so that the line is not interleaved with other output.
    static const char start[] = "\033[1;31m" QUORVA_VERSION_BANNER " fatal error: invalid encoded DBM to ";
    static const char end[] = "\033[0;0m\n";
    // Room for at most 32 operation characters, which the truncation below keeps to.
    char message[sizeof start + 32 + sizeof end];
    const size_t opLength = std::strlen(operation) < 32 ? std::strlen(operation) : 32;
    char* p = message;
    std::memcpy(p, start, sizeof start - 1);
    p += sizeof start - 1;
    std::memcpy(p, operation, opLength);
    p += opLength;
    std::memcpy(p, end, sizeof end - 1);
    p += sizeof end - 1;
    std::fwrite(message, 1, static_cast<size_t>(p - message), stderr);
    std::fflush(stderr);
    // Exits with status 2 and does not return to the caller.
    std::exit(2);
}

}  // namespace dbm::encoded_layout
