#pragma once

// A record's value on its way into one word of a working copy, and the words
// an open write batch of the controller has collected.
//
// The value is mapped through the image's own chip when the write is made, so
// that a write carried out later puts exactly the bytes it would have put at
// once.

#include "app/model/images/ParamWord.h"

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class ImageFile;

struct ImageWordWrite {
    int image;                   // index of the loaded image
    long offset;                 // file offset of the word
    paramword::FieldKind kind;   // never Define: defines are not written
    int lsb;
    int bits;
    uint32_t value;              // in the image's pin numbering
    // Set for an order row's -1 (no pin) only: the image pin numbers that
    // read as a pin of the image's chip, ascending. The field is written only
    // while it holds one of them: a field that reads as no pin already keeps
    // its bytes. An empty list keeps every field (an entry beyond the panel
    // reads as no pin whatever it holds).
    std::shared_ptr<const std::vector<int>> pinFields;

    // The field lies inside its word, so there is something to write.
    bool writable() const { return paramword::fieldPos(kind, lsb, bits).inside; }
    // The word with the field replaced (the word as it is when the field
    // keeps its bytes).
    uint32_t into(uint32_t word) const;
};

// Puts the field into an image read whole, when its word lies inside the file
// (a word beyond its end counts as skipped in the file).
void applyWordWrite(ImageFile& file, const ImageWordWrite& write);

enum class WordWriteResult { Written, Unchanged, Skipped, Failed };

// Puts the field into the file behind fd through a 4-byte read and a 4-byte
// write at the word. Unchanged: the word holds the field already, and nothing
// is written. Skipped: the field lies outside its word or the word outside
// the file, and nothing is written. Failed: the read or the write failed.
WordWriteResult writeWordAt(int fd, const ImageWordWrite& write);

// The writes collected while a batch is open, in the order they were asked
// for, and the thread whose stores they come from.
struct PendingWordWrites {
    std::thread::id owner;
    int depth = 0;   // batches open on the owner's thread
    std::vector<ImageWordWrite> writes;
};
