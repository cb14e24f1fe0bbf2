#include "base/file_stream_buffer.h"

namespace io {
FileStreamBuffer::~FileStreamBuffer() { std::fflush(file); }

FileStreamBuffer::int_type FileStreamBuffer::overflow(int_type c)
{
    // End of file asks only for a flush of pending output; there is none to write.
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    return std::fputc(c, file);
}
}
