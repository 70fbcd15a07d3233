// The texts of many statement entries written one after the other into shared blocks of memory: each text
// is an ordinary QString whose characters lie in a block that all texts of the block keep alive together
// (a text that is changed later gets characters of its own, as any shared QString does). A large file's
// entries then cost one allocation per block instead of two per entry, and their pages are asked for in
// one go. One object per thread; the texts it gives out may go anywhere.
#pragma once

#include <QString>

// Copies of one text's characters (or of parts of them) made in great numbers by one thread: the
// references they hold are taken from the shared count a run at a time, not one by one. Every change of
// a shared count is a locked instruction that waits for the processor's pending writes; one per copy was
// a good part of filling a large file's entries. The copies are ordinary texts: each gives its reference
// back as any copy does, and whatever was taken in advance and not handed out is given back at the end.
class StatementTextReferences
{
public:
    StatementTextReferences() = default;
    // Holds one reference of its own to the text's characters.
    explicit StatementTextReferences(const QString& text);
    StatementTextReferences(StatementTextReferences&& other) noexcept;
    StatementTextReferences& operator=(StatementTextReferences&& other) noexcept;
    StatementTextReferences(const StatementTextReferences&) = delete;
    StatementTextReferences& operator=(const StatementTextReferences&) = delete;
    ~StatementTextReferences();

    // The text of `size` characters from `characters` on, which lie within the held text's allocation.
    QString share(const char16_t* characters, qsizetype size);
    // A copy of the held text.
    QString copy();
    // Whether a text's characters lie in the allocation held here.
    bool holds(const QString& text) const;
    const QString& text() const { return text_; }

private:
    void giveBack();

    QString text_;
    int prepaid_ = 0; // references taken in advance and not handed out yet
};

class StatementTextBlock
{
public:
    // Blocks are made about this large (in characters), or larger for a longer text.
    explicit StatementTextBlock(qsizetype blockCharacters = 64 * 1024) : blockCharacters_(blockCharacters) {}

    // Room for `size` characters; valid until the next call of `room` or `take`.
    char16_t* room(qsizetype size);
    // The first `size` characters of the last room (at most its size) as a text; a null text for a size
    // below zero, an empty one for zero.
    QString take(qsizetype size);
    // A copy of the characters as a text of the block.
    QString copy(QStringView text);
    // A copy of a text (one taken from the block or any other), as a plain copy of it would be.
    QString again(const QString& text);

private:
    StatementTextReferences block_;
    char16_t* begin_ = nullptr; // of the current block
    qsizetype size_ = 0;        // of the current block, in characters
    char16_t* room_ = nullptr;
    qsizetype roomSize_ = 0;
    qsizetype used_ = 0;
    qsizetype blockCharacters_;
};
