#include "statements/StatementTextBlock.h"

#include "statements/StatementMemory.h"

#include <algorithm>
#include <utility>

namespace {

// References taken from a shared count at once: a run of copies then changes it once.
constexpr int prepaidReferences = 1024;

} // namespace

StatementTextReferences::StatementTextReferences(const QString& text) : text_(text) {}

StatementTextReferences::StatementTextReferences(StatementTextReferences&& other) noexcept
    : text_(std::move(other.text_)), prepaid_(std::exchange(other.prepaid_, 0))
{}

StatementTextReferences& StatementTextReferences::operator=(StatementTextReferences&& other) noexcept
{
    if (this != &other) {
        giveBack();
        text_ = std::move(other.text_);
        prepaid_ = std::exchange(other.prepaid_, 0);
    }
    return *this;
}

StatementTextReferences::~StatementTextReferences()
{
    giveBack();
}

void StatementTextReferences::giveBack()
{
    // The text held here keeps a reference of its own, so the count never reaches zero here.
    if (prepaid_ > 0)
        text_.data_ptr().d_ptr()->ref_.fetchAndSubRelease(prepaid_);
    prepaid_ = 0;
}

QString StatementTextReferences::share(const char16_t* characters, qsizetype size)
{
    QString::DataPointer& held = text_.data_ptr();
    QTypedArrayData<char16_t>* const data = held.d_ptr();
    // Characters without a shared count (none, or static ones) are shared as they are.
    if (data) {
        if (prepaid_ == 0) {
            // Taking references needs no order: the text held here keeps the characters alive.
            data->ref_.fetchAndAddRelaxed(prepaidReferences);
            prepaid_ = prepaidReferences;
        }
        --prepaid_;
    }
    return QString(QString::DataPointer(data, const_cast<char16_t*>(characters), size));
}

QString StatementTextReferences::copy()
{
    if (text_.isNull())
        return QString();
    return share(reinterpret_cast<const char16_t*>(text_.constData()), text_.size());
}

bool StatementTextReferences::holds(const QString& text) const
{
    const auto* const data = const_cast<QString&>(text).data_ptr().d_ptr();
    return data != nullptr && data == const_cast<QString&>(text_).data_ptr().d_ptr();
}

char16_t* StatementTextBlock::room(qsizetype size)
{
    size = std::max<qsizetype>(size, 0);
    // One more for the terminating zero that every QString's characters end with.
    if (!begin_ || size_ - used_ < size + 1) {
        QString block(std::max(blockCharacters_, size + 1), Qt::Uninitialized);
        adviseStatementLargePages(block.constData(), block.size() * qsizetype(sizeof(char16_t)));
        begin_ = reinterpret_cast<char16_t*>(block.data());
        size_ = block.size();
        block_ = StatementTextReferences(block);
        used_ = 0;
    }
    // The block's characters past `used_` belong to no text yet: writing there changes none, also while
    // the block is shared with the texts taken before.
    room_ = begin_ + used_;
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
    QString piece = block_.share(room_, size);
    used_ += size + 1;
    room_ = nullptr;
    return piece;
}

QString StatementTextBlock::copy(QStringView text)
{
    if (text.isNull())
        return QString();
    char16_t* out = room(text.size());
    std::copy(text.utf16(), text.utf16() + text.size(), out);
    return take(text.size());
}

QString StatementTextBlock::again(const QString& text)
{
    if (!block_.holds(text))
        return text;
    return block_.share(reinterpret_cast<const char16_t*>(text.constData()), text.size());
}
