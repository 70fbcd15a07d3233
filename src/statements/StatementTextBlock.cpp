#include "statements/StatementTextBlock.h"

#include "statements/StatementMemory.h"

#include <algorithm>

char16_t* StatementTextBlock::room(qsizetype size)
{
    size = std::max<qsizetype>(size, 0);
    // One more for the terminating zero that every QString's characters end with.
    if (block_.isNull() || block_.size() - used_ < size + 1) {
        block_ = QString(std::max(blockCharacters_, size + 1), Qt::Uninitialized);
        adviseStatementLargePages(block_.constData(), block_.size() * qsizetype(sizeof(char16_t)));
        used_ = 0;
    }
    // The block's characters past `used_` belong to no text yet: writing there changes none, also while
    // the block is shared with the texts taken before.
    room_ = const_cast<char16_t*>(reinterpret_cast<const char16_t*>(block_.constData())) + used_;
    roomSize_ = size;
    return room_;
}

QString StatementTextBlock::take(qsizetype size)
{
    if (size < 0 || !room_)
        return QString();
    if (size == 0) {
        room_ = nullptr;
        return QString(QLatin1String(""));
    }
    size = std::min(size, roomSize_);
    room_[size] = u'\0';
    QString::DataPointer piece(block_.data_ptr()); // shares the block
    piece.ptr = room_;
    piece.size = size;
    used_ += size + 1;
    room_ = nullptr;
    return QString(std::move(piece));
}

QString StatementTextBlock::copy(QStringView text)
{
    if (text.isNull())
        return QString();
    char16_t* out = room(text.size());
    std::copy(text.utf16(), text.utf16() + text.size(), out);
    return take(text.size());
}
