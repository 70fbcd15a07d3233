// The texts a QR-bill payment shows the way the paper bill's receipt presents them: styled runs of text
// (label, body, highlighted for missing data) that the slip form draws, and that the payment keeps as its
// display caches. The operations that build them are PaymentQR's (QRBillDisplayTexts.cpp).
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class QRBillText
{
public:
    enum class Style { Label = 0, Body = 1, Highlighted = 2 };
    struct Run
    {
        Style style = Style::Body;
        QString text;
        bool operator==(const Run& other) const = default;
    };

    QRBillText() = default;
    QRBillText(Style style, const QString& text) { append(style, text); }

    // Adjacent runs of the same style are merged; an empty text adds nothing.
    QRBillText& append(Style style, const QString& text);
    QRBillText& append(const QRBillText& other);
    QRBillText& label(const QString& text) { return append(Style::Label, text); }
    QRBillText& body(const QString& text) { return append(Style::Body, text); }
    QRBillText& highlighted(const QString& text) { return append(Style::Highlighted, text); }

    const QList<Run>& runs() const { return runs_; }
    QString string() const;
    bool isEmpty() const { return runs_.isEmpty(); }
    // Empty, or its last character is a line feed.
    bool endsWithNewline() const;
    bool hasHighlightedText() const;
    bool operator==(const QRBillText& other) const = default;

    // Archive form: a list of two-element lists (style number, text).
    QVariant archiveValue() const;
    static std::optional<QRBillText> fromArchiveValue(const QVariant& value);

private:
    QList<Run> runs_;
};
