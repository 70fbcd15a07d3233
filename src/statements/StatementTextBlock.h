// The texts of many statement entries written one after the other into shared blocks of memory: each text
// is an ordinary QString whose characters lie in a block that all texts of the block keep alive together
// (a text that is changed later gets characters of its own, as any shared QString does). A large file's
// entries then cost one allocation per block instead of two per entry, and their pages are asked for in
// one go. One object per thread; the texts it gives out may go anywhere.
#pragma once

#include <QString>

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

private:
    QString block_;
    char16_t* room_ = nullptr;
    qsizetype roomSize_ = 0;
    qsizetype used_ = 0;
    qsizetype blockCharacters_;
};
