/*
 * Replaces one field inside a big-endian 32-bit word by reading the word, changing it and writing
 * it back. into() computes the new word for both routes: applyWordWrite() works on the buffer of
 * an ImageFile, writeWordAt() directly on a descriptor.
 */
#include "app/model/images/ImageWordWrite.h"

#include "app/model/images/ImageFile.h"
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <unistd.h>

uint32_t ImageWordWrite::into(uint32_t word) const
{
    if (pinFields) {
        const uint32_t field = paramword::extractField(word, kind, lsb, bits);
        // The range check comes first so that a wide field is never cast to a negative int. With
        // the list 0, 1, 5, a field holding 1 is replaced and one holding 7 leaves the word as it
        // is.
        const bool readsAsPin = field <= static_cast<uint32_t>(INT_MAX)
            && std::binary_search(pinFields->begin(), pinFields->end(), static_cast<int>(field));
        if (!readsAsPin)
            return word;
    }
    // insertField() leaves its output untouched when it refuses, so starting from word returns the
    // word unchanged in that case.
    uint32_t out = word;
    paramword::insertField(word, value, kind, lsb, bits, &out);
    return out;
}

void applyWordWrite(ImageFile& file, const ImageWordWrite& write)
{
    if (!write.writable())
        return;
    unsigned char bytes[4];
    file.readAt(write.offset, bytes, 4);   // beyond the end: the write below is skipped
    paramword::writeBigEndian32(write.into(paramword::readBigEndian32(bytes)), bytes);
    file.writeAt(write.offset, bytes, 4);
}

WordWriteResult writeWordAt(int fd, const ImageWordWrite& write)
{
    if (!write.writable())
        return WordWriteResult::Skipped;
    // The descriptor decides first: a negative one gives Failed even when the offset is negative
    // too.
    if (fd < 0 || write.offset < 0)
        return fd < 0 ? WordWriteResult::Failed : WordWriteResult::Skipped;
    unsigned char bytes[4];
    ssize_t got;
    // pread leaves the descriptor's file position alone; a call interrupted by a signal is
    // repeated.
    do {
        got = ::pread(fd, bytes, sizeof bytes, write.offset);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return WordWriteResult::Failed;
    if (got < static_cast<ssize_t>(sizeof bytes))
        return WordWriteResult::Skipped;   // an image never grows
    const uint32_t word = paramword::readBigEndian32(bytes);
    const uint32_t changed = write.into(word);
    // Covers a field that already holds the value as well as one that into() left alone because of
    // pinFields.
    if (changed == word)
        return WordWriteResult::Unchanged;
    paramword::writeBigEndian32(changed, bytes);
    return platform::writeAt(fd, bytes, sizeof bytes, write.offset) ? WordWriteResult::Written
                                                                    : WordWriteResult::Failed;
}
