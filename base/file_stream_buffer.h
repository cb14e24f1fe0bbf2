#ifndef QUORVA_BASE_FILE_STREAM_BUFFER_H
#define QUORVA_BASE_FILE_STREAM_BUFFER_H

#include <cstdio>
#include <streambuf>

namespace io {
/// Unbuffered stream buffer that writes every character to a C stream, so that the
/// std::ostream printers also serve FILE pointers. Flushes the C stream when destroyed.
class FileStreamBuffer : public std::basic_streambuf<char>
{
public:
    /// Writes to file, which must stay open while the buffer lives.
    explicit FileStreamBuffer(FILE* file) : file(file) {}
    FileStreamBuffer(const FileStreamBuffer&) = delete;
    FileStreamBuffer& operator=(const FileStreamBuffer&) = delete;

    /// Flushes the C stream.
    ~FileStreamBuffer() override;

protected:
    /// Writes c with fputc; returns fputc's result (EOF on failure).
    int_type overflow(int_type c) override;

private:
    FILE* file;
};
}

#endif
