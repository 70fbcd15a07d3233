#include "rules/TextLengthFormatter.h"

bool TextLengthFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                                  QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    if (string.isNull()) {
        *object = QVariant();
        return true;
    }
    if (textLength_ <= 0 || isDefaultTitle(string) || string.size() <= textLength_) {
        *object = string;
        return true;
    }
    qsizetype length = textLength_;
    // A character outside the basic plane takes two code units; cutting between them would leave half a
    // character, which no file or bank can carry.
    if (string.at(length - 1).isHighSurrogate())
        --length;
    *object = string.left(length);
    return true;
}

qsizetype TextLengthFormatter::limitOf(const FieldFormatter* formatter)
{
    const auto* bounded = dynamic_cast<const TextLengthFormatter*>(formatter);
    return bounded && bounded->textLength_ > 0 ? bounded->textLength_ : 0;
}
